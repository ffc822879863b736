// The module's indicator cards over the listed records.

import { formaterMontant, type ModuleDefinition } from '../../engine';

export function Indicateurs({ module, valeurs, devise }: { module: ModuleDefinition; valeurs: readonly number[]; devise: string }) {
  if (module.indicateurs.length === 0) return null;
  return (
    <div className="talmeo-indicateurs">
      {module.indicateurs.map((ind, i) => (
        <div key={ind.libelle} className="talmeo-carte-indicateur">
          <span className="talmeo-carte-libelle">{ind.libelle}</span>
          <strong className="talmeo-carte-valeur">
            {ind.estMontant ? formaterMontant(valeurs[i], devise) : `${valeurs[i]}${ind.unite ? ` ${ind.unite}` : ''}`}
          </strong>
        </div>
      ))}
    </div>
  );
}
