// Phone action sheet of one row: open, edit, preview, print and delete.

import { Dialogue } from './Dialogue';

interface Props {
  cle: string;
  peutEcrire: boolean;
  peutSupprimer: boolean;
  onFermer(): void;
  onOuvrir(): void;
  onModifier(): void;
  onApercu(): void;
  onImprimer(): void;
  onSupprimer(): void;
}

export function FeuilleActions(p: Props) {
  return (
    <Dialogue nom={`Actions — ${p.cle}`} className="talmeo-feuille" onFermer={p.onFermer}>
      <div className="talmeo-dialogue-barre">
        <button type="button" className="talmeo-bouton-compact" onClick={p.onFermer}>
          Retour
        </button>
        <h2>{p.cle}</h2>
        <button type="button" className="talmeo-bouton-compact" onClick={p.onFermer}>
          Fermer
        </button>
      </div>
      <div className="talmeo-feuille-actions">
        <button type="button" className="talmeo-bouton-compact" onClick={p.onOuvrir}>
          Ouvrir la fiche détaillée
        </button>
        {p.peutEcrire && (
          <button type="button" className="talmeo-bouton-compact" onClick={p.onModifier}>
            Modifier l'enregistrement
          </button>
        )}
        <button type="button" className="talmeo-bouton-compact" onClick={p.onApercu}>
          Consulter / PDF A4 interne
        </button>
        <button type="button" className="talmeo-bouton-compact" onClick={p.onImprimer}>
          Imprimer A4
        </button>
        {p.peutSupprimer && (
          <button type="button" className="talmeo-bouton-compact talmeo-bouton-danger" onClick={p.onSupprimer}>
            Supprimer
          </button>
        )}
      </div>
    </Dialogue>
  );
}
