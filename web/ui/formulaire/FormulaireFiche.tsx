// The record form view: title, the fields laid out in rows, and the
// "Annuler" and submit buttons. Its values and errors belong to the
// workspace, which saves through its writing path.

import { useMemo, type ReactNode } from 'react';
import { cleAffichage, type Fiche, type ModuleDefinition, type Valeur } from '../../engine';
import { agencerChamps } from './agencement';
import { ChampFormulaire } from './ChampFormulaire';
import { champsVisibles, moduleCible, type ValeursFormulaire } from './etatFormulaire';
import { modeleLibelle } from './libelles';
import { Icone } from '../commun/Icone';
import './formulaire.css';

interface Props {
  module: ModuleDefinition;
  devise: string;
  /** Shown values (computed fields fresh). */
  valeurs: ValeursFormulaire;
  erreurs: Readonly<Record<string, string>>;
  nouveau: boolean;
  peutEcrire: boolean;
  donneesReference: Readonly<Record<string, readonly Fiche[]>>;
  /** Offered for a new record outside training mode. */
  onEntrainement?: () => void;
  onChange(cle: string, valeur: Valeur): void;
  onCreationRapide(cle: string): void;
  onAnnuler(): void;
  onEnregistrer(): void;
  /** What a module shows under its fields, before the buttons (the counter's basket). */
  complement?: ReactNode;
}

export function FormulaireFiche(p: Props) {
  const { module, valeurs } = p;
  const cleVisibles = champsVisibles(module, valeurs)
    .map((c) => c.cle)
    .join('|');
  const visibles = useMemo(() => {
    const cles = new Set(cleVisibles.split('|'));
    return module.champs.filter((c) => cles.has(c.cle));
  }, [module, cleVisibles]);
  const modeles = useMemo(() => visibles.map((c) => modeleLibelle(c, p.devise)), [visibles, p.devise]);
  const placements = useMemo(() => agencerChamps(visibles, modeles.map((m) => m.compatibleDemiColonne)), [visibles, modeles]);
  const suggestions = useMemo(() => {
    const parTable: Record<string, string[]> = {};
    for (const c of module.champs) {
      if (c.reference && !parTable[c.reference]) {
        parTable[c.reference] = [...new Set((p.donneesReference[c.reference] ?? []).map((f) => cleAffichage(f)))];
      }
    }
    return parTable;
  }, [module, p.donneesReference]);

  return (
    <form
      className="talmeo-formulaire"
      noValidate
      onSubmit={(e) => {
        e.preventDefault();
        p.onEnregistrer();
      }}
    >
      <div className="talmeo-formulaire-titre">
        <h2>{`${p.nouveau ? 'Enregistrer — ' : 'Modifier — '}${module.objetCentral}`}</h2>
        {p.nouveau && p.onEntrainement && (
          <button type="button" className="talmeo-bouton-compact" onClick={p.onEntrainement}>
            <Icone nom="formation" /> S'entraîner sur ce formulaire
          </button>
        )}
      </div>
      <div className="talmeo-form-grille" data-agencement-adaptatif="1">
        {visibles.map((champ, i) => {
          const cible = moduleCible(champ.reference);
          return (
            <ChampFormulaire
              key={champ.cle}
              champ={champ}
              modele={modeles[i]}
              placement={placements[i]}
              valeur={valeurs[champ.cle]}
              erreur={p.erreurs[champ.cle]}
              devise={p.devise}
              prefixe="f-"
              suggestions={champ.reference ? suggestions[champ.reference] : undefined}
              titreCreation={cible ? `Créer rapidement : ${cible.objetCentral}` : undefined}
              onCreation={cible && p.peutEcrire ? () => p.onCreationRapide(champ.cle) : undefined}
              onChange={(v) => p.onChange(champ.cle, v)}
            />
          );
        })}
      </div>
      {p.complement}
      <div className="talmeo-formulaire-actions">
        <button type="button" className="talmeo-bouton-compact" onClick={p.onAnnuler}>
          Annuler
        </button>
        <button type="submit" className="talmeo-bouton-compact talmeo-bouton-primaire">
          {p.nouveau ? 'Enregistrer' : 'Mettre à jour'}
        </button>
      </div>
    </form>
  );
}
