import { describe, expect, it } from 'vitest';
import { ouvrirStoreDeTest } from '../engine/baseDeTest';
import { FICHE_OCTETS_MAX, TEXTE_OCTETS_MAX, octetsUtf8 } from '../engine/bornes';
import { refusAvantEnvoi } from './controleAvantEnvoi';

// The phone's check before sending and the main device's write command (as its Wi-Fi apply
// step calls it) give the same answer for the same record: the phone never sends, and the
// server (same rules, bounds from the same file) never accepts, what the main device refuses.
const e = 'é'.repeat(TEXTE_OCTETS_MAX / 2);
const cas: [string, Record<string, unknown>, string | null][] = [
  ['virgule décimale (CSV)', { quantite_stock: '2,5' }, 'Le champ « Quantité boîtes » doit être un nombre.'],
  ['décimale dans un entier', { quantite_stock: 2.5 }, 'Le champ « Quantité boîtes » doit être un nombre entier.'],
  ['texte dans un montant', { prix_unitaire: '1 500 F' }, 'Le champ « Prix vente TTC » doit être un nombre.'],
  ['texte trop long d’un octet UTF-8', { designation_med: `${e}x` }, 'Le champ « Médicament & Dosage » est trop long.'],
  ['fiche trop volumineuse', Object.fromEntries([1, 2, 3, 4].map((n) => [`note_${n}`, 'x'.repeat(FICHE_OCTETS_MAX / 4)])), 'Fiche trop volumineuse : 64 Kio au plus (textes comptés en octets UTF-8).'],
  ['texte à la borne (10 000 « é »)', { designation_med: e }, null],
  ['nombres en texte et vides', { quantite_stock: ' 12 ', prix_unitaire: '' }, null],
];

describe('refusAvantEnvoi', () => {
  it('measures texts in UTF-8 bytes, as the server does', () => {
    expect(octetsUtf8(e)).toBe(TEXTE_OCTETS_MAX);
    expect(octetsUtf8('a€😀')).toBe(1 + 3 + 4);
  });

  it.each(cas)('%s: the phone and the write command agree', async (_nom, valeurs, erreur) => {
    const record = { id: 'L1', op_uuid: 'p1', designation_med: 'Amoxicilline', ...valeurs };
    expect(refusAvantEnvoi({ type: 'upsert', table: 'stock_medicaments', record })).toBe(erreur);
    const { store } = await ouvrirStoreDeTest();
    const issue = await store.ecrireFiche('stock_medicaments', { valeurs: record, lu: null }, { utilisateur: 'caisse2', controle: 'types' });
    if (erreur === null) expect(issue.statut).toBe('ecrite');
    else expect(issue).toMatchObject({ statut: 'refusee', message: erreur });
  });
});
