// CSV export and import of the workspace: the export of the listed records
// through the host bridge, and the import through the workspace's single
// write path, with its busy state and the messages shown afterwards.

import { useRef, useState, type RefObject } from 'react';
import { exporterCsv, importerCsv, texteAvancement, type Fiche, type ModuleDefinition } from '../../engine';
import { HostBridge } from '../../bridge/hostBridge';
import { creerFiches, type CheminEcriture } from '../commun/ecriture';
import type { EnvironnementModule } from './environnement';
import { texteErreur } from '../../engine/erreurs';

interface Options {
  module: ModuleDefinition;
  env: EnvironnementModule;
  chemin: CheminEcriture;
  setMessage(m: string): void;
  recharger(): Promise<unknown>;
}

export interface CsvModule {
  /** An import is running. */
  importEnCours: boolean;
  /** The workspace's hidden file picker (kept outside the phone drawer, which closes on choice). */
  selecteur: RefObject<HTMLInputElement | null>;
  /** Opens the file picker. */
  choisirFichier(): void;
  exporter(fiches: readonly Fiche[]): void;
  importer(fichier: File): void;
}

export function useCsvModule({ module, env, chemin, setMessage, recharger }: Options): CsvModule {
  const [importEnCours, setImportEnCours] = useState(false);
  const occupe = useRef(false);
  const selecteur = useRef<HTMLInputElement | null>(null);

  async function exporter(fiches: readonly Fiche[]) {
    try {
      const r = await exporterCsv(module, fiches, (nom, type, contenu) => HostBridge.enregistrerFichier(nom, type, contenu, false));
      if (r) setMessage(r.message);
    } catch (e) {
      setMessage(texteErreur(e));
    }
  }

  async function importer(fichier: File) {
    if (occupe.current) return;
    occupe.current = true;
    setImportEnCours(true);
    setMessage('Import CSV en cours…');
    try {
      const r = await importerCsv(module, fichier, {
        peutEcrire: env.peutEcrire,
        creer: (lignes) => creerFiches(chemin, module.table, lignes, (faites, total) => setMessage(`Import CSV… ${texteAvancement(faites, total)}`)),
      });
      if (r.lignes > 0 || r.ok) {
        await recharger();
        env.signalerChangementDonnees();
      }
      setMessage(r.message);
    } finally {
      occupe.current = false;
      setImportEnCours(false);
    }
  }

  return {
    importEnCours,
    selecteur,
    choisirFichier: () => selecteur.current?.click(),
    exporter: (fiches) => void exporter(fiches),
    importer: (fichier) => void importer(fichier),
  };
}
