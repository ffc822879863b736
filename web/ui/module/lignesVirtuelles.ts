// Windowed table rows: only the rows near the viewport are drawn, between
// two spacer rows that keep the table's full height (the page itself
// scrolls, so the window is the scroller).

import { useLayoutEffect, useRef, useState } from 'react';
import { useWindowVirtualizer } from '@tanstack/react-virtual';

export function useLignesVirtuelles(nombre: number, hauteurEstimee: number) {
  const corps = useRef<HTMLTableSectionElement>(null);
  const [marge, setMarge] = useState(0);
  // After every render: what stands above the table (indicators, bars, messages)
  // may change height. The update is skipped unless the offset really moved.
  // eslint-disable-next-line react-hooks/exhaustive-deps
  useLayoutEffect(() => {
    const el = corps.current;
    if (!el) return;
    const haut = el.getBoundingClientRect().top + window.scrollY;
    if (Math.abs(haut - marge) > 1) setMarge(haut);
  });
  const virtualiseur = useWindowVirtualizer({
    count: nombre,
    estimateSize: () => hauteurEstimee,
    overscan: 12,
    scrollMargin: marge,
  });
  const items = virtualiseur.getVirtualItems();
  const avant = items.length > 0 ? items[0].start - marge : 0;
  const apres = items.length > 0 ? virtualiseur.getTotalSize() - (items[items.length - 1].end - marge) : 0;
  return { corps, items, avant: Math.max(0, avant), apres: Math.max(0, apres), mesurer: virtualiseur.measureElement };
}
