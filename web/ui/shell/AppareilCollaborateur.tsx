// A collaborator device (a browser of the local network): the Wi-Fi join
// screen until the main device opens a session, then the working space over
// the tables it publishes, with the banner, the conflict dialog of this
// device's changes, the idle end and the 4-second refresh.

import { useCallback, useEffect, useMemo, useState } from 'react';
import { structureParDefaut } from '../../access';
import {
  compteDuServeur,
  connecterCollaborateur,
  demanderSel,
  libelleAppareil,
  MESSAGE_DECONNEXION,
  rejoindreEquipe,
  type ChangementAcces,
  type ConflitSynchronisation,
  type DetectionCollaborateur,
} from '../../collaboration';
import { fermerDocumentsAffiches } from '../apercu/apercuOuvert';
import { useConflits } from '../conflits/useConflits';
import { envoyeurCollaborateur } from '../module/envoyeurCollaborateur';
import { EcranRejoindre } from '../rejoindre/EcranRejoindre';
import type { ServicesRejoindre } from '../rejoindre/logiqueRejoindre';
import { BanniereCollaborateur } from './BanniereCollaborateur';
import { compterTables, MESSAGE_FIN_ARRIERE_PLAN, MESSAGE_FIN_INACTIVITE } from './collaborateurShell';
import { EnTeteSimple } from './EnTeteSimple';
import { EspaceTravail } from './EspaceTravail';
import { usePreferencesAffichage } from './usePreferencesAffichage';
import { useEtatClient, useRafraichissementCollaborateur, type SessionCollaborateur } from './useSessionCollaborateur';
import { SEUIL_COLLABORATEUR_MS, useVeille } from './useVeille';

/** The join screen's requests: the page's own origin is the main device. */
const SERVICES_REJOINDRE: ServicesRejoindre = {
  rejoindreEquipe: (code, libelle) => rejoindreEquipe(code, libelle),
  demanderSel: (identifiant) => demanderSel(identifiant),
  connecterCollaborateur: (ids) => connecterCollaborateur(ids),
  libelleAppareil: libelleAppareil(),
};

interface Proprietes {
  detection: DetectionCollaborateur;
  session: SessionCollaborateur;
}

export function AppareilCollaborateur({ detection, session }: Proprietes) {
  const { client } = session;
  const etatWifi = useEtatClient(client);
  // Conflicts of this device's changes, kept in local storage until settled in the dialog.
  const compteIdWifi = typeof etatWifi?.compte?.id === 'string' ? etatWifi.compte.id : '';
  // A shared phone offers each conflict only to the person whose change met it.
  const garderConflit = useCallback((c: ConflitSynchronisation) => !c.compte_id || c.compte_id === compteIdWifi, [compteIdWifi]);
  const conflitsWifi = useConflits(session.conflits, { client, garder: garderConflit });
  const fermerConflits = conflitsWifi.fermer;
  const compteServeurJson = etatWifi?.compte ? JSON.stringify(etatWifi.compte) : '';
  // The same account again (every refresh brings a new copy) keeps its identity.
  const compte = useMemo(() => (compteServeurJson ? compteDuServeur(JSON.parse(compteServeurJson) as Record<string, unknown>) : null), [compteServeurJson]);
  const tables = etatWifi?.tables ?? null;
  const structureRecue = etatWifi?.structure ?? null;
  const structure = useMemo(() => structureRecue ?? structureParDefaut(), [structureRecue]);
  const compteurs = useMemo(() => (tables ? compterTables(tables) : {}), [tables]);
  const envoyeur = useMemo(() => envoyeurCollaborateur(client), [client]);
  const changerAcces = useCallback((c: Omit<ChangementAcces, 'identifiant'>) => client.changerAcces(c), [client]);
  const preferences = usePreferencesAffichage(compte?.id);
  const connecte = Boolean(compte);
  // The idle time counts from the join (or from the page's start, for a resumed session).
  const [depart, setDepart] = useState(() => Date.now());

  /** Ends the collaborator session on this device (the server is told); the join screen shows why. */
  const terminer = useCallback(
    (message: string) => {
      fermerDocumentsAffiches();
      fermerConflits();
      void client.deconnecter(message);
    },
    [client, fermerConflits],
  );
  const verrouiller = useCallback(() => terminer(MESSAGE_DECONNEXION), [terminer]);
  const rafraichirCompteurs = useCallback(async () => undefined, []);

  useVeille({
    actif: connecte,
    seuilMs: SEUIL_COLLABORATEUR_MS,
    depart,
    surInactivite: () => terminer(MESSAGE_FIN_INACTIVITE),
    surArrierePlan: () => terminer(MESSAGE_FIN_ARRIERE_PLAN),
  });
  // A stored token the server could not be asked about at start-up is tried again by the same tick.
  useRafraichissementCollaborateur(client, Boolean(etatWifi?.jeton));

  // A session ended by the server (revocation, expiry): no record stays on screen.
  useEffect(() => {
    if (!compte) {
      fermerDocumentsAffiches();
      fermerConflits();
    }
  }, [compte, fermerConflits]);

  if (!compte || !etatWifi) {
    return (
      <>
        <EnTeteSimple />
        <EcranRejoindre
          structureNom={detection.structure_nom}
          inviteParam={detection.inviteParam}
          message={etatWifi?.message ?? ''}
          services={SERVICES_REJOINDRE}
          surSession={async (reponse) => {
            setDepart(Date.now());
            await client.ouvrirSession(reponse);
            // The working space opens at its top, wherever the join form was scrolled to.
            window.scrollTo(0, 0);
          }}
        />
      </>
    );
  }
  return (
    <EspaceTravail
      key={compte.id}
      store={null}
      compte={compte}
      structure={structure}
      {...preferences}
      verrouiller={verrouiller}
      rafraichirCompteurs={rafraichirCompteurs}
      enregistrerStructure={async () => ({ ok: false, message: 'Base de données locale indisponible.' })}
      definirStructure={() => undefined}
      modeCollaborateur
      compteurs={compteurs}
      collaboration={null}
      banniereCollaborateur={
        <BanniereCollaborateur
          compte={compte}
          enLigne={etatWifi.enLigne}
          enAttente={etatWifi.enAttente}
          enAttenteAutres={etatWifi.enAttenteAutres}
          refusFile={etatWifi.refusFile}
          refus={etatWifi.refus}
          reessayerRefus={(op) => client.reessayerRefus(op)}
          retours={etatWifi.retours}
          remettreAutres={() => client.remettreAutres()}
          conflits={conflitsWifi.nombre}
          synchroniser={() => client.tic()}
          deconnecter={verrouiller}
          ouvrirConflits={conflitsWifi.ouvrir}
        />
      }
      dialogueConflits={conflitsWifi.dialogue}
      tablesCollaborateur={etatWifi.tables}
      envoyeurChangement={envoyeur}
      changerAccesCollaborateur={changerAcces}
      collaborateurEnLigne={etatWifi.enLigne}
    />
  );
}
