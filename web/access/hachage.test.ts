import { describe, expect, it } from 'vitest';
import { empreintesEgales, genererSel, hacherSecret, hacherSecretLogiciel } from './hachage';
import { pbkdf2Hex } from './pbkdf2Logiciel';

// RFC 7914 §11 / widely published PBKDF2-HMAC-SHA-256 vectors, password "password", salt "salt".
const SEL_SALT = '73616c74';
const VECTEURS: [number, string][] = [
  [1, '120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b'],
  [4096, 'c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a'],
];

describe('hacherSecret', () => {
  it.each(VECTEURS)('WebCrypto, script on the page and worker function agree with the vector (c=%i)', async (c, attendu) => {
    expect(globalThis.crypto.subtle).toBeDefined();
    expect(await hacherSecret('password', SEL_SALT, c)).toBe(attendu);
    expect(await hacherSecretLogiciel('password', SEL_SALT, c)).toBe(attendu);
    expect(pbkdf2Hex('password', SEL_SALT, c)).toBe(attendu);
  });

  it('gives the same 64-digit digest on both paths at the default 600 000 iterations, secrets taken as typed', async () => {
    const sel = genererSel();
    const webcrypto = await hacherSecret(' 123456', sel);
    expect(webcrypto).toMatch(/^[0-9a-f]{64}$/);
    expect(await hacherSecretLogiciel(' 123456', sel, 600_000)).toBe(webcrypto);
    expect(await hacherSecret('123456', sel)).not.toBe(webcrypto);
  });

  it('differs with another salt, and encodes secrets as UTF-8', async () => {
    const [a, b] = [genererSel(), genererSel()];
    expect(a).toMatch(/^[0-9a-f]{32}$/);
    expect(a).not.toBe(b);
    expect(await hacherSecret('123456', a, 10)).not.toBe(await hacherSecret('123456', b, 10));
    expect(await hacherSecret('mot-dé-passe', a, 10)).toBe(pbkdf2Hex('mot-dé-passe', a, 10));
  });

  it('refuses a malformed salt on the script path', async () => {
    await expect(hacherSecretLogiciel('123456', 'zz', 1)).rejects.toThrow();
  });
});

describe('empreintesEgales', () => {
  it.each([
    ['abc', 'abc', true],
    ['abc', 'abd', false],
    ['abc', 'ab', false],
    ['', '', true],
  ])('%s = %s → %s', (a, b, egal) => {
    expect(empreintesEgales(a, b)).toBe(egal);
  });
});
