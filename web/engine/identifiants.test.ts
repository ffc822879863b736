import { describe, expect, it } from 'vitest';
import { nouvelUuid } from './identifiants';

describe('nouvelUuid', () => {
  it('gives version 4 identifiers, all different, across several refills of its random bytes', () => {
    const vus = new Set<string>();
    for (let i = 0; i < 1000; i++) {
      const u = nouvelUuid();
      expect(u).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
      vus.add(u);
    }
    expect(vus.size).toBe(1000);
  });
});
