import { describe, expect, it } from 'vitest';
import { catalogue, moduleStock, type FieldDefinition } from '../../engine';
import { agencerChamps, appariementTelephone, partsLigne, placerEnLignes, profilLargeur } from './agencement';
import { modeleLibelle } from './libelles';

const f = (cle: string, type: FieldDefinition['type'] = 'texte', extra: Partial<FieldDefinition> = {}): FieldDefinition => ({
  cle,
  libelle: cle,
  type,
  ...extra,
});

describe('width profile', () => {
  it('gives the stock fields their profiles', () => {
    expect(moduleStock.champs.map((c) => `${c.cle}:${profilLargeur(c).profil}:${profilLargeur(c).poids}`)).toEqual([
      'code_produit:modere:20',
      'designation_med:etendu:40',
      'classe_therapeutique:genereux:30',
      'numero_lot:modere:20',
      'date_peremption:modere:20',
      'emplacement_rayon:genereux:30',
      'quantite_stock:compact:10',
      'seuil_alerte:compact:10',
      'prix_unitaire:modere:20',
      'valeur_stock:modere:20',
      'statut:modere:20',
      'observations:pleine_largeur:100',
    ]);
  });

  it.each([
    [f('commentaire_general'), 'pleine_largeur'],
    [f('notes_long'), 'pleine_largeur'],
    [f('nb_enfants', 'texte'), 'compact'],
    [f('credits_ects', 'entier'), 'compact'],
    [f('x', 'texte', { libelle: 'Âge ou age du patient' }), 'compact'],
    [f('kilometrage', 'entier'), 'modere'],
    [f('montant_budget', 'decimal'), 'genereux'],
    [f('ref_interne'), 'modere'],
    [f('lien', 'reference', { reference: 't' }), 'modere'],
    [f('choix', 'select', { options: ['Une option dont le texte dépasse'] }), 'genereux'],
    [f('fournisseur_choisi', 'select', { options: ['A'] }), 'genereux'],
    [f('mode', 'select', { options: ['A'] }), 'modere'],
    [f('nom_client'), 'etendu'],
    [f('lieu_naissance'), 'genereux'],
    [f('x', 'texte', { libelle: 'Adresse postale' }), 'genereux'],
    [f('quartier_residence'), 'modere'],
    [f('x', 'texte', { libelle: 'Localité' }), 'modere'],
    [f('bidule', 'texte', { court: true }), 'modere'],
    [f('bidule'), 'genereux'],
  ])('%o → %s', (champ, profil) => {
    expect(profilLargeur(champ).profil).toBe(profil);
  });
});

describe('rows and shares', () => {
  it('lays the stock form out in the four expected rows', () => {
    const placements = agencerChamps(moduleStock.champs, moduleStock.champs.map(() => false));
    const lignes: number[][] = [];
    for (const p of placements) (lignes[p.ligne] ??= []).push(p.ratio);
    expect(lignes).toEqual([
      [22, 45, 33],
      [25, 25, 38, 12],
      [14, 29, 29, 28],
      [100],
    ]);
  });

  it.each([
    [[40, 40, 20, 20], [[0, 1], [2, 3]]],
    [[60, 30, 20], [[0, 1, 2]]],
    [[100, 20], [[0], [1]]],
    [[20, 100, 20, 20], [[0], [1], [2, 3]]],
    [[10, 10, 10, 10, 10], [[0, 1, 2], [3, 4]]],
    [[30, 30, 30, 30, 40], [[0, 1, 2], [3, 4]]],
  ])('places weights %j in rows %j', (poids, lignes) => {
    expect(placerEnLignes(poids)).toEqual(lignes);
  });

  it.each([
    [[50], [100]],
    [[0, 0, 0], [34, 33, 33]],
    [[50, 50], [50, 50]],
    [[5, 90], [10, 90]],
    [[10, 10, 10], [34, 33, 33]],
    [[1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1], [10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10]],
  ])('shares of %j are %j', (poids, parts) => {
    expect(partsLigne(poids)).toEqual(parts);
  });

  it('sums every row of every catalogue form to 100', () => {
    for (const m of catalogue) {
      const placements = agencerChamps(m.champs, m.champs.map(() => false));
      const sommes = new Map<number, number>();
      for (const p of placements) sommes.set(p.ligne, (sommes.get(p.ligne) ?? 0) + p.ratio);
      expect([...sommes.values()].every((s) => s === 100)).toBe(true);
    }
  });
});

describe('phone pairing', () => {
  it('pairs the shelf with the quantity and the stock value with the status', () => {
    const mobiles = appariementTelephone(moduleStock.champs.map((c) => modeleLibelle(c, 'FCFA').compatibleDemiColonne));
    expect(Object.fromEntries(moduleStock.champs.map((c, i) => [c.cle, mobiles[i]]))).toMatchObject({
      numero_lot: 'full',
      date_peremption: 'full',
      emplacement_rayon: 'half',
      quantite_stock: 'half',
      seuil_alerte: 'full',
      prix_unitaire: 'full',
      valeur_stock: 'half',
      statut: 'half',
    });
  });

  it.each([
    [[true, true, true], ['half', 'half', 'full']],
    [[true, false, true, true], ['full', 'full', 'half', 'half']],
    [[], []],
  ])('%j → %j', (compatibles, attendu) => {
    expect(appariementTelephone(compatibles)).toEqual(attendu);
  });
});
