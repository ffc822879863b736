// Floating "Plus" menu above the phone's bottom bar.

import { catalogue } from '../../engine';
import { useShell } from '../contexteShell';
import { entreesOutils } from './entreesMenus';
import { EntreeMenu, SectionMenu } from './SectionMenu';
import { SectionSessionMenu } from './SectionSessionMenu';

export function MenuPlus({ fermer }: { fermer(): void }) {
  const shell = useShell();
  const outils = entreesOutils(
    {
      parametres: 'Paramètres',
      equipe: 'Équipe & Wi-Fi',
      journal: 'Audit SHA-256',
      formation: 'Formation',
      aide: 'Aide',
      apropos: 'À propos',
    },
    shell.permissions,
    shell.modeCollaborateur,
  );
  const courant = (moduleId: string) => shell.ecran === 'module' && shell.moduleId === moduleId;
  return (
    <>
      <div className="talmeo-voile-menu talmeo-no-print" onClick={fermer} aria-hidden="true" />
      <nav className="talmeo-menu talmeo-menu-plus talmeo-no-print" aria-label="Menu Plus">
        <SectionMenu titre="Autres modules">
          {catalogue.slice(3).map((m) => (
            <EntreeMenu key={m.id} icone={m.icone} libelle={m.nom} actif={courant(m.id)} onClick={() => shell.ouvrirModule(m.id)} />
          ))}
        </SectionMenu>
        <SectionMenu titre="Administration & Outils">
          <EntreeMenu icone="accueil" libelle="Tableau de bord" actif={shell.ecran === 'accueil'} onClick={() => shell.ouvrirEcran('accueil', true)} />
          {outils.map((e) => (
            <EntreeMenu key={e.ecran} icone={e.icone} libelle={e.libelle} actif={shell.ecran === e.ecran} onClick={() => shell.ouvrirEcran(e.ecran)} />
          ))}
        </SectionMenu>
        <SectionSessionMenu titre="Affichage & Session" libelleVerrou="Verrouiller" fermer={fermer} />
      </nav>
    </>
  );
}
