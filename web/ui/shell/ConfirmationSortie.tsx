// Asks before leaving a form with unsaved changes.

import { useEffect, useRef } from 'react';

export function ConfirmationSortie({ rester, quitter }: { rester(): void; quitter(): void }) {
  const principal = useRef<HTMLButtonElement>(null);
  useEffect(() => principal.current?.focus(), []);
  return (
    <div className="talmeo-fond-sortie">
      <div
        className="talmeo-dialogue-sortie"
        role="dialog"
        aria-modal="true"
        aria-label="Quitter le formulaire en cours"
      >
        <h2>Modifications non enregistrées</h2>
        <p>
          Un formulaire en cours comporte des modifications non enregistrées. Voulez-vous rester sur ce formulaire ou
          quitter sans enregistrer ?
        </p>
        <div className="talmeo-actions">
          <button type="button" className="talmeo-bouton talmeo-bouton-danger" onClick={quitter}>
            Quitter sans enregistrer
          </button>
          <button ref={principal} type="button" className="talmeo-bouton talmeo-bouton-primaire" onClick={rester}>
            Continuer la saisie
          </button>
        </div>
      </div>
    </div>
  );
}
