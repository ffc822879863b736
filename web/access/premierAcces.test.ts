import { describe, expect, it } from 'vitest';
import { verifierChangementAcces, verifierPremierAcces, type SaisieChangementAcces, type SaisiePremierAcces } from './premierAcces';

const valide: SaisiePremierAcces = {
  motDePasse: 'initial1',
  aMotDePasse: true,
  pin: '111111',
  nouveauMotDePasse: 'perso-2026',
  confirmationMotDePasse: 'perso-2026',
  nouveauPin: '222222',
  confirmationPin: '222222',
};

describe('verifierPremierAcces', () => {
  // Each row breaks one rule and everything after it too: the first rule broken is the one shown.
  it.each<[string, Partial<SaisiePremierAcces>, string]>([
    ['short password', { nouveauMotDePasse: 'abc12', confirmationMotDePasse: 'x', nouveauPin: '1', confirmationPin: '2' }, 'Votre nouveau mot de passe personnel doit contenir au moins 6 caractères.'],
    ['password confirmation', { confirmationMotDePasse: 'perso-2025', nouveauPin: '12', confirmationPin: '3' }, 'La confirmation du nouveau mot de passe ne correspond pas.'],
    ['same password', { nouveauMotDePasse: 'initial1', confirmationMotDePasse: 'initial1', nouveauPin: '12' }, 'Choisissez un mot de passe différent du mot de passe initial.'],
    ['PIN of 5 digits', { nouveauPin: '22222', confirmationPin: '3' }, 'Votre nouveau PIN personnel doit comporter exactement 6 chiffres.'],
    ['PIN with a letter', { nouveauPin: '22222a', confirmationPin: '22222a' }, 'Votre nouveau PIN personnel doit comporter exactement 6 chiffres.'],
    ['PIN confirmation', { confirmationPin: '222223' }, 'La confirmation du nouveau PIN ne correspond pas.'],
    ['same PIN', { nouveauPin: '111111', confirmationPin: '111111' }, 'Choisissez un PIN personnel différent du PIN initial.'],
  ])('%s', (_cas, modif, message) => {
    expect(verifierPremierAcces({ ...valide, ...modif })).toBe(message);
  });

  it('accepts new secrets, and the initial password may be reused when the account had none', () => {
    expect(verifierPremierAcces(valide)).toBeNull();
    expect(verifierPremierAcces({ ...valide, aMotDePasse: false, motDePasse: 'perso-2026' })).toBeNull();
  });
});

describe('verifierChangementAcces', () => {
  const change: SaisieChangementAcces = {
    pinActuel: '222222',
    motDePasseActuel: 'perso-2026',
    nouveauPin: '333333',
    confirmationPin: '333333',
    nouveauMotDePasse: '',
    confirmationMotDePasse: '',
  };
  it.each<[string, Partial<SaisieChangementAcces>, string]>([
    ['current PIN missing', { pinActuel: '22222', nouveauPin: '1' }, 'Saisissez votre code PIN actuel à 6 chiffres.'],
    ['short new password', { nouveauMotDePasse: 'abc', confirmationMotDePasse: 'abc' }, 'Votre nouveau mot de passe personnel doit contenir au moins 6 caractères.'],
    ['confirmation typed alone', { confirmationMotDePasse: 'perso-2027' }, 'Votre nouveau mot de passe personnel doit contenir au moins 6 caractères.'],
    ['password confirmation', { nouveauMotDePasse: 'perso-2027', confirmationMotDePasse: 'perso-2028' }, 'La confirmation du nouveau mot de passe ne correspond pas.'],
    ['same password', { nouveauMotDePasse: 'perso-2026', confirmationMotDePasse: 'perso-2026' }, 'Choisissez un mot de passe différent de votre mot de passe actuel.'],
    ['new PIN of 5 digits', { nouveauPin: '33333', confirmationPin: '33333' }, 'Votre nouveau PIN personnel doit comporter exactement 6 chiffres.'],
    ['PIN confirmation', { confirmationPin: '333334' }, 'La confirmation du nouveau PIN ne correspond pas.'],
    ['same PIN', { nouveauPin: '222222', confirmationPin: '222222' }, 'Choisissez un PIN différent de votre PIN actuel.'],
  ])('%s', (_cas, modif, message) => {
    expect(verifierChangementAcces({ ...change, ...modif })).toBe(message);
  });

  it('accepts a new PIN alone (the password kept) or with a new password', () => {
    expect(verifierChangementAcces(change)).toBeNull();
    expect(verifierChangementAcces({ ...change, nouveauMotDePasse: 'perso-2027', confirmationMotDePasse: 'perso-2027' })).toBeNull();
  });
});
