// Floating modules menu (below desktop width, opened from the header).

import { catalogue } from '../../engine';
import { CadreMenu, EntreeAccueil, EntreesModules, EntreesOutils, SectionMenu } from './SectionMenu';
import { SectionSessionMenu } from './SectionSessionMenu';

const LIBELLES_OUTILS = {
  parametres: 'Paramètres',
  equipe: 'Équipe & Wi-Fi',
  journal: 'Journal SHA-256',
  formation: 'Formation',
  aide: 'Aide interactive',
  apropos: 'À propos',
};

export function MenuModules({ fermer }: { fermer(): void }) {
  return (
    <CadreMenu classe="talmeo-menu-modules" libelle="Menu principal" fermer={fermer}>
      <SectionMenu titre="Navigation">
        <EntreeAccueil />
      </SectionMenu>
      <SectionMenu titre="Modules métier">
        <EntreesModules modules={catalogue} />
      </SectionMenu>
      <SectionMenu titre="Administration & Outils">
        <EntreesOutils libelles={LIBELLES_OUTILS} />
      </SectionMenu>
      <SectionSessionMenu titre="Session & Affichage" libelleVerrou="Verrouiller la session" fermer={fermer} />
    </CadreMenu>
  );
}
