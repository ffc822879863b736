// The about screen ("apropos"): the application's identity and version.

import { IDENTITE_APPLICATION } from '../../identite';
import './aide.css';

export function EcranApropos() {
  const { nom, version, finalite } = IDENTITE_APPLICATION;
  return (
    <section className="talmeo-ecran talmeo-apropos">
      <article className="talmeo-apropos-carte">
        <div className="talmeo-apropos-logos">
          <img src="./favicon.svg" alt="" aria-hidden="true" width={58} height={58} />
          <span className="talmeo-logo-marque talmeo-apropos-marque">
            <img src="./medias/logos/talmeo.svg" alt="TALMEO" height={36} />
          </span>
        </div>
        <h1>À propos — {nom}</h1>
        <p className="talmeo-apropos-version">Version publique {version}</p>
        <p className="talmeo-apropos-finalite">{finalite}</p>
        <p className="talmeo-apropos-pied">
          <strong>Version publique :</strong> {version}
        </p>
      </article>
    </section>
  );
}
