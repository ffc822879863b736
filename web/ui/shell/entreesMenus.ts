// Which administration and tool entries a menu offers: the three protected
// screens only with their permission and never on a collaborator device.

import type { Permissions } from '../../access';
import type { CleEcran } from '../contexteShell';
import type { NomIcone } from '../../engine/icones';

export interface EntreeEcran {
  ecran: CleEcran;
  libelle: string;
  icone: NomIcone;
}

export interface LibellesOutils {
  parametres?: string;
  equipe?: string;
  journal?: string;
  formation: string;
  aide: string;
  apropos: string;
}

/** May this screen be opened by this account on this device? */
export function ecranPermis(ecran: CleEcran, permissions: Permissions, modeCollaborateur: boolean): boolean {
  if (ecran === 'equipe') return !modeCollaborateur && permissions.peutGererEquipe;
  if (ecran === 'journal') return !modeCollaborateur && permissions.peutVoirAudit;
  if (ecran === 'parametres') return !modeCollaborateur && permissions.peutGererParametres;
  return true;
}

export function entreesOutils(
  libelles: LibellesOutils,
  permissions: Permissions,
  modeCollaborateur: boolean,
): EntreeEcran[] {
  const toutes: (EntreeEcran | null)[] = [
    libelles.parametres ? { ecran: 'parametres', libelle: libelles.parametres, icone: 'parametres' } : null,
    libelles.equipe ? { ecran: 'equipe', libelle: libelles.equipe, icone: 'equipe' } : null,
    libelles.journal ? { ecran: 'journal', libelle: libelles.journal, icone: 'journal' } : null,
    { ecran: 'formation', libelle: libelles.formation, icone: 'formation' },
    { ecran: 'aide', libelle: libelles.aide, icone: 'aide' },
    { ecran: 'apropos', libelle: libelles.apropos, icone: 'apropos' },
  ];
  return toutes.filter((e): e is EntreeEcran => e !== null && ecranPermis(e.ecran, permissions, modeCollaborateur));
}
