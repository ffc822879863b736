// Phone bottom bar: the first three modules and "Plus".

import { catalogue } from '../../engine';
import { useShell } from '../contexteShell';
import { Icone } from '../commun/Icone';

export function BarreInferieure({ masquee, basculerPlus, plusOuvert }: { masquee: boolean; basculerPlus(): void; plusOuvert: boolean }) {
  const shell = useShell();
  return (
    <nav
      className={masquee ? 'talmeo-barre-inferieure talmeo-bnav-hidden talmeo-no-print' : 'talmeo-barre-inferieure talmeo-no-print'}
      aria-label="Navigation mobile"
    >
      {catalogue.slice(0, 3).map((m) => {
        const actif = shell.ecran === 'module' && shell.moduleId === m.id;
        return (
          <button
            key={m.id}
            type="button"
            className={actif ? 'actif' : ''}
            aria-current={actif ? 'page' : undefined}
            onClick={() => shell.ouvrirModule(m.id)}
          >
            <Icone nom={m.icone} taille={22} />
            <span>{m.nomCourt ?? m.nom}</span>
          </button>
        );
      })}
      <button type="button" className={plusOuvert ? 'actif' : ''} aria-expanded={plusOuvert} onClick={basculerPlus}>
        <Icone nom="bouton-plus" taille={22} />
        <span>Plus</span>
      </button>
    </nav>
  );
}
