// The ticked records of a list. Only ticked records that are listed count
// (`cochees`): a record hidden by the search or a filter is never deleted or
// exported unseen.

import { useCallback, useMemo, useState } from 'react';
import type { Fiche } from '../../engine';

export interface Selection {
  ids: ReadonlySet<string>;
  /** The listed records that are ticked, in list order. */
  cochees: readonly Fiche[];
  cocher(id: string): void;
  /** Ticks every listed record, or unticks them all when they all are. */
  toutCocher(): void;
  /** Forgets records that no longer exist. */
  retirer(ids: ReadonlySet<string>): void;
}

export function useSelection(listees: readonly Fiche[]): Selection {
  const [ids, setIds] = useState<ReadonlySet<string>>(() => new Set());
  const cochees = useMemo(() => listees.filter((f) => ids.has(f.id)), [listees, ids]);
  const cocher = useCallback((id: string) => {
    setIds((s) => {
      const n = new Set(s);
      if (n.has(id)) n.delete(id);
      else n.add(id);
      return n;
    });
  }, []);
  const toutCocher = useCallback(() => {
    setIds((s) => (listees.length > 0 && listees.every((f) => s.has(f.id)) ? new Set() : new Set(listees.map((f) => f.id))));
  }, [listees]);
  const retirer = useCallback((partis: ReadonlySet<string>) => {
    setIds((s) => new Set([...s].filter((id) => !partis.has(id))));
  }, []);
  return { ids, cochees, cocher, toutCocher, retirer };
}
