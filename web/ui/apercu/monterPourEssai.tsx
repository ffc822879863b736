// Draws only the preview's place, for end-to-end tests and benchmarks served by
// the development server that open previews without a workspace around them.

// The page's style sheet first, as in the application.
import '../../style.css';
import { createRoot } from 'react-dom/client';
import { acheminerRetour, creerRegistreRetour, ZoneRetour } from '../navigation/retour';
import { ZoneApercu } from './actionsDocuments';
import { ZoneOccupation } from '../commun/Occupation';

export function monterZoneApercu(): { retour(): boolean } {
  const registre = creerRegistreRetour();
  const element = document.body.appendChild(document.createElement('div'));
  createRoot(element).render(
    <ZoneRetour registre={registre}>
      <ZoneApercu />
      <ZoneOccupation />
    </ZoneRetour>,
  );
  return { retour: () => acheminerRetour(registre) };
}
