// Settings screen: the organisation profile, its images, the document
// orientations, the form display, encrypted backups and example records.

import { useCallback, useState } from 'react';
import { adopterStructure } from '../../../access';
import { useShell } from '../../contexteShell';
import { CarteAffichage } from './CarteAffichage';
import { CarteComptoir } from './CarteComptoir';
import { CarteConnexionTelephone } from './CarteConnexionTelephone';
import { CarteIdentite } from './CarteIdentite';
import { CarteOrientation } from './CarteOrientation';
import { CarteSauvegardesAuto } from './CarteSauvegardesAuto';
import { CarteVisuels } from './CarteVisuels';
import { DialogueSauvegarde, type ModeSauvegarde } from './DialogueSauvegarde';
import './parametres.css';

const RUBRIQUES = [
  { id: 'parametres-identite', libelle: 'Identité' },
  { id: 'parametres-visuels', libelle: 'Visuels A4' },
  { id: 'parametres-orientation', libelle: 'Orientation' },
  { id: 'parametres-comptoir', libelle: 'Comptoir' },
  { id: 'parametres-affichage', libelle: 'Affichage' },
  { id: 'parametres-sauvegardes', libelle: 'Sauvegardes' },
  { id: 'parametres-telephone', libelle: 'Téléphone' },
];

export function EcranParametres() {
  const shell = useShell();
  const [message, setMessage] = useState('');
  const [dialogue, setDialogue] = useState<ModeSauvegarde | null>(null);
  const fermerDialogue = useCallback(() => setDialogue(null), []);

  return (
    <section className="talmeo-ecran talmeo-parametres">
      <h1>Paramètres</h1>
      {shell.estTelephone ? (
        <nav className="talmeo-rubriques" aria-label="Rubriques des paramètres">
          {RUBRIQUES.map((r) => (
            <button
              key={r.id}
              type="button"
              className="talmeo-bouton talmeo-bouton-petit"
              onClick={() => document.getElementById(r.id)?.scrollIntoView({ behavior: 'smooth', block: 'start' })}
            >
              {r.libelle}
            </button>
          ))}
        </nav>
      ) : null}
      {message ? (
        <div className="talmeo-message talmeo-message-parametres" role="status">
          <span>{message}</span>
          <button type="button" className="talmeo-bouton talmeo-bouton-petit" onClick={() => setMessage('')}>
            Fermer
          </button>
        </div>
      ) : null}
      <CarteIdentite afficherMessage={setMessage} />
      <CarteVisuels afficherMessage={setMessage} />
      <CarteOrientation afficherMessage={setMessage} />
      <CarteComptoir afficherMessage={setMessage} />
      <CarteAffichage
        afficherMessage={setMessage}
        exporter={() => setDialogue({ mode: 'exporter' })}
        restaurer={(fichier) => setDialogue({ mode: 'restaurer', fichier })}
      />
      {shell.role === 'proprietaire' && !shell.modeCollaborateur ? <CarteSauvegardesAuto afficherMessage={setMessage} /> : null}
      {shell.role === 'proprietaire' ? <CarteConnexionTelephone afficherMessage={setMessage} /> : null}
      {dialogue && shell.store ? (
        <DialogueSauvegarde
          demande={dialogue}
          store={shell.store}
          structure={shell.structure}
          identifiant={shell.identifiant}
          onFermer={fermerDialogue}
          onExporte={(m) => {
            setDialogue(null);
            setMessage(m);
          }}
          onRestaure={(r) => {
            if (r.structure) shell.definirStructure(adopterStructure(r.structure));
            void shell.rafraichirCompteurs();
            setDialogue(null);
            setMessage(`Sauvegarde restaurée : ${r.tablesRestaurees} module(s), ${r.lignesRestaurees} fiche(s).`);
          }}
        />
      ) : null}
    </section>
  );
}
