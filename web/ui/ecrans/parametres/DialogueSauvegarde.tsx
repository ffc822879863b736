// The dialog "Sauvegarde chiffrée AES-256-GCM": asks for the passphrase, then
// exports (typed twice; encrypt, read back and save) or restores (decrypt and
// show what will be replaced; once confirmed, save a safety backup of the
// current data with the same passphrase, then replace). The work runs in the
// backup Worker; while it runs the buttons are disabled and the dialog
// cannot be closed. The passphrase lives only in this dialog's state.

import { useEffect, useRef, useState, type FormEvent } from 'react';
import { createPortal } from 'react-dom';
import { HostBridge } from '../../../bridge/hostBridge';
import {
  exporterSauvegardeArrierePlan,
  inspecterSauvegardeArrierePlan,
  LONGUEUR_PHRASE_MIN,
  longueurPhrase,
  oublierSauvegardeInspectee,
  restaurerSauvegardeArrierePlan,
  TYPE_MIME_SAUVEGARDE,
  type ApercuSauvegarde,
  type RecordStore,
  type ResultatRestauration,
} from '../../../engine';
import type { Structure } from '../../../access';
import { Occupation } from '../../commun/Occupation';
import { Dialogue } from '../../commun/Dialogue';
import { AvisErreur } from '../../commun/AvisErreur';
import { noterSauvegardeManuelle } from '../../../engine/sauvegardeAutomatique';
import { signalerSauvegardeAuto } from '../../commun/sauvegardeAuto';

/** A backup saved by hand counts as the last backup on the dashboard. */
function noter(store: RecordStore): Promise<void> {
  return noterSauvegardeManuelle(store).then(signalerSauvegardeAuto, () => undefined);
}

export const ECHEC_RESTAURATION = 'Phrase secrète incorrecte ou fichier de sauvegarde invalide.';
export const PHRASES_DIFFERENTES = 'Les deux phrases secrètes ne correspondent pas.';

/** What the confirmation of a restore says will happen. */
export function texteConfirmationRestauration(apercu: ApercuSauvegarde): string {
  return (
    `Les fiches de ${apercu.tables} module(s) de cet appareil seront remplacées par les ${apercu.fiches} fiche(s) de la sauvegarde. ` +
    'Une sauvegarde de sécurité des données actuelles sera d’abord enregistrée dans Documents avec la même phrase secrète.'
  );
}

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
  const [confirmation, setConfirmation] = useState('');
  const [apercu, setApercu] = useState<ApercuSauvegarde | null>(null);
  const [erreur, setErreur] = useState('');
  const [occupe, setOccupe] = useState(false);
  const champ = useRef<HTMLInputElement>(null);
  const exporter = demande.mode === 'exporter';

  useEffect(() => champ.current?.focus(), []);
  // A file inspected but not restored: the backup Worker may drop its document.
  useEffect(() => oublierSauvegardeInspectee, []);


  const soumettre = async (e: FormEvent) => {
    e.preventDefault();
    if (occupe) return;
    if (longueurPhrase(phrase) < LONGUEUR_PHRASE_MIN) {
      setErreur('La phrase secrète doit contenir au moins 6 caractères.');
      return;
    }
    if (exporter && confirmation !== phrase) {
      setErreur(PHRASES_DIFFERENTES);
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
      if (r.ok) await noter(store);
      setPhrase('');
      setConfirmation('');
      onExporte(r.ok ? `Sauvegarde chiffrée AES-256-GCM créée. ${r.message}` : r.message);
      return;
    }
    if (!apercu) {
      // First step: decrypt without writing and say what will be replaced.
      try {
        setApercu(await inspecterSauvegardeArrierePlan(demande.fichier, phrase));
      } catch {
        setErreur(ECHEC_RESTAURATION);
      }
      setOccupe(false);
      return;
    }
    // Confirmed: a safety copy of the current data first, then the restore.
    try {
      const securite = await exporterSauvegardeArrierePlan(store, structure, phrase);
      const r = await HostBridge.enregistrerFichier(securite.nomFichier, TYPE_MIME_SAUVEGARDE, securite.base64, false);
      if (!r.ok) throw new Error(r.message);
      await noter(store);
    } catch (x) {
      setErreur(`Sauvegarde de sécurité impossible, restauration annulée : ${(x instanceof Error && x.message) || 'erreur inconnue'}`);
      setOccupe(false);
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
            disabled={occupe || apercu !== null}
            onChange={(e) => setPhrase(e.target.value)}
          />
        </div>
        {exporter ? (
          <div className="talmeo-champ">
            <label htmlFor="talmeo-phrase-sauvegarde-confirmation">Confirmer la phrase secrète *</label>
            <input
              id="talmeo-phrase-sauvegarde-confirmation"
              className="talmeo-saisie"
              type="password"
              autoComplete="new-password"
              value={confirmation}
              disabled={occupe}
              onChange={(e) => setConfirmation(e.target.value)}
            />
          </div>
        ) : null}
        {apercu ? (
          <p className="talmeo-sauvegarde-confirmation" role="alert">
            {texteConfirmationRestauration(apercu)}
          </p>
        ) : null}
        <AvisErreur texte={erreur} />
        {occupe ? (
          <Occupation texte={exporter ? 'Chiffrement en cours…' : 'Déchiffrement en cours…'} className="talmeo-sauvegarde-occupe" />
        ) : null}
        <div className="talmeo-dialogue-actions">
          <button type="button" className="talmeo-bouton" disabled={occupe} onClick={onFermer}>
            Annuler
          </button>
          <button type="submit" className="talmeo-bouton talmeo-bouton-primaire" disabled={occupe}>
            {exporter ? 'Chiffrer et enregistrer' : apercu ? 'Confirmer la restauration' : 'Déchiffrer et restaurer'}
          </button>
        </div>
      </form>
    </Dialogue>,
    document.body,
  );
}
