import { describe, expect, it } from 'vitest';
import { moduleStock, moduleVentes, modulePatients } from './catalogue';
import { classeStatut, cleAffichage, copierDepuisReference, estChampTelephone, estMonetaire, trouverParCleAffichage } from './valeurs';

describe('cleAffichage', () => {
  it.each([
    [{ id: 'a1', code_produit: ' MED-1 ', designation: 'Doliprane' }, 'Doliprane'],
    [{ id: 'a1', code_produit: ' MED-1 ', designation: '   ' }, 'MED-1'],
    [{ id: 'a1', nom_complet: 'Awa', numero_evenement: 'EV-9' }, 'EV-9'],
    [{ id: 'a1', telephone: '06', reference_mvt: 'CAI-1', code_patient: 'PAT-1' }, 'a1'],
    [{ telephone: '06', reference_mvt: ' ', code_patient: 'PAT-1' }, 'PAT-1'],
    [{ statut: 'x' }, ''],
    [{ id: 'z', quantite: 0 }, 'z'],
  ])('%j is designated by %j', (fiche, attendu) => {
    expect(cleAffichage(fiche)).toBe(attendu);
  });

  it('designates stock records by their product code', () => {
    const fiche = { ...moduleStock.exemples[0], id: 'ex-module1-1' };
    expect(cleAffichage(fiche)).toBe('MED-XOV-001');
  });
});

describe('classeStatut', () => {
  it.each([
    ['Payé', 'vert'],
    ['Validé', 'vert'],
    ['En service', 'vert'],
    ['Stock bas', 'orange'],
    ['Payé après attente', 'vert'],
    ['En attente de paiement', 'orange'],
    ['Livraison en retard', 'rouge'],
    ['Annulé', 'rouge'],
    ['ARCHIVÉ', 'gris'],
    ['Disponible', ''],
    ['Clôturé', ''],
    ['Encaissé', ''],
    ['', ''],
    [null, ''],
  ])('%j is %j', (statut, classe) => {
    expect(classeStatut(statut)).toBe(classe);
  });
});

describe('money-like and telephone fields', () => {
  it.each([
    ['prix_unitaire', 'montant', true],
    ['valeur_stock', 'calcule', true],
    ['reste_a_payer', 'calcule', true],
    ['cout_revient', 'calcule', true],
    ['Montant_X', 'calcule', false],
    ['quantite_totale', 'entier', false],
    ['marge', 'calcule', false],
  ] as const)('%s (%s) money-like: %s', (cle, type, attendu) => {
    expect(estMonetaire(cle, type)).toBe(attendu);
  });

  it.each([
    ['telephone', true],
    ['TEL_fixe', true],
    ['numero_whatsapp', true],
    ['nom_patient', false],
  ])('%s is a telephone input: %s', (cle, attendu) => {
    expect(estChampTelephone(cle)).toBe(attendu);
  });
});

describe('reference copy rules', () => {
  const stock = { id: 's1', code_produit: 'MED-1', prix_unitaire: '2800', chauffeur_nom: 'Koffi', versement_attendu: 500 };

  it('copies the stock price into a sale as a number and nothing else', () => {
    const copie = copierDepuisReference(moduleVentes, { quantite: 2, prix_unitaire: 100 }, stock);
    expect(copie).toEqual({ quantite: 2, prix_unitaire: 2800 });
  });

  it('maps versement_attendu to montant_attendu when the module has that field', () => {
    const copie = copierDepuisReference(modulePatients, { montant_attendu: 1 }, { versement_attendu: '9000' });
    expect(copie.montant_attendu).toBe(9000);
  });

  it('leaves the value alone when the referenced record lacks the source key', () => {
    const copie = copierDepuisReference(moduleVentes, { prix_unitaire: 100 }, { code_produit: 'MED-1' });
    expect(copie.prix_unitaire).toBe(100);
  });

  it('finds the referenced record by its trimmed display key', () => {
    expect(trouverParCleAffichage([stock], ' MED-1 ')).toBe(stock);
    expect(trouverParCleAffichage([stock], 'MED-2')).toBeUndefined();
    expect(trouverParCleAffichage([stock], '')).toBeUndefined();
  });
});
