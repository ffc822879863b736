// The workspace's leave confirmation, shown when a form holding unsaved
// changes is closed.

import { Dialogue } from '../commun/Dialogue';

interface Props {
  onContinuer(): void;
  onAbandonner(): void;
  onEnregistrer(): void;
}

export function ConfirmationQuitter({ onContinuer, onAbandonner, onEnregistrer }: Props) {
  return (
    <Dialogue nom="Modifications non enregistrées" onFermer={onContinuer}>
      <h2>Modifications non enregistrées</h2>
      <p>Vous avez commencé à renseigner ce formulaire. Souhaitez-vous enregistrer avant de quitter ou abandonner vos modifications ?</p>
      <div className="talmeo-dialogue-actions">
        <button type="button" className="talmeo-bouton-compact" onClick={onContinuer}>
          Continuer la saisie
        </button>
        <button type="button" className="talmeo-bouton-compact talmeo-bouton-danger" onClick={onAbandonner}>
          Abandonner
        </button>
        <button type="button" className="talmeo-bouton-compact talmeo-bouton-primaire" onClick={onEnregistrer}>
          Enregistrer
        </button>
      </div>
    </Dialogue>
  );
}
