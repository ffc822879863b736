import { describe, expect, it } from 'vitest';
import { acheminerRetour, creerRegistreRetour, type RangRetour } from './retour';

// A back request visits: picker, pending leave, dialogs, menus, views (latest first), previous place.
describe('acheminerRetour', () => {
  function monter(ouverts: { rang: RangRetour; nom: string; prend?: boolean }[], shell: { attente?: boolean; menus?: boolean } = {}) {
    const registre = creerRegistreRetour();
    const journal: string[] = [];
    const retraits = ouverts.map((o) =>
      registre.enregistrer(o.rang, () => {
        journal.push(o.nom);
        return o.prend !== false;
      }),
    );
    const etapes = {
      sortieEnAttente: () => (shell.attente ? (journal.push('attente'), true) : false),
      menusOuverts: () => (shell.menus ? (journal.push('menus'), true) : false),
      precedent: () => void journal.push('precedent'),
    };
    return { registre, journal, retraits, demander: () => acheminerRetour(registre, etapes) };
  }

  it.each([
    { cas: 'rien d’ouvert', ouverts: [], shell: {}, attendu: ['precedent'] },
    { cas: 'le sélecteur de date passe avant la sortie en attente', ouverts: [{ rang: 'selecteur' as const, nom: 'cal' }], shell: { attente: true }, attendu: ['cal'] },
    { cas: 'la sortie en attente passe avant un dialogue', ouverts: [{ rang: 'dialogue' as const, nom: 'sauvegarde' }], shell: { attente: true }, attendu: ['attente'] },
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
