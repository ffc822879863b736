import { afterEach, describe, expect, it, vi } from 'vitest';
import { IDBObjectStore as FDBObjectStore } from 'fake-indexeddb';
import { ouvrirStoreDeTest, type StoreDeTest } from './baseDeTest';
import {
  champCsv,
  exporterCsv,
  importerCsv,
  lignesCsv,
  lireCsv,
  lireLigneCsv,
  MESSAGE_CSV_ILLISIBLE,
  MESSAGE_CSV_REFUSE,
  MESSAGE_CSV_VIDE,
  nomFichierCsv,
  texteCsv,
  type EnregistreurFichier,
} from './csv';
import { moduleStock, moduleVentes } from './catalogue';
import { calculerChamps } from './calculs';
import type { Fiche, ModuleDefinition, Valeur } from './types';

const MAINTENANT = new Date(2026, 10, 28, 10, 30, 0);

describe('champCsv', () => {
  it.each<[string, unknown, string]>([
    ['plain text', 'Paracétamol 500 mg', 'Paracétamol 500 mg'],
    ['a comma does not quote', 'Amoxicilline, 1 g', 'Amoxicilline, 1 g'],
    ['a semicolon quotes', 'matin ; soir', '"matin ; soir"'],
    ['double quotes are doubled', 'dit "oui"', '"dit ""oui"""'],
    ['LF quotes', 'ligne 1\nligne 2', '"ligne 1\nligne 2"'],
    ['CR quotes', 'a\rb', '"a\rb"'],
    ['integer', 102500, '102500'],
    ['decimal point', 10.5, '10.5'],
    ['negative amount is a number, never prefixed', -2500, '-2500'],
    ['large number without exponent', 1e21, '1000000000000000000000'],
    ['small number without exponent', 1.5e-7, '0.00000015'],
    ['negative zero', -0, '0'],
    ['non-finite number', Number.NaN, ''],
    ['true', true, 'true'],
    ['false', false, 'false'],
    ['null', null, ''],
    ['absent', undefined, ''],
    ['empty text', '', ''],
    ['formula', '=SOMME(A1:A9)', "'=SOMME(A1:A9)"],
    ['plus', '+242 06 000 00 00', "'+242 06 000 00 00"],
    ['minus in text', '-5 comprimés', "'-5 comprimés"],
    ['at sign', '@cmd', "'@cmd"],
    ['formula with a semicolon', '=A1;B1', `"'=A1;B1"`],
    ['formula character further in', 'A=B', 'A=B'],
  ])('%s', (_cas, valeur, attendu) => {
    expect(champCsv(valeur)).toBe(attendu);
  });
});

describe('lireLigneCsv', () => {
  it.each<[string, string, string, string[]]>([
    ['separator', 'a;b;c', ';', ['a', 'b', 'c']],
    ['spaces trimmed', '  a ;  b  ', ';', ['a', 'b']],
    ['quoted separator', '"a;b";c', ';', ['a;b', 'c']],
    ['doubled quote', '"dit ""oui""";x', ';', ['dit "oui"', 'x']],
    ['quote in the middle of a cell', 'ab"c;d"e;f', ';', ['abc;de', 'f']],
    ['spaces inside quotes at the edges trimmed', '"  a  ";b', ';', ['a', 'b']],
    ['empty line', '', ';', ['']],
    ['trailing separator', 'a;', ';', ['a', '']],
    ['comma separator', 'a,b;c', ',', ['a', 'b;c']],
    ['line break inside quotes', '"l1\r\nl2";x', ';', ['l1\r\nl2', 'x']],
    ['stray CR trimmed', 'a;b\r', ';', ['a', 'b']],
    ['unclosed quote runs to the end', '"a;b', ';', ['a;b']],
  ])('%s', (_cas, ligne, separateur, attendu) => {
    expect(lireLigneCsv(ligne, separateur)).toEqual(attendu);
  });
});

describe('lignesCsv', () => {
  it.each<[string, string, string[]]>([
    ['one BOM removed, CR LF and blank lines dropped', '\uFEFFa;b\r\n\r\n  \r\nc;d\r\n', ['a;b', 'c;d']],
    ['only one BOM removed', '\uFEFF\uFEFFa', ['\uFEFFa']],
    ['LF alone', 'a\nb', ['a', 'b']],
    ['a quoted value keeps its line breaks', 'a;b\r\n"l1\r\nl2";x\r\ny;z', ['a;b', '"l1\r\nl2";x', 'y;z']],
    ['doubled quotes do not end the quotes', 'a\n"x ""\n"" y";1\nb', ['a', '"x ""\n"" y";1', 'b']],
    ['a file ending inside open quotes is split at every LF', 'a;b\n15" écran;1\nc;d', ['a;b', '15" écran;1', 'c;d']],
  ])('%s', (_cas, texte, attendu) => {
    expect(lignesCsv(texte)).toEqual(attendu);
  });
});

