// Root of the page: runs the start-up sequence, then shows one of four faces
// (loading, first-run assistant or Wi-Fi join screen, sign-in, working space)
// and holds the state they share: accounts, lock, organisation profile, theme
// and form display, and on a collaborator device the Wi-Fi session.
//
// web/ui holds the screens, one folder per screen family (shell, module,
// formulaire, apercu, equipe, conflits, rejoindre, …); it may import every
// folder below it (engine, access, collaboration, documents, preferences,
// bridge), which never import it back.

import { useCallback, useEffect, useMemo, useState } from 'react';
import {
  deverrouiller,
  ecrireSessionUid,
  ecrireStructure,
  effacerSessionUid,
  etatAcces,
  identifiantPreselectionne,
  lireComptes,
  lireSessionUid,
  lireStructure,
  RAISON_ARRIERE_PLAN,
  RAISON_INACTIVITE,
  RAISON_MANUELLE,
  structureParDefaut,
  type Compte,
  type Structure,
} from '../access';
import {
  connecterCollaborateur,
  ControleurCollaboration,
  demanderSel,
  libelleAppareil,
  MESSAGE_DECONNEXION,
  rejoindreEquipe,
  type ChangementAcces,
} from '../collaboration';
import { ouvrirRecordStore, type RecordStore } from '../engine';
import { fermerDocumentsAffiches } from './apercu/actionsDocuments';
import type { AffichageFormulaire, Theme } from './contexteShell';
import { appliquerAffichageFormulaire, lireAffichageFormulaire } from './preferences/affichageFormulaire';
import { appliquerTheme, lireTheme } from './preferences/theme';
import { envoyeurCollaborateur } from './module/envoyeurCollaborateur';
import { EcranRejoindre } from './rejoindre/EcranRejoindre';
import type { ServicesRejoindre } from './rejoindre/logiqueRejoindre';
import { AssistantPremierLancement } from './shell/AssistantPremierLancement';
import { BanniereCollaborateur } from './shell/BanniereCollaborateur';
import { compteDuServeur, compterTables, MESSAGE_FIN_ARRIERE_PLAN, MESSAGE_FIN_INACTIVITE } from './shell/collaborateurShell';
import { compterModules } from './shell/compteurs';
import { detecterCollaborateur, type DetectionCollaborateur } from './shell/detection';
import { EcranConnexion } from './shell/EcranConnexion';
import { EcranIncident } from './shell/EcranIncident';
import { EnTeteSimple } from './shell/EnTeteSimple';
import { EspaceTravail } from './shell/EspaceTravail';
import { IDENTITE_APPLICATION } from './shell/identite';
import { decrireIncidentDemarrage, etapeDemarrage } from './shell/incidentDemarrage';
import { useSuiviClavier, useTelephone } from './shell/useDisposition';
import { SEUIL_COLLABORATEUR_MS, SEUIL_PRINCIPAL_MS, useVeille } from './shell/useVeille';
import { identiteCollaboration, useCycleCollaboration } from './shell/useCycleCollaboration';
import { texteErreur } from '../engine/erreurs';
import {
  ouvrirSessionCollaborateur,
  useEtatClient,
  useRafraichissementCollaborateur,
  type SessionCollaborateur,
} from './shell/useSessionCollaborateur';
import { useConflits } from './conflits/useConflits';

/** The join screen's requests: the page's own origin is the main device. */
const SERVICES_REJOINDRE: ServicesRejoindre = {
  rejoindreEquipe: (code, libelle) => rejoindreEquipe(code, libelle),
  demanderSel: (identifiant) => demanderSel(identifiant),
  connecterCollaborateur: (ids) => connecterCollaborateur(ids),
  libelleAppareil: libelleAppareil(),
};

