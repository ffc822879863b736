// Conflict dialog: the first waiting conflict's two versions side by side,
// differing rows highlighted, and the user's choice of the version to keep.
// "Reporter" (or a back request) only closes it: the conflicts stay kept.

import { useEffect, useRef, useState } from 'react';
import { lignesComparaison, titreConflits, versionDe, type ConflitSynchronisation } from '../../collaboration/conflits';
import type { ChoixConflit, ResultatResolution } from '../../collaboration/resolution';
import { moduleParTable, texteErreur } from '../../engine';
import { Dialogue } from '../commun/Dialogue';
import { Icone } from '../commun/Icone';
import './conflits.css';

export const NOM_DIALOGUE_CONFLITS = 'Résolution de conflit de synchronisation';

export interface ProprietesDialogueConflits {
  /** The waiting conflicts, the first one shown; nothing is drawn when empty. */
  conflits: readonly ConflitSynchronisation[];
  /** Applies a choice on a conflict (it removes the conflict from the list on success). */
  resoudre(conflit: ConflitSynchronisation, choix: ChoixConflit): Promise<ResultatResolution>;
  /** Closes the dialog; the conflicts stay in the list. */
  fermer(): void;
  /** A settled conflict's report (local settlement). */
  surResolu?(message: string): void;
  /** The last settlement's report, shown while further conflicts wait. */
  info?: string;
}

/** A side's version ("v3"), or "fiche supprimée" when that side is a deletion. */
function etiquetteCote(conflit: ConflitSynchronisation, cote: 'local' | 'distant'): string {
  return conflit.suppression === cote ? 'fiche supprimée' : `v${versionDe(conflit[cote])}`;
}

export function DialogueConflits({ conflits, resoudre, fermer, surResolu, info }: ProprietesDialogueConflits) {
  const [occupe, setOccupe] = useState(false);
  const [erreur, setErreur] = useState('');
  const occupeRef = useRef(occupe);
  occupeRef.current = occupe;
  const conflit = conflits[0];

  // A new head conflict starts without the previous one's error.
  useEffect(() => setErreur(''), [conflit]);

  if (!conflit) return null;

  const choisir = async (choix: ChoixConflit) => {
    if (occupeRef.current) return;
    occupeRef.current = true;
    setOccupe(true);
    setErreur('');
    let resultat: ResultatResolution;
    try {
      resultat = await resoudre(conflit, choix);
    } catch (e) {
      resultat = { ok: false, message: texteErreur(e) };
    }
    occupeRef.current = false;
    setOccupe(false);
    if (!resultat.ok) {
      setErreur(`Le choix n'a pas pu être appliqué : ${resultat.message || 'erreur inconnue'}. Le conflit reste à arbitrer.`);
      return;
    }
    if (resultat.message) surResolu?.(resultat.message);
  };

  const module = moduleParTable(conflit.table);
  const lignes = lignesComparaison(conflit);
  return (
    <Dialogue nom={NOM_DIALOGUE_CONFLITS} className="talmeo-dialogue-large talmeo-dialogue-conflits" onFermer={fermer} occupe={occupe}>
      <div className="talmeo-conflits-entete" aria-busy={occupe}>
        <div className="talmeo-conflits-titres">
          <h2>{titreConflits(conflits.length)}</h2>
          <p className="talmeo-conflits-fiche">
            <span>Module : {module?.nom ?? conflit.table}</span>
            <span> · Fiche {conflit.id.slice(0, 12)}</span>
            <span> · </span>
            <span className="talmeo-badge talmeo-badge-orange">
              {conflit.refus ? 'Changement refusé' : conflit.remise ? 'Changement remis' : conflit.source === 'wifi' ? 'Conflit Wi-Fi (HTTP 409)' : 'Conflit paquet local (.json)'}
            </span>
          </p>
        </div>
        <button type="button" className="talmeo-bouton talmeo-bouton-petit" disabled={occupe} onClick={fermer}>
          <Icone nom="fermer" />
          Reporter
        </button>
      </div>
      {conflit.refus ? (
        <p className="talmeo-conflits-texte">
          Un téléphone{conflit.auteur ? ` (${conflit.auteur})` : ''} a envoyé cette modification ; cet appareil l’a refusée. Motif :{' '}
          {conflit.refus.replace(/^refusé : /, '')} Ses valeurs restent affichées ci-dessous : reportez-les corrigées dans la fiche si besoin, puis
          écartez ce changement.
        </p>
      ) : conflit.remise ? (
        <p className="talmeo-conflits-texte">
          Changement en attente du compte « {conflit.remise.pour} », remis par « {conflit.remise.par} » depuis un appareil partagé : il n’a pas été
          appliqué. Prenez la version distante pour l’appliquer, ou gardez votre version locale pour l’écarter.
        </p>
      ) : (
        <p className="talmeo-conflits-texte">
          Cette fiche a été modifiée en parallèle sur deux appareils. Comparez les champs ci-dessous et choisissez la version à conserver : aucune
          donnée n'est écrasée silencieusement.
        </p>
      )}
      <div className="talmeo-conflits-cadre">
        <table className="talmeo-conflits-table">
          <thead>
            <tr>
              <th scope="col">Champ</th>
              <th scope="col">Ma version locale ({etiquetteCote(conflit, 'local')})</th>
              <th scope="col">Version distante / Maître ({etiquetteCote(conflit, 'distant')})</th>
            </tr>
          </thead>
          <tbody>
            {lignes.map((l) => (
              <tr key={l.cle} data-cle={l.cle} className={l.differe ? 'talmeo-conflit-differe' : undefined}>
                <th scope="row">{l.libelle}</th>
                <td>{l.local}</td>
                <td>{l.distant}</td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>
      {info && !erreur ? (
        <p className="talmeo-avis talmeo-avis-info" role="status">
          {info}
        </p>
      ) : null}
      {erreur ? (
        <p className="talmeo-avis talmeo-avis-erreur" role="alert">
          {erreur}
        </p>
      ) : null}
      {occupe ? (
        <p className="talmeo-conflits-occupe" role="status">
          Application de votre choix…
        </p>
      ) : null}
      <div className="talmeo-dialogue-actions talmeo-conflits-actions">
        {conflit.refus ? (
          <button type="button" className="talmeo-bouton talmeo-bouton-primaire" disabled={occupe} onClick={() => void choisir('local')}>
            <Icone nom="coche" />
            Écarter le changement refusé
          </button>
        ) : (
          <>
            <button type="button" className="talmeo-bouton" disabled={occupe} onClick={() => void choisir('distant')}>
              <Icone nom="importer" />
              Prendre la version distante
            </button>
            <button type="button" className="talmeo-bouton talmeo-bouton-primaire" disabled={occupe} onClick={() => void choisir('local')}>
              <Icone nom="coche" />
              Garder ma version locale
            </button>
          </>
        )}
      </div>
    </Dialogue>
  );
}
