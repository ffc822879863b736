// Phone layout detection: a narrow window, or a small touch screen in
// landscape, by the widths of the one table the style sheets also read. The
// class on the document root lets the style sheet follow.

import { LARGEURS } from './largeurs';

export const CLASSE_TELEPHONE = 'talmeo-apk-phone';

export interface Fenetre {
  innerWidth?: number;
  innerHeight?: number;
  matchMedia?: (requete: string) => { matches: boolean };
  document?: { documentElement?: { clientWidth?: number; clientHeight?: number } };
}

export function estTelephone(fenetre: Fenetre | undefined = globalThis as unknown as Fenetre): boolean {
  const racine = fenetre?.document?.documentElement;
  const largeur = fenetre?.innerWidth || racine?.clientWidth || 1024;
  const hauteur = fenetre?.innerHeight || racine?.clientHeight || 800;
  if (largeur <= LARGEURS.telephoneMaxPx) return true;
  let pointeurGrossier = false;
  try {
    pointeurGrossier = Boolean(fenetre?.matchMedia?.('(pointer: coarse)').matches);
  } catch {
    pointeurGrossier = false;
  }
  return pointeurGrossier && hauteur <= LARGEURS.paysageTactileHauteurMaxPx && largeur <= LARGEURS.paysageTactileLargeurMaxPx;
}

/** Evaluates the detection, sets or removes the phone class on the document root, returns the flag. */
export function appliquerTelephone(): boolean {
  const telephone = estTelephone();
  globalThis.document?.documentElement.classList.toggle(CLASSE_TELEPHONE, telephone);
  return telephone;
}
