// Backup work off the page's thread: reading 50 000 records, building,
// encrypting and encoding a file of tens of megabytes (and the reverse)
// would otherwise freeze the interface for seconds. The Worker opens the
// same local database on its own connection.

import { inspecterSauvegarde, preparerSauvegarde, restaurerSauvegarde } from './operationsSauvegarde';
import { ouvrirRecordStore, type RecordStore } from './recordStore';
import type { DemandeSauvegarde, ReponseSauvegarde } from './sauvegardeArrierePlan';
import { texteErreur } from './erreurs';
import { base64Octets } from './encodage';

let store: Promise<RecordStore> | null = null;
function base(): Promise<RecordStore> {
  store ??= ouvrirRecordStore();
  return store;
}

async function traiter(d: DemandeSauvegarde): Promise<ReponseSauvegarde> {
  if (d.type === 'exporter') {
    const fichier = await preparerSauvegarde(await base(), d.structure, d.phrase, new Date(d.maintenantMs));
    return { id: d.id, ok: true, nomFichier: fichier.nomFichier, base64: base64Octets(fichier.octets) };
  }
  // Read as bytes: tens of megabytes of digits are parsed without being decoded into a text first.
  const contenu = typeof d.fichier === 'string' ? d.fichier : new Uint8Array(await d.fichier.arrayBuffer());
  if (d.type === 'inspecter') return { id: d.id, ok: true, apercu: await inspecterSauvegarde(contenu, d.phrase) };
  const resultat = await restaurerSauvegarde(await base(), contenu, d.phrase, d.utilisateur);
  return { id: d.id, ok: true, resultat };
}

self.onmessage = (evenement: MessageEvent<DemandeSauvegarde>) => {
  const d = evenement.data;
  traiter(d).then(
    (reponse) => self.postMessage(reponse),
    (erreur: unknown) => self.postMessage({ id: d.id, ok: false, erreur: texteErreur(erreur) }),
  );
};
