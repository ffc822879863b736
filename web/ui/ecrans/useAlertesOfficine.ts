// Reads the stock, sales and patient tables of the current mode (through
// the workspace's record cache, so opening a module afterwards reads
// nothing again; on a collaborator device from the tables received from the
// main device, training aside) and computes the pharmacy's alerts once the
// dashboard is painted. Recomputed when the counts, the received tables or
// the training mode change, when the engine reports a change of the records
// (an import, a restore or a pulled change) and when the date changes: the
// expiry bands move at midnight even if no record does.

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
  const [revision, setRevision] = useState(0);
  const [jour, setJour] = useState(() => new Date().toDateString());

  useEffect(() => {
    if (!store) return;
    const tables: readonly string[] = TABLES;
    return store.abonner(({ table }) => {
      if (tables.includes(table)) setRevision((r) => r + 1);
    });
  }, [store]);

  useEffect(() => {
    const maintenant = new Date();
    const minuit = new Date(maintenant.getFullYear(), maintenant.getMonth(), maintenant.getDate() + 1, 0, 0, 1);
    const minuterie = setTimeout(() => setJour(new Date().toDateString()), minuit.getTime() - maintenant.getTime());
    return () => clearTimeout(minuterie);
  }, [jour]);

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
  }, [store, recues, modeFormation, compteurs, revision, jour]);

  return etat;
}
