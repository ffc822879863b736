// The layout a hand scanner on this till is set to (QWERTY US out of its
// box, or AZERTY FR): a setting of the device, as each counter has its own
// scanner.

import { ecrireTexte, lireTexte } from './stockageLocal';

export const CLE_DISPOSITION_LECTEUR = 'talmeo-lecteur-disposition-v1';

/** Layout a scanner is set to: the key positions it sends for each character. */
export type DispositionLecteur = 'qwerty-us' | 'azerty-fr';

export const DISPOSITIONS_LECTEUR: readonly { valeur: DispositionLecteur; libelle: string }[] = [
  { valeur: 'qwerty-us', libelle: 'QWERTY US' },
  { valeur: 'azerty-fr', libelle: 'AZERTY FR' },
];

export function libelleDisposition(d: DispositionLecteur): string {
  return DISPOSITIONS_LECTEUR.find((x) => x.valeur === d)?.libelle ?? d;
}

export function lireDispositionLecteur(): DispositionLecteur {
  return lireTexte(CLE_DISPOSITION_LECTEUR) === 'azerty-fr' ? 'azerty-fr' : 'qwerty-us';
}

export function enregistrerDispositionLecteur(d: DispositionLecteur): void {
  ecrireTexte(CLE_DISPOSITION_LECTEUR, d);
}
