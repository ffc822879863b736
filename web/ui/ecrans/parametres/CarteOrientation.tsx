// Card of the preferred orientation of each printed document type.

import { useState } from 'react';
import {
  enregistrerOrientation,
  lireOrientations,
  nomOrientation,
  retablirOrientations,
  type Orientation,
  type TypeDocument,
} from '../../../documents/orientations';
import { ChoixOrientation } from '../../commun/ChoixOrientation';
import { Icone } from '../../commun/Icone';

const LIGNES: readonly { type: TypeDocument; libelle: string; message: string }[] = [
  { type: 'fiche', libelle: 'Fiches individuelles', message: 'Orientation des fiches individuelles enregistrée' },
  { type: 'liste', libelle: 'États récapitulatifs & tableaux', message: 'Orientation des états récapitulatifs enregistrée' },
  { type: 'vierge', libelle: 'Fiches vierges terrain (PDF)', message: 'Orientation des fiches vierges enregistrée' },
];

export function CarteOrientation({ afficherMessage }: { afficherMessage(message: string): void }) {
  // Re-read at each opening of the settings screen (the screen is remounted).
  const [orientations, setOrientations] = useState(lireOrientations);

  const choisir = (type: TypeDocument, o: Orientation, message: string) => {
    setOrientations(enregistrerOrientation(type, o));
    afficherMessage(`${message} : ${nomOrientation(o)}.`);
  };

  return (
    <section id="parametres-orientation" className="talmeo-carte talmeo-carte-parametres" aria-labelledby="titre-orientation">
      <h2 className="talmeo-carte-titre" id="titre-orientation">
        <Icone nom="imprimer" taille={20} />
        <span>Orientation par défaut des impressions et exports PDF</span>
      </h2>
      <p className="talmeo-discret">
        Choisissez l'orientation mémorisée (Portrait ou Paysage) pour vos impressions directes et fichiers PDF. Vous pouvez aussi la
        modifier à tout moment juste avant d'imprimer ou d'exporter.
      </p>
      <div className="talmeo-lignes-orientation">
        {LIGNES.map((l) => (
          <div key={l.type} className="talmeo-ligne-orientation">
            <strong>{l.libelle}</strong>
            <ChoixOrientation type={l.type} valeur={orientations[l.type]} onChoisir={(o) => choisir(l.type, o, l.message)} />
          </div>
        ))}
      </div>
      <div className="talmeo-actions talmeo-actions-gauche">
        <button
          type="button"
          className="talmeo-bouton"
          onClick={() => {
            setOrientations(retablirOrientations());
            afficherMessage('Orientations recommandées rétablies (Portrait pour fiches, Paysage pour états et fiches vierges).');
          }}
        >
          <Icone nom="actualiser" />
          <span>Rétablir les recommandations (Portrait / Paysage)</span>
        </button>
      </div>
    </section>
  );
}
