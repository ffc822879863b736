import { describe, expect, it } from 'vitest';
import { libelleRole, permissionsDuRole } from './roles';

describe('permissionsDuRole', () => {
  // [role, peutEcrire, peutSupprimer, peutGererEquipe, peutGererParametres, peutVoirAudit]
  const matrice: [unknown, boolean, boolean, boolean, boolean, boolean][] = [
    ['proprietaire', true, true, true, true, true],
    ['gestionnaire', true, true, false, false, true],
    ['operateur', true, false, false, false, false],
    ['lecteur', false, false, false, false, false],
    ['administrateur', false, false, false, false, false],
    ['Proprietaire', false, false, false, false, false],
    [undefined, false, false, false, false, false],
    ['toString', false, false, false, false, false],
  ];
  it.each(matrice)('%s', (role, ecrire, supprimer, equipe, parametres, audit) => {
    expect(permissionsDuRole(role)).toEqual({
      peutEcrire: ecrire,
      peutSupprimer: supprimer,
      peutGererEquipe: equipe,
      peutGererParametres: parametres,
      peutVoirAudit: audit,
    });
  });

  it('returns a copy that callers cannot use to change the matrix', () => {
    const p = permissionsDuRole('lecteur');
    p.peutEcrire = true;
    expect(permissionsDuRole('lecteur').peutEcrire).toBe(false);
  });
});

describe('libelleRole', () => {
  it.each([
    ['proprietaire', 'Propriétaire'],
    ['gestionnaire', 'Gestionnaire'],
    ['operateur', 'Opérateur'],
    ['lecteur', 'Lecteur'],
    ['inconnu', 'Lecteur'],
    [null, 'Lecteur'],
  ])('%s → %s', (role, libelle) => {
    expect(libelleRole(role)).toBe(libelle);
  });
});
