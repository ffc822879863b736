// The phone's sealed-channel primitives against the vectors the host's tests check too.
import { describe, expect, it } from 'vitest';
import vecteurs from './vecteursCanal.json';
import {
  bytesToHex,
  conclure,
  deriverCles,
  generateur,
  hexToBytes,
  initier,
  isk,
  multiplier,
  ouvrir,
  prs,
  scalaire,
  sceller,
} from './canal';

const te = new TextEncoder();
const { entrees: e, attendus: a } = vecteurs;

describe('canal scellé', () => {
  it('donne les valeurs des vecteurs communs avec l’hôte', () => {
    const sid = hexToBytes(e.sid);
    const g = generateur(prs(e.pin_hash_hex, e.mot_de_passe_hash_hex), te.encode(e.identifiant), sid);
    expect(bytesToHex(g)).toBe(a.generateur);
    const ya = scalaire(hexToBytes(e.ya_uniforme));
    const yb = scalaire(hexToBytes(e.yb_uniforme));
    expect([bytesToHex(ya), bytesToHex(yb)]).toEqual([a.ya, a.yb]);
    const Ya = multiplier(ya, g)!;
    const Yb = multiplier(yb, g)!;
    expect([bytesToHex(Ya), bytesToHex(Yb)]).toEqual([a.Ya, a.Yb]);
    const k = multiplier(ya, Yb)!;
    expect(bytesToHex(k)).toBe(a.K);
    expect(bytesToHex(multiplier(yb, Ya)!)).toBe(a.K);
    const cleIsk = isk(sid, k, Ya, new Uint8Array(0), Yb, hexToBytes(e.defi));
    expect(bytesToHex(cleIsk)).toBe(a.isk);
    const cles = deriverCles(cleIsk);
    expect([bytesToHex(cles.telephone), bytesToHex(cles.hote)]).toEqual([a.cle_telephone, a.cle_hote]);
    const scelle = sceller(cles.telephone, e.compteur, te.encode(e.ad), te.encode(e.clair));
    expect(bytesToHex(scelle)).toBe(a.scelle);
    expect(new TextDecoder().decode(ouvrir(cles.telephone, e.compteur, te.encode(e.ad), scelle)!)).toBe(e.clair);
    const faux = generateur(prs('0'.repeat(64), e.mot_de_passe_hash_hex), te.encode(e.identifiant), sid);
    expect(bytesToHex(faux)).toBe(a.generateur_pin_faux);
  });

  it('accorde les mêmes clés des deux côtés, et d’autres pour un PIN faux', () => {
    const ci = 'awa';
    const vrai = prs('1'.repeat(64), '');
    const init = initier(vrai, ci);
    // The server's half, written as the host computes it.
    const g = generateur(vrai, te.encode(ci), init.sid);
    const yb = scalaire(crypto.getRandomValues(new Uint8Array(64)));
    const Yb = multiplier(yb, g)!;
    const defi = bytesToHex(crypto.getRandomValues(new Uint8Array(40)));
    const cote = deriverCles(isk(init.sid, multiplier(yb, init.Ya)!, init.Ya, new Uint8Array(0), Yb, hexToBytes(defi)));
    expect(conclure(init, bytesToHex(Yb), defi)).toEqual(cote);
    const autre = initier(prs('2'.repeat(64), ''), ci);
    const gAutre = generateur(vrai, te.encode(ci), autre.sid);
    const YbAutre = multiplier(yb, gAutre)!;
    expect(conclure(autre, bytesToHex(YbAutre), defi)?.telephone).not.toEqual(
      deriverCles(isk(autre.sid, multiplier(yb, autre.Ya)!, autre.Ya, new Uint8Array(0), YbAutre, hexToBytes(defi))).telephone,
    );
  });

  it.each([
    ['autre compteur', 8, e.ad],
    ['autre session', 7, 'autre'],
  ])('refuse d’ouvrir avec %s', (_nom, compteur, ad) => {
    const cle = hexToBytes(a.cle_telephone);
    expect(ouvrir(cle, compteur, te.encode(ad), hexToBytes(a.scelle))).toBeNull();
  });

  it('refuse un point invalide ou l’identité', () => {
    const s = scalaire(crypto.getRandomValues(new Uint8Array(64)));
    expect(multiplier(s, new Uint8Array(32))).toBeNull();
    expect(multiplier(s, new Uint8Array(32).fill(0xff))).toBeNull();
  });
});
