// Half of a journal verification off the page's thread: reads its share of
// the journal's key ranges on a connection of its own and checks each
// entry's digest; the page checks the other half meanwhile, then every link.

import { ouvrirBase } from './base';
import { lireMaillonsDans } from './journal';
import type { DemandeMaillons, ReponseMaillons } from './verificationJournal';

async function traiter(d: DemandeMaillons): Promise<ReponseMaillons> {
  const db = await ouvrirBase();
  try {
    return { id: d.id, ok: true, maillons: await lireMaillonsDans(db, d.premiere, d.derniere) };
  } finally {
    db.close();
  }
}

self.onmessage = (evenement: MessageEvent<DemandeMaillons>) => {
  const d = evenement.data;
  traiter(d).then(
    (reponse) => self.postMessage(reponse),
    () => self.postMessage({ id: d.id, ok: false } satisfies ReponseMaillons),
  );
};
