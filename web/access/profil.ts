// Storage of the organisation profile in `parametres`.

import { CLE_STRUCTURE, type RecordStore } from '../engine';
import { adopterStructure, type Structure } from './structure';

/** The stored profile over the defaults; the defaults when none is stored or it cannot be read. */
export async function lireStructure(store: RecordStore): Promise<Structure> {
  try {
    return adopterStructure(await store.lireParametre(CLE_STRUCTURE));
  } catch {
    return adopterStructure(undefined);
  }
}

/**
 * Writes the profile and journals "MAJ_PARAMETRES" in the name of the
 * signed-in identifier (or "proprietaire" when none is signed in).
 */
export async function ecrireStructure(store: RecordStore, structure: Structure, identifiant?: string): Promise<void> {
  await store.ecrireParametre(CLE_STRUCTURE, structure);
  await store.ajouterJournal(identifiant || 'proprietaire', 'MAJ_PARAMETRES', 'structure', structure.nomOrganisme);
}
