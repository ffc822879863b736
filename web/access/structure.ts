// The organisation profile (`Structure`) and the fixed country list. The
// profile is one `parametres` row; reading always lays the stored value over
// the defaults so that an older value missing a key still reads completely.

export interface Structure {
  nomOrganisme: string;
  niveaux: string[];
  paysCode: string;
  /** Displayed currency, used by every money format. */
  devise: string;
  mentionsDroite: string;
  villeSignature: string;
  signataireTitre: string;
  signataireNom: string;
  signataireFonction: string;
  afficherLogo: boolean;
  apposerSignature: boolean;
  apposerCachet: boolean;
  logoDataUrl?: string;
  signatureDataUrl?: string;
  cachetDataUrl?: string;
}

export interface Pays {
  nom: string;
  code: string;
  indicatif: string;
  /** ISO currency code. */
  devise: string;
  /** Currency as shown to users. */
  deviseAffichee: string;
}

/** The countries offered, in display order. */
export const PAYS: readonly Readonly<Pays>[] = Object.freeze([
  { nom: 'Cameroun', code: 'CM', indicatif: '+237', devise: 'XAF', deviseAffichee: 'FCFA' },
  { nom: 'République centrafricaine', code: 'CF', indicatif: '+236', devise: 'XAF', deviseAffichee: 'FCFA' },
  { nom: 'République du Congo', code: 'CG', indicatif: '+242', devise: 'XAF', deviseAffichee: 'FCFA' },
  { nom: 'Gabon', code: 'GA', indicatif: '+241', devise: 'XAF', deviseAffichee: 'FCFA' },
  { nom: 'Tchad', code: 'TD', indicatif: '+235', devise: 'XAF', deviseAffichee: 'FCFA' },
  { nom: 'Bénin', code: 'BJ', indicatif: '+229', devise: 'XOF', deviseAffichee: 'FCFA' },
  { nom: 'Burkina Faso', code: 'BF', indicatif: '+226', devise: 'XOF', deviseAffichee: 'FCFA' },
  { nom: "Côte d'Ivoire", code: 'CI', indicatif: '+225', devise: 'XOF', deviseAffichee: 'FCFA' },
  { nom: 'Mali', code: 'ML', indicatif: '+223', devise: 'XOF', deviseAffichee: 'FCFA' },
  { nom: 'Niger', code: 'NE', indicatif: '+227', devise: 'XOF', deviseAffichee: 'FCFA' },
  { nom: 'Sénégal', code: 'SN', indicatif: '+221', devise: 'XOF', deviseAffichee: 'FCFA' },
  { nom: 'Togo', code: 'TG', indicatif: '+228', devise: 'XOF', deviseAffichee: 'FCFA' },
  { nom: 'République démocratique du Congo', code: 'CD', indicatif: '+243', devise: 'CDF', deviseAffichee: 'CDF' },
].map((p) => Object.freeze(p)));

/** The country with this code, or "République du Congo" when none has it. */
export function paysParCode(code: unknown): Readonly<Pays> {
  return PAYS.find((p) => p.code === code) ?? PAYS[2];
}

/** "Cameroun (+237 — FCFA)": a country as offered in lists. */
export function libellePays(pays: Pays): string {
  return `${pays.nom} (${pays.indicatif} — ${pays.deviseAffichee})`;
}

/** The mentions printed at the top right of documents for a country. */
export function mentionsDuPays(pays: Pays): string {
  return `${pays.nom}\nDevise : ${pays.deviseAffichee} (${pays.devise})`;
}

/** A fresh copy of the default profile. */
export function structureParDefaut(): Structure {
  return {
    nomOrganisme: 'Mon Entreprise',
    niveaux: [],
    paysCode: 'CG',
    devise: 'FCFA',
    mentionsDroite: 'République du Congo\nDevise : FCFA (XAF)',
    villeSignature: 'Brazzaville',
    signataireTitre: '',
    signataireNom: '',
    signataireFonction: 'Le Responsable',
    afficherLogo: false,
    apposerSignature: false,
    apposerCachet: false,
  };
}

/** The optional image keys: texts when present. */
const IMAGES: readonly (keyof Structure)[] = ['logoDataUrl', 'signatureDataUrl', 'cachetDataUrl'];

/** Whether a received value may stand for the default `defaut` (same kind of value). */
function memeType(recu: unknown, defaut: unknown): boolean {
  if (Array.isArray(defaut)) return Array.isArray(recu) && recu.every((v) => typeof v === 'string');
  return typeof recu === typeof defaut;
}

/**
 * The defaults overlaid key by key with a received or stored value (start-up,
 * collaborator snapshot, restored backup). A key is taken only when its value
 * has the default's type (texts, booleans, a list of texts), so that a damaged
 * or foreign profile can never put an object where a screen expects a text;
 * other keys keep their default. Anything that is not an object leaves the
 * defaults.
 */
export function adopterStructure(valeur: unknown): Structure {
  const base = structureParDefaut();
  if (typeof valeur !== 'object' || valeur === null || Array.isArray(valeur)) return base;
  const recu = valeur as Record<string, unknown>;
  const resultat: Record<string, unknown> = base as unknown as Record<string, unknown>;
  for (const [cle, defaut] of Object.entries(base)) {
    if (memeType(recu[cle], defaut)) resultat[cle] = cle === 'niveaux' ? [...(recu[cle] as string[])] : recu[cle];
  }
  for (const cle of IMAGES) if (typeof recu[cle] === 'string') resultat[cle] = recu[cle];
  return resultat as unknown as Structure;
}
