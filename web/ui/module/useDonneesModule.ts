// Records of the open module and the reference data of its reference fields:
// collaborator tables on a collaborator device (training mode off), else the
// local database filtered by the training flag; newest change first.

import { useCallback, useEffect, useRef, useState } from 'react';
import type { Fiche, ModuleDefinition } from '../../engine';
import { lireFichesModule } from '../commun/cacheFiches';
import { preparerRecherche } from './liste';
import type { EnvironnementModule } from './environnement';

function tablesReferencees(module: ModuleDefinition): string[] {
  return [...new Set(module.champs.filter((c) => c.reference).map((c) => c.reference as string))];
}

function parModification(fiches: readonly Fiche[]): Fiche[] {
  return [...fiches].sort((a, b) => (a.modifie_le < b.modifie_le ? 1 : a.modifie_le > b.modifie_le ? -1 : 0));
}

export interface DonneesModule {
  fiches: Fiche[];
  references: Record<string, Fiche[]>;
  chargement: boolean;
  /** Reloads records and reference data; resolves with the fresh reference data. */
  charger(): Promise<Record<string, Fiche[]>>;
}

export function useDonneesModule(module: ModuleDefinition, env: EnvironnementModule): DonneesModule {
  const [fiches, setFiches] = useState<Fiche[]>([]);
  const [references, setReferences] = useState<Record<string, Fiche[]>>({});
  const [chargement, setChargement] = useState(true);
  const tour = useRef(0);
  const { store, formation, tablesCollaborateur } = env;
  // A reload asked by an older render (after a save) must still read the latest received tables.
  const tablesRecues = useRef(tablesCollaborateur);
  tablesRecues.current = tablesCollaborateur;

  const charger = useCallback(async () => {
    const numero = ++tour.current;
    setChargement(true);
    let lues: Fiche[] = [];
    const refs: Record<string, Fiche[]> = {};
    const recues = tablesRecues.current;
    if (recues && !formation) {
      const sansFormation = (t: string) => (recues[t] ?? []).filter((f) => f.est_formation !== true);
      lues = parModification(sansFormation(module.table));
      for (const t of tablesReferencees(module)) refs[t] = sansFormation(t);
    } else if (store) {
      try {
        lues = await lireFichesModule(store, module.table, formation);
      } catch {
        lues = [];
      }
      for (const t of tablesReferencees(module)) {
        try {
          refs[t] = await lireFichesModule(store, t, formation);
        } catch {
          refs[t] = [];
        }
      }
    }
    if (numero === tour.current) {
      setFiches(lues);
      setReferences(refs);
      setChargement(false);
      preparerRecherche(lues, () => numero !== tour.current);
    }
    return refs;
  }, [module, store, formation]);

  // Loaded again whenever the main device's tables (or the queue laid over them) change.
  useEffect(() => {
    void charger();
    return () => {
      tour.current += 1;
    };
  }, [charger, tablesCollaborateur]);

  // On the main device, a write of the module's table or of a referenced one that did not come
  // from this screen (a phone's change applied by the sharing cycle, a settled conflict) shows
  // in the open list too; a burst of writes is read once.
  const surCollaborateur = Boolean(tablesCollaborateur) && !formation;
  useEffect(() => {
    if (!store || surCollaborateur) return undefined;
    const tables = new Set([module.table, ...tablesReferencees(module)]);
    let minuteur: ReturnType<typeof setTimeout> | null = null;
    const desabonner = store.abonner(({ table }) => {
      if (!tables.has(table) || minuteur !== null) return;
      minuteur = setTimeout(() => {
        minuteur = null;
        void charger();
      }, 250);
    });
    return () => {
      desabonner();
      if (minuteur !== null) clearTimeout(minuteur);
    };
  }, [store, surCollaborateur, module, charger]);

  return { fiches, references, chargement, charger };
}
