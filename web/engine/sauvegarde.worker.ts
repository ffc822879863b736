// Backup work off the page's thread: reading 50 000 records, building,
// encrypting and encoding a file of tens of megabytes (and the reverse)
// would otherwise freeze the interface for seconds. The Worker opens the
// same local database on its own connection.

import { apercuDocument, preparerSauvegarde, restaurerSauvegarde } from './operationsSauvegarde';
import { dechiffrerSauvegarde } from './sauvegarde';
import { ouvrirRecordStore, type RecordStore } from './recordStore';
import type { DemandeSauvegarde, ReponseSauvegarde } from './sauvegardeArrierePlan';
import { texteErreur } from './erreurs';
import { base64Octets } from './encodage';
import { preparerSauvegardeAvecCle } from './sauvegardeAutomatique';

let store: Promise<RecordStore> | null = null;
function base(): Promise<RecordStore> {
  store ??= ouvrirRecordStore();
  return store;
}

/**
 * The document of the file last inspected, kept until the restore that
 * follows the confirmation (or until the dialog lets it go): the restore
 * then writes at once instead of reading and decrypting the file again.
 */
let inspectee: { jeton: number; phrase: string; document: unknown } | null = null;

async function traiter(d: DemandeSauvegarde): Promise<ReponseSauvegarde> {
  if (d.type === 'oublier') {
    inspectee = null;
    return { id: d.id, ok: true, oubliee: true };
  }
  if (d.type === 'exporterAvecCle') {
    const octets = await preparerSauvegardeAvecCle(await base(), d.derivee, new Date(d.maintenantMs));
    return { id: d.id, ok: true, nomFichier: '', base64: base64Octets(octets) };
  }
  if (d.type === 'exporter') {
    const fichier = await preparerSauvegarde(await base(), d.structure, d.phrase, new Date(d.maintenantMs));
    return { id: d.id, ok: true, nomFichier: fichier.nomFichier, base64: base64Octets(fichier.octets) };
  }
  // Read as bytes: tens of megabytes of digits are parsed without being decoded into a text first.
  const fichier = d.fichier;
  const lire = async () => (typeof fichier === 'string' ? fichier : new Uint8Array(await fichier.arrayBuffer()));
  if (d.type === 'inspecter') {
    inspectee = null;
    const document = await dechiffrerSauvegarde(await lire(), d.phrase);
    inspectee = { jeton: d.id, phrase: d.phrase, document };
    return { id: d.id, ok: true, apercu: apercuDocument(document), jeton: d.id };
  }
  const deja = inspectee && d.jeton === inspectee.jeton && d.phrase === inspectee.phrase ? inspectee : null;
  inspectee = null;
  const store = await base();
  const resultat = deja
    ? await store.restaurerTables(deja.document, d.utilisateur || 'proprietaire')
    : await restaurerSauvegarde(store, await lire(), d.phrase, d.utilisateur);
  return { id: d.id, ok: true, resultat };
}

self.onmessage = (evenement: MessageEvent<DemandeSauvegarde>) => {
  const d = evenement.data;
  traiter(d).then(
    (reponse) => self.postMessage(reponse),
    (erreur: unknown) => self.postMessage({ id: d.id, ok: false, erreur: texteErreur(erreur) }),
  );
};
