// Draft of the first-run assistant, so an interrupted set-up resumes at the
// same step with the same values. The PIN is never part of it.

export const CLE_BROUILLON = 'talmeo-assistant-draft-v1';

export interface BrouillonAssistant {
  etape: number;
  identifiant: string;
  nomOrganisme: string;
  paysCode: string;
  villeSignature: string;
  signataireNom: string;
  signataireFonction: string;
}

export const BROUILLON_INITIAL: Readonly<BrouillonAssistant> = Object.freeze({
  etape: 1,
  identifiant: 'proprietaire',
  nomOrganisme: '',
  paysCode: 'CG',
  villeSignature: 'Brazzaville',
  signataireNom: '',
  signataireFonction: 'Le Directeur',
});

const CLES_TEXTE = [
  'identifiant',
  'nomOrganisme',
  'paysCode',
  'villeSignature',
  'signataireNom',
  'signataireFonction',
] as const;

/** The stored draft over the initial values; each key is taken only with the expected type. */
export function lireBrouillon(stockage: Storage | undefined = globalThis.localStorage): BrouillonAssistant {
  const brouillon: BrouillonAssistant = { ...BROUILLON_INITIAL };
  try {
    const brut = stockage?.getItem(CLE_BROUILLON);
    if (!brut) return brouillon;
    const lu: unknown = JSON.parse(brut);
    if (typeof lu !== 'object' || lu === null) return brouillon;
    const valeurs = lu as Record<string, unknown>;
    if (typeof valeurs.etape === 'number' && (valeurs.etape === 1 || valeurs.etape === 2)) brouillon.etape = valeurs.etape;
    for (const cle of CLES_TEXTE) {
      const v = valeurs[cle];
      if (typeof v === 'string') brouillon[cle] = v;
    }
  } catch {
    // Unreadable draft: start afresh.
  }
  return brouillon;
}

export function ecrireBrouillon(brouillon: BrouillonAssistant, stockage: Storage | undefined = globalThis.localStorage): void {
  try {
    const { etape, identifiant, nomOrganisme, paysCode, villeSignature, signataireNom, signataireFonction } = brouillon;
    stockage?.setItem(
      CLE_BROUILLON,
      JSON.stringify({ etape, identifiant, nomOrganisme, paysCode, villeSignature, signataireNom, signataireFonction }),
    );
  } catch {
    // Storage refused: the draft is simply not kept.
  }
}

export function effacerBrouillon(stockage: Storage | undefined = globalThis.localStorage): void {
  try {
    stockage?.removeItem(CLE_BROUILLON);
  } catch {
    // Nothing stored.
  }
}
