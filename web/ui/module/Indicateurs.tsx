// The module's indicator cards over the listed records.

import { formaterMontant, type ModuleDefinition } from '../../engine';

interface Props {
  module: ModuleDefinition;
  valeurs: readonly number[];
  devise: string;
  /** The list is still loading: the values over part of it would mislead. */
  enCours?: boolean;
}

export function Indicateurs({ module, valeurs, devise, enCours = false }: Props) {
  if (module.indicateurs.length === 0) return null;
  return (
    <div className="talmeo-indicateurs">
      {module.indicateurs.map((ind, i) => (
        <div key={ind.libelle} className="talmeo-carte-indicateur">
          <span className="talmeo-carte-libelle">{ind.libelle}</span>
          <strong className="talmeo-carte-valeur">
            {enCours ? '…' : ind.estMontant ? formaterMontant(valeurs[i], devise) : `${valeurs[i]}${ind.unite ? ` ${ind.unite}` : ''}`}
          </strong>
        </div>
      ))}
    </div>
  );
}
