// Floating "Plus" menu above the phone's bottom bar.

import { catalogue } from '../../engine';
import { useShell } from '../contexteShell';
import { entreesOutils } from './entreesMenus';
import { Icone } from './Icone';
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
  const classe = (actif: boolean) => (actif ? 'talmeo-menu-entree actif' : 'talmeo-menu-entree');
  return (
    <>
      <div className="talmeo-voile-menu talmeo-no-print" onClick={fermer} aria-hidden="true" />
      <nav className="talmeo-menu talmeo-menu-plus talmeo-no-print" aria-label="Menu Plus">
        <p className="talmeo-menu-section">Autres modules</p>
        {catalogue.slice(3).map((m) => {
          const courant = shell.ecran === 'module' && shell.moduleId === m.id;
          return (
            <button key={m.id} type="button" className={classe(courant)} onClick={() => shell.ouvrirModule(m.id)}>
              <Icone nom={m.icone} taille={18} />
              <span>{m.nom}</span>
            </button>
          );
        })}
        <p className="talmeo-menu-section">Administration & Outils</p>
        <button
          type="button"
          className={classe(shell.ecran === 'accueil')}
          onClick={() => shell.ouvrirEcran('accueil', true)}
        >
          <Icone nom="accueil" taille={18} />
          <span>Tableau de bord</span>
        </button>
        {outils.map((e) => (
          <button key={e.ecran} type="button" className={classe(shell.ecran === e.ecran)} onClick={() => shell.ouvrirEcran(e.ecran)}>
            <Icone nom={e.icone} taille={18} />
            <span>{e.libelle}</span>
          </button>
        ))}
        <SectionSessionMenu titre="Affichage & Session" libelleVerrou="Verrouiller" fermer={fermer} />
      </nav>
    </>
  );
}
