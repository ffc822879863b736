import { describe, expect, it } from 'vitest';
import { moduleStock, moduleVentes, type FieldDefinition } from '../../engine';
import { labelCourt, largeurTexteEm, modeleLibelle } from './libelles';

const champ = (libelle: string, type: FieldDefinition['type'] = 'texte', cle = 'x'): FieldDefinition => ({ cle, libelle, type });

describe('short label of a field', () => {
  it.each([
    ['Posologie & conservation', 'textarea', 'observations', 'Posologie &'],
    ['Allergies, interactions & notes', 'textarea', 'observations', 'Allergies'],
    ['Conseil pharmacien & posologie', 'textarea', 'observations', 'Conseil pharmacien &'],
    ['Prix vente TTC', 'montant', 'prix_unitaire', 'Prix vente TTC (FCFA)'],
    ['Part mutuelle / dû', 'calcule', 'reste_a_payer', 'Part mutuelle / dû (FCFA)'],
    ['Valeur stock', 'calcule', 'valeur_stock', 'Valeur stock'],
    ['Numéro de lot', 'texte', 'numero_lot', 'N° lot'],
    ["Numéro d'ordre", 'texte', 'numero_ordre', 'N° ordre'],
    ['Montant total (FCFA)', 'montant', 'montant_total', 'Total (FCFA)'],
    ['Montant total (F CFA)', 'montant', 'montant_total', 'Total (FCFA)'],
    ["Date d'expiration de la carte", 'date', 'date_fin', 'Fin carte'],
    ['Référence du dossier', 'texte', 'ref', 'Réf. dossier'],
    ['Nombre de places (auto)', 'entier', 'nb_places', 'Nb places'],
    ['Quantité totale reçue', 'entier', 'qte', 'Qté reçue'],
    ['Montant restant à payer par le client final', 'texte', 'libre', 'Reste à payer par'],
    ['Numero de serie', 'texte', 'serie', 'N° serie'],
    ['Taux calculé', 'decimal', 'taux', 'Taux'],
    ['Moyenne générale (pct)', 'calcule', 'moyenne_pct', 'Moyenne générale'],
  ] as const)('%s → %s', (libelle, type, cle, attendu) => {
    expect(labelCourt(champ(libelle, type, cle), 'FCFA')).toBe(attendu);
  });

  it('appends the structure currency, FCFA when none is given, nothing when it is blank', () => {
    const prix = champ('Prix vente TTC (XAF)', 'montant', 'prix_unitaire');
    expect(labelCourt(prix, 'CDF')).toBe('Prix vente TTC (CDF)');
    expect(labelCourt(prix, undefined)).toBe('Prix vente TTC (FCFA)');
    expect(labelCourt(prix, '  ')).toBe('Prix vente TTC');
  });

  it('leaves every label of the catalogue modules unchanged by the rewriting rules', () => {
    for (const c of [...moduleStock.champs, ...moduleVentes.champs]) {
      if (c.type === 'textarea' || c.type === 'montant') continue;
      const attendu = c.libelle.length > 22 ? expect.any(String) : c.libelle;
      expect(labelCourt(c, 'FCFA').replace(' (FCFA)', '')).toEqual(attendu);
    }
  });
});

describe('label model', () => {
  it.each([
    ['Date péremption *', 8.72],
    ['Quantité boîtes *', 8.5],
    ['Code CIP / Réf. *', 8.64],
    ['MW@#%', 4.6],
    ['', 0],
  ])('estimated width of "%s" is %s em', (texte, em) => {
    expect(largeurTexteEm(texte)).toBe(em);
  });

  it.each([
    [champ('Prix', 'montant', 'prix'), 'Ex. 25 000', 'Chiffres uniquement (espaces auto)'],
    [champ('Quantité', 'entier', 'quantite'), 'Ex. 1', 'Renseigner : quantité'],
    [champ('Poids (kg)', 'decimal', 'poids'), 'Ex. 10,5', 'Kg'],
    [champ('Téléphone', 'texte', 'telephone'), 'Ex. +242 06 123 45 67', 'Renseigner : téléphone'],
    [champ('Notes', 'textarea', 'observations'), 'Précisions ou notes (facultatif)', 'Notes facultatives'],
    [champ('Statut', 'statut', 'statut'), 'Saisir statut', 'Choisir une option'],
    [champ('Total (auto)', 'calcule', 'total'), 'Saisir total (fcfa)', 'Calcul automatique en temps réel'],
    [champ('Médicament & Dosage', 'texte', 'designation_med'), 'Saisir médicament & dosage', 'Renseigner : médicament & dosage'],
  ])('placeholder and hint of %o', (c, placeholder, hint) => {
    const m = modeleLibelle(c, 'FCFA');
    expect([m.placeholder, m.hint, m.tooltip]).toEqual([placeholder, hint, `${m.labelComplet} — ${hint}`]);
  });

  it('lets exactly the narrow stock fields share a phone row', () => {
    const partage = moduleStock.champs.map((c) => [c.cle, modeleLibelle(c, 'FCFA').compatibleDemiColonne]);
    expect(Object.fromEntries(partage)).toEqual({
      code_produit: false,
      designation_med: false,
      classe_therapeutique: false,
      numero_lot: true,
      date_peremption: false,
      emplacement_rayon: true,
      quantite_stock: true,
      seuil_alerte: true,
      prix_unitaire: false,
      valeur_stock: true,
      statut: true,
      observations: false,
    });
  });

  it('never lets a reference field share a row', () => {
    const code = moduleVentes.champs.find((c) => c.cle === 'code_produit') as FieldDefinition;
    expect(modeleLibelle(code, 'FCFA').compatibleDemiColonne).toBe(false);
  });
});
