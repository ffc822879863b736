// Shape checks of values read from outside (storage, files, the network).

/** A plain object (not null, not an array): its fields may be read by name. */
export function estObjet(valeur: unknown): valeur is Record<string, unknown> {
  return typeof valeur === 'object' && valeur !== null && !Array.isArray(valeur);
}
