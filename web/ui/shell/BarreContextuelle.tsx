// Contextual bar of secondary screens at phone width: back, title, home.

import { useShell } from '../contexteShell';
import { REGISTRE_ECRANS } from '../navigation/registre';
import { Icone } from '../commun/Icone';

export function BarreContextuelle() {
  const shell = useShell();
  const description = REGISTRE_ECRANS[shell.ecran];
  return (
    <div className="talmeo-barre-contextuelle talmeo-phone-only talmeo-no-print">
      <button type="button" className="talmeo-bouton-contexte" onClick={shell.demanderRetour}>
        <Icone nom="retour" taille={18} />
        <span>Retour</span>
      </button>
      <span className="talmeo-contexte-titre">{description.titreDefaut}</span>
      {description.afficherBoutonAccueil ? (
        <button type="button" className="talmeo-bouton-contexte" onClick={() => shell.ouvrirEcran('accueil', true)}>
          <Icone nom="accueil" taille={18} />
          <span>Accueil</span>
        </button>
      ) : (
        <span className="talmeo-contexte-vide" />
      )}
    </div>
  );
}
