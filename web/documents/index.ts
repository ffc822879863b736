// Public API of the documents package: orientations, the description of
// module records, PDF output (lists, record sheets, blank forms, training
// titles), printing and WhatsApp messages. The PDF generator itself is loaded
// on first use in a separate chunk.
//
// Imports: the engine, display preferences (web/preferences) and the host
// bridge; never the screens (web/ui).

export * from './orientations';
export type { AlignementH, AlignementResolu, AlignementV, Densite, DocumentDescription, StructureDocument } from './types';
export { ALIGNEMENTS_NEUTRES, colonnesListe, decrireDocumentModule, referenceFiche, type AlignementsModule, type ContexteDocument } from './decrireDocument';
export { decrireLotsARetirer, texteEcheance, TITRE_LOTS_A_RETIRER } from './lotsARetirer';
export { composerPdf, paddingTableau, taillePoliceTableau } from './composerPdf';
export {
  avecExtensionPdf,
  chargerGenerateurPdf,
  decrireFicheVierge,
  exporterFicheVierge,
  exporterPdf,
  genererPdfBase64,
  preparerRenduEnArrierePlan,
  type ResultatExport,
  type ResultatPdf,
} from './generateurPdf';
export { composerTitreFormation, exporterTitreFormation, nomFichierTitre, type TrainingTitle } from './titreFormation';
export { echapperHtml, imprimerDescription, pagePourImpression, retirerZoneImpression } from './impression';
export { envoyerWhatsApp, messageInvitation, ouvrirWhatsApp, recapitulatifWhatsApp, type InvitationMessage } from './whatsapp';
export { genererQrSvg, matriceQr, OCTETS_MAX_QR } from './qr';
