// Reads the stock, sales and patient tables of the current mode (through
// the workspace's record cache, so opening a module afterwards reads
// nothing again) and computes the pharmacy's alerts once the dashboard is
// painted. Recomputed when the counts or the training mode change.

import { useEffect, useState } from 'react';
import { alertesOfficine, type AlertesOfficine, type Fiche, type TablesAlertes } from '../../engine';
import { useShell } from '../contexteShell';
import { lireFichesModule } from '../module/cacheFiches';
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
  const { store, modeFormation, compteurs } = useShell();
  const [etat, setEtat] = useState<EtatAlertes>({ alertes: null, erreur: '' });

  useEffect(() => {
    if (!store) return;
    let annule = false;
    (async () => {
      await apresAffichage();
      if (annule) return;
      const tables: Record<string, readonly Fiche[]> = {};
      for (const t of TABLES) tables[t] = await lireFichesModule(store, t, modeFormation);
      if (annule) return;
      setEtat({ alertes: alertesOfficine(tables as TablesAlertes, modeFormation), erreur: '' });
    })().catch((e: unknown) => {
      if (!annule) setEtat({ alertes: null, erreur: texteErreur(e) });
    });
    return () => {
      annule = true;
    };
  }, [store, modeFormation, compteurs]);

  return etat;
}
