// Floating "Plus" menu above the phone's bottom bar: the modules the bar does
// not show, then the same tools and session entries in shorter words.

import { catalogue } from '../../engine';
import { CadreMenu, EntreeAccueil, EntreesModules, EntreesOutils, SectionMenu } from './SectionMenu';
import { SectionSessionMenu } from './SectionSessionMenu';

const LIBELLES_OUTILS = {
  parametres: 'Paramètres',
  equipe: 'Équipe & Wi-Fi',
  journal: 'Audit SHA-256',
  formation: 'Formation',
  aide: 'Aide',
  apropos: 'À propos',
};

export function MenuPlus({ fermer }: { fermer(): void }) {
  return (
    <CadreMenu classe="talmeo-menu-plus" libelle="Menu Plus" fermer={fermer}>
      <SectionMenu titre="Autres modules">
        <EntreesModules modules={catalogue.slice(3)} />
      </SectionMenu>
      <SectionMenu titre="Administration & Outils">
        <EntreeAccueil />
        <EntreesOutils libelles={LIBELLES_OUTILS} />
      </SectionMenu>
      <SectionSessionMenu titre="Affichage & Session" libelleVerrou="Verrouiller" fermer={fermer} />
    </CadreMenu>
  );
}
