// Audit journal screen: the 80 latest entries, newest first, and the check of
// the whole hash chain on request.

import { useEffect, useState } from 'react';
import type { EntreeJournal, ResultatVerification } from '../../engine';
import { useShell } from '../contexteShell';
import { Icone } from '../commun/Icone';
import { texteErreur } from '../../engine/erreurs';
import { AvisErreur } from '../commun/AvisErreur';

/** "2026-11-28T09:15:02.417Z" → "2026-11-28 09:15:02". */
export function horodatageAffiche(horodatage: string): string {
  return String(horodatage ?? '').replace('T', ' ').slice(0, 19);
}

export function messageVerification(r: ResultatVerification): string {
  return r.intact ? `Chaîne SHA-256 intacte (${r.total} entrées).` : `Anomalie détectée à l'index ${r.anomalieIndex}.`;
}

export function EcranJournal() {
  const { store } = useShell();
  const [entrees, setEntrees] = useState<EntreeJournal[]>([]);
  const [resultat, setResultat] = useState<ResultatVerification | null>(null);
  const [erreur, setErreur] = useState('');
  const [verification, setVerification] = useState(false);

  useEffect(() => {
    let actif = true;
    store
      ?.lireJournalRecent(80)
      .then((lues) => actif && setEntrees(lues))
      .catch((e: unknown) => actif && setErreur(texteErreur(e)));
    return () => {
      actif = false;
    };
  }, [store]);

  const verifier = async () => {
    if (!store) return;
    setVerification(true);
    setErreur('');
    try {
      setResultat(await store.verifierJournal());
    } catch (e) {
      setErreur(texteErreur(e));
    }
    setVerification(false);
  };

  return (
    <section className="talmeo-ecran talmeo-journal">
      <div className="talmeo-ecran-entete">
        <h1>Journal d'audit chaîné (SHA-256)</h1>
        <button type="button" className="talmeo-bouton talmeo-bouton-primaire" disabled={verification} onClick={verifier}>
          <Icone nom="journal" />
          <span>Vérifier l'intégrité SHA-256</span>
        </button>
      </div>
      {resultat ? (
        <p
          className={resultat.intact ? 'talmeo-avis talmeo-avis-info' : 'talmeo-avis talmeo-avis-erreur'}
          role="status"
        >
          {messageVerification(resultat)}
        </p>
      ) : null}
      <AvisErreur texte={erreur} />
      <div className="talmeo-journal-cadre">
        <table className="talmeo-journal-table">
          <thead>
            <tr>
              <th>Horodatage UTC</th>
              <th>Utilisateur</th>
              <th>Action</th>
              <th>Cible</th>
              <th>Empreinte</th>
            </tr>
          </thead>
          <tbody>
            {entrees.map((e) => (
              <tr key={e.id}>
                <td className="talmeo-centre talmeo-nowrap">{horodatageAffiche(e.horodatage)}</td>
                <td>{e.utilisateur}</td>
                <td>
                  <span className="talmeo-code-action">{e.action}</span>
                </td>
                <td className="talmeo-col-cible">{e.cible}</td>
                <td className="talmeo-mono">{String(e.hash_courant ?? '').slice(0, 12)}</td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>
    </section>
  );
}
