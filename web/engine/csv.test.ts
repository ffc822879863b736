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
  MESSAGE_CSV_COLONNES,
  MESSAGE_CSV_ILLISIBLE,
  MESSAGE_CSV_REFUSE,
  nombreCsv,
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
    ['a quote inside a cell is an ordinary character', 'Seringue 2";d"e;f', ';', ['Seringue 2"', 'd"e', 'f']],
    ['a quote after leading spaces opens a quoted value', '  "a;b" ;c', ';', ['a;b', 'c']],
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
    ['a file ending inside open quotes is split at every LF', 'a;b\n"15 écran;1\nc;d', ['a;b', '"15 écran;1', 'c;d']],
    ['quotes inside cells never join lines', 'a;b\nSeringue 2";L1\nCompresse 4";L2\nc;d', ['a;b', 'Seringue 2";L1', 'Compresse 4";L2', 'c;d']],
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
        '"4 comprimés matin et soir pendant 3 jours ; bien terminer toute la boîte.";;Espèces;6000;09:15;Pharmacien titulaire',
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
    expect(l).toMatchObject({ numero_vente: 'V-1', nom_client: 'Awa', quantite: 2, prix_unitaire: 1500 });
    expect(Object.values(l)).not.toContain('zzz');
  });

  it.each<[string, number | undefined]>([
    ['1 250,50', 1250.5],
    ['1.250,50', 1250.5],
    ['12,5 €', 12.5],
    ['2 500 FCFA', 2500],
    ['\u00a0-12\u202f000', -12000],
    ['1250.5', 1250.5],
    ['1.250.000', 1250000],
    ['1,250,000', undefined],
    ['(50)', undefined],
    ['0x10', undefined],
    ['1e3', undefined],
    ['Infinity', undefined],
    ['abc', undefined],
  ])('number cell %s reads %s', (cellule, attendu) => {
    expect(nombreCsv(cellule)).toBe(attendu);
  });

  it('leaves an unreadable number empty and reports its line', () => {
    const r = lireCsv(moduleVentes, 'Prix unitaire;Quantité;Encaissé client\n1 250,5;abc;\n1;2;3\n(50);2;1', MAINTENANT);
    expect(r.ok && r.lignes.map((l) => [l.prix_unitaire, l.quantite, l.montant_verse])).toEqual([
      [1250.5, '', ''],
      [1, 2, 3],
      ['', 2, 1],
    ]);
    expect(r.ok && r.nombresIllisibles).toEqual([2, 4]);
  });

  it('never makes up a date, gives empty codes their automatic value and leaves computed fields to the write command', () => {
    const [l] = lire('numero_vente;date_vente;quantite;prix_unitaire;montant_total;montant_verse;reste_a_payer;nom_client\n;;3;1000;1;500;1;');
    expect(l).toMatchObject({ date_vente: '', nom_client: '', est_exemple: false });
    expect(l).not.toHaveProperty('montant_total');
    expect(l.numero_vente).toMatch(/^VTE-2026-\d{4}$/);
    const stock = lireCsv(moduleStock, 'Médicament & Dosage;Date péremption\nAmoxicilline;', MAINTENANT);
    expect(stock.ok && stock.lignes[0].date_peremption).toBe('');
    // A short row leaves the missing columns absent.
    const [court] = lire('nom_client;prescripteur\nAwa');
    expect(court).not.toHaveProperty('prescripteur');
  });

  it('refuses a file whose header names no field', () => {
    expect(lireCsv(moduleVentes, 'produit;prix\nA;1\nB;2', MAINTENANT)).toEqual({ ok: false, message: MESSAGE_CSV_COLONNES });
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
    const ajouter = FDBObjectStore.prototype.put;
    let appels = 0;
    vi.spyOn(FDBObjectStore.prototype, 'put').mockImplementation(function (this: InstanceType<typeof FDBObjectStore>, ...args) {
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

  it('refuses a role that may not write and an empty file', async () => {
    const creer = vi.fn();
    expect(await importerCsv(moduleVentes, fichier('nom_client\nA'), { peutEcrire: false, creer })).toEqual({
      ok: false,
      lignes: 0,
      message: MESSAGE_CSV_REFUSE,
    });
    expect((await importerCsv(moduleVentes, fichier('nom_client\n'), { peutEcrire: true, creer })).message).toBe(MESSAGE_CSV_VIDE);
    expect(creer).not.toHaveBeenCalled();
  });

  /** Rows saved as the main device does: refused rows left out and reported. */
  const creerCommeAppareil = (s: StoreDeTest, table: string) => async (lignes: Record<string, Valeur>[]) => {
    const issues = await s.store.ecrireLot(table, lignes.map((valeurs) => ({ valeurs, lu: null })), { utilisateur: 'awa', controle: 'types' });
    return {
      ok: true,
      crees: issues.filter((i) => i.statut === 'ecrite').length,
      refusees: issues.flatMap((i, index) => (i.statut === 'refusee' ? [{ index, message: i.message }] : [])),
    };
  };

  const ENTETE_STOCK = 'Code CIP / Réf.;Médicament & Dosage;N° de lot;Date péremption;Quantité boîtes;Prix vente TTC';
  it.each<[string, string | Uint8Array, string, Record<string, Valeur>[]]>([
    [
      'quotes inside cells: five rows give five records, each with its own lot',
      [
        ENTETE_STOCK,
        'S1;Seringue 2";L-1;01/01/2028;10;100',
        'S2;Compresse 4";L-2;02/02/2028;20;200',
        'S3;Gants;L-3;03/03/2028;30;300',
        'S4;"Sparadrap ""large""";L-4;04/04/2028;40;400',
        'S5;Alcool;L-5;05/05/2028;50;500',
      ].join('\r\n'),
      '5 ligne(s) importée(s) depuis le fichier CSV.',
      [
        { code_produit: 'S1', designation_med: 'Seringue 2"', numero_lot: 'L-1', date_peremption: '01/01/2028', valeur_stock: 1000 },
        { code_produit: 'S2', designation_med: 'Compresse 4"', numero_lot: 'L-2', date_peremption: '02/02/2028' },
        { code_produit: 'S3', numero_lot: 'L-3' },
        { code_produit: 'S4', designation_med: 'Sparadrap "large"', numero_lot: 'L-4' },
        { code_produit: 'S5', numero_lot: 'L-5', date_peremption: '05/05/2028' },
      ],
    ],
    [
      'French numbers read, unreadable ones left empty and listed, an empty expiry left empty',
      `${ENTETE_STOCK}\nA;Amox;L1;;1 250;12,5 €\nB;Para;L2;01/01/2028;(50);1.250,50`,
      '2 ligne(s) importée(s) depuis le fichier CSV. Nombres illisibles laissés vides, ligne(s) 3.',
      [
        { code_produit: 'A', quantite_stock: 1250, prix_unitaire: 12.5, date_peremption: '' },
        { code_produit: 'B', quantite_stock: '', prix_unitaire: 1250.5, valeur_stock: 0 },
      ],
    ],
    [
      'a whole-number field given a decimal: the row is refused and listed, the others stored',
      `${ENTETE_STOCK}\nA;Amox;L1;;2,5;1\nB;Para;L2;;3;1`,
      '1 ligne(s) importée(s) depuis le fichier CSV. 1 ligne(s) refusée(s) : ligne(s) 2 (Le champ « Quantité boîtes » doit être un nombre entier.).',
      [{ code_produit: 'B', quantite_stock: 3 }],
    ],
    [
      'Windows-1252 ("CSV (séparateur : point-virgule)" of a French spreadsheet) is read, and said so',
      Uint8Array.from([...Buffer.from('Code CIP / R'), 0xe9, ...Buffer.from('f.;N'), 0xb0, ...Buffer.from(' de lot\nC1;L'), 0xe9, 0x80]),
      '1 ligne(s) importée(s) depuis le fichier CSV. Fichier lu en Windows-1252 (il n’était pas en UTF-8).',
      [{ code_produit: 'C1', numero_lot: 'Lé€' }],
    ],
  ])('%s', async (_cas, contenu, message, attendues) => {
    const s = await ouvrir();
    const r = await importerCsv(moduleStock, fichier(contenu), { peutEcrire: true, creer: creerCommeAppareil(s, 'stock_medicaments') });
    expect(r).toEqual({ ok: true, lignes: attendues.length, message });
    const fiches = (await s.store.lireTable<Fiche>('stock_medicaments')).sort((a, b) => String(a.code_produit).localeCompare(String(b.code_produit)));
    expect(fiches).toHaveLength(attendues.length);
    attendues.forEach((a, i) => expect(fiches[i]).toMatchObject(a));
  });

  it('a file whose header matches no field creates nothing and says so', async () => {
    const s = await ouvrir();
    const r = await importerCsv(moduleStock, fichier('produit;prix\nA;1\nB;2'), { peutEcrire: true, creer: creerCommeAppareil(s, 'stock_medicaments') });
    expect(r).toEqual({ ok: false, lignes: 0, message: MESSAGE_CSV_COLONNES });
    expect(await s.store.lireTable('stock_medicaments')).toEqual([]);
  });
});
