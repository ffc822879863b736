// Sidebar from tablet width: full labels on desktop, short ones on tablets.

import { catalogue } from '../../engine';
import { useShell, type CleEcran } from '../contexteShell';
import { entreesOutils } from './entreesMenus';
import { Icone } from '../commun/Icone';
import type { NomIcone } from '../../engine/icones';

export function BarreLaterale({ repliee }: { repliee: boolean }) {
  const shell = useShell();
  const outils = entreesOutils(
    { equipe: 'Équipe', journal: 'Audit', formation: 'Formation', aide: 'Aide', apropos: 'À propos' },
    shell.permissions,
    shell.modeCollaborateur,
  );
  const bouton = (cle: string, actif: boolean, icone: NomIcone, long: string, court: string, action: () => void) => (
    <button
      key={cle}
      type="button"
      className={actif ? 'talmeo-lateral-entree actif' : 'talmeo-lateral-entree'}
      aria-current={actif ? 'page' : undefined}
      title={long}
      onClick={action}
    >
      <Icone nom={icone} taille={18} />
      <span className="talmeo-libelle-long">{long}</span>
      <span className="talmeo-libelle-court">{court}</span>
    </button>
  );
  const ecranActif = (e: CleEcran) => shell.ecran === e;
  return (
    <nav className={repliee ? 'talmeo-lateral replie talmeo-no-print' : 'talmeo-lateral talmeo-no-print'} aria-label="Navigation principale">
      {bouton('accueil', ecranActif('accueil'), 'accueil', 'Accueil', 'Accueil', () => shell.ouvrirEcran('accueil', true))}
      <hr />
      {catalogue.map((m) =>
        bouton(
          m.id,
          shell.ecran === 'module' && shell.moduleId === m.id,
          m.icone,
          m.nom,
          m.nomCourt ?? m.nom,
          () => shell.ouvrirModule(m.id),
        ),
      )}
      <hr />
      {outils.map((e) => bouton(e.ecran, ecranActif(e.ecran), e.icone, e.libelle, e.libelle, () => shell.ouvrirEcran(e.ecran)))}
    </nav>
  );
}
