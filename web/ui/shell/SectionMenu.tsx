// The parts both floating menus (modules and "Plus") are made of: the veil and
// panel, a titled section, an entry with its icon marked when it is the
// current place, and the ready-made entries (dashboard, modules, tools).

import type { ReactNode } from 'react';
import type { catalogue } from '../../engine';
import { useShell } from '../contexteShell';
import { entreesOutils, type LibellesOutils } from './entreesMenus';
import { Icone } from '../commun/Icone';
import type { NomIcone } from '../../engine/icones';

/** The veil that closes the menu when touched, and the menu's panel. */
export function CadreMenu({ classe, libelle, fermer, children }: { classe: string; libelle: string; fermer(): void; children: ReactNode }) {
  return (
    <>
      <div className="talmeo-voile-menu talmeo-no-print" onClick={fermer} aria-hidden="true" />
      <nav className={`talmeo-menu ${classe} talmeo-no-print`} aria-label={libelle}>
        {children}
      </nav>
    </>
  );
}

export function SectionMenu({ titre, children }: { titre: string; children: ReactNode }) {
  return (
    <>
      <p className="talmeo-menu-section">{titre}</p>
      {children}
    </>
  );
}

export function EntreeMenu({ icone, libelle, actif, onClick }: { icone: NomIcone; libelle: string; actif: boolean; onClick(): void }) {
  return (
    <button type="button" className={actif ? 'talmeo-menu-entree actif' : 'talmeo-menu-entree'} aria-current={actif ? 'page' : undefined} onClick={onClick}>
      <Icone nom={icone} taille={18} />
      <span>{libelle}</span>
    </button>
  );
}

export function EntreeAccueil() {
  const shell = useShell();
  return <EntreeMenu icone="accueil" libelle="Tableau de bord" actif={shell.ecran === 'accueil'} onClick={() => shell.ouvrirEcran('accueil', true)} />;
}

export function EntreesModules({ modules }: { modules: readonly (typeof catalogue)[number][] }) {
  const shell = useShell();
  return modules.map((m) => (
    <EntreeMenu key={m.id} icone={m.icone} libelle={m.nom} actif={shell.ecran === 'module' && shell.moduleId === m.id} onClick={() => shell.ouvrirModule(m.id)} />
  ));
}

/** The tool screens this account may open here, under the menu's own wording. */
export function EntreesOutils({ libelles }: { libelles: LibellesOutils }) {
  const shell = useShell();
  return entreesOutils(libelles, shell.permissions, shell.modeCollaborateur).map((e) => (
    <EntreeMenu key={e.ecran} icone={e.icone} libelle={e.libelle} actif={shell.ecran === e.ecran} onClick={() => shell.ouvrirEcran(e.ecran)} />
  ));
}
