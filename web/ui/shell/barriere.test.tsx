// @vitest-environment happy-dom
import { act } from 'react';
import { createRoot } from 'react-dom/client';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { BarriereErreur } from './BarriereErreur';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

describe('root error boundary', () => {
  afterEach(() => {
    document.body.innerHTML = '';
    vi.restoreAllMocks();
  });

  it('shows a French message instead of a blank page, and the way back draws the application again', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    let enPanne = true;
    let montages = 0;
    function Ecran() {
      if (enPanne) throw new Error('Objects are not valid as a React child');
      montages += 1;
      return <h1>Tableau de bord — Pharmacie du Plateau</h1>;
    }
    const conteneur = document.createElement('div');
    document.body.append(conteneur);
    const racine = createRoot(conteneur);
    await act(async () => racine.render(<BarriereErreur><Ecran /></BarriereErreur>));

    expect(conteneur.querySelector('[role="alert"] h1')?.textContent).toBe('Affichage interrompu');
    expect(conteneur.textContent).toContain("Une erreur inattendue a empêché l'affichage de cet écran.");
    const bouton = [...conteneur.querySelectorAll('button')].find((b) => b.textContent === 'Revenir au tableau de bord');
    expect(bouton).toBeDefined();

    enPanne = false;
    await act(async () => bouton!.click());
    expect(conteneur.querySelector('h1')?.textContent).toBe('Tableau de bord — Pharmacie du Plateau');
    expect(montages).toBeGreaterThan(0);
    await act(async () => racine.unmount());
  });
});
