// Header of the workspace: module name and count line, then either the
// tools (list view; folded in a drawer on phones) or "Retour à la liste".

import type { ModuleDefinition } from '../../engine';
import type { Orientation } from '../../documents/orientations';
import { ChoixOrientation } from '../commun/ChoixOrientation';
import { OutilsCsv } from './OutilsCsv';
import { SelecteurCsv } from './SelecteurCsv';
import type { CsvModule } from './useCsvModule';

interface Props {
  module: ModuleDefinition;
  sousTitre: string;
  vue: string;
  telephone: boolean;
  tiroir: boolean;
  onTiroir(ouvert: boolean): void;
  onRetourListe(): void;
  orientationListe: Orientation;
  onOrientationListe(o: Orientation): void;
  nombreReglages: number;
  onAlignement(): void;
  aucuneFiche: boolean;
  onApercu(): void;
  onFicheVierge(): void;
  /** Stock module: the PDF list of the lots to pull or to sell first. */
  onLotsARetirer?: () => void;
  peutEcrire: boolean;
  csv: CsvModule;
  onExporterCsv(): void;
}

export function EnteteModule(p: Props) {
  const outil = (action: () => void) => () => {
    p.onTiroir(false);
    action();
  };
  const outils = (
    <div className="talmeo-outils">
      <OutilsCsv csv={p.csv} peutEcrire={p.peutEcrire} aucuneFiche={p.aucuneFiche} outil={outil} onExporter={p.onExporterCsv} />
      <ChoixOrientation type="liste" valeur={p.orientationListe} compact={p.telephone} onChoisir={(o) => outil(() => p.onOrientationListe(o))()} />
      <button
        type="button"
        className="talmeo-bouton-compact"
        title="Ajuster l'alignement horizontal, vertical et les marges de chaque cellule du tableau"
        onClick={outil(p.onAlignement)}
      >
        {`Alignement${p.nombreReglages > 0 ? ` (${p.nombreReglages})` : ''}`}
      </button>
      <button type="button" className="talmeo-bouton-compact" disabled={p.aucuneFiche} onClick={outil(p.onApercu)}>
        Aperçu
      </button>
      <button type="button" className="talmeo-bouton-compact" onClick={outil(p.onFicheVierge)}>
        Fiche vierge
      </button>
      {p.onLotsARetirer && (
        <button type="button" className="talmeo-bouton-compact" onClick={outil(p.onLotsARetirer)}>
          Lots à retirer / à écouler (PDF)
        </button>
      )}
    </div>
  );
  return (
    <header className="talmeo-entete-module">
      <div>
        <h1>{p.module.nom}</h1>
        <p className="talmeo-discret talmeo-compte">{p.sousTitre}</p>
        {p.peutEcrire && <SelecteurCsv csv={p.csv} />}
      </div>
      {p.vue !== 'liste' ? (
        !p.telephone && (
          <button type="button" className="talmeo-bouton-compact" onClick={p.onRetourListe}>
            Retour à la liste
          </button>
        )
      ) : p.telephone ? (
        <div className="talmeo-tiroir">
          <button type="button" className="talmeo-bouton-compact" aria-expanded={p.tiroir} onClick={() => p.onTiroir(!p.tiroir)}>
            {`Outils ${p.tiroir ? '▴' : '▾'}`}
          </button>
          {p.tiroir && outils}
        </div>
      ) : (
        outils
      )}
    </header>
  );
}
