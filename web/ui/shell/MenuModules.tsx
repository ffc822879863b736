// Floating modules menu (below desktop width, opened from the header).

import { catalogue } from '../../engine';
import { useShell } from '../contexteShell';
import { entreesOutils } from './entreesMenus';
import { EntreeMenu, SectionMenu } from './SectionMenu';
import { SectionSessionMenu } from './SectionSessionMenu';

export function MenuModules({ fermer }: { fermer(): void }) {
  const shell = useShell();
  const outils = entreesOutils(
    {
      parametres: 'Paramètres',
      equipe: 'Équipe & Wi-Fi',
      journal: 'Journal SHA-256',
      formation: 'Formation',
      aide: 'Aide interactive',
      apropos: 'À propos',
    },
    shell.permissions,
    shell.modeCollaborateur,
  );
  const courant = (moduleId: string) => shell.ecran === 'module' && shell.moduleId === moduleId;
  return (
    <>
      <div className="talmeo-voile-menu talmeo-no-print" onClick={fermer} aria-hidden="true" />
      <nav className="talmeo-menu talmeo-menu-modules talmeo-no-print" aria-label="Menu principal">
        <SectionMenu titre="Navigation">
          <EntreeMenu icone="accueil" libelle="Tableau de bord" actif={shell.ecran === 'accueil'} onClick={() => shell.ouvrirEcran('accueil', true)} />
        </SectionMenu>
        <SectionMenu titre="Modules métier">
          {catalogue.map((m) => (
            <EntreeMenu key={m.id} icone={m.icone} libelle={m.nom} actif={courant(m.id)} onClick={() => shell.ouvrirModule(m.id)} />
          ))}
        </SectionMenu>
        <SectionMenu titre="Administration & Outils">
          {outils.map((e) => (
            <EntreeMenu key={e.ecran} icone={e.icone} libelle={e.libelle} actif={shell.ecran === e.ecran} onClick={() => shell.ouvrirEcran(e.ecran)} />
          ))}
        </SectionMenu>
        <SectionSessionMenu titre="Session & Affichage" libelleVerrou="Verrouiller la session" fermer={fermer} />
      </nav>
    </>
  );
}
