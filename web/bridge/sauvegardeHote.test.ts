import { afterEach, describe, expect, it, vi } from 'vitest';
import { SauvegardeHote } from './sauvegardeHote';

const g = globalThis as unknown as Record<string, unknown>;
afterEach(() => {
  delete g.__TALMEO__;
});

function installerHote(invoke: (c: string, a: Record<string, unknown>) => Promise<unknown>) {
  const espion = vi.fn(invoke);
  g.__TALMEO__ = { core: { invoke: espion } };
  return espion;
}

describe('commandes des sauvegardes automatiques', () => {
  it('hands the key as lower-case hex and reads it back as bytes', async () => {
    const sel = Uint8Array.from({ length: 16 }, (_, i) => i * 17);
    const cle = Uint8Array.from({ length: 32 }, (_, i) => 255 - i);
    let garde: Record<string, unknown> = {};
    const invoke = installerHote(async (c, a) => {
      if (c === 'enregistrer_cle_sauvegarde') {
        garde = a;
        return JSON.stringify({ dossier: 'C:\\Users\\Awa\\Documents\\TALMEO Verolan\\Sauvegardes', dossierParDefaut: true, cleEnregistree: true, protection: 'DPAPI' });
      }
      return JSON.stringify({ sel: garde.selHex, cle: garde.cleHex });
    });
    expect(SauvegardeHote.disponible()).toBe(true);
    expect((await SauvegardeHote.enregistrerCle({ sel, cle, iterations: 600_000 })).cleEnregistree).toBe(true);
    expect(invoke).toHaveBeenCalledWith('enregistrer_cle_sauvegarde', { selHex: '00112233445566778899aabbccddeeff', cleHex: expect.stringMatching(/^fffefdfc[0-9a-f]{56}$/) });
    expect(await SauvegardeHote.lireCle()).toEqual({ sel, cle, iterations: 600_000 });
  });

  it.each([
    ['not JSON', 'oui'],
    ['a short salt', JSON.stringify({ sel: 'ab', cle: '00'.repeat(32) })],
    ['upper-case hex', JSON.stringify({ sel: 'AB'.repeat(16), cle: '00'.repeat(32) })],
    ['a missing key', JSON.stringify({ sel: '00'.repeat(16) })],
  ])('refuses a key answer with %s', async (_cas, reponse) => {
    installerHote(async () => reponse);
    await expect(SauvegardeHote.lireCle()).rejects.toThrow('Réponse de l’hôte invalide');
  });

  it('passes the host’s French reason on, and keeps only the names of deleted files', async () => {
    const raison = 'Sauvegarde automatique impossible : dossier introuvable (E:\\), clé USB ou disque débranché ?';
    installerHote(async () => {
      throw raison;
    });
    await expect(SauvegardeHote.ecrire('e30=')).rejects.toThrow(raison);
    installerHote(async () => JSON.stringify({ chemin: 'E:\\xov-sauvegarde-auto-20261214-200000.talmeo.json', supprimes: ['a.talmeo.json', 3] }));
    expect(await SauvegardeHote.ecrire('e30=')).toEqual({ chemin: 'E:\\xov-sauvegarde-auto-20261214-200000.talmeo.json', supprimes: ['a.talmeo.json'] });
  });
});
