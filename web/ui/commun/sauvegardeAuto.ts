// Automatic backups in the page: one run at a time through the host and the
// backup Worker, the state the settings card and the dashboard read (read
// again whenever a run or a setting changes it), and the planner the main
// device runs: the clock checked every half minute, and the program's
// closing (the window awaits `__talmeoAvantFermeture` before it closes).

import { useEffect, useState } from 'react';
import { SauvegardeHote } from '../../bridge/sauvegardeHote';
import type { RecordStore } from '../../engine';
import { sauvegardeDue, type EtatSauvegardeAuto, type Occasion } from '../../engine/planSauvegarde';
import { preparerSauvegardeAvecCleArrierePlan } from '../../engine/sauvegardeArrierePlan';
import { executerSauvegardeAuto, lireEtatSauvegarde, type IssueSauvegardeAuto } from '../../engine/sauvegardeAutomatique';
import { avecOccupation } from './etatOccupation';

/** How often the planner looks at the clock. */
export const PERIODE_PLANIFICATEUR_MS = 30_000;

const abonnes = new Set<() => void>();

/** Tells the card and the dashboard that the backup state changed. */
export function signalerSauvegardeAuto(): void {
  for (const a of [...abonnes]) a();
}

let enCours: Promise<IssueSauvegardeAuto> | null = null;

/** One automatic backup now (joins the one already running, if any). */
export function sauvegarderAutomatiquement(store: RecordStore): Promise<IssueSauvegardeAuto> {
  enCours ??= executerSauvegardeAuto(store, {
    lireCle: () => SauvegardeHote.lireCle(),
    preparer: (derivee) => preparerSauvegardeAvecCleArrierePlan(store, derivee),
    ecrire: (base64) => SauvegardeHote.ecrire(base64),
  }).finally(() => {
    enCours = null;
    signalerSauvegardeAuto();
  });
  return enCours;
}

/** Runs a backup when one is due at this occasion; resolves when done (or at once when none is). */
export async function verifierSauvegardeAuto(store: RecordStore, occasion: Occasion): Promise<void> {
  if (enCours) {
    await enCours;
    return;
  }
  const { etat } = await lireEtatSauvegarde(store);
  if (sauvegardeDue(etat, new Date(), occasion)) await sauvegarderAutomatiquement(store);
}

export interface EtatSauvegardeLu {
  etat: EtatSauvegardeAuto;
  derniereManuelle: string | null;
}

/** The stored backup state, read again after each change; null until read. */
export function useEtatSauvegardeAuto(store: RecordStore | null): EtatSauvegardeLu | null {
  const [lu, setLu] = useState<EtatSauvegardeLu | null>(null);
  useEffect(() => {
    if (!store) return;
    let actif = true;
    const relire = () => {
      lireEtatSauvegarde(store).then(
        (e) => {
          if (actif) setLu(e);
        },
        () => undefined,
      );
    };
    relire();
    abonnes.add(relire);
    return () => {
      actif = false;
      abonnes.delete(relire);
    };
  }, [store]);
  return lu;
}

/**
 * The program's closing: a backup when none succeeded today (or the one
 * running finished), with the busy indicator so that the user sees why the
 * window waits.
 */
export async function sauvegarderAvantFermeture(store: RecordStore): Promise<void> {
  if (!enCours) {
    const { etat } = await lireEtatSauvegarde(store);
    if (!sauvegardeDue(etat, new Date(), 'fermeture')) return;
  }
  await avecOccupation('Sauvegarde automatique avant la fermeture…', () => verifierSauvegardeAuto(store, 'fermeture'));
}

interface FenetreFermeture {
  __talmeoAvantFermeture?: () => Promise<void>;
}

/** The main device's planner: only with a host (the folder and the key are its own). */
export function usePlanificateurSauvegarde(store: RecordStore): void {
  useEffect(() => {
    if (!SauvegardeHote.disponible()) return;
    const verifier = () => void verifierSauvegardeAuto(store, 'horloge').catch(() => undefined);
    verifier();
    const minuterie = setInterval(verifier, PERIODE_PLANIFICATEUR_MS);
    const w = globalThis as unknown as FenetreFermeture;
    w.__talmeoAvantFermeture = () => sauvegarderAvantFermeture(store).catch(() => undefined);
    return () => {
      clearInterval(minuterie);
      delete w.__talmeoAvantFermeture;
    };
  }, [store]);
}
