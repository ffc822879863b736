// The hidden file picker of the CSV import. It stays mounted while the
// phone's tool drawer closes, so the chosen file still reaches the import.

import { ACCEPTE_CSV } from '../../engine';
import type { CsvModule } from './useCsvModule';

export function SelecteurCsv({ csv }: { csv: CsvModule }) {
  return (
    <input
      ref={csv.selecteur}
      type="file"
      accept={ACCEPTE_CSV}
      hidden
      aria-label="Fichier CSV à importer"
      onChange={(e) => {
        const fichier = e.target.files?.[0];
        // Reset so that the same file can be chosen again.
        e.target.value = '';
        if (fichier) csv.importer(fichier);
      }}
    />
  );
}
