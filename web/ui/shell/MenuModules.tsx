// Floating modules menu (below desktop width, opened from the header).

import { catalogue } from '../../engine';
import { useShell } from '../contexteShell';
import { entreesOutils } from './entreesMenus';
import { Icone } from './Icone';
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
  const actif = (vrai: boolean) => (vrai ? 'talmeo-menu-entree actif' : 'talmeo-menu-entree');
  return (
    <>
      <div className="talmeo-voile-menu talmeo-no-print" onClick={fermer} aria-hidden="true" />
      <nav className="talmeo-menu talmeo-menu-modules talmeo-no-print" aria-label="Menu principal">
        <p className="talmeo-menu-section">Navigation</p>
        <button
          type="button"
          className={actif(shell.ecran === 'accueil')}
          aria-current={shell.ecran === 'accueil' ? 'page' : undefined}
          onClick={() => shell.ouvrirEcran('accueil', true)}
        >
          <Icone nom="accueil" taille={18} />
          <span>Tableau de bord</span>
        </button>
        <p className="talmeo-menu-section">Modules métier</p>
        {catalogue.map((m) => {
          const courant = shell.ecran === 'module' && shell.moduleId === m.id;
          return (
            <button
              key={m.id}
              type="button"
              className={actif(courant)}
              aria-current={courant ? 'page' : undefined}
              onClick={() => shell.ouvrirModule(m.id)}
            >
              <Icone nom={m.icone} taille={18} />
              <span>{m.nom}</span>
            </button>
          );
        })}
        <p className="talmeo-menu-section">Administration & Outils</p>
        {outils.map((e) => (
          <button
            key={e.ecran}
            type="button"
            className={actif(shell.ecran === e.ecran)}
            aria-current={shell.ecran === e.ecran ? 'page' : undefined}
            onClick={() => shell.ouvrirEcran(e.ecran)}
          >
            <Icone nom={e.icone} taille={18} />
            <span>{e.libelle}</span>
          </button>
        ))}
        <SectionSessionMenu titre="Session & Affichage" libelleVerrou="Verrouiller la session" fermer={fermer} />
      </nav>
    </>
  );
}
