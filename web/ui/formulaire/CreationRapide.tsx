// Quick creation of a referenced record from a form: the target module's
// first six simple fields (and its other required ones), its default values,
// an error line, "Annuler" and "Créer et sélectionner".

import { useMemo } from 'react';
import type { ModuleDefinition, Valeur } from '../../engine';
import { Dialogue } from '../commun/Dialogue';
import { Icone } from '../commun/Icone';
import { agencerChamps } from './agencement';
import { ChampFormulaire } from './ChampFormulaire';
import { champsCreationRapide, type ValeursFormulaire } from './etatFormulaire';
import { modeleLibelle } from './libelles';
import { AvisErreur } from '../commun/AvisErreur';

interface Props {
  cible: ModuleDefinition;
  devise: string;
  valeurs: ValeursFormulaire;
  erreur: string;
  enCours: boolean;
  onChange(cle: string, valeur: Valeur): void;
  onCreer(): void;
  onFermer(): void;
}

export function CreationRapide({ cible, devise, valeurs, erreur, enCours, onChange, onCreer, onFermer }: Props) {
  const champs = useMemo(() => champsCreationRapide(cible), [cible]);
  const modeles = useMemo(() => champs.map((c) => modeleLibelle(c, devise)), [champs, devise]);
  const placements = useMemo(() => agencerChamps(champs, modeles.map((m) => m.compatibleDemiColonne)), [champs, modeles]);
  return (
    <Dialogue nom={`Création rapide : ${cible.objetCentral}`} className="talmeo-dialogue-large" onFermer={onFermer}>
      <div className="talmeo-dialogue-barre">
        <h2>{`Création rapide — ${cible.objetCentral}`}</h2>
        <button type="button" className="talmeo-bouton-compact" onClick={onFermer}>
          <Icone nom="fermer" /> Fermer
        </button>
      </div>
      <form
        noValidate
        onSubmit={(e) => {
          e.preventDefault();
          onCreer();
        }}
      >
        <div className="talmeo-form-grille" data-agencement-adaptatif="1">
          {champs.map((champ, i) => (
            <ChampFormulaire
              key={champ.cle}
              champ={champ}
              modele={modeles[i]}
              placement={placements[i]}
              valeur={valeurs[champ.cle]}
              devise={devise}
              prefixe="qc-"
              compact
              onChange={(v) => onChange(champ.cle, v)}
            />
          ))}
        </div>
        <AvisErreur texte={erreur} enLigne />
        <div className="talmeo-dialogue-actions">
          <button type="button" className="talmeo-bouton-compact" onClick={onFermer}>
            Annuler
          </button>
          <button type="submit" className="talmeo-bouton-compact talmeo-bouton-primaire" disabled={enCours}>
            Créer et sélectionner
          </button>
        </div>
      </form>
    </Dialogue>
  );
}
