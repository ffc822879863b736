// CSV exchange of a module's records: the export that spreadsheet programs
// open directly (UTF-8 with byte order mark, ";" separator, CR LF between
// lines) and the import of new records from a file whose header names the
// module's fields by label or by key.
//
// Two protections beyond plain CSV:
// - a quoted value may hold line breaks: the import reads the whole file
//   with a quote-aware splitter, so an exported multi-line value comes back
//   as one value instead of breaking its record in two;
// - a text that begins with "=", "+", "-" or "@" would be run as a formula
//   by a spreadsheet opening the file: the export puts a single quote before
//   it and the import removes that one quote again.
//
// The file writer and the record writer are handed in by the caller, so this
// file knows nothing of the host, the screens or the collaborator device.

import { dateDuJour } from './dates';
import { base64Octets } from './encodage';
import type { FieldDefinition, ModuleDefinition, Valeur, Valeurs } from './types';

export const SEPARATEUR_CSV = ';';
export const TYPE_MIME_CSV = 'text/csv;charset=utf-8';
/** What the file picker of the import accepts. */
export const ACCEPTE_CSV = '.csv,text/csv';

export const MESSAGE_CSV_REFUSE = 'Rôle Lecteur : import CSV refusé.';
export const MESSAGE_CSV_VIDE = 'Le fichier CSV ne contient aucune donnée à importer.';
export const MESSAGE_CSV_ILLISIBLE = "Impossible de lire ce fichier CSV. Vérifiez l'encodage UTF-8 et les colonnes.";
export const MESSAGE_CSV_COLONNES = 'Aucune colonne du fichier CSV ne correspond aux champs de ce module : rien n’a été importé.';

const BOM = '\uFEFF';
const DEBUTS_FORMULE = '=+-@';
const TYPES_NOMBRE = new Set(['entier', 'decimal', 'montant']);

// ---- Writing -------------------------------------------------------------------

/** Plain decimal notation of a finite number: no exponent, no grouping, "." as decimal point. */
function nombreDecimal(n: number): string {
  if (Object.is(n, -0)) return '0';
  const texte = String(n);
  const m = /^(-?)(\d)(?:\.(\d+))?e([+-]\d+)$/.exec(texte);
  if (!m) return texte;
  const [, signe, unite, fraction = '', exposant] = m;
  const chiffres = unite + fraction;
  const virgule = 1 + Number(exposant);
  if (virgule <= 0) return `${signe}0.${'0'.repeat(-virgule)}${chiffres}`;
  if (virgule >= chiffres.length) return `${signe}${chiffres}${'0'.repeat(virgule - chiffres.length)}`;
  return `${signe}${chiffres.slice(0, virgule)}.${chiffres.slice(virgule)}`;
}

/** The text of a value before quoting: numbers plain, booleans true/false, absent empty. */
function texteValeur(valeur: unknown): string {
  if (valeur === undefined || valeur === null) return '';
  if (typeof valeur === 'number') return Number.isFinite(valeur) ? nombreDecimal(valeur) : '';
  if (typeof valeur === 'boolean') return valeur ? 'true' : 'false';
  const texte = String(valeur);
  // A text that a spreadsheet would run as a formula is kept as text.
  return texte !== '' && DEBUTS_FORMULE.includes(texte[0]) ? `'${texte}` : texte;
}

/**
 * One cell: the value's text, enclosed in double quotes (each inner double
 * quote doubled) when it holds ";", a double quote, CR or LF.
 */
