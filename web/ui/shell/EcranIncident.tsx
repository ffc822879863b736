// A face shown instead of the application when it cannot go on: what happened,
// what to do, and one button to try again. Used for start-up failures and for
// a screen that failed to draw.

import { EnTeteSimple } from './EnTeteSimple';

export interface Incident {
  titre: string;
  explication: string;
  conseils: readonly string[];
  /** The technical cause, for whoever helps the user. */
  detail?: string;
}

interface Proprietes {
  incident: Incident;
  action: string;
  surAction(): void;
}

export function EcranIncident({ incident, action, surAction }: Proprietes) {
  return (
    <>
      <EnTeteSimple />
      <main className="talmeo-face">
        <section className="talmeo-carte talmeo-carte-acces talmeo-incident" role="alert" aria-labelledby="incident-titre">
          <div className="talmeo-acces-entete">
            <img src="./favicon.svg" alt="" aria-hidden="true" width={52} height={52} />
            <div>
              <h1 id="incident-titre">{incident.titre}</h1>
              <p className="talmeo-sous-titre">{incident.explication}</p>
            </div>
          </div>
          {incident.conseils.length > 0 ? (
            <ul className="talmeo-incident-conseils">
              {incident.conseils.map((c) => (
                <li key={c}>{c}</li>
              ))}
            </ul>
          ) : null}
          {incident.detail ? <p className="talmeo-incident-detail">{incident.detail}</p> : null}
          <div className="talmeo-actions">
            <button type="button" className="talmeo-bouton talmeo-bouton-primaire talmeo-bouton-large" onClick={surAction}>
              {action}
            </button>
          </div>
        </section>
      </main>
    </>
  );
}
