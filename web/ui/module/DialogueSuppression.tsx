// Delete confirmation: names what is deleted and reminds that the deletion
// is recorded in the audit journal.

import { Dialogue } from '../commun/Dialogue';

interface Props {
  libelle: string;
  onAnnuler(): void;
  onConfirmer(): void;
}

export function DialogueSuppression({ libelle, onAnnuler, onConfirmer }: Props) {
  return (
    <Dialogue nom="Confirmer la suppression" onFermer={onAnnuler}>
      <h2>Confirmer la suppression</h2>
      <p>
        Voulez-vous supprimer définitivement <strong>{libelle}</strong> ? Cette opération est enregistrée dans le journal d'audit SHA-256.
      </p>
      <div className="talmeo-dialogue-actions">
        <button type="button" className="talmeo-bouton-compact" onClick={onAnnuler}>
          Annuler
        </button>
        <button type="button" className="talmeo-bouton-compact talmeo-bouton-danger" onClick={onConfirmer}>
          Confirmer la suppression
        </button>
      </div>
    </Dialogue>
  );
}
