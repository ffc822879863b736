// The "{n} conflit(s) à arbitrer" button that reopens the conflict dialog;
// drawn only while conflicts wait.

import { texteConflitsEnAttente } from '../../collaboration/conflits';
import { Icone } from '../commun/Icone';
import './conflits.css';

export function BoutonConflits({ nombre, ouvrir }: { nombre: number; ouvrir(): void }) {
  if (nombre <= 0) return null;
  return (
    <button type="button" className="talmeo-bouton talmeo-bouton-petit talmeo-bouton-conflits" onClick={ouvrir}>
      <Icone nom="alerte" />
      {texteConflitsEnAttente(nombre)}
    </button>
  );
}
