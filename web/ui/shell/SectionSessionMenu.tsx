// Last section of the floating menus: theme switch and lock (or Wi-Fi sign-out).

import { useShell } from '../contexteShell';
import { Icone } from '../commun/Icone';

export function SectionSessionMenu({ titre, libelleVerrou, fermer }: { titre: string; libelleVerrou: string; fermer(): void }) {
  const shell = useShell();
  return (
    <>
      <p className="talmeo-menu-section">{titre}</p>
      <button
        type="button"
        className="talmeo-menu-entree"
        onClick={() => {
          shell.basculerTheme();
          fermer();
        }}
      >
        <Icone nom={shell.theme === 'sombre' ? 'mode-clair' : 'mode-sombre'} taille={18} />
        <span>{shell.theme === 'sombre' ? 'Mode clair' : 'Mode sombre'}</span>
      </button>
      <button type="button" className="talmeo-menu-entree talmeo-menu-destructif" onClick={() => shell.verrouiller()}>
        <Icone nom="cadenas" taille={18} />
        <span>{shell.modeCollaborateur ? 'Déconnexion Wi-Fi' : libelleVerrou}</span>
      </button>
    </>
  );
}
