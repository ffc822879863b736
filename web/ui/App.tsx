// Root of the page: runs the start-up sequence, then shows one of four faces
// (loading, first-run assistant, sign-in, working space) and holds the state
// they share: accounts, lock, organisation profile, theme and form display.
//
// web/ui holds the screens, one folder per screen family (shell, module,
// formulaire, apercu, equipe, conflits, …); it may import every folder below it
// (engine, access, collaboration, documents, preferences, bridge), which never
// import it back.

import { useCallback, useEffect, useState } from 'react';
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
import { ControleurCollaboration } from '../collaboration';
import { ouvrirRecordStore, type RecordStore } from '../engine';
import { fermerDocumentsAffiches } from './apercu/actionsDocuments';
import type { AffichageFormulaire, Theme } from './contexteShell';
import { appliquerAffichageFormulaire, lireAffichageFormulaire } from './preferences/affichageFormulaire';
import { appliquerTheme, lireTheme } from './preferences/theme';
import { AssistantPremierLancement } from './shell/AssistantPremierLancement';
import { compterModules } from './shell/compteurs';
import { detecterCollaborateur, type DetectionCollaborateur } from './shell/detection';
import { EcranConnexion } from './shell/EcranConnexion';
import { EcranIncident } from './shell/EcranIncident';
import { EnTeteSimple } from './shell/EnTeteSimple';
import { EspaceTravail } from './shell/EspaceTravail';
import { IDENTITE_APPLICATION } from './shell/identite';
import { decrireIncidentDemarrage, etapeDemarrage } from './shell/incidentDemarrage';
import { useSuiviClavier, useTelephone } from './shell/useDisposition';
import { SEUIL_PRINCIPAL_MS, useVeille } from './shell/useVeille';
import { identiteCollaboration, useCycleCollaboration } from './shell/useCycleCollaboration';
import { texteErreur } from '../engine/erreurs';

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
  const compteId = compte?.id;
  const [affichage, setAffichage] = useState<AffichageFormulaire>(() => lireAffichageFormulaire(undefined, telephone));
  useSuiviClavier();

  // Start-up sequence.
  useEffect(() => {
    let annule = false;
    (async () => {
      const detecte = await detecterCollaborateur();
      if (annule) return;
      if (detecte.estSecondaire) {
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

  const verrouiller = useCallback(
    (motif: string = RAISON_MANUELLE) => {
      // Nothing that shows records may stay over the sign-in screen.
      fermerDocumentsAffiches();
      effacerSessionUid();
      setRaison(motif);
      setVerrouille(true);
      // Accounts may have changed meanwhile (team screen, collaborators' first access).
      if (store) lireComptes(store).then(setComptes, () => undefined);
    },
    [store],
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

  const connecte = Boolean(compte) && !verrouille && !detection.estSecondaire;
  useVeille({
    actif: connecte,
    seuilMs: SEUIL_PRINCIPAL_MS,
    depart: derniereConnexion,
    surInactivite: () => verrouiller(RAISON_INACTIVITE),
    surArrierePlan: () => verrouiller(RAISON_ARRIERE_PLAN),
  });

  const ouvrirSession = (c: Compte) => {
    ecrireSessionUid(c.id);
    setDerniereConnexion(Date.now());
    setCompte(c);
    setVerrouille(false);
    setRaison('');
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
  if (detection.estSecondaire && !compte) {
    // The collaborator join screen takes this place.
    return <EnTeteSimple />;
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
      theme={theme}
      estTelephone={telephone}
      modeCollaborateur={detection.estSecondaire}
      compteurs={compteurs}
      collaboration={detection.estSecondaire ? null : collaboration}
      affichageFormulaire={affichage}
      basculerTheme={basculerTheme}
      verrouiller={verrouiller}
      rafraichirCompteurs={rafraichirCompteurs}
      definirAffichageFormulaire={definirAffichageFormulaire}
      enregistrerStructure={enregistrerStructure}
      definirStructure={setStructure}
    />
  );
}
