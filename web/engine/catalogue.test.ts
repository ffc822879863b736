import { describe, expect, it } from 'vitest';
import { calculerChamps, codeAutomatique, evaluerIndicateurs, fichesPourIndicateurs, validerChamps, valeursParDefaut } from './calculs';
import { catalogue, clesIndexees, moduleCaisse, moduleParId, moduleParTable, moduleStock, moduleVentes, tablesModules } from './catalogue';
import { definirModule, num } from './modules/definir';
import { formaterMontant } from './nombres';
import type { ModuleDefinition, Valeurs } from './types';

const exemplesCalcules = (m: ModuleDefinition) => m.exemples.map((e) => calculerChamps(m, e));

describe('catalogue shape', () => {
  it('lists the five modules in order with their tables and lookups', () => {
    expect(catalogue.map((m) => [m.id, m.table, m.nomCourt])).toEqual([
      ['module1', 'stock_medicaments', 'Stock & Lots'],
      ['module2', 'ventes_comptoir', 'Ventes'],
      ['module3', 'commandes_grossistes', 'Grossistes'],
      ['module4', 'suivi_patients', 'Patients'],
      ['module5', 'caisse_pharmacie', 'Trésorerie'],
    ]);
    expect(tablesModules).toHaveLength(5);
    expect(moduleParId('module3')?.table).toBe('commandes_grossistes');
    expect(moduleParTable('caisse_pharmacie')?.id).toBe('module5');
    expect(moduleParId('module6')).toBeUndefined();
  });

  it('keeps every module self-consistent', () => {
    for (const m of catalogue) {
      const cles = m.champs.map((c) => c.cle);
      expect(new Set(cles).size, m.id).toBe(cles.length);
      for (const col of m.colonnes) expect(cles, m.id).toContain(col);
      expect(m.exemples, m.id).toHaveLength(3);
      expect(m.indicateurs, m.id).toHaveLength(4);
      expect(m.parametres).toEqual([]);
      for (const d of m.documents) expect(d).toMatchObject({ format: 'A4', signable: true });
      for (const c of m.champs) {
        if (c.type === 'select' || c.type === 'statut') expect(c.options?.length, c.cle).toBeGreaterThan(0);
        if (c.type === 'calcule') expect(c.calcule, c.cle).toBeTypeOf('function');
        if (c.type === 'reference') expect(tablesModules, c.cle).toContain(c.reference);
      }
      for (const e of m.exemples) {
        for (const cle of Object.keys(e)) expect(cles, `${m.id} ${cle}`).toContain(cle);
        expect(validerChamps(m, calculerChamps(m, e)), m.id).toEqual({});
      }
    }
  });

  it('indexes the first four columns after the common keys', () => {
    expect(catalogue.map((m) => clesIndexees(m))).toEqual([
      ['cree_le', 'est_exemple', 'est_formation', 'code_produit', 'designation_med', 'numero_lot', 'date_peremption'],
      ['cree_le', 'est_exemple', 'est_formation', 'numero_vente', 'date_vente', 'code_produit', 'nom_client'],
      ['cree_le', 'est_exemple', 'est_formation', 'numero_commande', 'date_commande', 'nom_grossiste', 'code_produit'],
      ['cree_le', 'est_exemple', 'est_formation', 'code_patient', 'nom_patient', 'profil_patient', 'organisme_mutuelle'],
      ['cree_le', 'est_exemple', 'est_formation', 'reference_mvt', 'date_mvt', 'type_mouvement', 'rubrique_officine'],
    ]);
  });

  it('drops empty and repeated column keys from the index list', () => {
    const m = { colonnes: ['a', '', 'cree_le', 'a', 'b'] } as unknown as ModuleDefinition;
    expect(clesIndexees(m)).toEqual(['cree_le', 'est_exemple', 'est_formation', 'a']);
  });

  it('gives the examples fictitious telephones of the right shape', () => {
    const telephones = catalogue[3].exemples.map((e) => (e as Valeurs).telephone);
    for (const t of telephones) expect(t).toMatch(/^\+242 0\d \d{3} \d{2} \d{2}$/);
    expect(new Set(telephones).size).toBe(3);
  });
});

