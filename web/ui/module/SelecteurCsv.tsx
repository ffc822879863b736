// The hidden file picker of the CSV import. It stays mounted while the
// phone's tool drawer closes, so the chosen file still reaches the import.

import { ACCEPTE_CSV } from '../../engine';
import { SelecteurFichier } from '../commun/SelecteurFichier';
import type { CsvModule } from './useCsvModule';

export function SelecteurCsv({ csv }: { csv: CsvModule }) {
  return <SelecteurFichier selecteur={csv.selecteur} accepte={ACCEPTE_CSV} libelle="Fichier CSV à importer" surFichier={csv.importer} />;
}
