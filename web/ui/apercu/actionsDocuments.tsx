// The documents of the module workspace: record sheets and lists described
// from the module's records, exported as PDF, printed, previewed on screen,
// the blank entry form and the WhatsApp summary of a record.

import { useEffect, useMemo, useState, useSyncExternalStore } from 'react';
import { createPortal } from 'react-dom';
import { lotsARetirer, type Fiche, type ModuleDefinition } from '../../engine';
import { adopterStructure, type Structure } from '../../access/structure';
import { decrireDocumentModule, type AlignementsModule } from '../../documents/decrireDocument';
import { exporterFicheVierge, exporterPdf, genererPdfBase64, preparerRenduEnArrierePlan } from '../../documents/generateurPdf';
import { imprimerDescription, retirerZoneImpression } from '../../documents/impression';
import { decrireLotsARetirer } from '../../documents/lotsARetirer';
import { enregistrerOrientation, libelleOrientation, type Orientation } from '../../documents/orientations';
import type { DocumentDescription } from '../../documents/types';
import { envoyerWhatsApp, recapitulatifWhatsApp } from '../../documents/whatsapp';
import { messageExport, type ActionsDocuments, type DemandeDocument, type ResultatDocument } from './demandesDocuments';
import { lireReglagesTableau, resoudreAlignement } from '../../preferences/tableau';
import { ApercuDocument } from './ApercuDocument';
import { avecOccupation } from '../commun/etatOccupation';
import './apercu.css';
import { texteErreur } from '../../engine/erreurs';

function alignementsDuModule(moduleId: string): AlignementsModule {
  const reglages = lireReglagesTableau(moduleId);
  return { densite: reglages.densiteGlobale, resoudre: (ligne, colonne, type) => resoudreAlignement(reglages, ligne, colonne, type) };
}

/** The description of a workspace request, always signable. */
export function decrireDemande(d: DemandeDocument, orientation: Orientation = d.orientation): DocumentDescription {
  return decrireDocumentModule(
    { module: d.module, structure: adopterStructure(d.structure), devise: d.devise, alignements: alignementsDuModule(d.module.id) },
    d.fiches,
    d.titre,
    orientation,
    d.type,
    true,
  );
}

async function exporter(description: DocumentDescription, moduleId: string, ouvrirApres = false) {
  const orientation = description.orientation ?? 'portrait';
  return avecOccupation('Génération du PDF A4…', () => exporterPdf(description, `${moduleId}-${orientation}-${Date.now()}.pdf`, ouvrirApres));
}

async function imprimer(description: DocumentDescription): Promise<ResultatDocument> {
  const libelle = libelleOrientation(description.orientation);
  try {
    const r = await imprimerDescription(description);
    if (r.message) return { ok: r.ok, message: `${r.message} (${libelle})` };
    return { ok: r.ok, message: r.ok ? `Impression prête (${libelle}).` : 'Impression impossible.' };
  } catch (e) {
    return { ok: false, message: `Erreur impression : ${texteErreur(e)}` };
  }
}

function envoyerRecapitulatif(module: ModuleDefinition, fiche: Fiche, devise: string, structure: Structure): void {
  envoyerWhatsApp(recapitulatifWhatsApp(fiche, module, { nomOrganisme: adopterStructure(structure).nomOrganisme, devise }));
}

/** The preview of one workspace request, with its own orientation and status line. */
function ApercuDemande({ demande, onFermer }: { demande: DemandeDocument; onFermer(): void }) {
  const [orientation, setOrientation] = useState<Orientation>(demande.orientation);
  const [statut, setStatut] = useState('');
  const description = useMemo(() => decrireDemande(demande, orientation), [demande, orientation]);
  const moduleId = demande.module.id;
  const unique = demande.type === 'fiche' && demande.fiches.length === 1;

  async function exporterDepuisApercu(ouvrirApres: boolean) {
    try {
      setStatut(messageExport(await exporter(description, moduleId, ouvrirApres), orientation));
    } catch (e) {
      setStatut(`Erreur export PDF : ${texteErreur(e)}`);
    }
  }

  return (
    <ApercuDocument
      {...description}
      orientation={orientation}
      typeDocument={demande.type}
      genererPdfBase64={() => genererPdfBase64(description)}
      nomFichierPdf={`${moduleId}-${orientation}.pdf`}
      statutOperation={statut}
      onChangerOrientation={(o) => {
        enregistrerOrientation(demande.type, o);
        setOrientation(o);
        demande.surOrientation?.(o);
      }}
      onImprimer={async () => setStatut((await imprimer(description)).message ?? '')}
      onTelechargerPdf={() => exporterDepuisApercu(false)}
      onOuvrirExterne={() => exporterDepuisApercu(true)}
      onPartager={
        unique
          ? () => {
              envoyerRecapitulatif(demande.module, demande.fiches[0], demande.devise, demande.structure);
              setStatut('WhatsApp ouvert avec le récapitulatif de la fiche.');
            }
          : undefined
      }
      onFermer={onFermer}
    />
  );
}