function fichesVentes(): Fiche[] {
  return moduleVentes.exemples.map((e, i) => ({
    ...calculerChamps(moduleVentes, e),
    id: `v${i}`,
    op_uuid: `op${i}`,
    version_enregistrement: 1,
    cree_le: '2026-11-28T09:00:00.000Z',
    modifie_le: '2026-11-28T09:00:00.000Z',
    est_exemple: true,
    est_formation: false,
  })) as Fiche[];
}

describe('export', () => {
  it('writes BOM, header labels in field order, CR LF between lines and none after the last, plain numbers', () => {
    const texte = texteCsv(moduleVentes, fichesVentes());
    expect(texte.startsWith('\uFEFFN° ticket / ord.;Date délivrance;Code médicament;')).toBe(true);
    const lignes = texte.slice(1).split('\r\n');
    expect(lignes).toHaveLength(4);
    expect(texte.endsWith('\r\n')).toBe(false);
    expect(texte.slice(1).replace(/\r\n/g, '')).not.toMatch(/[\r\n]/);
    expect(lireLigneCsv(lignes[0], ';')).toEqual(moduleVentes.champs.map((c) => c.libelle));
    // Example 1: the observation holds a ";" and is quoted; total 5600, nothing left to pay.
    expect(lignes[1]).toBe(
      'VTE-XOV-101;28/11/2026;MED-XOV-001;Ordonnance médicale;M. Serge Moukala;Dr. Alain Bouanga;2;2800;5600;5600;0;Encaissé;' +
        '"4 comprimés matin et soir pendant 3 jours ; bien terminer toute la boîte."',
    );
    // Common fields are not exported.
    expect(texte).not.toContain('v0');
  });

  it('writes a number stored as text in a number field as a number', () => {
    const texte = texteCsv(moduleVentes, [{ quantite: '-3', prix_unitaire: ' 1500 ', nom_client: '-3' }]);
    const cellules = lireLigneCsv(texte.split('\r\n')[1], ';');
    expect(cellules[6]).toBe('-3');
    expect(cellules[7]).toBe('1500');
    expect(cellules[4]).toBe("'-3");
  });

  it('names the file after the module and today, saves it as CSV and reports', async () => {
    expect(nomFichierCsv(moduleVentes, MAINTENANT)).toBe('module2-28-11-2026.csv');
    const appels: [string, string, string][] = [];
    const enregistrer: EnregistreurFichier = async (nom, type, contenu) => {
      appels.push([nom, type, contenu]);
      return { ok: true, message: `Fichier enregistré dans : /Documents/${nom}` };
    };
    expect(await exporterCsv(moduleVentes, [], enregistrer, MAINTENANT)).toBeNull();
    const r = await exporterCsv(moduleVentes, fichesVentes(), enregistrer, MAINTENANT);
    expect(r).toEqual({ ok: true, lignes: 3, message: '3 ligne(s) CSV exportée(s). Fichier enregistré dans : /Documents/module2-28-11-2026.csv' });
    expect(appels.map(([n, t]) => [n, t])).toEqual([['module2-28-11-2026.csv', 'text/csv;charset=utf-8']]);
    const octets = Buffer.from(appels[0][2], 'base64');
    expect([...octets.subarray(0, 3)]).toEqual([0xef, 0xbb, 0xbf]);
    expect(octets.toString('utf8')).toBe(texteCsv(moduleVentes, fichesVentes()));

    const echec = await exporterCsv(moduleVentes, fichesVentes(), async () => ({ ok: false, message: "Échec d'enregistrement Windows : disque plein" }));
    expect(echec).toEqual({ ok: false, lignes: 0, message: "Échec d'enregistrement Windows : disque plein" });
  });
});