export function App() {
  const [pret, setPret] = useState(false);
  const [erreurDemarrage, setErreurDemarrage] = useState<unknown>(null);
  const [tentative, setTentative] = useState(0);
  const [detection, setDetection] = useState<DetectionCollaborateur>({ estSecondaire: false });
  const [store, setStore] = useState<RecordStore | null>(null);
  const [comptes, setComptes] = useState<Compte[]>([]);
  const [compte, setCompte] = useState<Compte | null>(null);
  const [verrouille, setVerrouille] = useState(false);
  const [raison, setRaison] = useState('');
  const [structure, setStructure] = useState<Structure>(structureParDefaut);
  const [compteurs, setCompteurs] = useState<Record<string, number>>({});
  const [collaboration, setCollaboration] = useState<ControleurCollaboration | null>(null);
  const [derniereConnexion, setDerniereConnexion] = useState(() => Date.now());
  const [theme, setTheme] = useState<Theme>(() => lireTheme());
  const telephone = useTelephone();

  // Collaborator device: the session with the main device replaces the local database.
  const [wifi, setWifi] = useState<SessionCollaborateur | null>(null);
  const client = wifi?.client ?? null;
  const etatWifi = useEtatClient(client);
  // Conflicts of this device's changes, kept in local storage until settled in the dialog.
  const conflitsWifi = useConflits(wifi?.conflits ?? null, { client });
  const fermerConflits = conflitsWifi.fermer;
  const modeCollaborateur = detection.estSecondaire;
  const compteServeurJson = etatWifi?.compte ? JSON.stringify(etatWifi.compte) : '';
  const compteWifi = useMemo(
    () => (compteServeurJson ? compteDuServeur(JSON.parse(compteServeurJson) as Record<string, unknown>) : null),
    [compteServeurJson],
  );
  const tablesWifi = etatWifi?.tables ?? null;
  const structureRecue = etatWifi?.structure ?? null;
  const structureWifi = useMemo(() => structureRecue ?? structureParDefaut(), [structureRecue]);
  const compteursWifi = useMemo(() => (tablesWifi ? compterTables(tablesWifi) : {}), [tablesWifi]);
  const envoyeurWifi = useMemo(() => (client ? envoyeurCollaborateur(client) : null), [client]);
  const changerAccesWifi = useMemo(
    () => (client ? (c: Omit<ChangementAcces, 'identifiant'>) => client.changerAcces(c) : null),
    [client],
  );
  const compteCourant = modeCollaborateur ? compteWifi : compte;
  const compteId = compteCourant?.id;
  const [affichage, setAffichage] = useState<AffichageFormulaire>(() => lireAffichageFormulaire(undefined, telephone));
  useSuiviClavier();

  // Start-up sequence.
  useEffect(() => {
    let annule = false;
    (async () => {
      const detecte = await detecterCollaborateur();
      if (annule) return;
      if (detecte.estSecondaire) {
        // Nothing of the local database is read on a collaborator device.
        const session = await ouvrirSessionCollaborateur();
        if (annule) return;
        setWifi(session);
        setDetection(detecte);
        setPret(true);
        return;
      }
      const base = await etapeDemarrage('ouverture', () => ouvrirRecordStore());
      if (annule) {
        base.fermer();
        return;
      }
      const lus = await etapeDemarrage('comptes', () => lireComptes(base));
      const acces = etatAcces(lus, lireSessionUid());
      if (acces.etat !== 'assistant') setCompte(acces.compte);
      if (acces.etat === 'verrouille') {
        setVerrouille(true);
        setRaison(acces.raison);
      }
      setComptes(lus);
      setStructure(await lireStructure(base));
      const controleur = new ControleurCollaboration({ store: base, identite: identiteCollaboration() });
      controleur.adopterInvitations(await base.lireMeta('invitations_equipe').catch(() => undefined));
      await controleur.lireEtatServeur();
      setCollaboration(controleur);
      setCompteurs(await compterModules(base));
      if (annule) return;
      setStore(base);
      setPret(true);
    })().catch((e: unknown) => {
      if (!annule) setErreurDemarrage(e ?? new Error('Erreur inconnue'));
    });
    return () => {
      annule = true;
    };
  }, [tentative]);

  // Theme and form display follow the signed-in account (and the layout for the form).
  useEffect(() => {
    const lu = lireTheme(compteId);
    setTheme(lu);
    appliquerTheme(lu, compteId);
  }, [compteId]);
  useEffect(() => {
    setAffichage(appliquerAffichageFormulaire(lireAffichageFormulaire(compteId, telephone), compteId, telephone));
  }, [compteId, telephone]);

  const basculerTheme = useCallback(() => {
    setTheme((actuel) => {
      const suivant: Theme = actuel === 'sombre' ? 'clair' : 'sombre';
      appliquerTheme(suivant, compteId);
      return suivant;
    });
  }, [compteId]);

  const definirAffichageFormulaire = useCallback(
    (reglages: AffichageFormulaire & { personnaliseParUtilisateur?: boolean }) => {
      setAffichage(appliquerAffichageFormulaire(reglages, compteId, telephone));
    },
    [compteId, telephone],
  );

  const rafraichirCompteurs = useCallback(async () => {
    if (!store) return;
    try {
      setCompteurs(await compterModules(store));
    } catch {
      // Counts stay as they were.
    }
  }, [store]);

  /** Ends the collaborator session on this device (the server is told); the join screen shows why. */
  const terminerWifi = useCallback(
    (message: string) => {
      fermerDocumentsAffiches();
      fermerConflits();
      if (client) void client.deconnecter(message);
    },
    [client, fermerConflits],
  );

  const verrouiller = useCallback(
    (motif: string = RAISON_MANUELLE) => {
      if (modeCollaborateur) {
        terminerWifi(MESSAGE_DECONNEXION);
        return;
      }
      // Nothing that shows records may stay over the sign-in screen.
      fermerDocumentsAffiches();
      effacerSessionUid();
      setRaison(motif);
      setVerrouille(true);
      // Accounts may have changed meanwhile (team screen, collaborators' first access).
      if (store) lireComptes(store).then(setComptes, () => undefined);
    },
    [store, modeCollaborateur, terminerWifi],
  );

  const enregistrerStructure = useCallback(
    async (nouvelle: Structure, message = 'Identité et préférences documentaires enregistrées.') => {
      setStructure(nouvelle);
      if (!store) return { ok: false, message: 'Base de données locale indisponible.' };
      try {
        await ecrireStructure(store, nouvelle, compte?.identifiant);
        return { ok: true, message };
      } catch (e) {
        return { ok: false, message: texteErreur(e) };
      }
    },
    [store, compte?.identifiant],
  );

  useCycleCollaboration(collaboration, {
    utilisateur: compte,
    structure,
    comptesModifies: () => {
      if (store) lireComptes(store).then(setComptes, () => undefined);
    },
    donneesAppliquees: () => void rafraichirCompteurs(),
  });

  const connecte = Boolean(compte) && !verrouille && !modeCollaborateur;
  const connecteWifi = modeCollaborateur && Boolean(compteWifi);
  useVeille({
    actif: connecte || connecteWifi,
    seuilMs: modeCollaborateur ? SEUIL_COLLABORATEUR_MS : SEUIL_PRINCIPAL_MS,
    depart: derniereConnexion,
    surInactivite: () => (modeCollaborateur ? terminerWifi(MESSAGE_FIN_INACTIVITE) : verrouiller(RAISON_INACTIVITE)),
    surArrierePlan: () => (modeCollaborateur ? terminerWifi(MESSAGE_FIN_ARRIERE_PLAN) : verrouiller(RAISON_ARRIERE_PLAN)),
  });
  useRafraichissementCollaborateur(client, connecteWifi && Boolean(etatWifi?.jeton));

  // A session ended by the server (revocation, expiry): no record stays on screen.
  useEffect(() => {
    if (modeCollaborateur && !compteWifi) {
      fermerDocumentsAffiches();
      fermerConflits();
    }
  }, [modeCollaborateur, compteWifi, fermerConflits]);

  const ouvrirSession = (c: Compte) => {
    ecrireSessionUid(c.id);
    setDerniereConnexion(Date.now());
    setCompte(c);
    setVerrouille(false);
    setRaison('');
  };

  // What the working space is given on either kind of device.
  const communEspace = {
    theme,
    estTelephone: telephone,
    affichageFormulaire: affichage,
    basculerTheme,
    verrouiller,
    rafraichirCompteurs,
    definirAffichageFormulaire,
    enregistrerStructure,
    definirStructure: setStructure,
  };

  if (erreurDemarrage) {
    return (
      <EcranIncident
        incident={decrireIncidentDemarrage(erreurDemarrage)}
        action="Réessayer"
        surAction={() => {
          setErreurDemarrage(null);
          setPret(false);
          setTentative((n) => n + 1);
        }}
      />
    );
  }
  if (!pret) {
    return (
      <main className="talmeo-chargement">
        <p>Chargement de {IDENTITE_APPLICATION.nom}...</p>
      </main>
    );
  }
  if (modeCollaborateur && !compteWifi) {
    return (
      <>
        <EnTeteSimple />
        <EcranRejoindre
          structureNom={detection.structure_nom}
          inviteParam={detection.inviteParam}
          message={etatWifi?.message ?? ''}
          services={SERVICES_REJOINDRE}
          surSession={async (reponse) => {
            setDerniereConnexion(Date.now());
            await client?.ouvrirSession(reponse);
            // The working space opens at its top, wherever the join form was scrolled to.
            window.scrollTo(0, 0);
          }}
        />
      </>
    );
  }
  if (modeCollaborateur && compteWifi && etatWifi) {
    return (
      <>
        <EspaceTravail
          key={compteWifi.id}
          store={null}
          compte={compteWifi}
          structure={structureWifi}
          {...communEspace}
          modeCollaborateur
          compteurs={compteursWifi}
          collaboration={null}
          banniereCollaborateur={
            <BanniereCollaborateur
              compte={compteWifi}
              enLigne={etatWifi.enLigne}
              enAttente={etatWifi.enAttente}
              refusFile={etatWifi.refusFile}
              conflits={conflitsWifi.nombre}
              synchroniser={() => (client ? client.tic() : Promise.resolve())}
              deconnecter={() => verrouiller()}
              ouvrirConflits={conflitsWifi.ouvrir}
            />
          }
          dialogueConflits={conflitsWifi.dialogue}
          tablesCollaborateur={etatWifi.tables}
          envoyeurChangement={envoyeurWifi}
          changerAccesCollaborateur={changerAccesWifi}
          collaborateurEnLigne={etatWifi.enLigne}
        />
      </>
    );
  }
  if (!compte && store) {
    return (
      <>
        <EnTeteSimple />
        <AssistantPremierLancement
          store={store}
          surTermine={(c, s) => {
            setComptes([c]);
            setStructure(s);
            ouvrirSession(c);
            void rafraichirCompteurs();
          }}
        />
      </>
    );
  }
  if (!compte) return null;
  if (verrouille && store) {
    return (
      <>
        <EnTeteSimple />
        <EcranConnexion
          key={raison}
          comptes={comptes}
          identifiantPropose={identifiantPreselectionne(comptes, compte)}
          raison={raison}
          verifier={async (identifiant, pin) => {
            const actuels = await lireComptes(store);
            setComptes(actuels);
            return deverrouiller(actuels, identifiant, pin);
          }}
          surConnexion={ouvrirSession}
        />
      </>
    );
  }
  return (
    <EspaceTravail
      key={compte.id}
      store={store}
      compte={compte}
      structure={structure}
      {...communEspace}
      modeCollaborateur={false}
      compteurs={compteurs}
      collaboration={collaboration}
    />
  );
}
