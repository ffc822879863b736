// The main device: the first-run assistant while no account exists, the
// sign-in screen while locked, otherwise the working space over the local
// database; it holds the accounts, the lock, the organisation profile and the
// record counts, runs the Wi-Fi server's cycle and locks after idle time.

import { useCallback, useState } from 'react';
import {
  deverrouiller,
  ecrireSessionUid,
  ecrireStructure,
  effacerSessionUid,
  identifiantPreselectionne,
  lireComptes,
  RAISON_ARRIERE_PLAN,
  RAISON_INACTIVITE,
  RAISON_MANUELLE,
  type Compte,
  type Structure,
} from '../../access';
import { texteErreur } from '../../engine/erreurs';
import { fermerDocumentsAffiches } from '../apercu/apercuOuvert';
import { useCycleCollaboration } from '../commun/useCycleCollaboration';
import { usePlanificateurSauvegarde } from '../commun/sauvegardeAuto';
import { AssistantPremierLancement } from './AssistantPremierLancement';
import { compterModules } from './compteurs';
import { EcranConnexion } from './EcranConnexion';
import { EnTeteSimple } from './EnTeteSimple';
import { EspaceTravail } from './EspaceTravail';
import type { DemarragePrincipal } from './useDemarrage';
import { usePreferencesAffichage } from './usePreferencesAffichage';
import { SEUIL_PRINCIPAL_MS, useVeille } from './useVeille';

export function AppareilPrincipal({ demarrage }: { demarrage: DemarragePrincipal }) {
  const { store, collaboration } = demarrage;
  const [comptes, setComptes] = useState<Compte[]>(demarrage.comptes);
  const [compte, setCompte] = useState<Compte | null>(demarrage.compte);
  const [verrouille, setVerrouille] = useState(demarrage.verrouille);
  const [raison, setRaison] = useState(demarrage.raison);
  const [structure, setStructure] = useState<Structure>(demarrage.structure);
  const [compteurs, setCompteurs] = useState<Record<string, number>>(demarrage.compteurs);
  const [derniereConnexion, setDerniereConnexion] = useState(() => Date.now());
  const preferences = usePreferencesAffichage(compte?.id);

  const rafraichirCompteurs = useCallback(async () => {
    try {
      setCompteurs(await compterModules(store));
    } catch {
      // Counts stay as they were.
    }
  }, [store]);

  const relireComptes = useCallback(() => {
    lireComptes(store).then(setComptes, () => undefined);
  }, [store]);

  const verrouiller = useCallback(
    (motif: string = RAISON_MANUELLE) => {
      // Nothing that shows records may stay over the sign-in screen.
      fermerDocumentsAffiches();
      effacerSessionUid();
      setRaison(motif);
      setVerrouille(true);
      // Accounts may have changed meanwhile (team screen, collaborators' first access).
      relireComptes();
    },
    [relireComptes],
  );

  const enregistrerStructure = useCallback(
    async (nouvelle: Structure, message = 'Identité et préférences documentaires enregistrées.') => {
      setStructure(nouvelle);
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
    comptesModifies: relireComptes,
    donneesAppliquees: () => void rafraichirCompteurs(),
  });

  usePlanificateurSauvegarde(store);

  useVeille({
    actif: Boolean(compte) && !verrouille,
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

  if (!compte) {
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
  if (verrouille) {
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
      {...preferences}
      verrouiller={verrouiller}
      rafraichirCompteurs={rafraichirCompteurs}
      enregistrerStructure={enregistrerStructure}
      definirStructure={setStructure}
      modeCollaborateur={false}
      compteurs={compteurs}
      collaboration={collaboration}
    />
  );
}
