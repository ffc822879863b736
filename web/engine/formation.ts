// Training results: the five evaluation questions of a module, their marking
// out of 20 and the learner's stored result per module (table `formation`).
// A learner is known by the full name of the signed-in account, so two
// accounts bearing the same name share one result per module.

import { dateDuJour } from './dates';
import type { ModuleDefinition } from './types';
import { CODE_PRODUIT } from '../identite';

/** Mark from which a module is passed (out of 20). */
export const SEUIL_REUSSITE = 14;
/** Product code written in certificate and diploma references. */
export { CODE_PRODUIT };
export const NOMBRE_QUESTIONS = 5;

export interface ResultatFormation {
  /** `{apprenant}::{module id}`. */
  id: string;
  apprenant_id: string;
  module_id: string;
  etat: 'reussi' | 'en_cours';
  /** Best mark obtained, 0 to 20 in steps of 4. */
  note: number;
  /** JJ/MM/AAAA of the first passing mark. */
  date_reussite?: string;
  /** JJ/MM/AAAA of the certificate's issue (the day of the first pass). */
  date_delivrance?: string;
  /** Fixed at the first evaluation. */
  reference: string;
}

export interface QuestionEvaluation {
  id: string;
  texte: string;
  options: readonly string[];
  /** Position of the correct option in `options`. */
  correcte: number;
}

/** Chosen option position per question id. */
export type ReponsesEvaluation = Readonly<Record<string, number | undefined>>;

export function idResultat(apprenant: string, moduleId: string): string {
  return `${apprenant}::${moduleId}`;
}

function quatreDerniersChiffres(n: number): string {
  return String(Math.floor(Math.abs(n))).padStart(4, '0').slice(-4);
}

/** "CERT-XOV-MODULE2-4821": the module in upper case and the last four digits of the clock. */
export function referenceCertificat(moduleId: string, ms: number = Date.now()): string {
  return `CERT-${CODE_PRODUIT}-${moduleId.toUpperCase()}-${quatreDerniersChiffres(ms)}`;
}

/** "DIPL-XOV-4821": a new reference at each opening of the diploma. */
export function referenceDiplome(ms: number = Date.now()): string {
  return `DIPL-${CODE_PRODUIT}-${quatreDerniersChiffres(ms)}`;
}

/** Certificate reference shown when no result is stored. */
export function referenceCertificatParDefaut(moduleId: string): string {
  return `CERT-${CODE_PRODUIT}-${moduleId.toUpperCase()}`;
}

function tirageAleatoire(): number {
  const o = new Uint32Array(1);
  globalThis.crypto.getRandomValues(o);
  return o[0] % 10000;
}

/**
 * A new certificate reference from the clock; when it is already held by a
 * stored result (another learner who first sat the same module at the same
 * four final digits), four other digits are drawn until it is free.
 */
export function nouvelleReferenceCertificat(
  moduleId: string,
  prises: ReadonlySet<string>,
  ms: number = Date.now(),
  tirer: () => number = tirageAleatoire,
): string {
  let reference = referenceCertificat(moduleId, ms);
  for (let essai = 0; prises.has(reference) && essai < 10000; essai += 1) reference = referenceCertificat(moduleId, tirer());
  return reference;
}

/** The module's five questions, always in the same order with their options in order. */
export function questionsEvaluation(module: ModuleDefinition): QuestionEvaluation[] {
  const champ = module.champs.find((c) => c.obligatoire) ?? module.champs[0];
  const document = module.documents[0]?.nom ?? `Document ${module.nom} A4`;
  return [
    {
      id: 'q1',
      texte: `Quel objet métier principal gère le module « ${module.nom} » ?`,
      options: [module.objetCentral, 'Un compte cloud distant', "Un réglage d'imprimante système"],
      correcte: 0,
    },
    {
      id: 'q2',
      texte: `Lequel de ces champs appartient au formulaire du module « ${module.nom} » ?`,
      options: ['Clé API distante', champ?.libelle ?? 'Référence', 'Mot de passe serveur'],
      correcte: 1,
    },
    {
      id: 'q3',
      texte: 'Quel document officiel ce module permet-il d\'éditer ?',
      options: ['Aucun document', document, 'Une page web externe'],
      correcte: 1,
    },
    {
      id: 'q4',
      texte: 'Où sont enregistrées vos données saisies en mode formation ?',
      options: [
        "Dans un espace d'entraînement isolé qui ne modifie jamais les données réelles",
        "Elles remplacent définitivement les données réelles de l'entreprise",
        'Sur un serveur externe sur Internet',
      ],
      correcte: 0,
    },
    {
      id: 'q5',
      texte: "Comment utiliser l'application sur le terrain en cas de coupure ou de saisie papier ?",
      options: [
        'Attendre une connexion Internet obligatoire',
        "Imprimer une Fiche vierge depuis la liste puis reporter sans doublon dans l'application",
        'Supprimer la base locale avant chaque saisie',
      ],
      correcte: 1,
    },
  ];
}

