// The working space: header, navigation, the current screen and the dialogs
// that float over it. Holds the navigation state and gives the screens the
// shell context.

import { Suspense, useCallback, useEffect, useMemo, useReducer, useRef, useState, useSyncExternalStore, type ReactNode } from 'react';
import { estRole, permissionsDuRole, type Compte, type Structure } from '../../access';
import type { RecordStore } from '../../engine';
import type { ControleurCollaboration, TablesCollaborateur } from '../../collaboration';
import type { EnvoyeurChangement } from '../commun/ecriture';
import {
  ShellContext,
  type AffichageFormulaire,
  type CleEcran,
  type ContexteShell,
  type FiltreOuverture,
  type Theme,
  type VueEspace,
} from '../contexteShell';
import { EcranProvisoire } from '../ecrans/EcranProvisoire';
import { TableauDeBord } from '../ecrans/TableauDeBord';
import { moduleParId } from '../../engine';
import { REGISTRE_ECRANS } from '../navigation/registre';
import { useHistoriqueRetour } from '../navigation/historique';
import { acheminerRetour, ContexteRetour, creerRegistreRetour, ecouterEchap } from '../navigation/retour';
import { ConflitsPrincipal } from '../conflits/ConflitsPrincipal';
import { ZoneOccupation } from '../commun/Occupation';
import { BarreContextuelle } from './BarreContextuelle';
import { BarreInferieure } from './BarreInferieure';
import { BarreLaterale } from './BarreLaterale';
import { ConfirmationSortie } from './ConfirmationSortie';
import { EcranAide, EcranApropos, EcranEquipe, EcranFormation, EcranJournal, EcranModule, EcranParametres } from './ecransALaDemande';
import { EnTete } from './EnTete';
import { ecranPermis } from './entreesMenus';
import { MenuModules } from './MenuModules';
import { MenuPlus } from './MenuPlus';
import { navigationInitiale, reduireNavigation, type Cible } from './navigationShell';

export interface ProprietesEspace {
  store: RecordStore | null;
  compte: Compte;
  structure: Structure;
  theme: Theme;
  estTelephone: boolean;
  modeCollaborateur: boolean;
  compteurs: Readonly<Record<string, number>>;
  collaboration: ControleurCollaboration | null;
  /** Collaborator device: its banner, tables, change sender and online flag. */
  banniereCollaborateur?: ReactNode;
  /** Collaborator device: the conflict dialog of its own changes (drawn over the working space). */
  dialogueConflits?: ReactNode;
  tablesCollaborateur?: TablesCollaborateur | null;
  envoyeurChangement?: EnvoyeurChangement | null;
  changerAccesCollaborateur?: ContexteShell['changerAccesCollaborateur'];
  collaborateurEnLigne?: boolean;
  affichageFormulaire: AffichageFormulaire;
  basculerTheme(): void;
  verrouiller(raison?: string): void;
  rafraichirCompteurs(): Promise<void>;
  definirAffichageFormulaire: ContexteShell['definirAffichageFormulaire'];
  enregistrerStructure: ContexteShell['enregistrerStructure'];
  definirStructure: ContexteShell['definirStructure'];
}