describe('reading an import', () => {
  const lire = (texte: string) => {
    const r = lireCsv(moduleVentes, texte, MAINTENANT);
    if (!r.ok) throw new Error(r.message);
    return r.lignes;
  };

  it('detects "," when the header holds no ";", and matches keys in upper case', () => {
    const [l] = lire('NUMERO_VENTE,NOM_CLIENT,Quantité,PRIX_UNITAIRE,colonne inconnue\nV-1,Awa,2,"1 500",zzz');
    expect(l).toMatchObject({ numero_vente: 'V-1', nom_client: 'Awa', quantite: 2, prix_unitaire: 1500, montant_total: 3000 });
    expect(Object.values(l)).not.toContain('zzz');
  });

  it('reads numbers with spaces and a decimal comma, and anything else as 0', () => {
    const lignes = lire('Prix unitaire;Quantité;Encaissé client\n1 250,5;abc;\n\u00a0-12\u202f000;1e3;Infinity');
    expect(lignes.map((l) => [l.prix_unitaire, l.quantite, l.montant_verse])).toEqual([
      [1250.5, 0, 0],
      [-12000, 1000, 0],
    ]);
  });

  it('computes computed fields from the row, ignoring their cells, and fills empty fields that have an automatic value', () => {
    const [l] = lire('numero_vente;date_vente;quantite;prix_unitaire;montant_total;montant_verse;reste_a_payer;nom_client\n;;3;1000;1;500;1;');
    expect(l).toMatchObject({ date_vente: '28/11/2026', montant_total: 3000, reste_a_payer: 2500, nom_client: '', est_exemple: false });
    expect(l.numero_vente).toMatch(/^VTE-2026-\d{4}$/);
    // A short row leaves the missing columns absent.
    const [court] = lire('nom_client;prescripteur\nAwa');
    expect(court).not.toHaveProperty('prescripteur');
  });

  it('reports a header-only or empty file', () => {
    for (const texte of ['\uFEFFN° ticket / ord.;Date délivrance\r\n', '', '\r\n  \r\n']) {
      expect(lireCsv(moduleVentes, texte, MAINTENANT)).toEqual({ ok: false, message: MESSAGE_CSV_VIDE });
    }
  });
});

