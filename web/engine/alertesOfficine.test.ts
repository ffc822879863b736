import { describe, expect, it } from 'vitest';
import { alertesOfficine, idsAlerte, indexMutuelles, lotsARetirer, SANS_MUTUELLE, type GenreAlerte } from './alertesOfficine';
import { calculerChamps } from './calculs';
import { modulePatients, moduleStock, moduleVentes } from './catalogue';
import type { Fiche, ModuleDefinition } from './types';

// Local noon, so that no time zone moves the day.
const AUJOURDHUI = new Date(2026, 11, 13, 12, 0, 0);

/** "JJ/MM/AAAA" of today plus n days. */
function dans(n: number): string {
  const d = new Date(2026, 11, 13 + n, 12);
  return `${String(d.getDate()).padStart(2, '0')}/${String(d.getMonth() + 1).padStart(2, '0')}/${d.getFullYear()}`;
}

let compteur = 0;
function fiche(module: ModuleDefinition, valeurs: Record<string, unknown>, communs: Partial<Fiche> = {}): Fiche {
  compteur += 1;
  return {
    ...calculerChamps(module, valeurs as Fiche),
    id: `f${compteur}`,
    op_uuid: `op${compteur}`,
    version_enregistrement: 1,
    cree_le: '2026-12-01T00:00:00.000Z',
    modifie_le: '2026-12-01T00:00:00.000Z',
    est_exemple: false,
    est_formation: false,
    ...communs,
  } as Fiche;
}

function lot(code: string, date: string, quantite: number, seuil = 0, prix = 100, communs: Partial<Fiche> = {}): Fiche {
  return fiche(moduleStock, { code_produit: code, numero_lot: `L-${code}-${date}`, date_peremption: date, quantite_stock: quantite, seuil_alerte: seuil, prix_unitaire: prix }, communs);
}

function vente(client: string, statut: string, quantite: number, prix: number, verse: number, communs: Partial<Fiche> = {}): Fiche {
  return fiche(moduleVentes, { nom_client: client, statut, quantite, prix_unitaire: prix, montant_verse: verse }, communs);
}

function patient(nom: string, mutuelle: string, communs: Partial<Fiche> = {}): Fiche {
  return fiche(modulePatients, { nom_patient: nom, organisme_mutuelle: mutuelle }, communs);
}

const genreDe = (lots: Fiche[], id: string): GenreAlerte[] =>
  alertesOfficine({ stock_medicaments: lots }, false, AUJOURDHUI).lignes.filter((l) => l.ids.includes(id)).map((l) => l.genre);

describe('expiry bands', () => {
  it.each([
    // Nothing left to sell: the medicine is also out of stock.
    ['hier', dans(-1), ['perimes', 'rupture']],
    ["aujourd'hui", dans(0), ['peremption30']],
    ['dans 30 jours', dans(30), ['peremption30']],
    ['dans 31 jours', dans(31), ['peremption60']],
    ['dans 60 jours', dans(60), ['peremption60']],
    ['dans 61 jours', dans(61), ['peremption90']],
    ['dans 90 jours', dans(90), ['peremption90']],
    ['dans 91 jours', dans(91), []],
    ['saisie avec espaces', ` ${dans(5)} `, ['peremption30']],
    ['date vide', '', ['dateACorriger', 'rupture']],
    ['date invalide', '31/02/2027', ['dateACorriger', 'rupture']],
    ['date ISO', '2027-01-05', ['dateACorriger', 'rupture']],
  ])('a lot expiring %s falls in %j', (_cas, date, genres) => {
    // A big stock and a zero threshold: no threshold alert gets in the way.
    const l = lot(`C-${date}`, date, 50);
    expect(genreDe([l], l.id)).toEqual(genres);
  });

  it('counts and values each band, and ignores lots without stock', () => {
    const lots = [
      lot('A', dans(-10), 4, 0, 1000),
      lot('B', dans(-1), 2, 0, 500),
      lot('C', dans(-3), 0, 0, 900),
      lot('D', dans(10), 3, 0, 200),
      lot('E', '', 0, 0, 200),
      lot('F', dans(75), 1, 0, 2500),
    ];
    const a = alertesOfficine({ stock_medicaments: lots }, false, AUJOURDHUI).parGenre;
    expect([a.perimes.nombre, a.perimes.montant]).toEqual([2, 5000]);
    expect([a.peremption30.nombre, a.peremption30.montant]).toEqual([1, 600]);
    expect(a.peremption60.nombre).toBe(0);
    expect([a.peremption90.nombre, a.peremption90.montant]).toEqual([1, 2500]);
    expect(a.dateACorriger.nombre).toBe(0);
  });

  it('lists the lots to pull: expired first, then by expiry date, without stock-less or undated lots', () => {
    const lots = [lot('A', dans(40), 1), lot('B', dans(-2), 1), lot('C', dans(3), 1), lot('D', dans(-30), 1), lot('E', dans(91), 1), lot('F', dans(1), 0), lot('G', 'x', 1)];
    expect(lotsARetirer(lots, AUJOURDHUI).map((l) => [l.fiche.code_produit, l.jours])).toEqual([
      ['D', -30],
      ['B', -2],
      ['C', 3],
      ['A', 40],
    ]);
  });
});

