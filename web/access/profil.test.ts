import 'fake-indexeddb/auto';
import { IDBFactory } from 'fake-indexeddb';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { ouvrirRecordStore, type RecordStore } from '../engine';
import { ecrireStructure, lireStructure } from './profil';
import { structureParDefaut } from './structure';

describe('organisation profile storage', () => {
  let store: RecordStore;
  beforeEach(async () => {
    store = await ouvrirRecordStore({ fabrique: new IDBFactory() });
  });
  afterEach(() => store.fermer());

  it('reads the defaults when nothing is stored, then the stored value over them', async () => {
    expect(await lireStructure(store)).toEqual(structureParDefaut());
    await store.ecrireParametre('structure', { nomOrganisme: 'Pharmacie Espoir', paysCode: 'CD', devise: 'CDF' });
    expect(await lireStructure(store)).toEqual({
      ...structureParDefaut(),
      nomOrganisme: 'Pharmacie Espoir',
      paysCode: 'CD',
      devise: 'CDF',
    });
  });

  it('writes the profile and journals MAJ_PARAMETRES for the signed-in identifier, else "proprietaire"', async () => {
    const profil = { ...structureParDefaut(), nomOrganisme: '' };
    await ecrireStructure(store, profil, 'gerant');
    await ecrireStructure(store, { ...profil, nomOrganisme: 'Officine Centrale' });
    expect((await lireStructure(store)).nomOrganisme).toBe('Officine Centrale');
    const journal = await store.lireJournal();
    expect(journal.map((e) => [e.utilisateur, e.action, e.cible, e.details])).toEqual([
      ['gerant', 'MAJ_PARAMETRES', 'structure', ''],
      ['proprietaire', 'MAJ_PARAMETRES', 'structure', 'Officine Centrale'],
    ]);
    expect((await store.verifierJournal()).intact).toBe(true);
  });
});
