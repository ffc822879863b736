// Root of the page: runs the start-up sequence, then shows the loading text,
// the start-up incident, a collaborator device or the main device.
//
// web/ui is built in layers: the shared parts (commun/, navigation/, the
// shell context), the parts several screens use (apercu/, formulaire/), the
// screens, then the shell (shell/) and this root, which compose them. It may
// import every folder below web/ui (engine, access, collaboration, documents,
// preferences, bridge), which never import it back.

import { IDENTITE_APPLICATION } from '../identite';
import { lazy, Suspense } from 'react';
import { EcranIncident } from './shell/EcranIncident';
import { useDemarrage } from './shell/useDemarrage';
import { useSuiviClavier } from './shell/useDisposition';

// Each kind of device loads only its own shell: a phone never downloads the main device's.
const AppareilCollaborateur = lazy(() => import('./shell/AppareilCollaborateur').then((m) => ({ default: m.AppareilCollaborateur })));
const AppareilPrincipal = lazy(() => import('./shell/AppareilPrincipal').then((m) => ({ default: m.AppareilPrincipal })));

function Chargement() {
  return (
    <main className="talmeo-chargement">
      <p>Chargement de {IDENTITE_APPLICATION.nom}...</p>
    </main>
  );
}

export function App() {
  const demarrage = useDemarrage();
  useSuiviClavier();

  switch (demarrage.etat) {
    case 'chargement':
      return <Chargement />;
    case 'incident':
      return <EcranIncident incident={demarrage.incident} action="Réessayer" surAction={demarrage.reessayer} />;
    case 'collaborateur':
      return (
        <Suspense fallback={<Chargement />}>
          <AppareilCollaborateur detection={demarrage.detection} session={demarrage.session} />
        </Suspense>
      );
    case 'principal':
      return (
        <Suspense fallback={<Chargement />}>
          <AppareilPrincipal demarrage={demarrage.principal} />
        </Suspense>
      );
  }
}
