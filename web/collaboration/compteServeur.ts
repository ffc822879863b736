// The signed-in account as the main device's server shows it (no digests),
// read once at the edge into the account shape the rest of the program uses.

import type { Compte } from '../access';

function texte(v: unknown): string {
  return typeof v === 'string' ? v : '';
}

/** The account the server shows (no digests) as the shell's current account. */
export function compteDuServeur(c: Record<string, unknown>): Compte {
  const identifiant = texte(c.identifiant);
  return {
    id: texte(c.id) || identifiant,
    identifiant,
    nom_affiche: texte(c.nom_affiche) || identifiant,
    nom_complet: texte(c.nom_complet) || identifiant,
    role: texte(c.role),
    sel_hex: '',
    pin_hash_hex: '',
    actif: c.actif !== false,
    cree_le: texte(c.cree_le),
  };
}
