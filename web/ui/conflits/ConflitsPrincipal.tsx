// The main device's waiting conflicts (kept in its `meta` table): a strip
// under the header with the button that opens the dialog, the report of the
// last settlement, and the dialog over the working space.

import { useMemo } from 'react';
import { listeConflitsPrincipale } from '../../collaboration/conflits';
import { useShell } from '../contexteShell';
import { Icone } from '../commun/Icone';
import { BoutonConflits } from './BoutonConflits';
import { useConflits } from './useConflits';

export function ConflitsPrincipal() {
  const shell = useShell();
  const { store, identifiant, signalerChangementDonnees } = shell;
  const liste = useMemo(() => (store ? listeConflitsPrincipale(store) : null), [store]);
  const conflits = useConflits(liste, {
    store,
    identifiant,
    // The settled record changes the counts and the copy published to the phones.
    apresResolution: () => signalerChangementDonnees(),
  });

  if (conflits.nombre === 0 && !conflits.message && !conflits.dialogue) return null;
  return (
    <>
      {conflits.nombre > 0 || (conflits.message && !conflits.ouvert) ? (
        <div className="talmeo-banniere talmeo-banniere-conflits talmeo-no-print">
          <BoutonConflits nombre={conflits.nombre} ouvrir={conflits.ouvrir} />
          {conflits.message && !conflits.ouvert ? (
            <p className="talmeo-conflits-rapport" role="status">
              <span>{conflits.message}</span>
              <button
                type="button"
                className="talmeo-bouton-icone talmeo-bouton-icone-petit"
                aria-label="Masquer le message"
                title="Masquer le message"
                onClick={conflits.effacerMessage}
              >
                <Icone nom="fermer" />
              </button>
            </p>
          ) : null}
        </div>
      ) : null}
      {conflits.dialogue}
    </>
  );
}
