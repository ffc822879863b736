import 'fake-indexeddb/auto';
import { IDBFactory } from 'fake-indexeddb';
import { describe, expect, it } from 'vitest';
import { NOM_BASE, ouvrirBase } from '../engine/base';
import type { Compte } from './compte';
import { ecrireCompte, modifierCompte } from './comptes';

function compte(id: string, champs: Partial<Compte> = {}): Compte {
  return { id, identifiant: id, role: 'Caissier', actif: true, ...champs } as Compte;
}

function supprimerBase(fabrique: IDBFactory): Promise<'supprimee' | 'bloquee'> {
  return new Promise((resolve, reject) => {
    const r = fabrique.deleteDatabase(NOM_BASE);
    r.onsuccess = () => resolve('supprimee');
    r.onerror = () => reject(r.error ?? new Error('suppression refusée'));
    r.onblocked = () => resolve('bloquee');
  });
}

async function lireTous(fabrique: IDBFactory): Promise<Compte[]> {
  const db = await ouvrirBase(fabrique);
  try {
    return (await db.getAll('comptes')) as Compte[];
  } finally {
    db.close();
  }
}

describe('account writes share one connection per database', () => {
  it('writes and changes in turn, concurrently, on one factory', async () => {
    const fabrique = new IDBFactory();
    await Promise.all([ecrireCompte(compte('a'), fabrique), ecrireCompte(compte('b'), fabrique)]);
    const [ra, rb] = await Promise.all([modifierCompte('a', { actif: false }, fabrique), modifierCompte('b', { role: 'Lecteur' } as Partial<Compte>, fabrique)]);
    expect(ra).toMatchObject({ id: 'a', actif: false });
    expect(rb).toMatchObject({ id: 'b', role: 'Lecteur' });
    expect(await modifierCompte('absent', { actif: false }, fabrique)).toBeUndefined();
    const tous = await lireTous(fabrique);
    expect(tous.map((c) => c.id).sort()).toEqual(['a', 'b']);
  });

  it('does not block deleting the database, and reopens after it', async () => {
    const fabrique = new IDBFactory();
    await ecrireCompte(compte('a'), fabrique);
    expect(await supprimerBase(fabrique)).toBe('supprimee');
    await ecrireCompte(compte('b'), fabrique);
    expect((await lireTous(fabrique)).map((c) => c.id)).toEqual(['b']);
  });

  it('keeps the databases of two factories apart', async () => {
    const une = new IDBFactory();
    const autre = new IDBFactory();
    await ecrireCompte(compte('a'), une);
    await ecrireCompte(compte('b'), autre);
    expect((await lireTous(une)).map((c) => c.id)).toEqual(['a']);
    expect((await lireTous(autre)).map((c) => c.id)).toEqual(['b']);
  });
});
