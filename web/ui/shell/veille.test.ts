// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { demarrerVeille, SEUIL_PRINCIPAL_MS } from './useVeille';

const MINUTE = 60_000;

function cacher(cache: boolean): void {
  Object.defineProperty(document, 'visibilityState', { value: cache ? 'hidden' : 'visible', configurable: true });
  document.dispatchEvent(new Event('visibilitychange'));
}

describe('idle and background watch', () => {
  let arreter: () => void = () => undefined;
  const rappels = { surInactivite: vi.fn(), surArrierePlan: vi.fn() };
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['Date', 'setInterval', 'clearInterval'] });
    rappels.surInactivite.mockClear();
    rappels.surArrierePlan.mockClear();
    arreter = demarrerVeille(SEUIL_PRINCIPAL_MS, rappels);
  });
  afterEach(() => {
    arreter();
    cacher(false);
    vi.useRealTimers();
  });

  it.each([
    // [idle before hiding, time hidden, expected reason]
    [10, 10, 'inactivite'],
    [0, 15, 'arrierePlan'],
    [3, 14, 'inactivite'],
    [0, 14, null],
  ])('idle %i min, hidden %i min: the return decides at once (%s)', (avant, cache, attendu) => {
    vi.advanceTimersByTime(avant * MINUTE);
    cacher(true);
    vi.advanceTimersByTime(cache * MINUTE);
    cacher(false);
    // A click within the next 15 s tick must not count as activity before the comparison.
    window.dispatchEvent(new Event('pointerdown'));
    vi.advanceTimersByTime(14_000);
    expect(rappels.surInactivite).toHaveBeenCalledTimes(attendu === 'inactivite' ? 1 : 0);
    expect(rappels.surArrierePlan).toHaveBeenCalledTimes(attendu === 'arrierePlan' ? 1 : 0);
  });

  it('a click resets the idle time; 15 minutes without one lock within the next tick', () => {
    vi.advanceTimersByTime(14 * MINUTE);
    window.dispatchEvent(new Event('keydown'));
    vi.advanceTimersByTime(14 * MINUTE);
    expect(rappels.surInactivite).not.toHaveBeenCalled();
    vi.advanceTimersByTime(MINUTE + 15_000);
    expect(rappels.surInactivite).toHaveBeenCalledTimes(1);
  });
});
