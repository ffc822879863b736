// Phone action sheet of one row: the record actions the sheet offers.

import type { Fiche } from '../../engine';
import { classesAction, type ActionOfferte } from './actionsFiche';
import { Dialogue } from '../commun/Dialogue';

interface Props {
  cle: string;
  fiche: Fiche;
  actions: readonly ActionOfferte[];
  onFermer(): void;
}

export function FeuilleActions({ cle, fiche, actions, onFermer }: Props) {
  return (
    <Dialogue nom={`Actions — ${cle}`} className="talmeo-feuille" onFermer={onFermer}>
      <div className="talmeo-dialogue-barre">
        <button type="button" className="talmeo-bouton-compact" onClick={onFermer}>
          Retour
        </button>
        <h2>{cle}</h2>
        <button type="button" className="talmeo-bouton-compact" onClick={onFermer}>
          Fermer
        </button>
      </div>
      <div className="talmeo-feuille-actions">
        {actions.map(({ action, libelle }) => (
          <button
            key={action.id}
            type="button"
            className={classesAction(action)}
            onClick={() => {
              onFermer();
              action.executer(fiche, 'feuille');
            }}
          >
            {libelle}
          </button>
        ))}
      </div>
    </Dialogue>
  );
}
