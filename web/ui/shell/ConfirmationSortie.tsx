// Asks before leaving a form with unsaved changes.

import { useEffect, useRef } from 'react';
import { Dialogue } from '../commun/Dialogue';

export function ConfirmationSortie({ rester, quitter }: { rester(): void; quitter(): void }) {
  const principal = useRef<HTMLButtonElement>(null);
  useEffect(() => principal.current?.focus(), []);
  return (
    <Dialogue nom="Quitter le formulaire en cours" classeVoile="talmeo-fond-sortie" classeBoite="talmeo-dialogue-sortie" onFermer={rester}>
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
    </Dialogue>
  );
}
