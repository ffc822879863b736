// Public API of the record engine: the module model and its value helpers,
// the pharmacy catalogue, the RecordStore and the audit journal. Screens and
// other packages import from here.
//
// Imports: nothing of the application's other folders, and no React (plain
// TypeScript over IndexedDB, tested in Node); the lint rules hold it.

export type {
  ChampsCommuns,
  DocumentDefinition,
  EntreeJournal,
  FieldDefinition,
  Fiche,
  IndicatorDefinition,
  ModuleDefinition,
  ResultatVerification,
  SensTri,
  Tombstone,
  TypeChamp,
  Valeur,
  Valeurs,
} from './types';

export {
  cleChronologique,
  dateDuJour,
  dateIsoVersFr,
  masquerDate,
  segmentDate,
  validerDate,
  validerDateEnCours,
  type ResultatDate,
  type ResultatDateEnCours,
} from './dates';
export { formaterMontant, formaterNombreSaisie, lireNombreSaisi, num, texteAvancement } from './nombres';
export {
  classeStatut,
  cleAffichage,
  copierDepuisReference,
  estChampTelephone,
  estMonetaire,
  trouverParCleAffichage,
  type ClasseStatut,
} from './valeurs';
export {
  calculerChamps,
  codeAutomatique,
  evaluerIndicateurs,
  fichesPourIndicateurs,
  validerChamps,
  valeursParDefaut,
} from './calculs';
export {
  catalogue,
  clesIndexees,
  estTableModule,
  moduleCaisse,
  moduleCommandes,
  moduleParId,
  moduleParTable,
  modulePatients,
  moduleStock,
  moduleVentes,
  tablesModules,
} from './catalogue';
export { texteErreur } from './erreurs';
export { horodatageIso, nouvelUuid } from './identifiants';
export {
  ACCEPTE_CSV,
  champCsv,
  exporterCsv,
  importerCsv,
  lignesCsv,
  lireCsv,
  lireLigneCsv,
  MESSAGE_CSV_COLONNES,
  MESSAGE_CSV_ILLISIBLE,
  MESSAGE_CSV_REFUSE,
  MESSAGE_CSV_VIDE,
  nombreCsv,
  nomFichierCsv,
  SEPARATEUR_CSV,
  texteCsv,
  TYPE_MIME_CSV,
  type EnregistreurFichier,
  type LectureCsv,
  type OptionsImportCsv,
  type ResultatCreations,
  type ResultatCsv,
} from './csv';
export {
  ACCEPTE_PAQUET,
  CLE_META_APPAREIL,
  construirePaquet,
  exporterPaquet,
  fusionnerTable,
  identifiantAppareil,
  importerPaquet,
  memeContenu,
  MESSAGE_PAQUET_INVALIDE,
  nomFichierPaquet,
  TYPE_MIME_PAQUET,
  VERSION_FORMAT_PAQUET,
  type ConflitPaquet,
  type FusionPaquet,
  type OptionsImportPaquet,
  type PaquetSync,
  type ResultatExportPaquet,
  type ResultatImportPaquet,
  type StockagePaquet,
} from './paquet';
export {
  estIdExemple,
  lectureDe,
  normaliserValeurs,
  VERSION_MAX,
  type AbonneFiches,
  type ChangementFiches,
  type DemandeEcriture,
  type IssueEcriture,
  type LectureFiche,
  type OptionsEcriture,
} from './ecritureFiche';
export { IDENTIFIANT_PAQUET, NOM_BASE, VERSION_BASE, tablesBase } from './base';
export { empreinteJournal, ENTREES_AFFICHEES, HASH_INITIAL, type ActionJournal } from './journal';
export { CLE_META_TOMBSTONES, cleTombstone, fusionnerListes, HORIZON_TOMBSTONES_JOURS, paquetTropAncien } from './tombstones';
export {
  CLE_STRUCTURE,
  ConflitSuppression,
  ouvrirRecordStore,
  RecordStore,
  type OptionsRecordStore,
  type ConflitTombstone,
  type Paire,
  type ResultatRestauration,
} from './recordStore';
export {
  alertesOfficine,
  alertesStock,
  alertesVentes,
  fichesComptees,
  GENRES_ALERTE,
  idsAlerte,
  indexMutuelles,
  jourDePeremption,
  LIBELLES_ALERTE,
  lotsARetirer,
  nomCompare,
  numeroJourLocal,
  SANS_MUTUELLE,
  STATUTS_DU,
  TABLE_ALERTE,
  type AlertesOfficine,
  type ChoixFefo,
  type GenreAlerte,
  type GroupeDu,
  type LigneAlerte,
  type LotARetirer,
  type TablesAlertes,
} from './alertesOfficine';
export {
  CODE_PRODUIT,
  corrigerEvaluation,
  estReussi,
  idResultat,
  MESSAGE_REPONSES_INCOMPLETES,
  NOMBRE_QUESTIONS,
  noterEvaluation,
  nouvelleReferenceCertificat,
  questionsEvaluation,
  referenceCertificat,
  referenceCertificatParDefaut,
  referenceDiplome,
  resultatsApprenant,
  SEUIL_REUSSITE,
  type CorrectionEvaluation,
  type OptionsCorrection,
  type QuestionEvaluation,
  type ReponsesEvaluation,
  type ResultatFormation,
  type StockageFormation,
} from './formation';
export {
  chiffrerSauvegarde,
  dechiffrerSauvegarde,
  ITERATIONS_SAUVEGARDE,
  LONGUEUR_PHRASE_MIN,
  longueurPhrase,
  nomFichierSauvegarde,
  TYPE_MIME_SAUVEGARDE,
  type ConteneurSauvegarde,
} from './sauvegarde';
export {
  exporterSauvegardeArrierePlan,
  inspecterSauvegardeArrierePlan,
  oublierSauvegardeInspectee,
  restaurerSauvegardeArrierePlan,
  type SauvegardeEncodee,
} from './sauvegardeArrierePlan';
export { apercuDocument, MESSAGE_RELECTURE_ECHOUEE, type ApercuSauvegarde } from './operationsSauvegarde';
export {
  ACTION_MOUVEMENT_STOCK,
  CLE_VENTES_DEDUISENT_STOCK,
  LIBELLE_VENTES_DEDUISENT_STOCK,
  messageStockInsuffisant,
  mouvementsDepuis,
  STATUT_VENTE_ANNULEE,
  TABLE_MOUVEMENTS,
  type MouvementStock,
} from './stockVentes';
export {
  cleCodeProduit,
  codePerime,
  lireCodeBarres,
  lotDuCode,
  lotPourVente,
  MESSAGE_CODE_ILLISIBLE,
  MESSAGE_LOT_PERIME,
  type CodeLu,
  type LectureCode,
} from './codesBarres';
export { estVenteAnnulee, MODES_PAIEMENT } from './modules/ventesComptoir';
