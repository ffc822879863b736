// The database that holds training records and training results. On the
// main device it is the shell's own store. A collaborator device never uses
// its own database for real data, but training stays on the phone: its
// training records and results are kept in the phone's local database,
// opened on first need, and never sent to the main device.

import { useEffect, useState } from 'react';
import { ouvrirRecordStore, type RecordStore } from '../../engine/index';
import { useShell } from '../contexteShell';
import { texteErreur } from '../../engine/erreurs';

let ouverture: Promise<RecordStore> | null = null;

/** The device's own database for training, opened once per page. */
export function ouvrirBaseFormationLocale(): Promise<RecordStore> {
  if (!ouverture) {
    ouverture = ouvrirRecordStore().catch((e: unknown) => {
      ouverture = null;
      throw e;
    });
  }
  return ouverture;
}

export interface BaseFormation {
  store: RecordStore | null;
  /** Why the device's own database could not be opened. */
  erreur: string;
}

/** The store for training data: the shell's store, else (collaborator) the device's own. */
export function useBaseFormation(actif = true): BaseFormation {
  const { store, modeCollaborateur } = useShell();
  const [locale, setLocale] = useState<RecordStore | null>(null);
  const [erreur, setErreur] = useState('');
  const besoinLocal = actif && !store && modeCollaborateur;
  useEffect(() => {
    if (!besoinLocal) return;
    let annule = false;
    ouvrirBaseFormationLocale().then(
      (s) => !annule && setLocale(s),
      (e: unknown) => !annule && setErreur(texteErreur(e)),
    );
    return () => {
      annule = true;
    };
  }, [besoinLocal]);
  if (!actif) return { store: null, erreur: '' };
  return { store: store ?? (modeCollaborateur ? locale : null), erreur };
}