export function EspaceTravail(p: ProprietesEspace) {
  const [nav, envoyer] = useReducer(reduireNavigation, undefined, navigationInitiale);
  const [barreRepliee, setBarreRepliee] = useState(false);
  const [modeFormation, setModeFormation] = useState(false);
  const permissions = useMemo(() => permissionsDuRole(p.compte.role), [p.compte.role]);
  const etat = useRef(nav);
  etat.current = nav;

  const naviguer = useCallback((cible: Cible) => envoyer({ type: 'naviguer', cible }), []);
  const ouvrirModule = useCallback(
    (moduleId: string, filtre?: FiltreOuverture) => naviguer({ type: 'module', moduleId, filtre }),
    [naviguer],
  );
  const ouvrirEcran = useCallback(
    (ecran: CleEcran, reinitialiserPile = false) => {
      if (!ecranPermis(ecran, permissions, p.modeCollaborateur)) return;
      naviguer({ type: 'ecran', ecran, reinitialiserPile });
    },
    [naviguer, permissions, p.modeCollaborateur],
  );
  // Every view that can close registers here; a back request visits them in one order.
  const [registreRetour] = useState(creerRegistreRetour);
  const etapesFermeture = useMemo(
    () => ({
      menusOuverts: () => {
        if (!etat.current.menuModules && !etat.current.menuPlus) return false;
        envoyer({ type: 'fermerMenus' });
        return true;
      },
    }),
    [],
  );
  const demanderRetour = useCallback(() => {
    acheminerRetour(registreRetour, { ...etapesFermeture, precedent: () => envoyer({ type: 'retourPile' }) });
  }, [registreRetour, etapesFermeture]);
  const ouverts = useSyncExternalStore(registreRetour.abonner, registreRetour.nombre);
  const peutRevenir =
    ouverts > 0 || nav.ecran !== 'accueil' || nav.pile.length > 0 || nav.menuModules || nav.menuPlus || nav.enAttente !== null;
  useHistoriqueRetour(peutRevenir, demanderRetour);
  // Stable reports, so the workspace's effects do not re-run on every shell change.
  const signalerSaisieEnCours = useCallback((enCours: boolean) => envoyer({ type: 'saisie', enCours }), []);
  const signalerVue = useCallback((vue: VueEspace) => envoyer({ type: 'vue', vue }), []);
  const demanderEntrainement = useCallback(
    (moduleId: string) => {
      setModeFormation(true);
      naviguer({ type: 'module', moduleId });
    },
    [naviguer],
  );
  const { rafraichirCompteurs, verrouiller } = p;

  // Every navigation that took place scrolls to the top; the dashboard recounts.
  useEffect(() => {
    if (nav.numero === 0) return;
    window.scrollTo(0, 0);
    if (nav.ecran === 'accueil') void rafraichirCompteurs();
  }, [nav.numero, nav.ecran, rafraichirCompteurs]);

  // Escape closes what is open, through the same registry; the window's own
  // back gesture may also arrive as the `talmeo-back` event.
  useEffect(() => ecouterEchap(() => acheminerRetour(registreRetour, etapesFermeture)), [registreRetour, etapesFermeture]);
  useEffect(() => {
    const surRetour = () => demanderRetour();
    window.addEventListener('talmeo-back', surRetour);
    return () => window.removeEventListener('talmeo-back', surRetour);
  }, [demanderRetour]);

  const contexte = useMemo<ContexteShell>(
    () => ({
      store: p.store,
      utilisateur: p.compte,
      identifiant: p.compte.identifiant,
      role: estRole(p.compte.role) ? p.compte.role : 'lecteur',
      permissions,
      structure: p.structure,
      devise: p.structure.devise,
      estTelephone: p.estTelephone,
      modeFormation,
      modeCollaborateur: p.modeCollaborateur,
      theme: p.theme,
      affichageFormulaire: p.affichageFormulaire,
      ecran: nav.ecran,
      moduleId: nav.moduleId,
      compteurs: p.compteurs,
      collaboration: p.collaboration,
      tablesCollaborateur: p.tablesCollaborateur ?? null,
      envoyeurChangement: p.envoyeurChangement ?? null,
      changerAccesCollaborateur: p.changerAccesCollaborateur ?? null,
      collaborateurEnLigne: p.collaborateurEnLigne ?? true,
      ouvrirModule,
      ouvrirEcran,
      demanderRetour,
      verrouiller: (raison?: string) => {
        envoyer({ type: 'fermerMenus' });
        verrouiller(raison);
      },
      signalerSaisieEnCours,
      signalerVue,
      demanderEntrainement,
      signalerChangementDonnees: () => {
        void rafraichirCompteurs();
        if (p.collaboration?.partageActif()) void p.collaboration.cycleCollaboration();
      },
      definirModeFormation: setModeFormation,
      rafraichirCompteurs,
      basculerTheme: p.basculerTheme,
      definirAffichageFormulaire: p.definirAffichageFormulaire,
      enregistrerStructure: p.enregistrerStructure,
      definirStructure: p.definirStructure,
    }),
    [
      p.store,
      p.compte,
      p.structure,
      p.estTelephone,
      p.modeCollaborateur,
      p.theme,
      p.affichageFormulaire,
      p.compteurs,
      p.collaboration,
      p.tablesCollaborateur,
      p.envoyeurChangement,
      p.changerAccesCollaborateur,
      p.collaborateurEnLigne,
      p.basculerTheme,
      p.definirAffichageFormulaire,
      p.enregistrerStructure,
      p.definirStructure,
      permissions,
      modeFormation,
      nav.ecran,
      nav.moduleId,
      ouvrirModule,
      ouvrirEcran,
      demanderRetour,
      signalerSaisieEnCours,
      signalerVue,
      demanderEntrainement,
      rafraichirCompteurs,
      verrouiller,
    ],
  );

  const description = REGISTRE_ECRANS[nav.ecran];
  const barreInferieureMasquee = !description.afficherBarreInferieure || (nav.ecran === 'module' && nav.vue !== 'liste');
  const module = moduleParId(nav.moduleId);

  let ecran;
  if (nav.ecran === 'accueil') ecran = <TableauDeBord />;
  else if (nav.ecran === 'module') {
    // An opening with a filter draws a fresh workspace, even on the same module.
    const cle = nav.filtreModule ? `${nav.moduleId}|${nav.numero}` : nav.moduleId;
    ecran = module ? <EcranModule key={cle} moduleId={nav.moduleId} filtre={nav.filtreModule} /> : null;
  } else if (nav.ecran === 'journal') {
    ecran = ecranPermis('journal', permissions, p.modeCollaborateur) ? <EcranJournal key={nav.numero} /> : null;
  } else if (nav.ecran === 'formation') ecran = <EcranFormation key={nav.numero} />;
  else if (nav.ecran === 'aide') ecran = <EcranAide key={nav.numero} />;
  else if (nav.ecran === 'apropos') ecran = <EcranApropos />;
  else if (nav.ecran === 'parametres') {
    ecran = ecranPermis('parametres', permissions, p.modeCollaborateur) ? <EcranParametres key={nav.numero} /> : null;
  } else if (nav.ecran === 'equipe') {
    ecran = ecranPermis('equipe', permissions, p.modeCollaborateur) ? <EcranEquipe key={nav.numero} /> : null;
  } else if (ecranPermis(nav.ecran, permissions, p.modeCollaborateur)) {
    ecran = <EcranProvisoire key={nav.numero} />;
  }

  return (
    <ShellContext.Provider value={contexte}>
      <ContexteRetour.Provider value={registreRetour}>
      <div
        className={barreRepliee ? 'talmeo-espace talmeo-lateral-replie' : 'talmeo-espace'}
        data-ecran={nav.ecran}
        data-module={nav.ecran === 'module' ? nav.moduleId : undefined}
      >
        {p.modeCollaborateur ? p.banniereCollaborateur : null}
        {modeFormation ? (
          <div className="talmeo-banniere talmeo-banniere-formation talmeo-no-print">
            <span>Mode formation — Données fictives isolées</span>
            <button type="button" className="talmeo-bouton talmeo-bouton-petit" onClick={() => setModeFormation(false)}>
              Revenir au mode opérationnel
            </button>
          </div>
        ) : null}
        <EnTete
          barreRepliee={barreRepliee}
          basculerBarre={() => setBarreRepliee((r) => !r)}
          basculerMenuModules={() => envoyer({ type: 'basculerMenuModules' })}
          menuModulesOuvert={nav.menuModules}
        />
        {p.modeCollaborateur ? p.dialogueConflits : <ConflitsPrincipal />}
        {nav.menuModules ? <MenuModules fermer={() => envoyer({ type: 'fermerMenus' })} /> : null}
        <div className="talmeo-corps">
          <BarreLaterale repliee={barreRepliee} />
          <main className="talmeo-principal">
            {description.afficherBarreContextuelle ? <BarreContextuelle /> : null}
            <Suspense fallback={<p className="talmeo-chargement-ecran" role="status">Chargement…</p>}>{ecran}</Suspense>
          </main>
        </div>
        {nav.enAttente ? (
          <ConfirmationSortie rester={() => envoyer({ type: 'annulerSortie' })} quitter={() => envoyer({ type: 'confirmerSortie' })} />
        ) : null}
        {nav.menuPlus ? <MenuPlus fermer={() => envoyer({ type: 'fermerMenus' })} /> : null}
        <ZoneOccupation />
        <BarreInferieure
          masquee={barreInferieureMasquee}
          plusOuvert={nav.menuPlus}
          basculerPlus={() => envoyer({ type: 'basculerMenuPlus' })}
        />
      </div>
      </ContexteRetour.Provider>
    </ShellContext.Provider>
  );
}
