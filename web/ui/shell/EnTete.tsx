// Sticky header of the working space.

import { useLayoutEffect, useRef } from 'react';
import { useShell } from '../contexteShell';
import { ajusterTitre, libererTitre } from './ajusterTitre';
import { Icone } from '../commun/Icone';
import { IDENTITE_APPLICATION } from '../../identite';

interface Proprietes {
  barreRepliee: boolean;
  basculerBarre(): void;
  basculerMenuModules(): void;
  menuModulesOuvert: boolean;
}

export function EnTete({ barreRepliee, basculerBarre, basculerMenuModules, menuModulesOuvert }: Proprietes) {
  const shell = useShell();
  const titre = useRef<HTMLSpanElement>(null);

  useLayoutEffect(() => {
    const element = titre.current;
    if (!element) return undefined;
    if (!shell.estTelephone) {
      libererTitre(element);
      return undefined;
    }
    const ajuster = () => ajusterTitre(element, { min: 10, max: 16.5 });
    ajuster();
    window.addEventListener('resize', ajuster);
    return () => window.removeEventListener('resize', ajuster);
  }, [shell.estTelephone]);

  const collab = shell.modeCollaborateur;
  return (
    <header className="talmeo-entete talmeo-no-print">
      <div className="talmeo-entete-gauche">
        {shell.ecran !== 'accueil' ? (
          <button
            type="button"
            className="talmeo-bouton-icone talmeo-tablet-only"
            aria-label="Retour"
            title="Retour"
            onClick={shell.demanderRetour}
          >
            <Icone nom="retour" taille={20} />
          </button>
        ) : null}
        <button
          type="button"
          className="talmeo-bouton-entete talmeo-mobile-tablet-only"
          aria-label="Menu principal"
          aria-expanded={menuModulesOuvert}
          onClick={basculerMenuModules}
        >
          <Icone nom="menu" taille={20} />
          <span className="talmeo-hide-phone">Modules</span>
        </button>
        <button type="button" className="talmeo-bouton-entete talmeo-desktop-only" onClick={basculerBarre}>
          <Icone nom={barreRepliee ? 'deplier' : 'replier'} taille={18} />
          <span>{barreRepliee ? 'Afficher menu' : 'Masquer menu'}</span>
        </button>
        <img className="talmeo-logo-app" src="./favicon.svg" alt="" aria-hidden="true" width={32} height={32} />
        <span className="talmeo-logo-marque talmeo-desktop-only">
          <img src="./medias/logos/talmeo.svg" alt="TALMEO" height={24} />
        </span>
        <span className="talmeo-entete-titre" ref={titre}>
          {IDENTITE_APPLICATION.nom}
        </span>
      </div>
      <div className="talmeo-entete-droite">
        <button
          type="button"
          className="talmeo-bouton-icone talmeo-hide-phone"
          aria-label="Changer de thème"
          title="Changer de thème"
          onClick={shell.basculerTheme}
        >
          <Icone nom={shell.theme === 'sombre' ? 'mode-clair' : 'mode-sombre'} taille={20} />
        </button>
        {shell.permissions.peutGererParametres && !collab ? (
          <button
            type="button"
            className="talmeo-bouton-icone talmeo-hide-phone"
            aria-label="Paramètres"
            title="Paramètres"
            onClick={() => shell.ouvrirEcran('parametres')}
          >
            <Icone nom="parametres" taille={20} />
          </button>
        ) : null}
        <button
          type="button"
          className="talmeo-bouton-icone talmeo-bouton-cadenas"
          aria-label={collab ? 'Déconnecter la session Wi-Fi' : 'Verrouiller la session'}
          title={collab ? `Déconnexion (${shell.identifiant})` : `Verrouiller (${shell.identifiant})`}
          onClick={() => shell.verrouiller()}
        >
          <Icone nom="cadenas" taille={20} />
        </button>
      </div>
    </header>
  );
}
