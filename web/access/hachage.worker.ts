// Runs the script PBKDF2 off the page's thread so the interface stays
// responsive (it takes most of a second on a phone).

import { pbkdf2Hex } from './pbkdf2Logiciel';
import { texteErreur } from '../engine/erreurs';

interface Demande {
  id: number;
  secret: string;
  selHex: string;
  iterations: number;
}

self.onmessage = (evenement: MessageEvent<Demande>) => {
  const { id, secret, selHex, iterations } = evenement.data;
  try {
    const empreinte = pbkdf2Hex(secret, selHex, iterations);
    self.postMessage({ id, empreinte });
  } catch (erreur) {
    self.postMessage({ id, erreur: texteErreur(erreur) });
  }
};