describe('indicators of the examples', () => {
  it.each([
    ['module1', ['270 100 FCFA', 1, 1, 3]],
    ['module2', ['18 200 FCFA', '7 200 FCFA', 2, 3]],
    ['module3', ['254 000 FCFA', '101 500 FCFA', 1, 3]],
    ['module4', ['31 500 FCFA', '7 200 FCFA', 1, 3]],
    ['module5', ['284 500 FCFA', '120 500 FCFA', '164 000 FCFA', 1]],
  ])('%s reads %j', (id, attendu) => {
    const m = moduleParId(id)!;
    const chiffres = evaluerIndicateurs(m, exemplesCalcules(m));
    expect(chiffres.map((n, i) => (m.indicateurs[i].estMontant ? formaterMontant(n) : n))).toEqual(attendu);
  });

  it('stores the computed values of the sales examples', () => {
    expect(exemplesCalcules(moduleVentes).map((e) => [e.montant_total, e.reste_a_payer])).toEqual([
      [5600, 0],
      [9000, 7200],
      [3600, 0],
    ]);
  });

  it('counts a stock record at its threshold as an alert', () => {
    const fiches = [{ quantite_stock: 5, seuil_alerte: 5, statut: 'Disponible' }, { quantite_stock: 6, seuil_alerte: 5 }];
    expect(evaluerIndicateurs(moduleStock, fiches)[1]).toBe(1);
  });

  it('never lets a sale owe a negative rest and leaves cancelled sales out of the sums', () => {
    const vente = calculerChamps(moduleVentes, { quantite: 3, prix_unitaire: 1200, montant_verse: 5000 });
    expect([vente.montant_total, vente.reste_a_payer]).toEqual([3600, 0]);
    const annulee = calculerChamps(moduleVentes, { quantite: 2, prix_unitaire: 1000, montant_verse: 0, statut: 'Annulé' });
    expect(evaluerIndicateurs(moduleVentes, [vente, annulee])).toEqual([3600, 0, 0, 2]);
  });

  it('counts an empty or "Sortie" direction as an outflow', () => {
    const fiches = [
      { type_mouvement: 'Sortie', montant_mvt: 100 },
      { type_mouvement: '', montant_mvt: 10 },
      { montant_mvt: 1 },
      { type_mouvement: 'ENTRÉE', montant_mvt: 1000 },
    ];
    expect(evaluerIndicateurs(moduleCaisse, fiches).slice(0, 3)).toEqual([1000, 111, 889]);
  });

  it('uses the examples only when every displayed record is one', () => {
    const exemples = [{ est_exemple: true, valeur_stock: 10 }];
    const reelle = { est_exemple: false, valeur_stock: 4 };
    expect(fichesPourIndicateurs(exemples)).toEqual(exemples);
    expect(fichesPourIndicateurs([...exemples, reelle])).toEqual([reelle]);
  });
});

