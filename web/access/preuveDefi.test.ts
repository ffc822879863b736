import { describe, expect, it } from 'vitest';
import { hacherSecretLogiciel, preuveSecret } from './hachage';
import { masquerEmpreinte, preuveDepuisEmpreinte } from './preuveDefi';

// The same vector is checked by the host's tests (wifi_connexion_test.cpp): the
// phone's proof and the server's expectation must agree to the bit.
const EMPREINTE = '5e884898da28047151d0e56f8dc6292773603d0d6aabbdd62a11ef721d1542d8';
const DEFI = { defi: '00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff', identifiant: 'caisse2' };
const PREUVE = 'fcbba4e4f8f88d8cb37f0d4354a2a323021104c0ea2bc8326ed9b8d1cdc0d5d4';

describe('preuve de défi', () => {
  it('matches the known answer shared with the host, the identifier taken trimmed and lower-cased', () => {
    expect(preuveDepuisEmpreinte(EMPREINTE, DEFI)).toBe(PREUVE);
    expect(preuveDepuisEmpreinte(EMPREINTE, { ...DEFI, identifiant: '  Caisse2 ' })).toBe(PREUVE);
  });

  it('masks a new digest as the host unmasks it (known answer shared with the host), and unmasks by masking again', () => {
    const masque = '65a4ca4a3e444a36c98a2878881374de9fde5b4c1bae8e82cf7db5b390b2c74e';
    expect(masquerEmpreinte('0'.repeat(64), EMPREINTE, 'pin', DEFI)).toBe(masque);
    expect(masquerEmpreinte(masque, EMPREINTE, 'pin', DEFI)).toBe('0'.repeat(64));
    expect(masquerEmpreinte('0'.repeat(64), EMPREINTE, 'mot_de_passe', DEFI)).not.toBe(masque);
  });

  it('changes with the challenge, the identifier and the digest', () => {
    const autres = [
      preuveDepuisEmpreinte(EMPREINTE, { ...DEFI, defi: 'ff' + DEFI.defi.slice(2) }),
      preuveDepuisEmpreinte(EMPREINTE, { ...DEFI, identifiant: 'caisse3' }),
      preuveDepuisEmpreinte('0' + EMPREINTE.slice(1), DEFI),
    ];
    for (const p of autres) expect(p).not.toBe(PREUVE);
  });

  it('is the digest of the secret keyed over the challenge on the WebCrypto and the script paths alike', async () => {
    // PBKDF2-HMAC-SHA-256("password", "salt", 1) = 120fb6cf…
    const attendu = '42df916a9ee8a868902bb1d9097d4e040f3ecdf3ae43cb372491e741f0a153b3';
    expect(await preuveSecret('password', '73616c74', DEFI, 1)).toBe(attendu);
    expect(await hacherSecretLogiciel('password', '73616c74', 1, DEFI)).toBe(attendu);
  });
});
