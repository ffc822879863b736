// Calendar picker of a date field: month and year lists (1920–2050) with
// ten-year jumps, the days of the shown month from Monday, and the footer
// "Aujourd'hui", "Système" and "Fermer".

import { useRef } from 'react';

export const ANNEE_MIN = 1920;
export const ANNEE_MAX = 2050;

export const MOIS = [
  'Janvier', 'Février', 'Mars', 'Avril', 'Mai', 'Juin', 'Juillet', 'Août', 'Septembre', 'Octobre', 'Novembre', 'Décembre',
];
const JOURS = ['Lu', 'Ma', 'Me', 'Je', 'Ve', 'Sa', 'Di'];

export interface MoisAffiche {
  annee: number;
  /** 0 to 11. */
  mois: number;
}

/** Empty cells before the 1st (Monday first) and the number of days of the month. */
export function grilleMois({ annee, mois }: MoisAffiche): { vides: number; jours: number } {
  const premier = new Date(annee, mois, 1).getDay();
  return { vides: (premier + 6) % 7, jours: new Date(annee, mois + 1, 0).getDate() };
}

/** Year after a ten-year jump, kept within 1920–2050. */
export function sauterDecennie(annee: number, sens: -1 | 1): number {
  return Math.min(ANNEE_MAX, Math.max(ANNEE_MIN, annee + 10 * sens));
}

interface Props {
  label: string;
  affiche: MoisAffiche;
  /** Day marked as the field's date, when it falls in the shown month. */
  jourMarque: number | null;
  /** Field's valid date as AAAA-MM-JJ, to preset the system picker. */
  isoCourant: string;
  onAfficher(m: MoisAffiche): void;
  onJour(jour: number): void;
  onAujourdhui(): void;
  onSysteme(iso: string): void;
  onFermer(): void;
}

export function Calendrier(props: Props) {
  const { affiche, label } = props;
  const { vides, jours } = grilleMois(affiche);
  const systeme = useRef<HTMLInputElement>(null);
  const annees: number[] = [];
  for (let a = ANNEE_MIN; a <= ANNEE_MAX; a += 1) annees.push(a);

  function ouvrirSysteme() {
    const champ = systeme.current;
    if (!champ) return;
    champ.value = props.isoCourant;
    try {
      champ.showPicker();
    } catch {
      champ.focus();
      champ.click();
    }
  }

  return (
    <div className="talmeo-cal-popover" role="dialog" aria-label={`Calendrier ${label}`}>
      <div className="talmeo-cal-haut">
        <button
          type="button"
          title="Reculer de 10 ans"
          onClick={() => props.onAfficher({ ...affiche, annee: sauterDecennie(affiche.annee, -1) })}
        >
          -10a
        </button>
        <select aria-label="Mois" value={affiche.mois} onChange={(e) => props.onAfficher({ ...affiche, mois: Number(e.target.value) })}>
          {MOIS.map((m, i) => (
            <option key={m} value={i}>
              {m}
            </option>
          ))}
        </select>
        <select aria-label="Année" value={affiche.annee} onChange={(e) => props.onAfficher({ ...affiche, annee: Number(e.target.value) })}>
          {annees.map((a) => (
            <option key={a} value={a}>
              {a}
            </option>
          ))}
        </select>
        <button
          type="button"
          title="Avancer de 10 ans"
          onClick={() => props.onAfficher({ ...affiche, annee: sauterDecennie(affiche.annee, 1) })}
        >
          +10a
        </button>
      </div>
      <div className="talmeo-cal-grille">
        {JOURS.map((j) => (
          <span key={j} className="talmeo-cal-jsem">
            {j}
          </span>
        ))}
        {Array.from({ length: vides }, (_, i) => (
          <span key={`v${i}`} />
        ))}
        {Array.from({ length: jours }, (_, i) => (
          <button
            key={i + 1}
            type="button"
            className={`talmeo-cal-jour${props.jourMarque === i + 1 ? ' talmeo-cal-marque' : ''}`}
            aria-pressed={props.jourMarque === i + 1}
            onClick={() => props.onJour(i + 1)}
          >
            {i + 1}
          </button>
        ))}
      </div>
      <div className="talmeo-cal-pied">
        <button type="button" onClick={props.onAujourdhui}>
          Aujourd'hui
        </button>
        <button type="button" title="Sélecteur système" onClick={ouvrirSysteme}>
          Système
        </button>
        <button type="button" onClick={props.onFermer}>
          Fermer
        </button>
        <input
          ref={systeme}
          type="date"
          className="talmeo-cal-systeme"
          tabIndex={-1}
          aria-hidden="true"
          onChange={(e) => {
            if (e.target.value) props.onSysteme(e.target.value);
          }}
        />
      </div>
    </div>
  );
}
