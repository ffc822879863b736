import { describe, expect, it } from 'vitest';
import { adopterStructure, libellePays, PAYS, paysParCode, structureParDefaut } from './structure';

describe('country list', () => {
  it('holds the thirteen countries in display order', () => {
    expect(PAYS.map((p) => p.code)).toEqual(['CM', 'CF', 'CG', 'GA', 'TD', 'BJ', 'BF', 'CI', 'ML', 'NE', 'SN', 'TG', 'CD']);
    expect(paysParCode('CD')).toMatchObject({ indicatif: '+243', devise: 'CDF', deviseAffichee: 'CDF' });
    expect(paysParCode('SN')).toMatchObject({ nom: 'Sénégal', devise: 'XOF', deviseAffichee: 'FCFA' });
  });

  it.each(['XX', '', undefined, 'cg'])('an unknown code (%s) gives République du Congo', (code) => {
    expect(paysParCode(code).nom).toBe('République du Congo');
  });

  it('shows a country with its calling code and currency', () => {
    expect(libellePays(paysParCode('CM'))).toBe('Cameroun (+237 — FCFA)');
  });
});

describe('adopterStructure', () => {
  it('fills the keys an older stored value lacks', () => {
    const ancienne = { ...structureParDefaut(), nomOrganisme: 'Pharmacie du Plateau' } as Record<string, unknown>;
    delete ancienne.apposerCachet;
    const lue = adopterStructure(ancienne);
    expect(lue.apposerCachet).toBe(false);
    expect(lue.nomOrganisme).toBe('Pharmacie du Plateau');
  });

  it('keeps an empty name as stored', () => {
    expect(adopterStructure({ nomOrganisme: '' }).nomOrganisme).toBe('');
  });

  it('keeps a stored value only when its type is the default one', () => {
    const abimee = {
      nomOrganisme: { nom: 'Pharmacie' },
      devise: null,
      niveaux: ['Direction', 3],
      afficherLogo: 'oui',
      villeSignature: 'Pointe-Noire',
      apposerCachet: true,
      logoDataUrl: 42,
      cachetDataUrl: 'data:image/png;base64,AA==',
      inconnue: 'x',
    };
    expect(adopterStructure(abimee)).toEqual({
      ...structureParDefaut(),
      villeSignature: 'Pointe-Noire',
      apposerCachet: true,
      cachetDataUrl: 'data:image/png;base64,AA==',
    });
    expect(adopterStructure({ niveaux: ['Direction', 'Service'] }).niveaux).toEqual(['Direction', 'Service']);
  });

  it.each([null, 'texte', 42, []])('gives the defaults for %s', (valeur) => {
    expect(adopterStructure(valeur)).toEqual(structureParDefaut());
  });
});
