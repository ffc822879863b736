import { describe, expect, it } from 'vitest';
import { LARGEURS, MEDIAS_NOMMES, remplacerMediasNommes } from './largeurs';
import { estTelephone } from './telephone';

describe('the one table of widths', () => {
  it('named media queries in a style sheet become the table’s queries; the rest is left alone', () => {
    const css = '@media (--telephone) { a { b: c } }\n@media print, (--bureau) { d { e: f } }\n@media (min-width: 3px) { g {} }\n.x { content: "(--telephone)" }';
    const sortie = remplacerMediasNommes(css);
    expect(sortie).toContain(`@media ${MEDIAS_NOMMES.telephone} {`);
    expect(sortie).toContain(`@media print, ${MEDIAS_NOMMES.bureau} {`);
    expect(sortie).toContain('@media (min-width: 3px) {');
    expect(sortie).toContain('.x { content: "(--telephone)" }');
    expect(() => remplacerMediasNommes('@media (--montre) {}')).toThrow('--montre');
  });

  it('the phone query and the script switch at the same widths', () => {
    expect(MEDIAS_NOMMES.telephone).toBe(
      `((max-width: ${LARGEURS.telephoneMaxPx + 0.98}px) or ((pointer: coarse) and (max-height: ${LARGEURS.paysageTactileHauteurMaxPx}px) and (max-width: ${LARGEURS.paysageTactileLargeurMaxPx}px)))`,
    );
    const fenetre = (l: number, h: number, grossier: boolean) => ({ innerWidth: l, innerHeight: h, matchMedia: () => ({ matches: grossier }) });
    expect(
      [
        [LARGEURS.telephoneMaxPx, 800, false],
        [LARGEURS.telephoneMaxPx + 1, 800, false],
        [LARGEURS.paysageTactileLargeurMaxPx, LARGEURS.paysageTactileHauteurMaxPx, true],
        [LARGEURS.paysageTactileLargeurMaxPx + 1, LARGEURS.paysageTactileHauteurMaxPx, true],
      ].map(([l, h, g]) => estTelephone(fenetre(l as number, h as number, g as boolean))),
    ).toEqual([true, false, true, false]);
  });
});
