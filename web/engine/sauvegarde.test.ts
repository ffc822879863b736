import { createCipheriv, createDecipheriv, pbkdf2Sync } from 'node:crypto';
import { describe, expect, it, vi } from 'vitest';
import { IDBObjectStore as FDBObjectStore } from 'fake-indexeddb';
import { storesDeTest, type StoreDeTest } from './baseDeTest';
import { base64Ascii, MESSAGE_RELECTURE_ECHOUEE, preparerSauvegarde, restaurerSauvegarde } from './operationsSauvegarde';
import {
  chiffrerOctets,
  chiffrerSauvegarde,
  dechiffrerSauvegarde,
  octetsConteneur,
  texteConteneur,
  ERREUR_PHRASE_COURTE,
  nomFichierSauvegarde,
  type ConteneurSauvegarde,
} from './sauvegarde';

const PHRASE = 'pharmacie-du-plateau';
const RAPIDE = 1000; // iterations for tests where the count does not matter
const T0 = '2026-11-28T09:15:02.417Z';

const ouvrir = storesDeTest(T0);

/** Everything a restore could touch, to compare before and after. */
async function etat({ store }: StoreDeTest) {
  const tables = ['stock_medicaments', 'ventes_comptoir', 'commandes_grossistes', 'suivi_patients', 'caisse_pharmacie'];
  return {
    tables: await Promise.all(tables.map((t) => store.lireTable(t))),
    parametres: await store.lireParametres(),
    journal: await store.lireJournal(),
    comptes: await store.lireComptes(),
  };
}

describe('container', () => {
  it('round-trips a document with the fixed keys, types and sizes', async () => {
    const document = { application: 'com.talmeo.verolan', texte: 'Pharmacie « Élégance » — 1 250 FCFA', n: [1, 2] };
    const c = await chiffrerSauvegarde(document, PHRASE, RAPIDE);
    expect(Object.keys(c)).toEqual(['version', 'algorithme', 'kdf', 'iterations', 'sel', 'iv', 'donnees']);
    expect([c.version, c.algorithme, c.kdf, c.iterations]).toEqual([1, 'AES-256-GCM', 'PBKDF2-SHA-256', RAPIDE]);
    expect([c.sel.length, c.iv.length]).toEqual([16, 12]);
    const clair = new TextEncoder().encode(JSON.stringify(document));
    expect(c.donnees.length).toBe(clair.length + 16);
    for (const octets of [c.sel, c.iv, c.donnees]) expect(octets.every((o) => Number.isInteger(o) && o >= 0 && o <= 255)).toBe(true);
    expect(await dechiffrerSauvegarde(c, PHRASE)).toEqual(document);
    expect(await dechiffrerSauvegarde(JSON.stringify(c, null, 2), PHRASE)).toEqual(document);
    const autre = await chiffrerSauvegarde(document, PHRASE, RAPIDE);
    expect(autre.sel).not.toEqual(c.sel);
    expect(autre.iv).not.toEqual(c.iv);
  });

  it('uses 600 000 iterations by default and when the field is absent or zero', async () => {
    const c = await chiffrerSauvegarde({ a: 1 }, PHRASE);
    expect(c.iterations).toBe(600_000);
    const { iterations: _i, ...sans } = c;
    expect(await dechiffrerSauvegarde(sans, PHRASE)).toEqual({ a: 1 });
    expect(await dechiffrerSauvegarde({ ...c, iterations: 0 }, PHRASE)).toEqual({ a: 1 });
  });

  it.each([
    ['5 characters', 'abcde', false],
    ['nothing', '', false],
    ['6 spaces', '      ', true],
    ['6 accented characters', 'éèàçôû', true],
  ])('passphrase of %s', async (_nom, phrase, acceptee) => {
    const essai = chiffrerSauvegarde({ a: 1 }, phrase, RAPIDE);
    if (acceptee) expect(await dechiffrerSauvegarde(await essai, phrase)).toEqual({ a: 1 });
    else await expect(essai).rejects.toThrow(ERREUR_PHRASE_COURTE);
  });

  it.each([['[1,,2]'], ['[1 2]'], ['[256]'], ['[1,]'], ['[-1]'], ['[1.5]'], ['[]'], ['"abc"']])(
    'refuses the byte list %s in a file',
    async (liste) => {
      const c = await chiffrerSauvegarde({ a: 1 }, PHRASE, RAPIDE);
      const texte = JSON.stringify(c, null, 2).replace(/"donnees": \[[^\]]*\]/, `"donnees": ${liste}`);
      await expect(dechiffrerSauvegarde(texte, PHRASE)).rejects.toThrow();
      await expect(dechiffrerSauvegarde(new TextEncoder().encode(texte), PHRASE)).rejects.toThrow();
    },
  );

  it('writes every byte value as its decimal number, and reads the file back alike from its text or its bytes', async () => {
    const brut = { iterations: RAPIDE, sel: Uint8Array.of(0, 9, 10, 99), iv: Uint8Array.of(100, 255), donnees: Uint8Array.from({ length: 256 }, (_, i) => i) };
    const attendu = ['{', '  "version": 1,', '  "algorithme": "AES-256-GCM",', '  "kdf": "PBKDF2-SHA-256",', `  "iterations": ${RAPIDE},`,
      '  "sel": [0,9,10,99],', '  "iv": [100,255],', `  "donnees": [${[...brut.donnees].join(',')}]`, '}'].join('\n');
    expect(texteConteneur(brut)).toBe(attendu);
    expect(new TextDecoder().decode(octetsConteneur(brut))).toBe(attendu);

    const document = { application: 'com.talmeo.verolan', texte: 'Pharmacie « Élégance »' };
    const fichier = texteConteneur(await chiffrerOctets(document, PHRASE, RAPIDE));
    // Blanks that JSON allows around the list and between its numbers.
    const espace = fichier.replace('"donnees": [', '"donnees" :\n [ ').replace(/,(?=\d)/g, ' ,\t').replace(/\]\n\}$/, ' \r\n]\n}');
    for (const forme of [fichier, espace]) {
      expect(await dechiffrerSauvegarde(forme, PHRASE)).toEqual(document);
      expect(await dechiffrerSauvegarde(new TextEncoder().encode(forme), PHRASE)).toEqual(document);
    }
  });

  it('names the file with the product code and the time in milliseconds', () => {
    expect(nomFichierSauvegarde(1764321302417)).toBe('xov-sauvegarde-1764321302417.talmeo.json');
  });
});