describe('FEFO', () => {
  it('picks, among the lots of one code, the soonest unexpired expiry with stock', () => {
    const perime = lot('MED-1', dans(-5), 10);
    const vide = lot('MED-1', dans(2), 0);
    const loin = lot('MED-1', dans(200), 10);
    const proche = lot('MED-1', dans(45), 10);
    const seul = lot('MED-2', dans(10), 10);
    const a = alertesOfficine({ stock_medicaments: [loin, perime, vide, proche, seul] }, false, AUJOURDHUI);
    expect(a.fefo).toEqual([{ code: 'MED-1', id: proche.id, numeroLot: proche.numero_lot, datePeremption: dans(45), lots: 2 }]);
    expect(a.parGenre.fefo.ids).toEqual([proche.id]);
  });
});

describe('thresholds', () => {
  it('sums the stock of one code over its lots and compares it with the threshold', () => {
    const lots = [
      // 3 + 2 = 5 boxes for a threshold of 5: at the threshold.
      lot('BAS', dans(200), 3, 5),
      lot('BAS', dans(300), 2, 5),
      // 4 + 4 = 8 above a threshold of 5, though each lot alone is under it.
      lot('OK', dans(200), 4, 5),
      lot('OK', dans(300), 4, 5),
      // Nothing left in any lot.
      lot('VIDE', dans(200), 0, 5),
      lot('VIDE', dans(300), 0, 5),
    ];
    const a = alertesOfficine({ stock_medicaments: lots }, false, AUJOURDHUI).parGenre;
    expect([a.sousSeuil.nombre, a.sousSeuil.ids]).toEqual([1, [lots[0].id, lots[1].id]]);
    expect([a.rupture.nombre, a.rupture.ids]).toEqual([1, [lots[4].id, lots[5].id]]);
    expect(a.sousSeuil.montant).toBe(500);
  });
});

describe('money owed', () => {
  it('sums the remainder of partial and credit sales, grouped by the matched patient insurer', () => {
    const patients = [patient('Mme Awa Koné', 'Mutuelle ASCOMA — 80 %'), patient('M. Jean Mabiala', ''), patient('M. Paul', 'CNSS')];
    const ventes = [
      vente('Mme Awa Kone (Mutuelle 80 %)', 'Partiel / Mutuelle', 2, 4500, 1800),
      vente('  mme awa  koné ', 'Crédit autorisé', 1, 1000, 0),
      vente('M. Jean Mabiala', 'Crédit autorisé', 1, 3000, 500),
      vente('M. Paulin', 'Crédit autorisé', 1, 700, 0),
      vente('M. Paul', 'Encaissé', 1, 5000, 0),
      vente('M. Paul', 'Annulé', 1, 5000, 0),
      vente('M. Paul', 'Partiel / Mutuelle', 1, 5000, 5000),
    ];
    const a = alertesOfficine({ ventes_comptoir: ventes, suivi_patients: patients }, false, AUJOURDHUI);
    expect([a.parGenre.du.nombre, a.parGenre.du.montant]).toEqual([4, 7200 + 1000 + 2500 + 700]);
    expect(a.parGenre.du.ids).toEqual(ventes.slice(0, 4).map((v) => v.id));
    expect(a.duParOrganisme).toEqual([
      { organisme: 'Mutuelle ASCOMA — 80 %', nombre: 2, montant: 8200 },
      { organisme: SANS_MUTUELLE, nombre: 2, montant: 3200 },
    ]);
  });

  it('matches the longest patient name first', () => {
    const mutuelle = indexMutuelles([patient('M. Jean', 'A'), patient('M. Jean Paul', 'B')]);
    expect([mutuelle('M. Jean Paul (80 %)'), mutuelle('M. Jean'), mutuelle('M. Jeanne'), mutuelle('')]).toEqual(['B', 'A', '', '']);
  });
});

