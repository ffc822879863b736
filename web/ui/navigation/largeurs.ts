// The one table of layout widths. The script reads it to decide the phone
// layout (`estTelephone`), and the style sheets read it through named media
// queries — `@media (--telephone)` and the others below — which the build
// replaces with the queries written here, so both always switch at the same
// place (a phone in landscape gets the phone's components and styles alike).

export const LARGEURS = Object.freeze({
  /** Widest window drawn as a phone. */
  telephoneMaxPx: 639,
  /** Narrowest window drawn as a desktop. */
  bureauMinPx: 1024,
  /** A small touch screen in landscape is a phone up to this width… */
  paysageTactileLargeurMaxPx: 920,
  /** …and this height. */
  paysageTactileHauteurMaxPx: 500,
});

const paysageTactile = `(pointer: coarse) and (max-height: ${LARGEURS.paysageTactileHauteurMaxPx}px) and (max-width: ${LARGEURS.paysageTactileLargeurMaxPx}px)`;
const etroit = `(max-width: ${LARGEURS.telephoneMaxPx + 0.98}px)`;
const large = `(min-width: ${LARGEURS.telephoneMaxPx + 1}px)`;

/** The named media queries the style sheets may use, as `@media (--nom)`. */
export const MEDIAS_NOMMES: Readonly<Record<string, string>> = Object.freeze({
  /** The phone layout, exactly as `estTelephone` decides it. */
  telephone: `(${etroit} or (${paysageTactile}))`,
  /** Everything that is not the phone layout. */
  'hors-telephone': `(${large} and (not (${paysageTactile})))`,
  tablette: `(${large} and (max-width: ${LARGEURS.bureauMinPx - 0.02}px) and (not (${paysageTactile})))`,
  bureau: `(min-width: ${LARGEURS.bureauMinPx}px)`,
  /** Phone or tablet: below the desktop width. */
  'sous-bureau': `(max-width: ${LARGEURS.bureauMinPx - 0.02}px)`,
  /** A small touch screen in landscape (shorter bars). */
  'paysage-tactile': `(${paysageTactile})`,
});

/** A media query's text with its named queries replaced; an unknown name is an error. */
export function remplacerRequeteMedia(requete: string): string {
  return requete.replace(/\(--([a-z-]+)\)/g, (_, nom: string) => {
    const remplacement = MEDIAS_NOMMES[nom];
    if (!remplacement) throw new Error(`Requête média inconnue : --${nom}`);
    return remplacement;
  });
}

/** Replaces the named media queries of a whole style sheet. */
export function remplacerMediasNommes(css: string): string {
  return css.replace(/@media([^{;]*)/g, (_, prelude: string) => `@media${remplacerRequeteMedia(prelude)}`);
}
