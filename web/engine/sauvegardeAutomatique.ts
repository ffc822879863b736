// Automatic backups over a RecordStore: the file made with the key kept by
// the host (no passphrase needed), its read-back check, and one run with
// its outcome stored and journalled. The host is reached through the
// functions given (`PontSauvegardeAuto`): the engine knows no bridge.

import { catalogue } from './catalogue';
import { texteErreur } from './erreurs';
import { horodatageIso } from './identifiants';
import { MESSAGE_RELECTURE_ECHOUEE } from './operationsSauvegarde';
import { CLE_SAUVEGARDE_AUTO, lireEtatSauvegardeAuto, META_DERNIERE_SAUVEGARDE_MANUELLE, type EtatSauvegardeAuto } from './planSauvegarde';
import { CLE_STRUCTURE, type RecordStore } from './recordStore';
import { chiffrerAvecCle, construireDocumentExport, dechiffrerOctetsAvecCle, octetsConteneur, type CleDerivee } from './sauvegarde';

/** Who the journal names for what the program does by itself. */
export const UTILISATEUR_SAUVEGARDE_AUTO = 'sauvegarde-automatique';

/**
 * The backup file's bytes, made with a derived key: every module table read
 * in one transaction, training records left out, the stored organisation
 * profile; then decrypted again with the key and compared with what was
 * encrypted. Rejects when the file does not read back.
 */
export async function preparerSauvegardeAvecCle(store: RecordStore, derivee: CleDerivee, maintenant: Date): Promise<Uint8Array> {
  const lues = await store.lireTablesEnsemble(catalogue.map((m) => m.table));
  const tables: Record<string, unknown[]> = {};
  for (const [table, fiches] of Object.entries(lues)) tables[table] = fiches.filter((f) => f.est_formation !== true);
  const structure = await store.lireParametre(CLE_STRUCTURE);
  const document = construireDocumentExport(structure ?? null, tables, horodatageIso(maintenant));
  const { brut, clair } = await chiffrerAvecCle(document, derivee);
  const octets = octetsConteneur(brut);
  let relu: Uint8Array;
  try {
    relu = await dechiffrerOctetsAvecCle(octets, derivee.cle);
  } catch {
    throw new Error(MESSAGE_RELECTURE_ECHOUEE);
  }
  if (relu.length !== clair.length || relu.some((o, i) => o !== clair[i])) throw new Error(MESSAGE_RELECTURE_ECHOUEE);
  return octets;
}

/** What the host does for a run. */
export interface PontSauvegardeAuto {
  /** The key kept for this user; rejects with the host's French reason. */
  lireCle(): Promise<CleDerivee>;
  /** Makes the file's base64 (in the backup Worker when there is one). */
  preparer(derivee: CleDerivee): Promise<string>;
  /** Writes the file into the chosen folder and rotates; rejects with the host's reason. */
  ecrire(base64: string): Promise<{ chemin: string; supprimes: string[] }>;
}

export interface IssueSauvegardeAuto {
  ok: boolean;
  message: string;
  etat: EtatSauvegardeAuto;
}

export async function lireEtatSauvegarde(store: RecordStore): Promise<{ etat: EtatSauvegardeAuto; derniereManuelle: string | null }> {
  const [etat, manuelle] = await Promise.all([store.lireParametre(CLE_SAUVEGARDE_AUTO), store.lireMeta<string>(META_DERNIERE_SAUVEGARDE_MANUELLE)]);
  return { etat: lireEtatSauvegardeAuto(etat), derniereManuelle: typeof manuelle === 'string' ? manuelle : null };
}

/** Stores the settings (turned on or off, closing time, folder shown) with a "MAJ_PARAMETRES" entry. */
export async function reglerSauvegardeAuto(store: RecordStore, etat: EtatSauvegardeAuto, utilisateur: string): Promise<void> {
  const details = etat.active ? `active;fermeture=${etat.heure_fermeture}` : 'inactive';
  await store.ecrireParametreJournalise(CLE_SAUVEGARDE_AUTO, etat, utilisateur || 'proprietaire', 'MAJ_PARAMETRES', details);
}

/** Notes a backup saved by hand (the dashboard counts it as the last backup). */
export async function noterSauvegardeManuelle(store: RecordStore, maintenant: Date = new Date()): Promise<void> {
  await store.ecrireMeta(META_DERNIERE_SAUVEGARDE_MANUELLE, horodatageIso(maintenant));
}

/**
 * One automatic backup: the key from the host, the file, its write; then
 * the outcome stored with a journal entry ("SAUVEGARDE_AUTOMATIQUE" with the
 * path, or "ECHEC_SAUVEGARDE_AUTOMATIQUE" with the reason). Never rejects:
 * a failure is an outcome, kept until a backup succeeds.
 */
export async function executerSauvegardeAuto(store: RecordStore, pont: PontSauvegardeAuto, maintenant: () => Date = () => new Date()): Promise<IssueSauvegardeAuto> {
  let chemin = '';
  let raison = '';
  try {
    const derivee = await pont.lireCle();
    const base64 = await pont.preparer(derivee);
    chemin = (await pont.ecrire(base64)).chemin;
  } catch (e) {
    raison = texteErreur(e) || 'erreur inconnue';
  }
  const le = horodatageIso(maintenant());
  const { etat: avant } = await lireEtatSauvegarde(store);
  const etat: EtatSauvegardeAuto = raison
    ? { ...avant, dernier_echec: { le, raison } }
    : { ...avant, derniere_reussie: le, dernier_fichier: chemin, dernier_echec: null };
  if (raison) {
    await store.ecrireParametreJournalise(CLE_SAUVEGARDE_AUTO, etat, UTILISATEUR_SAUVEGARDE_AUTO, 'ECHEC_SAUVEGARDE_AUTOMATIQUE', raison);
    return { ok: false, message: `Sauvegarde automatique en échec : ${raison}`, etat };
  }
  await store.ecrireParametreJournalise(CLE_SAUVEGARDE_AUTO, etat, UTILISATEUR_SAUVEGARDE_AUTO, 'SAUVEGARDE_AUTOMATIQUE', chemin);
  return { ok: true, message: `Sauvegarde automatique enregistrée dans : ${chemin}`, etat };
}