export const MESSAGE_REPONSES_INCOMPLETES = 'Répondez à l\'ensemble des 5 questions avant de valider votre évaluation.';

export interface CorrectionEvaluation {
  ok: boolean;
  message: string;
  /** This attempt's mark (4 per correct answer). */
  note?: number;
  bonnes?: number;
  /** The result to store. */
  resultat?: ResultatFormation;
}

export interface OptionsCorrection {
  maintenant?: Date;
  /** Certificate references already stored (any learner). */
  referencesPrises?: ReadonlySet<string>;
  tirer?: () => number;
}

/**
 * Marks one attempt against the stored result: the best mark is kept, the
 * reference is fixed at the first evaluation and the dates at the first pass.
 */
export function corrigerEvaluation(
  module: ModuleDefinition,
  reponses: ReponsesEvaluation,
  precedent: ResultatFormation | undefined,
  apprenant: string,
  options: OptionsCorrection = {},
): CorrectionEvaluation {
  const questions = questionsEvaluation(module);
  const repondues = questions.filter((q) => Number.isInteger(reponses[q.id]));
  if (repondues.length < NOMBRE_QUESTIONS) return { ok: false, message: MESSAGE_REPONSES_INCOMPLETES };

  const maintenant = options.maintenant ?? new Date();
  const bonnes = questions.filter((q) => reponses[q.id] === q.correcte).length;
  const note = 4 * bonnes;
  const noteStockee = Math.max(Number(precedent?.note) || 0, note);
  const reussi = noteStockee >= SEUIL_REUSSITE;
  const aujourdhui = dateDuJour(maintenant);
  const resultat: ResultatFormation = {
    id: idResultat(apprenant, module.id),
    apprenant_id: apprenant,
    module_id: module.id,
    etat: reussi ? 'reussi' : 'en_cours',
    note: noteStockee,
    reference:
      precedent?.reference || nouvelleReferenceCertificat(module.id, options.referencesPrises ?? new Set(), maintenant.getTime(), options.tirer),
  };
  const dateReussite = precedent?.date_reussite || (reussi ? aujourdhui : undefined);
  const dateDelivrance = precedent?.date_delivrance || (reussi ? aujourdhui : undefined);
  if (dateReussite) resultat.date_reussite = dateReussite;
  if (dateDelivrance) resultat.date_delivrance = dateDelivrance;

  const message =
    note >= SEUIL_REUSSITE
      ? `Évaluation réussie pour « ${module.nom} » : ${note}/20 (${bonnes}/5 bonnes réponses). Certificat officiel débloqué !`
      : `Note obtenue : ${note}/20 (${bonnes}/5). Le seuil requis est de ${SEUIL_REUSSITE}/20 — relisez le guide et réessayez.`;
  return { ok: true, message, note, bonnes, resultat };
}

/** Where training results are kept (the RecordStore). */
export interface StockageFormation {
  lireResultatsFormation(): Promise<ResultatFormation[]>;
  enregistrerResultatFormation(resultat: ResultatFormation): Promise<void>;
}

/** The stored results of one learner. */
export async function resultatsApprenant(stockage: StockageFormation, apprenant: string): Promise<ResultatFormation[]> {
  return (await stockage.lireResultatsFormation()).filter((r) => r.apprenant_id === apprenant);
}

/** Marks an attempt and stores the new result (nothing is stored when refused). */
export async function noterEvaluation(
  stockage: StockageFormation,
  module: ModuleDefinition,
  reponses: ReponsesEvaluation,
  apprenant: string,
  options: OptionsCorrection = {},
): Promise<CorrectionEvaluation> {
  const tous = await stockage.lireResultatsFormation();
  const precedent = tous.find((r) => r.id === idResultat(apprenant, module.id));
  const prises = new Set(tous.map((r) => r.reference).filter(Boolean));
  const correction = corrigerEvaluation(module, reponses, precedent, apprenant, { ...options, referencesPrises: prises });
  if (correction.resultat) await stockage.enregistrerResultatFormation(correction.resultat);
  return correction;
}

/** Passed when the stored mark reaches the threshold. */
export function estReussi(resultat: ResultatFormation | undefined): boolean {
  return Boolean(resultat) && Number(resultat?.note) >= SEUIL_REUSSITE;
}
