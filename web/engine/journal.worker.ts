// Journal verification off the page's thread, by two of these Workers: each
// reads its half of the journal's key ranges on a connection of its own,
// checks each entry's digest and sorts its entries in chain order; the
// second hands its entries to the first through a message port, and the
// first walks both lists together to check every link, then answers the
// page with the result alone.

import { ouvrirBase } from './base';
import { lireMaillonsDans, trierMaillons, verifierMaillonsTries, type Maillon } from './journal';
import type { DemandeMaillons, ReponseVerification } from './verificationJournal';

async function maillonsTries(d: DemandeMaillons): Promise<Maillon[]> {
  const db = await ouvrirBase();
  try {
    return trierMaillons(await lireMaillonsDans(db, d.premiere, d.derniere));
  } finally {
    db.close();
  }
}

/** The other half's entries (null when the other Worker failed). */
function recevoir(port: MessagePort): Promise<Maillon[] | null> {
  return new Promise((rendre) => {
    port.onmessage = (e: MessageEvent<Maillon[] | null>) => {
      port.close();
      rendre(e.data);
    };
  });
}

async function traiter(d: DemandeMaillons): Promise<ReponseVerification | null> {
  if (d.role === 'envoyer') {
    let maillons: Maillon[] | null = null;
    try {
      maillons = await maillonsTries(d);
    } finally {
      d.port.postMessage(maillons);
      d.port.close();
    }
    return null;
  }
  const autres = recevoir(d.port);
  const miens = await maillonsTries(d);
  const siens = await autres;
  if (!siens) return { id: d.id, ok: false };
  return { id: d.id, ok: true, resultat: verifierMaillonsTries([miens, siens]) };
}

self.onmessage = (evenement: MessageEvent<DemandeMaillons>) => {
  const d = evenement.data;
  traiter(d).then(
    (reponse) => {
      if (reponse) self.postMessage(reponse);
    },
    () => self.postMessage({ id: d.id, ok: false } satisfies ReponseVerification),
  );
};
