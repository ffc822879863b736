// Dashboard panel "À surveiller aujourd'hui": one line per alert kind that
// has something (expired lots, expiry bands, dates to correct, stock-outs,
// thresholds, FEFO, money owed), each opening its module on exactly those
// records. Computed after the dashboard's first paint.

import { formaterMontant, LIBELLES_ALERTE, moduleParTable, TABLE_ALERTE, type GenreAlerte, type LigneAlerte } from '../../engine';
import { useShell } from '../contexteShell';
import { useAlertesOfficine } from './useAlertesOfficine';
import { AlertesSauvegarde } from './AlertesSauvegarde';
import './alertes.css';

const GRAVITE: Readonly<Record<GenreAlerte, 'rouge' | 'orange' | 'bleu'>> = {
  perimes: 'rouge',
  peremption30: 'orange',
  peremption60: 'bleu',
  peremption90: 'bleu',
  dateACorriger: 'orange',
  rupture: 'rouge',
  sousSeuil: 'orange',
  fefo: 'bleu',
  du: 'orange',
};

function pluriel(n: number, mot: string): string {
  return `${n} ${mot}${n >= 2 ? 's' : ''}`;
}

/** "2 lots · 12 400 FCFA", "3 médicaments · stock épuisé", "1 vente · 7 200 FCFA". */
export function resumeLigne(ligne: LigneAlerte, devise: string): string {
  const montant = formaterMontant(ligne.montant, devise);
  switch (ligne.genre) {
    case 'rupture':
      return `${pluriel(ligne.nombre, 'médicament')} · stock épuisé`;
    case 'sousSeuil':
      return `${pluriel(ligne.nombre, 'médicament')} · ${montant} en stock`;
    case 'du':
      return `${pluriel(ligne.nombre, 'vente')} · ${montant}`;
    default:
      return `${pluriel(ligne.nombre, 'lot')} · ${montant}`;
  }
}

export function PanneauAlertes() {
  const shell = useShell();
  const etat = useAlertesOfficine();

  const ouvrir = (genre: GenreAlerte) => {
    const module = moduleParTable(TABLE_ALERTE[genre]);
    if (module) shell.ouvrirModule(module.id, { alerte: genre });
  };

  let contenu;
  if (etat.erreur) {
    contenu = <p className="talmeo-avis talmeo-avis-erreur">{`Alertes indisponibles : ${etat.erreur}`}</p>;
  } else if (!etat.alertes) {
    contenu = <p className="talmeo-alertes-attente">Analyse des lots, des seuils et des encours…</p>;
  } else if (etat.alertes.lignes.length === 0) {
    contenu = <p className="talmeo-alertes-calme">Aucune alerte : stock et péremptions sous contrôle.</p>;
  } else {
    const { lignes, duParOrganisme } = etat.alertes;
    contenu = (
      <ul className="talmeo-alertes-liste">
        {lignes.map((ligne) => {
          const libelle = LIBELLES_ALERTE[ligne.genre];
          return (
            <li key={ligne.genre} className={`talmeo-alerte talmeo-alerte-${GRAVITE[ligne.genre]}`} data-genre={ligne.genre}>
              <div className="talmeo-alerte-texte">
                <strong>{libelle}</strong>
                <span className="talmeo-alerte-chiffres">{resumeLigne(ligne, shell.devise)}</span>
                {ligne.genre === 'du' && duParOrganisme.length > 0 ? (
                  <ul className="talmeo-alerte-details" aria-label="Reste dû par mutuelle">
                    {duParOrganisme.map((g) => (
                      <li key={g.organisme}>
                        <span>{g.organisme}</span>
                        <span>{`${formaterMontant(g.montant, shell.devise)} (${pluriel(g.nombre, 'vente')})`}</span>
                      </li>
                    ))}
                  </ul>
                ) : null}
              </div>
              <button
                type="button"
                className="talmeo-bouton talmeo-bouton-petit"
                aria-label={`Voir : ${libelle}`}
                onClick={() => ouvrir(ligne.genre)}
              >
                Voir
              </button>
            </li>
          );
        })}
      </ul>
    );
  }

  return (
    <section className="talmeo-alertes" aria-labelledby="talmeo-alertes-titre" aria-busy={!etat.alertes && !etat.erreur}>
      <h2 className="talmeo-titre-section" id="talmeo-alertes-titre">
        À surveiller aujourd&apos;hui
      </h2>
      <AlertesSauvegarde />
      {contenu}
    </section>
  );
}
