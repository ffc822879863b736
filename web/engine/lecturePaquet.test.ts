import { describe, expect, it } from 'vitest';
import { AssemblagePaquet, decouperPaquet, FICHES_PAR_MORCEAU, lireFichierPaquet } from './lecturePaquet';

const fiches = (n: number, table: string) => Array.from({ length: n }, (_, i) => ({ id: `${table}-${i}`, n: i, accent: 'Paracétamol 500 mg' }));

describe('package read in pieces', () => {
  it.each<[string, unknown]>([
    ['tables of several pieces, an empty one and a value that is not a list', {
      format: 'talmeo-paquet',
      tables: { ventes_comptoir: fiches(2 * FICHES_PAR_MORCEAU + 7, 'v'), stock_medicaments: [], inconnue: { id: 'x' } },
      tombstones: [{ table: 'ventes_comptoir', id: 'v-old' }],
    }],
    ['an exact multiple of the piece size', { tables: { ventes_comptoir: fiches(FICHES_PAR_MORCEAU, 'v') } }],
    ['no tables', { format: 'autre' }],
    ['tables that are not an object', { tables: [1, 2] }],
    ['a list', [1, { a: 2 }]],
    ['null', null],
    ['a number', 42],
  ])('puts back what was parsed: %s', (_nom, valeur) => {
    const assemblage = new AssemblagePaquet();
    const messages = [...decouperPaquet(valeur)];
    expect(messages.filter((m) => m.type === 'morceau').every((m) => m.type === 'morceau' && m.fiches.length <= FICHES_PAR_MORCEAU)).toBe(true);
    // Each message crosses to the page as a structured clone.
    const fins = messages.map((m) => assemblage.prendre(structuredClone(m)));
    expect(fins.indexOf(true)).toBe(messages.length - 1);
    expect(assemblage.invalide).toBe(false);
    expect(assemblage.resultat).toEqual(valeur);
  });

  it('reads a file on the page when there is no Worker, and refuses text that is not UTF-8 JSON', async () => {
    const paquet = { tables: { ventes_comptoir: fiches(3, 'v') } };
    expect(await lireFichierPaquet(new Blob([JSON.stringify(paquet)]))).toEqual(paquet);
    // Two reads at once each get their own file, a failed one does not stop the next.
    const autre = { tables: { stock_medicaments: fiches(2, 's') } };
    const [a, b, c] = await Promise.allSettled([
      lireFichierPaquet(new Blob([JSON.stringify(paquet)])),
      lireFichierPaquet(new Blob(['{'])),
      lireFichierPaquet(new Blob([JSON.stringify(autre)])),
    ]);
    expect(a).toEqual({ status: 'fulfilled', value: paquet });
    expect(b.status).toBe('rejected');
    expect(c).toEqual({ status: 'fulfilled', value: autre });
    await expect(lireFichierPaquet(new Blob(['{"tables":']))).rejects.toThrow();
    await expect(lireFichierPaquet(new Blob([new Uint8Array([0x7b, 0xff, 0x7d])]))).rejects.toThrow();
  });
});
