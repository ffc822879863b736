// Draws the module screen on its own, over the browser's real database, for
// end-to-end tests and benchmarks served by the development server. A small
// stand-in shell provides the context and the back-request registry, and
// routes back requests through the shell's own routing (without its menus).

// The page's style sheet first, as in the application: the screens' own sheets
// come after it and win where they say otherwise.
import '../../style.css';
import { createRoot, type Root } from 'react-dom/client';
import { useState } from 'react';
import { ouvrirRecordStore, type RecordStore } from '../../engine';
import { permissionsDuRole } from '../../access/roles';
import { structureParDefaut } from '../../access/structure';
import { ShellContext, type ContexteShell } from '../contexteShell';
import { useTelephone } from '../shell/useDisposition';
import { acheminerRetour, creerRegistreRetour, ZoneRetour } from '../navigation/retour';
import { EcranModule } from './EcranModule';

export interface OptionsEssai {
  moduleId: string;
  role?: string;
  formation?: boolean;
  devise?: string;
  /** Drawn as on a collaborator device: the shell gives no local database. */
  collaborateur?: boolean;
}

export interface Essai {
  store: RecordStore;
  /** Reports received from the workspace, in order. */
  rapports: string[];
  /** Back request as the shell sends it; true when something took it. */
  retour(): boolean;
  /** Draws another module (or the same one in another mode). */
  changer(options: Partial<OptionsEssai>): void;
  demonter(): void;
}

let racine: Root | null = null;

export async function monterEspace(options: OptionsEssai): Promise<Essai> {
  const store = await ouvrirRecordStore();
  const rapports: string[] = [];
  let courant: OptionsEssai = { ...options };
  let definir: ((o: OptionsEssai) => void) | null = null;
  const registre = creerRegistreRetour();

  function Hote({ initial }: { initial: OptionsEssai }) {
    const [o, setO] = useState(initial);
    const telephone = useTelephone();
    definir = setO;
    const role = o.role ?? 'proprietaire';
    const contexte = {
      store: o.collaborateur ? null : store,
      utilisateur: { identifiant: 'essai', role },
      identifiant: 'essai',
      role,
      permissions: permissionsDuRole(role),
      structure: structureParDefaut(),
      devise: o.devise ?? 'FCFA',
      estTelephone: telephone,
      modeFormation: Boolean(o.formation),
      modeCollaborateur: Boolean(o.collaborateur),
      moduleId: o.moduleId,
      signalerSaisieEnCours: (v: boolean) => rapports.push(`saisie:${v}`),
      signalerVue: (v: string) => rapports.push(`vue:${v}`),
      demanderEntrainement: (id: string) => rapports.push(`entrainement:${id}`),
      signalerChangementDonnees: () => rapports.push('donnees'),
    } as unknown as ContexteShell;
    return (
      <ShellContext.Provider value={contexte}>
        <ZoneRetour registre={registre}>
          <EcranModule key={o.moduleId} moduleId={o.moduleId} />
        </ZoneRetour>
      </ShellContext.Provider>
    );
  }

  const element = document.getElementById('racine') ?? document.body.appendChild(document.createElement('div'));
  racine?.unmount();
  racine = createRoot(element);
  racine.render(<Hote initial={courant} />);

  return {
    store,
    rapports,
    retour() {
      return acheminerRetour(registre);
    },
    changer(o) {
      courant = { ...courant, ...o };
      definir?.(courant);
    },
    demonter() {
      racine?.unmount();
      racine = null;
      store.fermer();
    },
  };
}