describe('known answers against an independent AES-GCM and PBKDF2', () => {
  const sel = Buffer.from('000102030405060708090a0b0c0d0e0f', 'hex');
  const iv = Buffer.from('a0a1a2a3a4a5a6a7a8a9aaab', 'hex');
  const phrase = 'Sésame 2026';
  const document = { application: 'com.talmeo.verolan', structure: { nomOrganisme: 'Pharmacie Ngoma' }, stock_medicaments: [] };

  it('decrypts a container made with Node crypto', async () => {
    const cle = pbkdf2Sync(Buffer.from(phrase, 'utf8'), sel, 600_000, 32, 'sha256');
    const chiffreur = createCipheriv('aes-256-gcm', cle, iv);
    const corps = Buffer.concat([chiffreur.update(JSON.stringify(document), 'utf8'), chiffreur.final(), chiffreur.getAuthTag()]);
    const conteneur: ConteneurSauvegarde = {
      version: 1,
      algorithme: 'AES-256-GCM',
      kdf: 'PBKDF2-SHA-256',
      iterations: 600_000,
      sel: [...sel],
      iv: [...iv],
      donnees: [...corps],
    };
    expect(await dechiffrerSauvegarde(JSON.stringify(conteneur, null, 2), phrase)).toEqual(document);
  });

  it('produces a file that Node crypto decrypts', async () => {
    const s = await ouvrir();
    await s.store.genererExemples('awa');
    const fichier = await preparerSauvegarde(s.store, { nomOrganisme: 'Pharmacie Ngoma' }, phrase, new Date(T0));
    const c = JSON.parse(fichier.texte) as ConteneurSauvegarde;
    const cle = pbkdf2Sync(Buffer.from(phrase, 'utf8'), Buffer.from(c.sel), c.iterations, 32, 'sha256');
    const donnees = Buffer.from(c.donnees);
    const dechiffreur = createDecipheriv('aes-256-gcm', cle, Buffer.from(c.iv));
    dechiffreur.setAuthTag(donnees.subarray(donnees.length - 16));
    const texte = Buffer.concat([dechiffreur.update(donnees.subarray(0, donnees.length - 16)), dechiffreur.final()]).toString('utf8');
    const doc = JSON.parse(texte) as Record<string, unknown>;
    expect(Object.keys(doc)).toEqual([
      'application',
      'exporte_le',
      'structure',
      'stock_medicaments',
      'ventes_comptoir',
      'commandes_grossistes',
      'suivi_patients',
      'caisse_pharmacie',
    ]);
    expect([doc.application, doc.exporte_le, doc.structure]).toEqual(['com.talmeo.verolan', T0, { nomOrganisme: 'Pharmacie Ngoma' }]);
    expect(doc.stock_medicaments).toEqual(await s.store.lireTable('stock_medicaments'));
    expect(fichier.texte.split('\n').slice(0, 5)).toEqual([
      '{',
      '  "version": 1,',
      '  "algorithme": "AES-256-GCM",',
      '  "kdf": "PBKDF2-SHA-256",',
      '  "iterations": 600000,',
    ]);
    expect(fichier.nomFichier).toBe(`xov-sauvegarde-${Date.parse(T0)}.talmeo.json`);
    expect(Buffer.from(base64Ascii(fichier.texte), 'base64').toString('utf8')).toBe(fichier.texte);
  });
});

