// Last section of the floating menus: theme switch, on a collaborator device
// the change of one's PIN, and lock (or Wi-Fi sign-out).

import { useState } from 'react';
import { useShell } from '../contexteShell';
import { DialogueChangementPin } from './DialogueChangementPin';
import { Icone } from './Icone';

export function SectionSessionMenu({ titre, libelleVerrou, fermer }: { titre: string; libelleVerrou: string; fermer(): void }) {
  const shell = useShell();
  const [changementPin, setChangementPin] = useState(false);
  const changerAcces = shell.changerAccesCollaborateur;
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
      {changerAcces ? (
        <button type="button" className="talmeo-menu-entree" onClick={() => setChangementPin(true)}>
          <Icone nom="cle" taille={18} />
          <span>Modifier mon PIN</span>
        </button>
      ) : null}
      {changerAcces && changementPin ? (
        <DialogueChangementPin
          changerAcces={changerAcces}
          onFermer={() => {
            setChangementPin(false);
            fermer();
          }}
        />
      ) : null}
      <button type="button" className="talmeo-menu-entree talmeo-menu-destructif" onClick={() => shell.verrouiller()}>
        <Icone nom="cadenas" taille={18} />
        <span>{shell.modeCollaborateur ? 'Déconnexion Wi-Fi' : libelleVerrou}</span>
      </button>
    </>
  );
}
