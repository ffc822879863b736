// Bar of the cell alignment tool: target, scope, horizontal and vertical
// alignment, margins and reset.

import type { AlignementH as AlignH, AlignementV as AlignV, Densite } from '../../preferences/tableau';

export type Portee = 'cellule' | 'colonne';

interface Props {
  texteCible: string;
  aCible: boolean;
  portee: Portee;
  onPortee(p: Portee): void;
  onHorizontal(h: AlignH): void;
  onVertical(v: AlignV): void;
  onMarges(d: Densite): void;
  onReinitialiser(): void;
}

export function OutilAlignement(p: Props) {
  return (
    <div className="talmeo-outil-alignement" role="toolbar" aria-label="Alignement et espacement des cellules du tableau">
      <strong>{p.texteCible}</strong>
      <div className="talmeo-groupe" role="group" aria-label="Portée">
        <span>Portée</span>
        {(['cellule', 'colonne'] as const).map((x) => (
          <button key={x} type="button" aria-pressed={p.portee === x} className={`talmeo-bouton-compact talmeo-bouton-petit${p.portee === x ? ' talmeo-actif' : ''}`} onClick={() => p.onPortee(x)}>
            {x === 'cellule' ? 'Cellule' : 'Colonne'}
          </button>
        ))}
      </div>
      <GroupeChoix
        titre="Horizontal"
        choix={[
          ['left', 'Gauche'],
          ['center', 'Centré'],
          ['right', 'Droite'],
        ]}
        actif={p.aCible}
        onChoisir={p.onHorizontal}
      />
      <GroupeChoix
        titre="Vertical"
        choix={[
          ['top', 'Haut'],
          ['middle', 'Milieu'],
          ['bottom', 'Bas'],
        ]}
        actif={p.aCible}
        onChoisir={p.onVertical}
      />
      <GroupeChoix
        titre="Marges"
        choix={[
          ['compact', 'Compact'],
          ['normal', 'Normal'],
          ['confort', 'Confort'],
        ]}
        actif
        onChoisir={p.onMarges}
      />
      <button type="button" className="talmeo-bouton-compact talmeo-bouton-petit" onClick={p.onReinitialiser}>
        Réinitialiser
      </button>
    </div>
  );
}

/** A titled group of small buttons, each applying one value. */
function GroupeChoix<V extends string>({ titre, choix, actif, onChoisir }: { titre: string; choix: readonly (readonly [V, string])[]; actif: boolean; onChoisir(v: V): void }) {
  return (
    <div className="talmeo-groupe" role="group" aria-label={titre}>
      <span>{titre}</span>
      {choix.map(([v, t]) => (
        <button key={v} type="button" className="talmeo-bouton-compact talmeo-bouton-petit" disabled={!actif} onClick={() => onChoisir(v)}>
          {t}
        </button>
      ))}
    </div>
  );
}