describe('read-back of a new backup', () => {
  it.each([
    ['decryption fails', () => Promise.reject(new Error('OperationError'))],
    ['decryption gives other bytes', () => Promise.resolve(new TextEncoder().encode('{"ventes_comptoir":[]}').buffer)],
  ])('refuses the file when %s', async (_cas, relecture) => {
    const s = await ouvrir();
    await s.store.genererExemples('awa');
    vi.spyOn(crypto.subtle, 'decrypt').mockImplementationOnce(relecture as typeof crypto.subtle.decrypt);
    await expect(preparerSauvegarde(s.store, {}, PHRASE, new Date(T0), RAPIDE)).rejects.toThrow(MESSAGE_RELECTURE_ECHOUEE);
  });
});

describe('restore', () => {
  async function sauvegardeAvecExemples() {
    const source = await ouvrir();
    await source.store.genererExemples('awa');
    const [fiche] = await source.store.lireTable('ventes_comptoir');
    await source.store.enregistrerFiche('ventes_comptoir', { ...fiche, id: 'formation-1', op_uuid: undefined, est_exemple: false }, 'awa', true);
    const structure = { nomOrganisme: 'Pharmacie Ngoma', paysCode: 'CD', devise: 'CDF' };
    const fichier = await preparerSauvegarde(source.store, structure, PHRASE, new Date(T0), RAPIDE);
    return { source, fichier, structure };
  }

  it('brings back every table with its flags and the profile; accounts and journal stay the device’s own plus one entry', async () => {
    const { source, fichier, structure } = await sauvegardeAvecExemples();
    const cible = await ouvrir();
    const db = await cible.brut();
    await db.put('comptes', { id: 'c1', identifiant: 'Awa', role: 'proprietaire' });
    await cible.store.ajouterJournal('Awa', 'INITIALISATION', 'appareil_maitre', 'x');
    await cible.store.enregistrerFiche('stock_medicaments', { id: 'propre', designation_med: 'Local' }, 'Awa');
    db.close();
    const avant = await etat(cible);

    const r = await restaurerSauvegarde(cible.store, fichier.texte, PHRASE, 'Awa');
    const total = (await etat(source)).tables.flat().length;
    expect(r).toEqual({ tablesRestaurees: 5, lignesRestaurees: total, structure });
    const apres = await etat(cible);
    expect(apres.tables).toEqual((await etat(source)).tables);
    const ventes = await cible.store.lireTable('ventes_comptoir');
    expect(ventes.filter((v) => v.est_formation === true).map((v) => v.id)).toEqual(['formation-1']);
    expect(ventes.filter((v) => v.est_exemple === true)).toHaveLength(ventes.length - 1);
    expect(apres.comptes).toEqual(avant.comptes);
    expect(apres.journal.slice(0, -1)).toEqual(avant.journal);
    expect(apres.journal.map((e) => [e.utilisateur, e.action, e.cible, e.details]).at(-1)).toEqual([
      'Awa',
      'RESTAURATION_SAUVEGARDE',
      'base_locale',
      `tables=5;lignes=${total}`,
    ]);
    expect((await cible.store.verifierJournal()).intact).toBe(true);
    expect(await cible.store.lireParametre('structure')).toEqual(structure);
  });

  it('restores only the two tables a document holds and reports 2', async () => {
    const cible = await ouvrir();
    await cible.store.genererExemples('awa');
    const avant = await etat(cible);
    const document = {
      application: 'com.talmeo.verolan',
      stock_medicaments: [{ id: 's1', est_exemple: false, est_formation: false }],
      caisse_pharmacie: [{ id: 'k1' }, { id: 'k2' }],
    };
    const texte = JSON.stringify(await chiffrerSauvegarde(document, PHRASE, RAPIDE));
    const r = await restaurerSauvegarde(cible.store, texte, PHRASE, '');
    expect([r.tablesRestaurees, r.lignesRestaurees, r.structure]).toEqual([2, 3, null]);
    const apres = await etat(cible);
    expect(apres.tables[0]).toEqual(document.stock_medicaments);
    expect(apres.tables[4]).toEqual(document.caisse_pharmacie);
    expect(apres.tables.slice(1, 4)).toEqual(avant.tables.slice(1, 4));
    expect(apres.journal.at(-1)?.utilisateur).toBe('proprietaire');
  });

  it.each([
    ['a wrong passphrase', (t: string) => t, 'une autre phrase'],
    ['a flipped byte in donnees', (t: string) => {
      const c = JSON.parse(t) as ConteneurSauvegarde;
      c.donnees[10] ^= 1;
      return JSON.stringify(c);
    }, PHRASE],
    ['a flipped tag byte', (t: string) => {
      const c = JSON.parse(t) as ConteneurSauvegarde;
      c.donnees[c.donnees.length - 1] ^= 0x80;
      return JSON.stringify(c);
    }, PHRASE],
    ['a file that is not JSON', (t: string) => t.slice(0, 200), PHRASE],
    ['a byte out of range', (t: string) => t.replace('"iv": [', '"iv": [300,'), PHRASE],
    ['an absurd iteration count', (t: string) => t.replace('"iterations": 1000', '"iterations": 1e12'), PHRASE],
  ])('%s fails and changes nothing', async (_nom, alterer, phrase) => {
    const { fichier } = await sauvegardeAvecExemples();
    const cible = await ouvrir();
    await cible.store.enregistrerFiche('stock_medicaments', { id: 'propre' }, 'Awa');
    const avant = await etat(cible);
    await expect(restaurerSauvegarde(cible.store, alterer(fichier.texte), phrase, 'Awa')).rejects.toThrow();
    expect(await etat(cible)).toEqual(avant);
  });

  it.each([
    ['most records the same', 6, 1],
    ['most records gone', 1, 6],
  ])('leaves the table exactly as the backup says, %s', async (_cas, gardees, parties) => {
    const cible = await ouvrir();
    const fiche = (id: string, nom: string) => ({ id, op_uuid: `op-${id}`, version_enregistrement: 1, designation_med: nom, quantite_stock: 3 });
    const db = await cible.brut();
    const actuelles = [...Array.from({ length: gardees }, (_, i) => fiche(`g${i}`, 'Même')), ...Array.from({ length: parties }, (_, i) => fiche(`p${i}`, 'Partie')), fiche('m', 'Avant')];
    for (const f of actuelles) await db.put('stock_medicaments', f);
    db.close();
    const rangees = [
      ...actuelles.filter((f) => f.id.startsWith('g')),
      fiche('m', 'Après'),
      { ...fiche('g0', 'Même'), quantite_stock: 4 }, // a repeated key: its last row wins
      fiche('n', 'Nouvelle'),
      { ...fiche('g1', 'Même'), designation_med: undefined },
    ];
    const document = await chiffrerSauvegarde({ application: 'com.talmeo.verolan', stock_medicaments: rangees }, PHRASE, RAPIDE);
    const put = vi.spyOn(FDBObjectStore.prototype, 'put');
    await restaurerSauvegarde(cible.store, JSON.stringify(document), PHRASE, 'Awa');
    const ecrites = put.mock.calls.filter((_args, i) => (put.mock.contexts[i] as { name: string }).name === 'stock_medicaments').length;
    const attendu = new Map(JSON.parse(JSON.stringify(rangees)).map((f: { id: string }) => [f.id, f]));
    const lues = await cible.store.lireTable('stock_medicaments');
    expect(new Map(lues.map((f) => [f.id, f]))).toEqual(attendu);
    // Unchanged records are not written again, unless the table was emptied first.
    expect(ecrites).toBe(gardees > parties ? 4 : rangees.length);
  });

  it('changes nothing at all when the last table fails to store', async () => {
    const { fichier } = await sauvegardeAvecExemples();
    const cible = await ouvrir();
    await cible.store.enregistrerFiche('stock_medicaments', { id: 'propre' }, 'Awa');
    await cible.store.enregistrerFiche('caisse_pharmacie', { id: 'caisse-propre' }, 'Awa');
    await cible.store.ecrireParametre('structure', { nomOrganisme: 'Avant' });
    const avant = await etat(cible);
    const put = FDBObjectStore.prototype.put;
    vi.spyOn(FDBObjectStore.prototype, 'put').mockImplementation(function (this: InstanceType<typeof FDBObjectStore>, ...args) {
      if (this.name === 'caisse_pharmacie') throw new DOMException('Quota dépassé', 'QuotaExceededError');
      return put.apply(this, args);
    });
    await expect(restaurerSauvegarde(cible.store, fichier.texte, PHRASE, 'Awa')).rejects.toThrow();
    vi.restoreAllMocks();
    expect(await etat(cible)).toEqual(avant);
  });
});
