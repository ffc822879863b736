// Reads the stock, sales and patient tables of the current mode (through
// the workspace's record cache, so opening a module afterwards reads
// nothing again; on a collaborator device from the tables received from the
// main device, training aside) and computes the pharmacy's alerts once the
// dashboard is painted. Recomputed when the counts, the received tables or
// the training mode change.

import { useEffect, useState } from 'react';
import { alertesOfficine, type AlertesOfficine, type Fiche, type TablesAlertes } from '../../engine';
import { useShell } from '../contexteShell';
import { useBaseFormation } from '../commun/baseFormation';
import { lireFichesModule } from '../commun/cacheFiches';
import { texteErreur } from '../../engine/erreurs';

const TABLES = ['stock_medicaments', 'ventes_comptoir', 'suivi_patients'] as const;

export interface EtatAlertes {
  alertes: AlertesOfficine | null;
  erreur: string;
}

/** Resolves after the next paint: the counts are on screen before any reading. */
function apresAffichage(): Promise<void> {
  return new Promise((ok) => requestAnimationFrame(() => setTimeout(ok, 0)));
}

export function useAlertesOfficine(): EtatAlertes {
  const { store: storeShell, modeFormation, compteurs, tablesCollaborateur } = useShell();
  // A collaborator's training records are kept in the device's own database.
  const { store: storeFormation } = useBaseFormation(modeFormation);
  const store = modeFormation ? storeFormation : storeShell;
  const recues = modeFormation ? null : (tablesCollaborateur ?? null);
  const [etat, setEtat] = useState<EtatAlertes>({ alertes: null, erreur: '' });

  useEffect(() => {
    if (!store && !recues) return;
    let annule = false;
    (async () => {
      await apresAffichage();
      if (annule) return;
      const tables: Record<string, readonly Fiche[]> = {};
      for (const t of TABLES) tables[t] = recues ? (recues[t] ?? []) : store ? await lireFichesModule(store, t, modeFormation) : [];
      if (annule) return;
      setEtat({ alertes: alertesOfficine(tables as TablesAlertes, modeFormation), erreur: '' });
    })().catch((e: unknown) => {
      if (!annule) setEtat({ alertes: null, erreur: texteErreur(e) });
    });
    return () => {
      annule = true;
    };
  }, [store, recues, modeFormation, compteurs]);

  return etat;
}