export function champCsv(valeur: unknown): string {
  const texte = texteValeur(valeur);
  return /[;"\r\n]/.test(texte) ? `"${texte.replace(/"/g, '""')}"` : texte;
}

/** A stored value of a numeric field written as a number when it is a number held as text. */
function valeurExportee(champ: FieldDefinition, valeur: Valeur | undefined): Valeur | undefined {
  const type = champ.type ?? 'texte';
  if ((TYPES_NOMBRE.has(type) || type === 'calcule') && typeof valeur === 'string' && valeur.trim() !== '') {
    const n = Number(valeur.trim());
    if (Number.isFinite(n)) return n;
  }
  return valeur;
}

/**
 * The whole file as text: byte order mark, the header of field labels in
 * `champs` order, then one line per record, CR LF between lines and none
 * after the last.
 */
export function texteCsv(module: ModuleDefinition, fiches: readonly Valeurs[]): string {
  const lignes = [module.champs.map((c) => champCsv(c.libelle)).join(SEPARATEUR_CSV)];
  for (const fiche of fiches) {
    lignes.push(module.champs.map((c) => champCsv(valeurExportee(c, fiche[c.cle]))).join(SEPARATEUR_CSV));
  }
  return BOM + lignes.join('\r\n');
}

/** "{module id}-JJ-MM-AAAA.csv", with today's date. */
export function nomFichierCsv(module: ModuleDefinition, maintenant: Date = new Date()): string {
  return `${module.id}-${dateDuJour(maintenant).replace(/\//g, '-')}.csv`;
}

// ---- Reading -------------------------------------------------------------------

/** Whether a cell's text so far is only white space (a quote may still open it). */
function debutDeCellule(cellule: string): boolean {
  return cellule.trim() === '';
}

/**
 * Cells of one line, as standard CSV reads them: a double quote opens a
 * quoted value only at the start of a cell (after white space); inside it a
 * doubled quote gives one and a lone one closes it; anywhere else a double
 * quote is an ordinary character (`Seringue 2"`). The separator outside
 * quotes ends a cell. Every cell is trimmed of surrounding white space.
 */
export function lireLigneCsv(ligne: string, separateur: string): string[] {
  const cellules: string[] = [];
  let cellule = '';
  let dedans = false;
  for (let i = 0; i < ligne.length; i++) {
    const c = ligne[i];
    if (dedans) {
      if (c === '"') {
        if (ligne[i + 1] === '"') {
          cellule += '"';
          i += 1;
        } else dedans = false;
      } else cellule += c;
    } else if (c === '"' && debutDeCellule(cellule)) {
      cellule = '';
      dedans = true;
    } else if (c === separateur) {
      cellules.push(cellule.trim());
      cellule = '';
    } else cellule += c;
  }
  cellules.push(cellule.trim());
  return cellules;
}

/** Text of one line without the CR that stood before its LF. */
function sansCr(ligne: string): string {
  return ligne.endsWith('\r') ? ligne.slice(0, -1) : ligne;
}

/** ";" when the first line holds one, else ",". */
function separateurDe(contenu: string): string {
  const fin = contenu.indexOf('\n');
  return (fin < 0 ? contenu : contenu.slice(0, fin)).includes(';') ? ';' : ',';
}

/**
 * The file's lines, without one leading byte order mark and without the
 * lines that are empty or hold only white space. A line ends at an LF that
 * stands outside a quoted value (a CR before it is removed); a quoted value
 * opens only at the start of a cell, so a value holding line breaks stays in
 * its line and a stray quote inside a cell changes nothing. A file that ends
 * inside open quotes was not written by a quoting program: it is split at
 * every LF.
 */
export function lignesCsv(texte: string, separateur?: string): string[] {
  const contenu = texte.startsWith(BOM) ? texte.slice(1) : texte;
  const sep = separateur ?? separateurDe(contenu);
  const lignes: string[] = [];
  let debut = 0;
  let dedans = false;
  let debutCellule = true;
  for (let i = 0; i < contenu.length; i++) {
    const c = contenu[i];
    if (dedans) {
      if (c === '"') {
        if (contenu[i + 1] === '"') i += 1;
        else dedans = false;
      }
    } else if (c === '"' && debutCellule) {
      dedans = true;
      debutCellule = false;
    } else if (c === '\n') {
      lignes.push(sansCr(contenu.slice(debut, i)));
      debut = i + 1;
      debutCellule = true;
    } else if (c === sep) {
      debutCellule = true;
    } else if (c !== ' ' && c !== '\t' && c !== '\r') {
      debutCellule = false;
    }
  }
  lignes.push(sansCr(contenu.slice(debut)));
  const toutes = dedans ? contenu.split('\n').map(sansCr) : lignes;
  return toutes.filter((l) => l.trim() !== '');
}

/** A cell without the single quote that the export puts before a formula-looking text. */
function sansProtection(cellule: string): string {
  return cellule.length > 1 && cellule[0] === "'" && DEBUTS_FORMULE.includes(cellule[1]) ? cellule.slice(1) : cellule;
}

const MONNAIES = /(€|eur|euros?|fcfa|f\s?cfa|xaf|cfa|\$)$/i;

/**
 * A number cell as spreadsheets write it, French style included: spaces
 * (ordinary, no-break, narrow) and a trailing currency ignored; "," as
 * decimal mark with "." or spaces grouping thousands ("1 250,50",
 * "1.250,50", "12,5 €"); a lone "." as decimal mark ("1250.5", as the export
 * writes). Anything else ("1,250,000", "(50)", "0x10", "12abc") is not a
 * number: undefined, never a stand-in value.
 */
export function nombreCsv(cellule: string): number | undefined {
  const t = cellule.replace(/[\s\u00a0\u202f]/g, '').replace(MONNAIES, '');
  let normal: string;
  if (/^[-+]?\d{1,3}(\.\d{3})+(,\d+)?$/.test(t)) normal = t.replace(/\./g, '').replace(',', '.');
  else if (/^[-+]?\d+(,\d+)?$/.test(t)) normal = t.replace(',', '.');
  else if (/^[-+]?\d*\.\d+$|^[-+]?\d+\.?$/.test(t)) normal = t;
  else return undefined;
  const n = Number(normal);
  return Number.isFinite(n) ? n : undefined;
}

function estVide(v: Valeur | undefined): boolean {
  return v === undefined || v === null || v === '';
}

/** Result of reading a file's text: the rows, or the message of a file that cannot be imported. */
export type LectureCsv =
  | {
      ok: true;
      lignes: Record<string, Valeur>[];
      /** Line numbers (header = 1) whose number cells could not be read and were left empty. */
      nombresIllisibles: number[];
    }
  | { ok: false; message: string };

/**
 * Value maps of the rows of a file's text. The separator is ";" when the
 * header line holds one, else ",". Each header cell designates the first
 * field whose key or label equals it in any case; other columns are
 * ignored, and a file with no recognised column is refused. Number fields
 * read numbers (French style included); an unreadable one is left empty and
 * its line reported. Empty cells stay empty; an empty field with an
 * automatic code gets it, but a date is never made up (an expiry date
 * missing from the file must show as a date to correct, not as today).
 * Computed fields are left to the engine's write command.
 */
export function lireCsv(module: ModuleDefinition, texte: string, maintenant?: Date): LectureCsv {
  const lecture = commencerLecture(module, texte, maintenant);
  if (!lecture.ok) return lecture;
  lecture.lire(lecture.lignes.length);
  return lecture.resultat;
}

/** Rows read between two pauses of `lireCsvParTranches` (a few tens of milliseconds). */
const LIGNES_PAR_TRANCHE = 1000;

/**
 * `lireCsv` in steps of `LIGNES_PAR_TRANCHE` rows with a pause of the page's
 * thread between them, so that a file of thousands of rows never holds the
 * page still for long.
 */
export async function lireCsvParTranches(module: ModuleDefinition, texte: string, maintenant?: Date): Promise<LectureCsv> {
  const lecture = commencerLecture(module, texte, maintenant);
  if (!lecture.ok) return lecture;
  while (!lecture.lire(LIGNES_PAR_TRANCHE)) await new Promise((reprendre) => setTimeout(reprendre, 0));
  return lecture.resultat;
}

/** A reading under way: `lire(n)` reads up to n more rows and says whether all are read. */
type LectureEnCours =
  | { ok: true; lignes: string[]; lire(n: number): boolean; resultat: LectureCsv & { ok: true } }
  | { ok: false; message: string };

function commencerLecture(module: ModuleDefinition, texte: string, maintenant?: Date): LectureEnCours {
  const lignes = lignesCsv(texte);
  if (lignes.length < 2) return { ok: false, message: MESSAGE_CSV_VIDE };
  const separateur = lignes[0].includes(';') ? ';' : ',';
  const colonnes = lireLigneCsv(lignes[0], separateur).map((entete) => {
    const cherche = sansProtection(entete).toLowerCase();
    return module.champs.find((c) => c.type !== 'calcule' && (c.cle.toLowerCase() === cherche || c.libelle.toLowerCase() === cherche)) ?? null;
  });
  if (!colonnes.some((c) => c !== null)) return { ok: false, message: MESSAGE_CSV_COLONNES };
  const resultat = { ok: true as const, lignes: [] as Record<string, Valeur>[], nombresIllisibles: [] as number[] };
  let suivante = 1;
  const lireLigne = (ligne: string, rang: number) => {
    const cellules = lireLigneCsv(ligne, separateur);
    const valeurs: Record<string, Valeur> = { est_exemple: false };
    let illisible = false;
    colonnes.forEach((champ, i) => {
      if (!champ || i >= cellules.length) return;
      const cellule = sansProtection(cellules[i]);
      if (!TYPES_NOMBRE.has(champ.type ?? 'texte') || cellule === '') valeurs[champ.cle] = cellule;
      else {
        const n = nombreCsv(cellule);
        valeurs[champ.cle] = n ?? '';
        if (n === undefined) illisible = true;
      }
    });
    for (const champ of module.champs) {
      if (champ.auto && champ.type !== 'date' && champ.type !== 'calcule' && estVide(valeurs[champ.cle])) {
        // Read per row when no time is given, as a row typed in the form would.
        valeurs[champ.cle] = champ.auto(maintenant ?? new Date());
      }
    }
    if (illisible) resultat.nombresIllisibles.push(rang + 2);
    resultat.lignes.push(valeurs);
  };
  return {
    ok: true,
    lignes,
    lire(n) {
      const fin = Math.min(lignes.length, suivante + n);
      for (; suivante < fin; suivante++) lireLigne(lignes[suivante], suivante - 1);
      return suivante >= lignes.length;
    },
    resultat,
  };
}

// ---- The two actions ---------------------------------------------------------------

/** Outcome of a file save, as the host bridge reports it. */
export interface ResultatEnregistrementFichier {
  ok: boolean;
  message: string;
}

/** Saves a file: name, media type, content in base64. */
export type EnregistreurFichier = (nomFichier: string, typeMime: string, contenuBase64: string) => Promise<ResultatEnregistrementFichier>;

export interface ResultatCsv {
  ok: boolean;
  message: string;
  /** Rows exported, or records created by the import. */
  lignes: number;
}

/**
 * Writes the displayed records, in display order, to "{module}-JJ-MM-AAAA.csv"
 * and reports. Nothing happens for an empty list.
 */
export async function exporterCsv(
  module: ModuleDefinition,
  fiches: readonly Valeurs[],
  enregistrer: EnregistreurFichier,
  maintenant: Date = new Date(),
): Promise<ResultatCsv | null> {
  if (fiches.length === 0) return null;
  const contenu = base64Octets(new TextEncoder().encode(texteCsv(module, fiches)));
  const r = await enregistrer(nomFichierCsv(module, maintenant), TYPE_MIME_CSV, contenu);
  if (!r.ok) return { ok: false, message: r.message, lignes: 0 };
  return { ok: true, message: `${fiches.length} ligne(s) CSV exportée(s). ${r.message}`, lignes: fiches.length };
}

/** Outcome of saving the imported rows through the workspace's write path. */
export interface ResultatCreations {
  ok: boolean;
  /** Rows whose save reported success. */
  crees: number;
  message?: string;
  /** Rows (index in the given list) refused by the write command, with the reason. */
  refusees?: { index: number; message: string }[];
}

export interface OptionsImportCsv {
  peutEcrire: boolean;
  /** Saves the rows as new records (one transaction on the main device, one change per row on a collaborator device). */
  creer(lignes: Record<string, Valeur>[]): Promise<ResultatCreations>;
  maintenant?: Date;
}

/** Characters of Windows-1252 bytes 0x80 to 0x9F (undefined bytes keep their code). */
const WINDOWS_1252_80_9F = '€\u0081‚ƒ„…†‡ˆ‰Š‹Œ\u008dŽ\u008f\u0090‘’“”•–—˜™š›œ\u009džŸ';

/** Windows-1252 text of bytes (decoded here: some runtimes read that label as Latin-1). */
function texteWindows1252(octets: Uint8Array): string {
  let texte = '';
  for (let i = 0; i < octets.length; i += 4096) {
    const morceau = octets.subarray(i, i + 4096);
    texte += String.fromCharCode(...Array.from(morceau, (o) => (o >= 0x80 && o <= 0x9f ? WINDOWS_1252_80_9F.charCodeAt(o - 0x80) : o)));
  }
  return texte;
}

/**
 * Reads a file as UTF-8, or as Windows-1252 when it is not valid UTF-8 (what
 * French spreadsheet programs write for "CSV (séparateur : point-virgule)").
 */
async function lireTexteCsv(fichier: Blob): Promise<{ texte: string; windows1252: boolean }> {
  const octets = await fichier.arrayBuffer();
  try {
    // The decoder keeps the byte order mark: the reader removes exactly one itself.
    return { texte: new TextDecoder('utf-8', { fatal: true, ignoreBOM: true }).decode(octets), windows1252: false };
  } catch {
    return { texte: texteWindows1252(new Uint8Array(octets)), windows1252: true };
  }
}

/** " ligne(s) 3, 5" with at most ten numbers, then "…". */
function listeLignes(numeros: readonly number[]): string {
  const premiers = numeros.slice(0, 10).join(', ');
  return numeros.length > 10 ? `${premiers}…` : premiers;
}

/** Creates one new record per data row of the chosen file and reports. */
export async function importerCsv(module: ModuleDefinition, fichier: Blob, options: OptionsImportCsv): Promise<ResultatCsv> {
  if (!options.peutEcrire) return { ok: false, message: MESSAGE_CSV_REFUSE, lignes: 0 };
  let lecture: LectureCsv;
  let windows1252 = false;
  try {
    const lu = await lireTexteCsv(fichier);
    windows1252 = lu.windows1252;
    lecture = await lireCsvParTranches(module, lu.texte, options.maintenant);
  } catch {
    return { ok: false, message: MESSAGE_CSV_ILLISIBLE, lignes: 0 };
  }
  if (!lecture.ok) return { ok: false, message: lecture.message, lignes: 0 };
  let r: ResultatCreations;
  try {
    r = await options.creer(lecture.lignes);
  } catch {
    return { ok: false, message: MESSAGE_CSV_ILLISIBLE, lignes: 0 };
  }
  if (!r.ok) return { ok: false, message: MESSAGE_CSV_ILLISIBLE, lignes: r.crees };
  const notes: string[] = [];
  if (windows1252) notes.push('Fichier lu en Windows-1252 (il n’était pas en UTF-8).');
  if (lecture.nombresIllisibles.length > 0) {
    notes.push(`Nombres illisibles laissés vides, ligne(s) ${listeLignes(lecture.nombresIllisibles)}.`);
  }
  const refusees = r.refusees ?? [];
  if (refusees.length > 0) {
    notes.push(`${refusees.length} ligne(s) refusée(s) : ligne(s) ${listeLignes(refusees.map((x) => x.index + 2))} (${refusees[0].message}).`);
  }
  const message = [`${r.crees} ligne(s) importée(s) depuis le fichier CSV.`, ...notes].join(' ');
  return { ok: true, message, lignes: r.crees };
}
