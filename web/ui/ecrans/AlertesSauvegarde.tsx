// The dashboard's backup lines (main device only): a failed automatic
// backup with its reason, or no backup at all, or none for more than a
// week; "Voir" opens the settings for the owner, who alone sets backups up.

import { alertesSauvegarde, type GenreAlerteSauvegarde } from '../../engine/planSauvegarde';
import { useShell } from '../contexteShell';
import { useEtatSauvegardeAuto } from '../commun/sauvegardeAuto';

const GRAVITE: Readonly<Record<GenreAlerteSauvegarde, 'rouge' | 'orange'>> = {
  sauvegardeEchec: 'rouge',
  sauvegardeAucune: 'orange',
  sauvegardeAncienne: 'orange',
};

export function AlertesSauvegarde() {
  const shell = useShell();
  const lu = useEtatSauvegardeAuto(shell.modeCollaborateur ? null : shell.store);
  if (!lu) return null;
  const alertes = alertesSauvegarde(lu.etat, lu.derniereManuelle, new Date());
  if (alertes.length === 0) return null;
  return (
    <ul className="talmeo-alertes-liste talmeo-alertes-sauvegarde" aria-label="Sauvegardes">
      {alertes.map((a) => (
        <li key={a.genre} className={`talmeo-alerte talmeo-alerte-${GRAVITE[a.genre]}`} data-genre={a.genre}>
          <div className="talmeo-alerte-texte">
            <strong>{a.libelle}</strong>
            <span className="talmeo-alerte-chiffres">{a.detail}</span>
          </div>
          {shell.role === 'proprietaire' ? (
            <button
              type="button"
              className="talmeo-bouton talmeo-bouton-petit"
              aria-label={`Voir : ${a.libelle}`}
              onClick={() => shell.ouvrirEcran('parametres')}
            >
              Voir
            </button>
          ) : null}
        </li>
      ))}
    </ul>
  );
}
