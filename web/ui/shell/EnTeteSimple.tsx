// The bare header above the assistant, the sign-in screen and the join screen.

import { IDENTITE_APPLICATION } from '../../identite';

export function EnTeteSimple() {
  return (
    <header className="talmeo-entete talmeo-entete-simple">
      <div className="talmeo-entete-gauche">
        <img className="talmeo-logo-app" src="./favicon.svg" alt="" aria-hidden="true" width={34} height={34} />
        <span className="talmeo-logo-marque talmeo-desktop-only">
          <img src="./medias/logos/talmeo.svg" alt="TALMEO" height={26} />
        </span>
        <span className="talmeo-entete-titre">{IDENTITE_APPLICATION.nom}</span>
      </div>
    </header>
  );
}
