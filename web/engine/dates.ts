// Dates typed by users are "JJ/MM/AAAA" texts. This file is the one place that
// validates, masks and converts them.

export interface ResultatDate {
  valide: boolean;
  erreur?: string;
  /** AAAA-MM-JJ when valid. */
  iso?: string;
}

export interface ResultatDateEnCours {
  valide: boolean;
  erreur?: string;
}

const MESSAGE_FORMAT = 'Format attendu : JJ/MM/AAAA (ex. 20/11/2026).';
const MESSAGE_MOIS = 'Le mois doit être compris entre 01 et 12.';
const MESSAGE_ANNEE = "L'année doit être comprise entre 1900 et 2100.";
const MESSAGE_JOUR = 'Le jour doit être compris entre 01 et 31.';
const MESSAGE_OBLIGATOIRE = 'La date est obligatoire (format JJ/MM/AAAA).';

const FORMAT_FR = /^(\d{2})\/(\d{2})\/(\d{4})$/;
const DEBUT_ISO = /^(\d{4})-(\d{2})-(\d{2})/;

function joursDansMois(mois: number, annee: number): number {
  if (mois === 2) {
    const bissextile = (annee % 4 === 0 && annee % 100 !== 0) || annee % 400 === 0;
    return bissextile ? 29 : 28;
  }
  return [4, 6, 9, 11].includes(mois) ? 30 : 31;
}

/** Full validation of a "JJ/MM/AAAA" text; the first failing check gives the error. */
export function validerDate(texte: string): ResultatDate {
  const saisie = String(texte ?? '').trim();
  const m = FORMAT_FR.exec(saisie);
  if (!m) return { valide: false, erreur: MESSAGE_FORMAT };
  const [, jj, mm, aaaa] = m;
  const jour = Number(jj);
  const mois = Number(mm);
  const annee = Number(aaaa);
  if (mois < 1 || mois > 12) return { valide: false, erreur: MESSAGE_MOIS };
  if (annee < 1900 || annee > 2100) return { valide: false, erreur: MESSAGE_ANNEE };
  if (jour < 1 || jour > joursDansMois(mois, annee)) {
    return { valide: false, erreur: `La date ${saisie} n'existe pas dans le calendrier.` };
  }
  return { valide: true, iso: `${aaaa}-${mm}-${jj}` };
}

/** Validation while the user types: partial input is accepted when plausible. */
export function validerDateEnCours(texte: string, obligatoire: boolean): ResultatDateEnCours {
  const saisie = String(texte ?? '').trim();
  if (saisie === '') {
    return obligatoire ? { valide: false, erreur: MESSAGE_OBLIGATOIRE } : { valide: true };
  }
  const chiffres = saisie.replace(/\D/g, '');
  if (chiffres.length >= 2) {
    const jour = Number(chiffres.slice(0, 2));
    if (jour < 1 || jour > 31) return { valide: false, erreur: MESSAGE_JOUR };
  }
  if (chiffres.length >= 4) {
    const mois = Number(chiffres.slice(2, 4));
    if (mois < 1 || mois > 12) return { valide: false, erreur: MESSAGE_MOIS };
  }
  if (saisie.length === 10) {
    const complet = validerDate(saisie);
    return complet.valide ? { valide: true } : { valide: false, erreur: complet.erreur };
  }
  return { valide: true };
}

/** Input mask: an ISO date becomes "JJ/MM/AAAA"; otherwise digits are laid out as JJ/MM/AAAA. */
export function masquerDate(texte: string): string {
  const saisie = String(texte ?? '').trim();
  const iso = DEBUT_ISO.exec(saisie);
  if (iso) return `${iso[3]}/${iso[2]}/${iso[1]}`;
  const chiffres = saisie.replace(/\D/g, '').slice(0, 8);
  if (chiffres.length <= 2) return chiffres;
  if (chiffres.length <= 4) return `${chiffres.slice(0, 2)}/${chiffres.slice(2)}`;
  return `${chiffres.slice(0, 2)}/${chiffres.slice(2, 4)}/${chiffres.slice(4)}`;
}

/** "AAAA-MM-JJ…" gives "JJ/MM/AAAA"; any other text is returned unchanged. */
export function dateIsoVersFr(texte: string): string {
  const iso = DEBUT_ISO.exec(String(texte ?? '').trim());
  return iso ? `${iso[3]}/${iso[2]}/${iso[1]}` : texte;
}

/** The device's local date as "JJ/MM/AAAA". */
export function dateDuJour(maintenant: Date = new Date()): string {
  const jj = String(maintenant.getDate()).padStart(2, '0');
  const mm = String(maintenant.getMonth() + 1).padStart(2, '0');
  return `${jj}/${mm}/${maintenant.getFullYear()}`;
}

/** Start and end (exclusive) of the date segment under a caret position. */
export function segmentDate(position: number): { debut: number; fin: number } {
  if (position <= 2) return { debut: 0, fin: 2 };
  if (position <= 5) return { debut: 3, fin: 5 };
  return { debut: 6, fin: 10 };
}

/**
 * Sort key that puts dates in chronological order: "JJ/MM/AAAA" becomes
 * "AAAA-MM-JJ"; a value of another shape is compared unchanged.
 */
export function cleChronologique(valeur: unknown): string {
  const texte = valeur == null ? '' : String(valeur);
  const m = FORMAT_FR.exec(texte.trim());
  return m ? `${m[3]}-${m[2]}-${m[1]}` : texte;
}
