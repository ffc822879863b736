// Date field "JJ/MM/AAAA": masked typing with live checks, the full check on
// leaving the box, segment selection on double-click or double touch, and
// the calendar picker.

import { useEffect, useRef, useState } from 'react';
import { dateDuJour, dateIsoVersFr, masquerDate, segmentDate, validerDate, validerDateEnCours } from '../../engine';
import { Calendrier, type MoisAffiche } from './Calendrier';
import { Icone } from '../commun/Icone';
import { useRetour } from '../navigation/retour';

interface Props {
  id: string;
  label: string;
  obligatoire: boolean;
  valeur: string;
  /** True while an error is shown under the field. */
  invalide: boolean;
  ariaDescribedBy?: string;
  onChange(texte: string): void;
  /** The field's own error (typing, leaving the box, picker), or undefined. */
  onErreurPropre(erreur: string | undefined): void;
}

function moisDe(valeur: string): MoisAffiche {
  const v = validerDate(valeur);
  if (v.valide && v.iso) {
    const [a, m] = v.iso.split('-').map(Number);
    return { annee: a, mois: m - 1 };
  }
  const maintenant = new Date();
  return { annee: maintenant.getFullYear(), mois: maintenant.getMonth() };
}

const deux = (n: number) => String(n).padStart(2, '0');

export function ChampDate({ id, label, obligatoire, valeur, invalide, ariaDescribedBy, onChange, onErreurPropre }: Props) {
  const setErreur = onErreurPropre;
  const [ouvert, setOuvert] = useState(false);
  const [affiche, setAffiche] = useState<MoisAffiche>(() => moisDe(valeur));
  const boite = useRef<HTMLDivElement>(null);
  const champ = useRef<HTMLInputElement>(null);
  const dernierToucher = useRef(0);

  useRetour(
    'selecteur',
    ouvert
      ? () => {
          setOuvert(false);
          return true;
        }
      : null,
  );
  useEffect(() => {
    if (!ouvert) return;
    const pression = (e: MouseEvent) => {
      if (boite.current && !boite.current.contains(e.target as Node)) setOuvert(false);
    };
    document.addEventListener('mousedown', pression);
    return () => {
      document.removeEventListener('mousedown', pression);
    };
  }, [ouvert]);

  function poser(texte: string) {
    onChange(texte);
    const v = validerDate(texte);
    setErreur(v.valide ? undefined : v.erreur);
    setOuvert(false);
  }

  function selectionnerSegment() {
    const el = champ.current;
    if (!el) return;
    const { debut, fin } = segmentDate(el.selectionStart ?? 0);
    el.setSelectionRange(debut, Math.min(fin, el.value.length));
  }

  const valide = validerDate(valeur);
  const [aIso, mIso, jIso] = valide.valide && valide.iso ? valide.iso.split('-').map(Number) : [0, 0, 0];
  const jourMarque = aIso === affiche.annee && mIso - 1 === affiche.mois ? jIso : null;

  return (
    <div className="talmeo-date" ref={boite}>
      <div className="talmeo-date-ligne">
        <input
          ref={champ}
          id={id}
          type="text"
          inputMode="numeric"
          maxLength={10}
          autoComplete="off"
          placeholder="JJ/MM/AAAA"
          aria-invalid={invalide ? true : undefined}
          aria-describedby={ariaDescribedBy}
          className="talmeo-saisie-compacte"
          value={valeur}
          onChange={(e) => {
            const texte = masquerDate(e.target.value);
            onChange(texte);
            setErreur(validerDateEnCours(texte, obligatoire).erreur);
          }}
          onBlur={(e) => {
            const texte = e.target.value;
            if (texte.trim() === '') setErreur(obligatoire ? 'La date est obligatoire (format JJ/MM/AAAA).' : undefined);
            else setErreur(validerDate(texte).erreur);
          }}
          onDoubleClick={selectionnerSegment}
          onTouchEnd={() => {
            const t = Date.now();
            if (t - dernierToucher.current <= 320) setTimeout(selectionnerSegment, 0);
            dernierToucher.current = t;
          }}
        />
        <button
          type="button"
          className="talmeo-bouton-compact-icone"
          title="Choisir dans le calendrier (sélection directe année / décennie)"
          aria-label={`Ouvrir le calendrier pour ${label}`}
          aria-expanded={ouvert}
          onClick={() => {
            if (!ouvert) setAffiche(moisDe(valeur));
            setOuvert(!ouvert);
          }}
        >
          <Icone nom="calendrier" />
        </button>
      </div>
      {ouvert && (
        <Calendrier
          label={label}
          affiche={affiche}
          jourMarque={jourMarque}
          isoCourant={valide.iso ?? ''}
          onAfficher={setAffiche}
          onJour={(j) => poser(`${deux(j)}/${deux(affiche.mois + 1)}/${affiche.annee}`)}
          onAujourdhui={() => {
            onChange(dateDuJour());
            setErreur(undefined);
            setOuvert(false);
          }}
          onSysteme={(iso) => poser(dateIsoVersFr(iso))}
          onFermer={() => setOuvert(false)}
        />
      )}
    </div>
  );
}
