import { describe, expect, it } from 'vitest';
import { ouvrirStoreDeTest } from '../engine/baseDeTest';
import { accepterComptesRecus, autoriserConnexionTelephone, connexionTelephoneAutorisee, retirerConnexionTelephone } from './accesTelephone';
import type { Compte } from './compte';

const PROPRIETAIRE: Compte = {
  id: 'p1', identifiant: 'Patron', nom_affiche: 'Patron', nom_complet: 'Dr Mabiala', role: 'proprietaire',
  sel_hex: 'aa'.repeat(16), pin_hash_hex: 'bb'.repeat(32), actif: true, cree_le: '2026-11-01T08:00:00.000Z',
};
const CAISSE: Compte = {
  id: 'c2', identifiant: 'caisse2', nom_affiche: 'caisse2', nom_complet: 'Awa', role: 'operateur', sel_hex: 's1',
  pin_hash_hex: 'pin1', mot_de_passe_hash_hex: 'mdp1', actif: true, premier_acces: false, cree_le: '2026-11-01T08:00:00.000Z',
};

async function preparer(...comptes: Compte[]) {
  const t = await ouvrirStoreDeTest();
  const db = await t.brut();
  for (const c of comptes) await db.put('comptes', c);
  db.close();
  const ctx = {
    store: t.store,
    fabrique: t.fabrique,
    maintenant: () => new Date('2026-12-01T10:00:00.000Z'),
    hacher: async (s: string, sel: string) => `${sel}:${s}`,
  };
  return { ...t, ctx };
}

describe('connexion du Propriétaire depuis un téléphone', () => {
  it('needs 8 characters typed twice, stores the digest with the account salt and journals it; removal takes it back', async () => {
    const { store, ctx } = await preparer(PROPRIETAIRE);
    expect(await autoriserConnexionTelephone(ctx, PROPRIETAIRE, 'court77', 'court77')).toEqual({ ok: false, message: 'Le mot de passe doit contenir au moins 8 caractères.' });
    expect(await autoriserConnexionTelephone(ctx, PROPRIETAIRE, 'assez-long', 'assez-lonG')).toEqual({ ok: false, message: 'La confirmation du mot de passe ne correspond pas.' });
    expect(connexionTelephoneAutorisee((await store.lireComptes<Compte>())[0])).toBe(false);

    const r = await autoriserConnexionTelephone(ctx, PROPRIETAIRE, 'assez-long', 'assez-long');
    expect(r).toMatchObject({ ok: true, message: 'Connexion depuis un téléphone autorisée.' });
    const [stocke] = await store.lireComptes<Compte>();
    expect(stocke).toMatchObject({ mot_de_passe_hash_hex: `${'aa'.repeat(16)}:assez-long`, acces_modifie_le: '2026-12-01T10:00:00.000Z', pin_hash_hex: 'bb'.repeat(32) });
    expect(connexionTelephoneAutorisee(stocke)).toBe(true);
    expect((await store.lireJournalRecent(1)).map((e) => [e.action, e.utilisateur, e.details])).toEqual([['CHANGEMENT_ACCES', 'Patron', 'mot_de_passe_telephone']]);

    await retirerConnexionTelephone(ctx, stocke);
    const [retire] = await store.lireComptes<Compte>();
    expect(retire).not.toHaveProperty('mot_de_passe_hash_hex');
    expect(connexionTelephoneAutorisee(retire)).toBe(false);
  });
});

describe('accepterComptesRecus', () => {
  it('journals a PIN changed from a phone, not a first access, and keeps credentials changed here since', async () => {
    const nouveau: Compte = { ...CAISSE, id: 'c3', identifiant: 'neo', premier_acces: true };
    const { store, fabrique } = await preparer(PROPRIETAIRE, CAISSE, nouveau, { ...CAISSE, id: 'c4', identifiant: 'eva', premier_acces: true });
    await accepterComptesRecus(store, [
      { ...CAISSE, sel_hex: 's2', pin_hash_hex: 'pin2', mot_de_passe_hash_hex: 'mdp2', acces_modifie_le: '2026-12-01T09:00:00.000Z', changements_acces: 1 },
      { ...nouveau, premier_acces: false, sel_hex: 's9', pin_hash_hex: 'pin9', acces_modifie_le: '2026-12-01T09:00:00.000Z' },
      // A first access and a change pulled at once: the change is journalled.
      { ...CAISSE, id: 'c4', identifiant: 'eva', premier_acces: false, pin_hash_hex: 'pin5', changements_acces: 1 },
      { ...PROPRIETAIRE, acces_modifie_le: '2026-11-30T09:00:00.000Z' },
      'pas un compte',
    ], fabrique);
    const comptes = new Map((await store.lireComptes<Compte>()).map((c) => [c.id, c]));
    expect(comptes.get('c2')).toMatchObject({ sel_hex: 's2', pin_hash_hex: 'pin2', mot_de_passe_hash_hex: 'mdp2' });
    expect(comptes.get('c3')).toMatchObject({ premier_acces: false, pin_hash_hex: 'pin9' });
    expect((await store.lireJournalRecent(5)).map((e) => [e.action, e.cible, e.details])).toEqual([
      ['CHANGEMENT_ACCES', 'eva', 'pin_modifie_wifi'],
      ['CHANGEMENT_ACCES', 'caisse2', 'pin_modifie_wifi'],
    ]);

    // The owner set a password here after the server's copy of the account was taken: the
    // server's older credentials do not take it away.
    const { store: s2, fabrique: f2 } = await preparer({ ...PROPRIETAIRE, mot_de_passe_hash_hex: 'mdp-neuf', acces_modifie_le: '2026-12-01T10:00:00.000Z' });
    await accepterComptesRecus(s2, [{ ...PROPRIETAIRE, nom_complet: 'Dr M.', acces_modifie_le: '2026-12-01T09:59:00.000Z' }], f2);
    expect((await s2.lireComptes<Compte>())[0]).toMatchObject({ nom_complet: 'Dr M.', mot_de_passe_hash_hex: 'mdp-neuf', acces_modifie_le: '2026-12-01T10:00:00.000Z' });
  });
});
