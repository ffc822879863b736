// @vitest-environment happy-dom
import { act, useState } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, describe, expect, it } from 'vitest';
import { avecOccupation } from './etatOccupation';
import { ZoneOccupation } from './Occupation';
import { creerRegistreRetour, ZoneRetour } from '../navigation/retour';
import { Dialogue } from './Dialogue';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let racine: Root | null = null;
afterEach(() => {
  act(() => racine?.unmount());
  racine = null;
  document.body.innerHTML = '';
});

const noms = () => [...document.querySelectorAll('[role="dialog"]')].map((d) => d.getAttribute('aria-label'));
const echap = () => act(() => void window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', cancelable: true })));

/** A sheet, and over it a confirmation that may be busy. */
function Essai({ occupe }: { occupe: boolean }) {
  const [feuille, setFeuille] = useState(true);
  const [confirmation, setConfirmation] = useState(true);
  return (
    <>
      {feuille && (
        <Dialogue nom="Feuille" onFermer={() => setFeuille(false)}>
          <button type="button">Ouvrir</button>
        </Dialogue>
      )}
      {confirmation && (
        <Dialogue nom="Confirmation" onFermer={() => setConfirmation(false)} occupe={occupe}>
          <button type="button">Annuler</button>
        </Dialogue>
      )}
    </>
  );
}

function monter(occupe: boolean) {
  const registre = creerRegistreRetour();
  const element = document.body.appendChild(document.createElement('div'));
  racine = createRoot(element);
  const dessiner = (o: boolean) =>
    act(() =>
      racine!.render(
        <ZoneRetour registre={registre}>
          <Essai occupe={o} />
        </ZoneRetour>,
      ),
    );
  dessiner(occupe);
  return { registre, dessiner };
}

describe('Dialogue', () => {
  it('Escape closes the top dialog only, then the one under it; the registry counts what is open', () => {
    const { registre } = monter(false);
    expect(noms()).toEqual(['Feuille', 'Confirmation']);
    expect(registre.nombre()).toBe(2);
    echap();
    expect(noms()).toEqual(['Feuille']);
    echap();
    expect(noms()).toEqual([]);
    expect(registre.nombre()).toBe(0);
  });

  it('while busy nothing closes it, and the request does not fall through to the dialog under it', () => {
    const { dessiner } = monter(true);
    echap();
    const voile = document.querySelectorAll('[role="dialog"]')[1].parentElement!;
    act(() => void voile.dispatchEvent(new MouseEvent('mousedown', { bubbles: true })));
    expect(noms()).toEqual(['Feuille', 'Confirmation']);
    expect(document.querySelectorAll('[role="dialog"]')[1].getAttribute('aria-busy')).toBe('true');
    dessiner(false);
    act(() => void voile.dispatchEvent(new MouseEvent('mousedown', { bubbles: true })));
    expect(noms()).toEqual(['Feuille']);
  });

  it('takes the keyboard focus when it opens and gives it back when it closes', () => {
    const avant = document.body.appendChild(document.createElement('button'));
    avant.focus();
    monter(false);
    expect(document.activeElement?.getAttribute('aria-label')).toBe('Confirmation');
    echap();
    echap();
    expect(document.activeElement).toBe(avant);
  });
});

describe('the busy indicator', () => {
  it('shows the work’s text while it runs, once for overlapping work, and goes away after a failure', async () => {
    const element = document.body.appendChild(document.createElement('div'));
    racine = createRoot(element);
    act(() => racine!.render(<ZoneOccupation />));
    const indicateur = () => document.querySelector('.talmeo-occupation[role="status"]')?.textContent ?? null;
    let finir!: () => void;
    let premiere!: Promise<void>;
    await act(async () => {
      premiere = avecOccupation('Génération du PDF A4…', () => new Promise<void>((f) => (finir = f)));
    });
    expect(indicateur()).toBe('Génération du PDF A4…');
    expect(document.body.getAttribute('aria-busy')).toBe('true');
    await act(async () => {
      await avecOccupation('Autre travail…', () => Promise.reject(new Error('x'))).catch(() => undefined);
    });
    expect(document.querySelectorAll('.talmeo-occupation')).toHaveLength(1);
    await act(async () => {
      finir();
      await premiere;
    });
    expect(indicateur()).toBeNull();
    expect(document.body.hasAttribute('aria-busy')).toBe(false);
  });
});
