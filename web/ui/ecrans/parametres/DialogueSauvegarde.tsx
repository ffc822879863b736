// The dialog "Sauvegarde chiffrée AES-256-GCM": asks for the passphrase, then
// exports (encrypt and save) or restores (decrypt and replace). The work runs
// in the backup Worker; while it runs the buttons are disabled and the
// dialog cannot be closed. The passphrase lives only in this dialog's state.

import { useEffect, useRef, useState, type FormEvent } from 'react';
import { createPortal } from 'react-dom';
import { HostBridge } from '../../../bridge/hostBridge';
import {
  exporterSauvegardeArrierePlan,
  LONGUEUR_PHRASE_MIN,
  longueurPhrase,
  restaurerSauvegardeArrierePlan,
  TYPE_MIME_SAUVEGARDE,
  type RecordStore,
  type ResultatRestauration,
} from '../../../engine';
import type { Structure } from '../../../access';
import { Occupation } from '../../commun/Occupation';
import { Dialogue } from '../../commun/Dialogue';
import { AvisErreur } from '../../commun/AvisErreur';

export const ECHEC_RESTAURATION = 'Phrase secrète incorrecte ou fichier de sauvegarde invalide.';

export type ModeSauvegarde = { mode: 'exporter' } | { mode: 'restaurer'; fichier: Blob };

interface Props {
  demande: ModeSauvegarde;
  store: RecordStore;
  structure: Structure;
  identifiant: string;
  onFermer(): void;
  /** Export done: the message for the settings screen. */
  onExporte(message: string): void;
  onRestaure(resultat: ResultatRestauration): void;
}

export function DialogueSauvegarde({ demande, store, structure, identifiant, onFermer, onExporte, onRestaure }: Props) {
  const [phrase, setPhrase] = useState('');
  const [erreur, setErreur] = useState('');
  const [occupe, setOccupe] = useState(false);
  const champ = useRef<HTMLInputElement>(null);
  const exporter = demande.mode === 'exporter';

  useEffect(() => champ.current?.focus(), []);


  const soumettre = async (e: FormEvent) => {
    e.preventDefault();
    if (occupe) return;
    if (longueurPhrase(phrase) < LONGUEUR_PHRASE_MIN) {
      setErreur('La phrase secrète doit contenir au moins 6 caractères.');
      return;
    }
    setErreur('');
    setOccupe(true);
    if (exporter) {
      let fichier;
      try {
        fichier = await exporterSauvegardeArrierePlan(store, structure, phrase);
      } catch (x) {
        setErreur((x instanceof Error && x.message) || 'Échec de la sauvegarde.');
        setOccupe(false);
        return;
      }
      const r = await HostBridge.enregistrerFichier(fichier.nomFichier, TYPE_MIME_SAUVEGARDE, fichier.base64, false);
      setPhrase('');
      onExporte(r.ok ? `Sauvegarde chiffrée AES-256-GCM créée. ${r.message}` : r.message);
      return;
    }
    try {
      const resultat = await restaurerSauvegardeArrierePlan(store, demande.fichier, phrase, identifiant || 'proprietaire');
      setPhrase('');
      onRestaure(resultat);
    } catch {
      setErreur(ECHEC_RESTAURATION);
      setOccupe(false);
    }
  };

  // Drawn at the end of the page so that it covers the header and bars too.
  return createPortal(
    <Dialogue nom="Sauvegarde chiffrée AES-256-GCM" className="talmeo-dialogue-sauvegarde" onFermer={onFermer} occupe={occupe}>
      <form onSubmit={soumettre} aria-busy={occupe}>
        <h2>{exporter ? 'Exporter une sauvegarde chiffrée' : 'Restaurer une sauvegarde chiffrée'}</h2>
        <p className="talmeo-sauvegarde-notice">
          Chiffrement local AES-256-GCM (PBKDF2 600 000 itérations). Conservez soigneusement cette phrase secrète.
        </p>
        <div className="talmeo-champ">
          <label htmlFor="talmeo-phrase-sauvegarde">Phrase secrète *</label>
          <input
            ref={champ}
            id="talmeo-phrase-sauvegarde"
            className="talmeo-saisie"
            type="password"
            autoComplete="new-password"
            placeholder="6 caractères minimum"
            value={phrase}
            disabled={occupe}
            onChange={(e) => setPhrase(e.target.value)}
          />
        </div>
        <AvisErreur texte={erreur} />
        {occupe ? (
          <Occupation texte={exporter ? 'Chiffrement en cours…' : 'Déchiffrement en cours…'} className="talmeo-sauvegarde-occupe" />
        ) : null}
        <div className="talmeo-dialogue-actions">
          <button type="button" className="talmeo-bouton" disabled={occupe} onClick={onFermer}>
            Annuler
          </button>
          <button type="submit" className="talmeo-bouton talmeo-bouton-primaire" disabled={occupe}>
            {exporter ? 'Chiffrer et enregistrer' : 'Déchiffrer et restaurer'}
          </button>
        </div>
      </form>
    </Dialogue>,
    document.body,
  );
}
