import { describe, expect, it } from 'vitest';
import { ouvrirStoreDeTest } from '../engine/baseDeTest';
import { basculerActivation, creerCollaborateur, MESSAGE_FORMULAIRE_INCOMPLET, type FormulaireCollaborateur } from './collaborateurs';
import type { Compte } from './compte';
import { hacherSecret } from './hachage';

const PROPRIETAIRE: Compte = {
  id: 'p1', identifiant: 'Patron', nom_affiche: 'Patron', nom_complet: 'Dr Mabiala', role: 'proprietaire',
  sel_hex: 'aa'.repeat(16), pin_hash_hex: 'bb'.repeat(32), actif: true, cree_le: '2026-11-01T08:00:00.000Z',
};

const FORMULAIRE: FormulaireCollaborateur = {
  nomComplet: '  Awa Nkounkou ', identifiant: '  Caisse2 ', motDePasse: 'secret1', pin: '123456', role: 'operateur', telephoneWhatsapp: ' +242 06 000 ',
};

async function preparer() {
  const t = await ouvrirStoreDeTest();
  const db = await t.brut();
  await db.put('comptes', PROPRIETAIRE);
  db.close();
  const invitations: string[] = [];
  const ctx = { store: t.store, utilisateur: 'Patron', fabrique: t.fabrique, hacher: async (s: string, sel: string) => `${sel}:${s}` };
  const inviter = async (c: Compte) => {
    invitations.push(c.id);
    return { code: '004271' };
  };
  return { ...t, ctx, inviter, invitations };
}

describe('creerCollaborateur', () => {
  it('stores the trimmed, lower-cased identifier with real digests, invites, journals and refuses a duplicate in any case', async () => {
    const { store, ctx, inviter, invitations } = await preparer();
    const r = await creerCollaborateur({ ...ctx, hacher: undefined }, FORMULAIRE, inviter);
    expect(r).toMatchObject({ ok: true, message: 'Collaborateur créé (premier accès protégé). Invitation 004271 valable 15 minutes prête.' });
    const c = (await store.lireComptes<Compte>()).find((x) => x.id !== 'p1')!;
    expect(c).toMatchObject({
      identifiant: 'caisse2', nom_affiche: 'caisse2', nom_complet: 'Awa Nkounkou', role: 'operateur', actif: true, premier_acces: true, telephone_whatsapp: '+242 06 000',
    });
    expect(c.sel_hex).toMatch(/^[0-9a-f]{32}$/);
    expect(c.pin_hash_hex).toBe(await hacherSecret('123456', c.sel_hex));
    expect(c.mot_de_passe_hash_hex).toBe(await hacherSecret('secret1', c.sel_hex));
    expect(invitations).toEqual([c.id]);
    const [e] = await store.lireJournalRecent(1);
    expect([e.utilisateur, e.action, e.cible, e.details]).toEqual(['Patron', 'AJOUT_COLLABORATEUR', 'caisse2', 'operateur']);

    const doublon = await creerCollaborateur(ctx, { ...FORMULAIRE, identifiant: 'CAISSE2' }, inviter);
    expect(doublon).toEqual({ ok: false, message: 'Cet identifiant existe déjà sur cet appareil.' });
    expect(await creerCollaborateur(ctx, { ...FORMULAIRE, identifiant: 'patron' }, inviter)).toMatchObject({ ok: false });
  });

  it.each([
    ['a 5-digit PIN', { pin: '12345' }],
    ['a PIN with a letter', { pin: '12345a' }],
    ['a 5-character password', { motDePasse: 'abcde' }],
    ['a blank name', { nomComplet: '   ' }],
    ['a blank identifier', { identifiant: ' ' }],
  ])('refuses %s with the single combined message and stores nothing', async (_cas, partiel) => {
    const { store, ctx, inviter, invitations } = await preparer();
    expect(await creerCollaborateur(ctx, { ...FORMULAIRE, ...partiel }, inviter)).toEqual({ ok: false, message: MESSAGE_FORMULAIRE_INCOMPLET });
    expect(await store.lireComptes()).toHaveLength(1);
    expect(invitations).toEqual([]);
  });

  it('accepts a password of six spaces and never creates an owner', async () => {
    const { store, ctx, inviter } = await preparer();
    expect((await creerCollaborateur(ctx, { ...FORMULAIRE, motDePasse: '      ', role: 'proprietaire' }, inviter)).ok).toBe(true);
    const c = (await store.lireComptes<Compte>()).find((x) => x.id !== 'p1')!;
    expect(c.role).toBe('operateur');
    expect(c.mot_de_passe_hash_hex).toBe(`${c.sel_hex}:      `);
  });
});

describe('basculerActivation', () => {
  it('revokes then reactivates a collaborator with journal entries, and leaves the owner alone', async () => {
    const { store, ctx, inviter } = await preparer();
    const { compte } = await creerCollaborateur(ctx, { ...FORMULAIRE, role: 'gestionnaire' }, inviter);
    const revoque = await basculerActivation(ctx, compte!);
    expect(revoque.message).toBe('Accès de caisse2 révoqué immédiatement.');
    expect((await store.lireComptes<Compte>()).find((x) => x.id === compte!.id)?.actif).toBe(false);
    const reactive = await basculerActivation(ctx, revoque.compte!);
    expect(reactive.message).toBe('Compte caisse2 réactivé.');
    const journal = await store.lireJournalRecent(2);
    expect(journal.map((e) => [e.action, e.cible, e.details])).toEqual([
      ['REACTIVATION_COLLAB', 'caisse2', 'gestionnaire'],
      ['REVOCATION_COLLAB', 'caisse2', 'gestionnaire'],
    ]);
    expect(await basculerActivation(ctx, PROPRIETAIRE)).toEqual({ ok: false, message: '' });
    expect((await store.lireComptes<Compte>()).find((x) => x.id === 'p1')?.actif).toBe(true);
    expect((await store.lireJournalRecent(1))[0].action).toBe('REACTIVATION_COLLAB');
  });
});