describe('import into the record engine', () => {
  let ouverts: StoreDeTest[] = [];
  afterEach(() => {
    for (const s of ouverts) s.store.fermer();
    ouverts = [];
    vi.restoreAllMocks();
  });
  async function ouvrir(): Promise<StoreDeTest> {
    const s = await ouvrirStoreDeTest('2026-11-28T09:15:02.417Z');
    ouverts.push(s);
    return s;
  }
  const fichier = (texte: string | Uint8Array) => new Blob([texte as BlobPart]);
  const creerDans = (s: StoreDeTest, table: string, formation = false) => async (lignes: Record<string, Valeur>[]) => ({
    ok: true,
    crees: (await s.store.creerFiches(table, lignes, 'awa', formation)).length,
  });
  async function exporte(module: ModuleDefinition, fiches: readonly Fiche[]): Promise<Uint8Array> {
    let contenu = '';
    await exporterCsv(module, fiches, async (_n, _t, c) => {
      contenu = c;
      return { ok: true, message: '' };
    });
    return Buffer.from(contenu, 'base64');
  }

  it('re-imports an exported file as copies: new ids, same values, computed fields recomputed, one CREATION each', async () => {
    const s = await ouvrir();
    await s.store.genererExemples('awa');
    const originales = (await s.store.lireTable('ventes_comptoir')).sort((a, b) => a.id.localeCompare(b.id));
    // A stale computed value in a stored record is recomputed on import.
    const modifiee = { ...originales[0], montant_total: 1 };
    const r = await importerCsv(moduleVentes, fichier(await exporte(moduleVentes, [modifiee, ...originales.slice(1)])), {
      peutEcrire: true,
      creer: creerDans(s, 'ventes_comptoir'),
    });
    expect(r).toEqual({ ok: true, lignes: 3, message: '3 ligne(s) importée(s) depuis le fichier CSV.' });
    const toutes = await s.store.lireTable('ventes_comptoir');
    const parNumero = (a: Fiche, b: Fiche) => String(a.numero_vente).localeCompare(String(b.numero_vente));
    const copies = toutes.filter((f) => !originales.some((o) => o.id === f.id)).sort(parNumero);
    originales.sort(parNumero);
    expect(copies).toHaveLength(3);
    const champs = (f: Fiche) => Object.fromEntries(moduleVentes.champs.map((c) => [c.cle, f[c.cle]]));
    expect(copies.map(champs)).toEqual(originales.map(champs));
    for (const c of copies) expect(c).toMatchObject({ version_enregistrement: 1, est_exemple: false, est_formation: false });
    const journal = await s.store.lireJournal();
    // One entry per row, in the file's order.
    const parId = new Map(copies.map((c) => [`ventes_comptoir:${c.id}`, c.numero_vente]));
    expect(journal.slice(-3).map((e) => [e.action, parId.get(e.cible), e.details])).toEqual(
      copies.map((c) => ['CREATION', c.numero_vente, 'version=1']),
    );
    expect(await s.store.verifierJournal()).toEqual({ intact: true, total: journal.length });
    // The chain goes on after a batch.
    await s.store.enregistrerFiche('ventes_comptoir', { nom_client: 'Après' }, 'awa');
    expect((await s.store.verifierJournal()).intact).toBe(true);
  });

  it('brings back a multi-line value and formula-looking texts unchanged', async () => {
    const s = await ouvrir();
    const valeurs = {
      designation_med: '=HYPERLINK("http://x";"clic")',
      code_produit: '+242',
      numero_lot: '@lot',
      emplacement_rayon: '-Rayon B',
      observations: 'Ligne 1 ; suite\r\nLigne 2 "citée"\nLigne 3',
      quantite_stock: -4,
    };
    const origine = await s.store.enregistrerFiche('stock_medicaments', valeurs, 'awa');
    const octets = await exporte(moduleStock, [origine]);
    const texte = new TextDecoder().decode(octets);
    expect(texte).toContain(`"'=HYPERLINK(""http://x"";""clic"")"`);
    expect(texte).toContain(';-4;');
    const r = await importerCsv(moduleStock, fichier(octets), { peutEcrire: true, creer: creerDans(s, 'stock_medicaments') });
    expect(r.lignes).toBe(1);
    const copie = (await s.store.lireTable('stock_medicaments')).find((f) => f.id !== origine.id);
    expect(copie).toMatchObject(valeurs);
  });

  it('writes training records without journal entries in training mode', async () => {
    const s = await ouvrir();
    const avant = (await s.store.lireJournal()).length;
    const r = await importerCsv(moduleVentes, fichier('nom_client\nAwa\nBen'), { peutEcrire: true, creer: creerDans(s, 'ventes_comptoir', true) });
    expect(r.lignes).toBe(2);
    expect((await s.store.lireTable('ventes_comptoir')).map((f) => f.est_formation)).toEqual([true, true]);
    expect(await s.store.lireJournal()).toHaveLength(avant);
  });

  it('stores nothing at all when one row fails in the middle of the file', async () => {
    const s = await ouvrir();
    await s.store.enregistrerFiche('ventes_comptoir', { nom_client: 'Existante' }, 'awa');
    const journalAvant = await s.store.lireJournal();
    const ajouter = FDBObjectStore.prototype.add;
    let appels = 0;
    vi.spyOn(FDBObjectStore.prototype, 'add').mockImplementation(function (this: InstanceType<typeof FDBObjectStore>, ...args) {
      if (this.name === 'ventes_comptoir' && ++appels === 3) throw new DOMException('Quota dépassé', 'QuotaExceededError');
      return ajouter.apply(this, args);
    });
    const r = await importerCsv(moduleVentes, fichier('nom_client\nA\nB\nC\nD'), {
      peutEcrire: true,
      creer: async (lignes) => {
        try {
          return { ok: true, crees: (await s.store.creerFiches('ventes_comptoir', lignes, 'awa')).length };
        } catch (e) {
          return { ok: false, crees: 0, message: String(e) };
        }
      },
    });
    expect(r).toEqual({ ok: false, lignes: 0, message: MESSAGE_CSV_ILLISIBLE });
    expect((await s.store.lireTable('ventes_comptoir')).map((f) => f.nom_client)).toEqual(['Existante']);
    expect(await s.store.lireJournal()).toEqual(journalAvant);
  });

  it('refuses a role that may not write, and a file that is not UTF-8', async () => {
    const creer = vi.fn();
    expect(await importerCsv(moduleVentes, fichier('nom_client\nA'), { peutEcrire: false, creer })).toEqual({
      ok: false,
      lignes: 0,
      message: MESSAGE_CSV_REFUSE,
    });
    // "Médecin" in Latin-1, as a spreadsheet may save it.
    const latin1 = Uint8Array.from([...Buffer.from('nom_client\nM'), 0xe9, ...Buffer.from('decin')]);
    expect((await importerCsv(moduleVentes, fichier(latin1), { peutEcrire: true, creer })).message).toBe(MESSAGE_CSV_ILLISIBLE);
    expect((await importerCsv(moduleVentes, fichier('nom_client\n'), { peutEcrire: true, creer })).message).toBe(MESSAGE_CSV_VIDE);
    expect(creer).not.toHaveBeenCalled();
  });
});