describe('stock figures', () => {
  it.each<[string, () => Fiche[], Partial<Record<GenreAlerte, number>>]>([
    ['50 expired boxes and 2 sellable under a threshold of 10: under threshold', () => [lot('P1', dans(-5), 50, 10), lot('P1', dans(200), 2, 10)], { sousSeuil: 1, rupture: 0 }],
    ['boxes with an unreadable date are not stock', () => [lot('P2', 'bientôt', 40, 10), lot('P2', dans(200), 3, 10)], { sousSeuil: 1, dateACorriger: 1 }],
    ['only expired boxes: out of stock', () => [lot('P4', dans(-1), 30, 5)], { rupture: 1, sousSeuil: 0 }],
    ['"p3" and "P3 " are one medicine', () => [lot('p3', dans(200), 6, 10), lot('P3 ', dans(300), 6, 10)], { sousSeuil: 0, fefo: 1 }],
    ['lots without code are never one medicine', () => [lot('', dans(20), 5), lot(' ', dans(40), 5)], { fefo: 0 }],
  ])('%s', (_cas, lots, attendu) => {
    const a = alertesOfficine({ stock_medicaments: lots() }, false, AUJOURDHUI).parGenre;
    for (const [genre, nombre] of Object.entries(attendu)) expect([genre, a[genre as GenreAlerte].nombre]).toEqual([genre, nombre]);
  });

  it('the lot to sell first is always one of the same medicine', () => {
    const autre = lot('', dans(3), 5);
    const lots = [autre, lot('AMOX', dans(40), 5), lot('amox ', dans(20), 5)];
    const a = alertesOfficine({ stock_medicaments: lots }, false, AUJOURDHUI);
    expect(a.fefo).toHaveLength(1);
    expect(a.fefo[0]).toMatchObject({ id: lots[2].id, lots: 2 });
  });
});

describe('which records count', () => {
  const exemple = { est_exemple: true };
  it('uses the examples only while a table holds nothing else, as the module indicators do', () => {
    const exemples = [lot('EX', dans(-1), 5, 0, 100, exemple), vente('X', 'Crédit autorisé', 1, 900, 0, exemple)];
    const seuls = alertesOfficine({ stock_medicaments: [exemples[0]], ventes_comptoir: [exemples[1]] }, false, AUJOURDHUI);
    expect(seuls.lignes.map((l) => l.genre)).toEqual(['perimes', 'rupture', 'du']);

    const reel = lot('REEL', dans(200), 50);
    const melange = alertesOfficine({ stock_medicaments: [exemples[0], reel], ventes_comptoir: [exemples[1]] }, false, AUJOURDHUI);
    expect(melange.lignes.map((l) => l.genre)).toEqual(['du']);
    expect(idsAlerte('perimes', [exemples[0], reel], AUJOURDHUI).size).toBe(0);
    expect([...idsAlerte('perimes', [exemples[0]], AUJOURDHUI)]).toEqual([exemples[0].id]);
  });

  it('counts training records only in training mode', () => {
    const formation = lot('FORM', dans(-1), 5, 0, 100, { est_formation: true });
    const reel = lot('REEL', dans(5), 5);
    const tables = { stock_medicaments: [formation, reel], suivi_patients: [patient('X', 'Y', { est_formation: true })] };
    expect(alertesOfficine(tables, false, AUJOURDHUI).lignes.map((l) => l.genre)).toEqual(['peremption30']);
    expect(alertesOfficine(tables, true, AUJOURDHUI).lignes.map((l) => l.genre)).toEqual(['perimes', 'rupture']);
  });

  it('gives no line at all when everything is in order', () => {
    expect(alertesOfficine({ stock_medicaments: [lot('OK', dans(400), 50, 5)], ventes_comptoir: [vente('A', 'Encaissé', 1, 100, 100)] }, false, AUJOURDHUI).lignes).toEqual([]);
  });
});
