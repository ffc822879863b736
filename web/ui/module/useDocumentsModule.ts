// Document actions of the workspace, handed to the documents package, and
// the messages shown after them.

import { useEffect } from 'react';
import type { Fiche, ModuleDefinition } from '../../engine';
import { orientationDe, type Orientation } from '../../documents/orientations';
import { messageExport, type DemandeDocument, type ResultatDocument } from '../apercu/demandesDocuments';
import type { EnvironnementModule } from './environnement';
import { texteErreur } from '../../engine/erreurs';

interface Options {
  module: ModuleDefinition;
  env: EnvironnementModule;
  orientations: { liste: Orientation; fiche: Orientation };
  listeOrientationChangee: boolean;
  setMessage(m: string): void;
  /** An orientation picked in a preview of this workspace (already stored). */
  surOrientationApercu(type: 'fiche' | 'liste', o: Orientation): void;
}

/** Message after an export: the export's own message with the orientation, or the default texts. */
export function useDocumentsModule({ module, env, orientations, listeOrientationChangee, setMessage, surOrientationApercu }: Options) {
  const actions = env.actionsDocuments;
  const demande = (fiches: readonly Fiche[], titre: string, type: 'fiche' | 'liste'): DemandeDocument => ({
    module,
    fiches,
    titre,
    type,
    orientation: type === 'fiche' ? orientations.fiche : orientations.liste,
    devise: env.devise,
    structure: env.structure,
    surOrientation: (o) => surOrientationApercu(type, o),
  });

  // A preview shows this workspace's records: it goes when the workspace goes
  // (another screen or module, a lock, the end of the session).
  useEffect(() => () => actions.fermerApercu(), [actions]);

  async function exporter(d: DemandeDocument) {
    try {
      const r = await actions.exporterPdf(d);
      setMessage(messageExport(r, d.orientation, 'Export PDF terminé ({libelle}).', "Échec de l'export PDF."));
    } catch (e) {
      setMessage(`Erreur export PDF : ${texteErreur(e)}`);
    }
  }

  async function simple(action: Promise<ResultatDocument>) {
    try {
      const r = await action;
      if (r.message) setMessage(r.message);
    } catch (e) {
      setMessage(texteErreur(e));
    }
  }

  return {
    apercuListe: (fiches: readonly Fiche[]) => void simple(actions.apercu(demande(fiches, `État — ${module.nom}`, 'liste'))),
    exporterSelection: (fiches: readonly Fiche[]) => void exporter(demande(fiches, `${module.nom} — Sélection`, 'liste')),
    apercuFiche: (f: Fiche) => void simple(actions.apercu(demande([f], module.objetCentral, 'fiche'))),
    imprimerFiche: (f: Fiche) => void simple(actions.imprimer(demande([f], module.objetCentral, 'fiche'))),
    exporterFiche: (f: Fiche) => void exporter(demande([f], module.objetCentral, 'fiche')),
    whatsApp: async (f: Fiche) => {
      try {
        const r = await actions.whatsApp(module, f, env.devise, env.structure);
        setMessage(r.ok ? 'WhatsApp ouvert avec le récapitulatif de la fiche.' : (r.message ?? ''));
      } catch (e) {
        setMessage(texteErreur(e));
      }
    },
    /** The action of the "lots to pull" tool, when the documents package offers it. */
    lotsARetirer: (fiches: readonly Fiche[]) => {
      const action = actions.lotsARetirer;
      if (!action) return undefined;
      return () => void simple(action(fiches, env.devise, env.structure));
    },
    ficheVierge: async () => {
      const orientation = listeOrientationChangee ? orientations.liste : undefined;
      try {
        const r = await actions.ficheVierge(module, env.structure, orientation);
        const effective = orientation ?? orientationDe('vierge');
        setMessage(messageExport(r, effective, 'Fiche vierge PDF générée ({libelle}).', 'Échec fiche vierge.'));
      } catch {
        setMessage('Échec fiche vierge.');
      }
    },
  };
}
