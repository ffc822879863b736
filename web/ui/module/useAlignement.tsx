// State of the cell alignment tool: mode, scope and target, and the module's
// table display settings, stored at every change.

import { useState } from 'react';
import type { Fiche, ModuleDefinition } from '../../engine';
import type { CibleAlignement } from './TableauModule';
import { OutilAlignement, type Portee } from './OutilAlignement';
import {
  enregistrerReglagesTableau,
  ID_LIGNE_ENTETE as LIGNE_ENTETE,
  lireReglagesTableau,
  modifierCellule,
  modifierColonne,
  modifierDensite,
  nombreReglages,
  reinitialiserReglagesTableau,
  type EntreeAlignement,
} from '../../preferences/tableau';

export function useAlignement(module: ModuleDefinition, listees: readonly Fiche[]) {
  const [reglages, setReglages] = useState(() => lireReglagesTableau(module.id));
  const [mode, setMode] = useState(false);
  const [portee, setPortee] = useState<Portee>('cellule');
  const [cible, setCible] = useState<CibleAlignement | null>(null);

  function appliquer(changement: EntreeAlignement) {
    if (!cible) return;
    const suivants =
      portee === 'colonne'
        ? modifierColonne(reglages, cible.colonne, changement)
        : modifierCellule(reglages, cible.ligne, cible.colonne, changement);
    setReglages(enregistrerReglagesTableau(module.id, suivants));
  }

  function basculer() {
    if (!mode && !cible && listees.length > 0 && module.colonnes.length > 0) {
      setCible({ ligne: listees[0].id, colonne: module.colonnes[0] });
    }
    setMode(!mode);
  }

  function cibler(c: CibleAlignement, activer: boolean) {
    setCible(c);
    setPortee(c.ligne === LIGNE_ENTETE ? 'colonne' : 'cellule');
    if (activer) setMode(true);
  }

  const libelleColonne = (cle: string) => module.champs.find((c) => c.cle === cle)?.libelle ?? cle;
  let texteCible = 'Cliquez sur une cellule du tableau';
  if (cible) {
    texteCible =
      cible.ligne === LIGNE_ENTETE
        ? `En-tête · ${libelleColonne(cible.colonne)}`
        : `Ligne ${listees.findIndex((f) => f.id === cible.ligne) + 1} · ${libelleColonne(cible.colonne)}`;
  }

  const barre = (
    <OutilAlignement
      texteCible={texteCible}
      aCible={cible !== null}
      portee={portee}
      onPortee={setPortee}
      onHorizontal={(h) => appliquer({ h })}
      onVertical={(v) => appliquer({ v })}
      onMarges={(d) => (cible ? appliquer({ pad: d }) : setReglages(enregistrerReglagesTableau(module.id, modifierDensite(reglages, d))))}
      onReinitialiser={() => setReglages(reinitialiserReglagesTableau(module.id))}
    />
  );

  return { reglages, mode, cible, nombre: nombreReglages(reglages), basculer, cibler, barre };
}
