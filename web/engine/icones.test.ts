import { readdirSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { catalogue } from './catalogue';
import { NOMS_ICONES } from './icones';

describe('icon names', () => {
  it('name exactly the SVG files of web/icones, and every module names one of them', () => {
    const fichiers = readdirSync(join(import.meta.dirname, '..', 'icones'))
      .filter((f) => f.endsWith('.svg'))
      .map((f) => f.slice(0, -4))
      .sort();
    expect([...NOMS_ICONES].sort()).toEqual(fichiers);
    for (const m of catalogue) expect(NOMS_ICONES).toContain(m.icone);
  });
});
