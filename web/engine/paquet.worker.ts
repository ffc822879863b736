// Parses a sync package file off the page's thread and sends it back in pieces (see
// lecturePaquet.ts).

import { decouperPaquet, lireTexteUtf8, type MessageLecturePaquet } from './lecturePaquet';

const envoyer = (m: MessageLecturePaquet) => (self as unknown as Worker).postMessage(m);

self.onmessage = async (e: MessageEvent<Blob>) => {
  let valeur: unknown;
  try {
    valeur = JSON.parse(await lireTexteUtf8(e.data));
  } catch {
    envoyer({ type: 'invalide' });
    return;
  }
  for (const m of decouperPaquet(valeur)) envoyer(m);
};