// The open preview: at most one, drawn by `ZoneApercu` in the workspace's tree.
// The state lives here so that a lock (which takes the workspace away) and the
// workspace's own actions reach it the same way.
let apercuOuvert: { demande: DemandeDocument; numero: number } | null = null;
let numeroApercu = 0;
const abonnes = new Set<() => void>();

function publier(suivant: typeof apercuOuvert): void {
  apercuOuvert = suivant;
  for (const abonne of abonnes) abonne();
}

function sAbonner(abonne: () => void): () => void {
  abonnes.add(abonne);
  return () => abonnes.delete(abonne);
}

/** Closes the open preview, if any. */
export function fermerApercu(): void {
  if (apercuOuvert) publier(null);
}

/**
 * Takes every document that shows records off the page: the preview and the
 * document laid into the page for printing. Called when the session locks or
 * ends, so that nothing stays readable over the sign-in screen.
 */
export function fermerDocumentsAffiches(): void {
  fermerApercu();
  retirerZoneImpression();
}

/** Opens the preview over the page (replacing an open one). */
export function ouvrirApercu(demande: DemandeDocument): void {
  numeroApercu += 1;
  publier({ demande, numero: numeroApercu });
}

/**
 * Where the open preview is drawn: over the whole page (a portal into the
 * body), but inside the application's tree, so that it goes away with the
 * workspace that drew it; as a dialog it closes before the workspace's views
 * on a back request.
 */
export function ZoneApercu() {
  const ouvert = useSyncExternalStore(sAbonner, () => apercuOuvert);
  useEffect(() => () => fermerApercu(), []);
  if (!ouvert) return null;
  return createPortal(
    <div className="talmeo-apercu-hote">
      <ApercuDemande key={ouvert.numero} demande={ouvert.demande} onFermer={fermerApercu} />
    </div>,
    document.body,
  );
}

/** The workspace's document actions. */
export const actionsDocuments: ActionsDocuments = {
  async apercu(demande) {
    ouvrirApercu(demande);
    // saving or sharing from the preview is likely: get the PDF generator ready meanwhile
    preparerRenduEnArrierePlan();
    return { ok: true };
  },
  fermerApercu,
  ZoneApercu,
  imprimer: (demande) => imprimer(decrireDemande(demande)),
  async exporterPdf(demande) {
    const r = await exporter(decrireDemande(demande), demande.module.id);
    return { ok: r.ok, message: r.message };
  },
  async ficheVierge(module, structure, orientation) {
    const r = await avecOccupation('Génération de la fiche vierge…', () => exporterFicheVierge(module, adopterStructure(structure), orientation));
    return { ok: r.ok, message: r.message };
  },
  async lotsARetirer(fiches, devise, structure) {
    const lots = lotsARetirer(fiches);
    if (lots.length === 0) return { ok: true, message: 'Aucun lot périmé ni à écouler dans les 90 jours : rien à imprimer.' };
    const description = decrireLotsARetirer(lots, { structure: adopterStructure(structure), devise });
    try {
      const r = await avecOccupation('Génération du PDF A4…', () => exporterPdf(description, `lots-a-retirer-${Date.now()}.pdf`));
      return { ok: r.ok, message: messageExport(r, 'landscape') };
    } catch (e) {
      return { ok: false, message: `Erreur export PDF : ${texteErreur(e)}` };
    }
  },
  async whatsApp(module, fiche, devise, structure) {
    envoyerRecapitulatif(module, fiche, devise, structure);
    return { ok: true };
  },
};
