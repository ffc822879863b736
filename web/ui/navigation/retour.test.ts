import { describe, expect, it } from 'vitest';
import { estEntreeRetour, poserEntreeRetour } from './historique';
import { acheminerRetour, creerRegistreRetour, ecouterEchap, type RangRetour } from './retour';

// A back request visits: picker, dialogs, menus, views (latest first), previous place.
describe('acheminerRetour', () => {
  function monter(ouverts: { rang: RangRetour; nom: string; prend?: boolean }[], shell: { menus?: boolean } = {}) {
    const registre = creerRegistreRetour();
    const journal: string[] = [];
    const retraits = ouverts.map((o) =>
      registre.enregistrer(o.rang, () => {
        journal.push(o.nom);
        return o.prend !== false;
      }),
    );
    const etapes = {
      menusOuverts: () => (shell.menus ? (journal.push('menus'), true) : false),
      precedent: () => void journal.push('precedent'),
    };
    return { registre, journal, retraits, demander: () => acheminerRetour(registre, etapes) };
  }

  it.each([
    { cas: 'rien d’ouvert', ouverts: [], shell: {}, attendu: ['precedent'] },
    {
      cas: 'le sélecteur de date passe avant un dialogue',
      ouverts: [{ rang: 'dialogue' as const, nom: 'sauvegarde' }, { rang: 'selecteur' as const, nom: 'cal' }],
      shell: {},
      attendu: ['cal'],
    },
    { cas: 'un dialogue passe avant les menus', ouverts: [{ rang: 'dialogue' as const, nom: 'conflits' }], shell: { menus: true }, attendu: ['conflits'] },
    { cas: 'les menus passent avant les vues', ouverts: [{ rang: 'vue' as const, nom: 'espace' }], shell: { menus: true }, attendu: ['menus'] },
    {
      cas: 'la vue la plus récente d’abord',
      ouverts: [{ rang: 'vue' as const, nom: 'espace' }, { rang: 'vue' as const, nom: 'apercu' }],
      shell: {},
      attendu: ['apercu'],
    },
    {
      cas: 'une vue qui ne prend pas laisse la suivante, puis la place précédente',
      ouverts: [{ rang: 'vue' as const, nom: 'espace', prend: false }],
      shell: {},
      attendu: ['espace', 'precedent'],
    },
  ])('$cas', ({ ouverts, shell, attendu }) => {
    const m = monter(ouverts, shell);
    m.demander();
    expect(m.journal).toEqual(attendu);
  });

  it('a handler removed while it runs, or removed twice, leaves the others in place', () => {
    const m = monter([
      { rang: 'vue', nom: 'espace' },
      { rang: 'vue', nom: 'apercu' },
    ]);
    m.retraits[1]();
    m.retraits[1]();
    expect(m.demander()).toBe(true);
    expect(m.journal).toEqual(['espace']);
  });
});

describe('what is open, and the keyboard route', () => {
  it('counts registrations as they come and go, and tells its listeners', () => {
    const registre = creerRegistreRetour();
    const vus: number[] = [];
    const desabonner = registre.abonner(() => vus.push(registre.nombre()));
    const a = registre.enregistrer('vue', () => true);
    const b = registre.enregistrer('dialogue', () => true);
    a();
    a();
    b();
    desabonner();
    registre.enregistrer('vue', () => true);
    expect(vus).toEqual([1, 2, 1, 0]);
    expect(registre.nombre()).toBe(1);
  });

  it.each([
    { cas: 'Escape pris', touche: 'Escape', prend: true, attendu: { demandes: 1, empeche: true } },
    { cas: 'Escape sans rien d’ouvert', touche: 'Escape', prend: false, attendu: { demandes: 1, empeche: false } },
    { cas: 'une autre touche', touche: 'Enter', prend: true, attendu: { demandes: 0, empeche: false } },
    { cas: 'Escape déjà traité ailleurs', touche: 'Escape', prend: true, dejaEmpeche: true, attendu: { demandes: 0, empeche: true } },
  ])('$cas', ({ touche, prend, dejaEmpeche, attendu }) => {
    const cible = new EventTarget();
    let demandes = 0;
    const retirer = ecouterEchap(() => (demandes++, prend), cible as unknown as Window);
    const e = new Event('keydown', { cancelable: true });
    Object.assign(e, { key: touche, isComposing: false });
    if (dejaEmpeche) e.preventDefault();
    cible.dispatchEvent(e);
    retirer();
    cible.dispatchEvent(e);
    expect({ demandes, empeche: e.defaultPrevented }).toEqual(attendu);
  });
});

describe('the history entry of the back gesture', () => {
  it('is laid once over the page’s own state, which it keeps', () => {
    const poses: unknown[] = [];
    const historique = {
      state: { page: 'garde' } as unknown,
      pushState(donnees: unknown) {
        poses.push(donnees);
        this.state = donnees;
      },
    };
    poserEntreeRetour(historique);
    poserEntreeRetour(historique);
    expect(poses).toHaveLength(1);
    expect(estEntreeRetour(historique.state)).toBe(true);
    expect(historique.state).toMatchObject({ page: 'garde' });
    expect([null, 3, {}, { talmeoRetour: 'oui' }].map(estEntreeRetour)).toEqual([false, false, false, false]);
  });
});
