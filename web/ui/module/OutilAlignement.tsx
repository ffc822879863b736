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
          <button key={x} type="button" aria-pressed={p.portee === x} className={`talmeo-btn talmeo-btn-petit${p.portee === x ? ' talmeo-actif' : ''}`} onClick={() => p.onPortee(x)}>
            {x === 'cellule' ? 'Cellule' : 'Colonne'}
          </button>
        ))}
      </div>
      <div className="talmeo-groupe" role="group" aria-label="Horizontal">
        <span>Horizontal</span>
        {(
          [
            ['left', 'Gauche'],
            ['center', 'Centré'],
            ['right', 'Droite'],
          ] as const
        ).map(([v, t]) => (
          <button key={v} type="button" className="talmeo-btn talmeo-btn-petit" disabled={!p.aCible} onClick={() => p.onHorizontal(v)}>
            {t}
          </button>
        ))}
      </div>
      <div className="talmeo-groupe" role="group" aria-label="Vertical">
        <span>Vertical</span>
        {(
          [
            ['top', 'Haut'],
            ['middle', 'Milieu'],
            ['bottom', 'Bas'],
          ] as const
        ).map(([v, t]) => (
          <button key={v} type="button" className="talmeo-btn talmeo-btn-petit" disabled={!p.aCible} onClick={() => p.onVertical(v)}>
            {t}
          </button>
        ))}
      </div>
      <div className="talmeo-groupe" role="group" aria-label="Marges">
        <span>Marges</span>
        {(
          [
            ['compact', 'Compact'],
            ['normal', 'Normal'],
            ['confort', 'Confort'],
          ] as const
        ).map(([v, t]) => (
          <button key={v} type="button" className="talmeo-btn talmeo-btn-petit" onClick={() => p.onMarges(v)}>
            {t}
          </button>
        ))}
      </div>
      <button type="button" className="talmeo-btn talmeo-btn-petit" onClick={p.onReinitialiser}>
        Réinitialiser
      </button>
    </div>
  );
}
