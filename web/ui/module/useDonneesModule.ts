// Records of the open module and the reference data of its reference fields:
// collaborator tables on a collaborator device (training mode off), else the
// local database filtered by the training flag; newest change first. The
// first read of a table shows its newest records at once and the whole list
// when it is read (in slices, with its progress); a reload keeps the list
// shown until the fresh one replaces it.

import { useCallback, useEffect, useRef, useState } from 'react';
import type { Fiche, ModuleDefinition } from '../../engine';
import { lireFichesModule, parModification as trierParModification, type SuiviLecture } from '../commun/cacheFiches';
import { preparerRecherche } from './liste';
import type { EnvironnementModule } from './environnement';

function tablesReferencees(module: ModuleDefinition): string[] {
  return [...new Set(module.champs.filter((c) => c.reference).map((c) => c.reference as string))];
}

function parModification(fiches: readonly Fiche[]): Fiche[] {
  return trierParModification([...fiches]);
}

/** Part of the table read while only its newest records are listed. */
export interface ProgressionLecture {
  lues: number;
  total: number;
}

export interface DonneesModule {
  fiches: Fiche[];
  references: Record<string, Fiche[]>;
  chargement: boolean;
  /**
   * While the first read of the table is under way and only its newest
   * records are listed: how much of it is read. Null otherwise.
   */
  progression: ProgressionLecture | null;
  /** Reloads records and reference data; resolves with the fresh reference data. */
  charger(): Promise<Record<string, Fiche[]>>;
}

export function useDonneesModule(module: ModuleDefinition, env: EnvironnementModule): DonneesModule {
  const [fiches, setFiches] = useState<Fiche[]>([]);
  const [references, setReferences] = useState<Record<string, Fiche[]>>({});
  const [chargement, setChargement] = useState(true);
  const [progression, setProgression] = useState<ProgressionLecture | null>(null);
  const tour = useRef(0);
  // The table and mode of the list shown: a first read of another shows its newest records first.
  const listeMontree = useRef('');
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
      const liste = `${module.table}|${formation}`;
      const suivi: SuiviLecture | undefined =
        listeMontree.current === liste
          ? undefined
          : {
              premieres: (fiches) => {
                if (numero !== tour.current) return;
                setFiches(fiches);
                setProgression({ lues: 0, total: 0 });
              },
              progression: (lu, total) => {
                if (numero === tour.current) setProgression({ lues: lu, total });
              },
            };
      try {
        lues = await lireFichesModule(store, module.table, formation, suivi);
        listeMontree.current = liste;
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
      setProgression(null);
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

  return { fiches, references, chargement, progression, charger };
}
