// The documents of the module workspace: record sheets and lists described
// from the module's records, exported as PDF, printed, previewed on screen,
// the blank entry form and the WhatsApp summary of a record.

import { useEffect, useMemo, useState, useSyncExternalStore } from 'react';
import { createPortal } from 'react-dom';
import { lotsARetirer, type Fiche, type ModuleDefinition } from '../../engine';
import { adopterStructure, type Structure } from '../../access/structure';
import { decrireDocumentModule, type AlignementsModule } from '../../documents/decrireDocument';
import { exporterFicheVierge, exporterPdf, genererPdfBase64, preparerRenduEnArrierePlan } from '../../documents/generateurPdf';
import { imprimerDescription } from '../../documents/impression';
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
import { fermerApercu, lireApercuOuvert, ouvrirApercu, sAbonnerApercu } from './apercuOuvert';

export { fermerApercu, fermerDocumentsAffiches, ouvrirApercu } from './apercuOuvert';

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

/**
 * Where the open preview is drawn: over the whole page (a portal into the
 * body), but inside the application's tree, so that it goes away with the
 * workspace that drew it; as a dialog it closes before the workspace's views
 * on a back request.
 */
export function ZoneApercu() {
  const ouvert = useSyncExternalStore(sAbonnerApercu, lireApercuOuvert);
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
