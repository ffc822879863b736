// The two CSV tools of the workspace: "Importer CSV" (opens the file
// picker; only for roles that may write) and "CSV" (export of the listed
// records, disabled when none is listed).

import type { CsvModule } from './useCsvModule';

interface Props {
  csv: CsvModule;
  peutEcrire: boolean;
  aucuneFiche: boolean;
  /** Wraps a tool action (closes the phone drawer first). */
  outil(action: () => void): () => void;
  onExporter(): void;
}

export function OutilsCsv({ csv, peutEcrire, aucuneFiche, outil, onExporter }: Props) {
  return (
    <>
      {peutEcrire && (
        <button type="button" className="talmeo-bouton-compact" disabled={csv.importEnCours} aria-busy={csv.importEnCours} onClick={outil(csv.choisirFichier)}>
          {csv.importEnCours ? 'Import CSV…' : 'Importer CSV'}
        </button>
      )}
      <button type="button" className="talmeo-bouton-compact" disabled={aucuneFiche} onClick={outil(onExporter)}>
        CSV
      </button>
    </>
  );
}
