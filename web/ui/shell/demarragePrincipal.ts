// What the main device reads at start-up before its first screen: the database, the
// accounts and who may enter, the structure, the sharing controller and the counters.
// Loaded only on the main device (a phone never reads a local database).

import { etatAcces, lireComptes, lireSessionUid, lireStructure, type Compte, type Structure } from '../../access';
import { ControleurCollaboration } from '../../collaboration';
import { ouvrirRecordStore, type RecordStore } from '../../engine';
import { identiteCollaboration } from '../commun/useCycleCollaboration';
import { compterModules } from './compteurs';
import { etapeDemarrage } from './incidentDemarrage';

/** What the main device read at start-up. */
export interface DemarragePrincipal {
  store: RecordStore;
  comptes: Compte[];
  /** The account shown first (none: the first-run assistant). */
  compte: Compte | null;
  verrouille: boolean;
  raison: string;
  structure: Structure;
  collaboration: ControleurCollaboration;
  compteurs: Record<string, number>;
}

export async function demarrerPrincipal(estAnnule: () => boolean): Promise<DemarragePrincipal | null> {
  const store = await etapeDemarrage('ouverture', () => ouvrirRecordStore());
  if (estAnnule()) {
    store.fermer();
    return null;
  }
  const comptes = await etapeDemarrage('comptes', () => lireComptes(store));
  const acces = etatAcces(comptes, lireSessionUid());
  const structure = await lireStructure(store);
  const collaboration = new ControleurCollaboration({ store, identite: identiteCollaboration() });
  collaboration.adopterInvitations(await store.lireMeta('invitations_equipe').catch(() => undefined));
  await collaboration.lireEtatServeur();
  const compteurs = await compterModules(store);
  return {
    store,
    comptes,
    compte: acces.etat === 'assistant' ? null : acces.compte,
    verrouille: acces.etat === 'verrouille',
    raison: acces.etat === 'verrouille' ? acces.raison : '',
    structure,
    collaboration,
    compteurs,
  };
}

