// The parts both floating menus (modules and "Plus") are made of: a titled
// section and an entry with its icon, marked when it is the current place.

import type { ReactNode } from 'react';
import { Icone } from './Icone';

export function SectionMenu({ titre, children }: { titre: string; children: ReactNode }) {
  return (
    <>
      <p className="talmeo-menu-section">{titre}</p>
      {children}
    </>
  );
}

export function EntreeMenu({ icone, libelle, actif, onClick }: { icone: string; libelle: string; actif: boolean; onClick(): void }) {
  return (
    <button type="button" className={actif ? 'talmeo-menu-entree actif' : 'talmeo-menu-entree'} aria-current={actif ? 'page' : undefined} onClick={onClick}>
      <Icone nom={icone} taille={18} />
      <span>{libelle}</span>
    </button>
  );
}