describe('new records and computed fields', () => {
  const maintenant = new Date(2026, 10, 28, 9, 15, 2, 417);

  it('opens a stock record with its defaults and an automatic code', () => {
    const valeurs = valeursParDefaut(moduleStock, maintenant);
    expect(valeurs).toMatchObject({
      statut: 'Disponible',
      classe_therapeutique: 'Antipaludéens',
      date_peremption: '28/11/2026',
      quantite_stock: '',
      observations: '',
      valeur_stock: 0,
    });
    expect(valeurs.code_produit).toBe(`PRD-2026-${String(maintenant.getTime() % 10000).padStart(4, '0')}`);
  });

  it('writes automatic codes with the last four clock digits', () => {
    expect(codeAutomatique('VTE', new Date(Date.UTC(2026, 5, 1, 12, 0, 0, 7)))).toMatch(/^VTE-2026-\d{4}$/);
    const d = new Date(2026, 0, 1);
    d.setTime(Math.floor(d.getTime() / 10000) * 10000 + 42);
    expect(codeAutomatique('CAI', d)).toBe('CAI-2026-0042');
  });

  it('gives type defaults to fields without auto (booleen true, first option, empty text)', () => {
    const m = definirModule({
      id: 'm',
      nom: 'm',
      icone: 'document',
      table: 't',
      objetCentral: 'o',
      champs: [
        { cle: 'actif', libelle: 'Actif', type: 'booleen' },
        { cle: 'ref', libelle: 'Réf', type: 'reference', reference: 't' },
        { cle: 'libre', libelle: 'Libre' },
        { cle: 'vide', libelle: 'Vide', type: 'select' },
      ],
      colonnes: ['libre'],
      indicateurs: [],
      documents: [],
      parametres: [],
      exemples: [],
    });
    expect(valeursParDefaut(m, maintenant)).toEqual({ actif: true, ref: '', libre: '', vide: '' });
  });

  it('lets a computed field see the fresh value of an earlier computed field', () => {
    const m = definirModule({
      id: 'm',
      nom: 'm',
      icone: 'document',
      table: 't',
      objetCentral: 'o',
      champs: [
        { cle: 'a', libelle: 'A', type: 'entier' },
        { cle: 'double', libelle: 'Double', type: 'calcule', calcule: (v) => num(v.a) * 2 },
        { cle: 'plus_un', libelle: 'Plus un', type: 'calcule', calcule: (v) => num(v.double) + 1 },
      ],
      colonnes: ['a'],
      indicateurs: [],
      documents: [],
      parametres: [],
      exemples: [],
    });
    const entree = { a: 5, double: 999 };
    expect(calculerChamps(m, entree)).toEqual({ a: 5, double: 10, plus_un: 11 });
    expect(entree.double).toBe(999);
  });
});

describe('validerChamps', () => {
  const base = calculerChamps(moduleStock, moduleStock.exemples[0]);

  it.each<[string, Valeurs, Record<string, string>]>([
    ['a valid record', {}, {}],
    ['a select reset to "Sélectionner..."', { classe_therapeutique: '' }, { classe_therapeutique: 'Le champ « Classe thérapeutique » est obligatoire.' }],
    ['a blank required text', { designation_med: '   ' }, { designation_med: 'Le champ « Médicament & Dosage » est obligatoire.' }],
    ['a missing required number', { quantite_stock: null }, { quantite_stock: 'Le champ « Quantité boîtes » est obligatoire.' }],
    ['a zero quantity', { quantite_stock: 0 }, {}],
    ['a negative quantity', { quantite_stock: -1 }, { quantite_stock: 'Le champ « Quantité boîtes » ne peut pas être négatif.' }],
    ['a negative amount', { prix_unitaire: -5 }, { prix_unitaire: 'Le champ « Prix vente TTC » ne peut pas être négatif.' }],
    ['an impossible date', { date_peremption: '31/06/2027' }, { date_peremption: "La date 31/06/2027 n'existe pas dans le calendrier." }],
    ['a date in the wrong format', { date_peremption: '2027-06-30' }, { date_peremption: 'Format attendu : JJ/MM/AAAA (ex. 20/11/2026).' }],
    ['an empty optional textarea', { observations: '' }, {}],
  ])('%s', (_cas, changement, attendu) => {
    expect(validerChamps(moduleStock, { ...base, ...changement })).toEqual(attendu);
  });

  it('skips hidden fields and accepts negative decimals', () => {
    const m = definirModule({
      id: 'm',
      nom: 'm',
      icone: 'document',
      table: 't',
      objetCentral: 'o',
      champs: [
        { cle: 'cache', libelle: 'Caché', obligatoire: true, afficheSi: (v) => v.temp !== -1 },
        { cle: 'temp', libelle: 'Température', type: 'decimal' },
      ],
      colonnes: ['temp'],
      indicateurs: [],
      documents: [],
      parametres: [],
      exemples: [],
    });
    expect(validerChamps(m, { temp: -1 })).toEqual({});
    expect(validerChamps(m, { temp: 2 })).toEqual({ cache: 'Le champ « Caché » est obligatoire.' });
  });
});
