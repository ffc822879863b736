import { describe, expect, it } from 'vitest';
import { catalogue, type Fiche } from '../../engine';
import { etatInitialEspace, reduireEspace, type EtatEspace } from './etatEspace';

const stock = catalogue.find((m) => m.table === 'stock_medicaments')!;
const ventes = catalogue.find((m) => m.table === 'ventes_comptoir')!;
const fiche = (id: string, nom = id) => ({ id, nom }) as unknown as Fiche;
const orientations = { liste: 'portrait', fiche: 'portrait' } as const;

describe('état initial du module', () => {
  const memoire = { recherche: 'para', filtreStatut: 'Encaissé', triColonne: 'date_vente', triSens: 'asc' as const, scrollY: 120 };
  it.each([
    { cas: 'la mémoire de la liste revient', module: ventes, filtre: null, attendu: { recherche: 'para', filtreStatut: 'Encaissé', alerte: null } },
    {
      cas: 'un filtre de navigation remplace la recherche et le statut mémorisés',
      module: ventes,
      filtre: { recherche: 'doli' },
      attendu: { recherche: 'doli', filtreStatut: 'Encaissé', alerte: null },
    },
    { cas: 'une alerte du stock ouvre le stock filtré', module: stock, filtre: { alerte: 'perimes' as const }, attendu: { alerte: 'perimes' } },
    { cas: 'une alerte du stock est ignorée sur les ventes', module: ventes, filtre: { alerte: 'perimes' as const }, attendu: { alerte: null } },
  ])('$cas', ({ module, filtre, attendu }) => {
    const e = etatInitialEspace({ module, filtre, memoire, orientations });
    expect(e).toMatchObject(attendu);
    expect(e.tri).toEqual({ colonne: 'date_vente', sens: 'asc' });
  });
});

describe('reduireEspace', () => {
  const base = (): EtatEspace => etatInitialEspace({ module: ventes, filtre: null, memoire: null, orientations });

  it('an orientation chosen for the list marks the visit; one for the record does not', () => {
    const fiche1 = reduireEspace(base(), { type: 'orientation', document: 'fiche', orientation: 'landscape' });
    expect(fiche1.orientations).toEqual({ liste: 'portrait', fiche: 'landscape' });
    expect(fiche1.listeOrientationChangee).toBe(false);
    const liste = reduireEspace(fiche1, { type: 'orientation', document: 'liste', orientation: 'landscape' });
    expect(liste.listeOrientationChangee).toBe(true);
    expect(reduireEspace(liste, { type: 'orientation', document: 'liste', orientation: 'portrait' }).listeOrientationChangee).toBe(true);
  });

  it('the open record follows reloads and leaves with its deletion', () => {
    let e = reduireEspace(base(), { type: 'ouvrirFiche', fiche: fiche('a', 'avant') });
    e = reduireEspace(e, { type: 'fichesRechargees', fiches: [fiche('b'), fiche('a', 'après')] });
    expect(e.ficheOuverte).toMatchObject({ id: 'a', nom: 'après' });
    // gone from a reload (deleted elsewhere): the view keeps what it showed
    expect(reduireEspace(e, { type: 'fichesRechargees', fiches: [] }).ficheOuverte).toBe(e.ficheOuverte);
    expect(reduireEspace(e, { type: 'fichesSupprimees', ids: new Set(['b']) })).toBe(e);
    const apres = reduireEspace(e, { type: 'fichesSupprimees', ids: new Set(['a']) });
    expect(apres).toMatchObject({ ficheOuverte: null, vue: 'liste' });
  });

  it('sorting a column twice reverses it; clearing the filters drops the alert too', () => {
    let e = reduireEspace(base(), { type: 'trier', colonne: 'montant_total' });
    expect(e.tri).toEqual({ colonne: 'montant_total', sens: 'asc' });
    e = reduireEspace(e, { type: 'trier', colonne: 'montant_total' });
    expect(e.tri.sens).toBe('desc');
    e = { ...e, recherche: 'x', filtreStatut: 'Annulé', alerte: 'rupture' };
    expect(reduireEspace(e, { type: 'effacerFiltres' })).toMatchObject({ recherche: '', filtreStatut: 'TOUS', alerte: null });
  });

  it('the action sheet toggles on the same record and moves to another', () => {
    let e = reduireEspace(base(), { type: 'basculerActions', fiche: fiche('a') });
    expect(e.actionsPour?.id).toBe('a');
    e = reduireEspace(e, { type: 'basculerActions', fiche: fiche('b') });
    expect(e.actionsPour?.id).toBe('b');
    expect(reduireEspace(e, { type: 'basculerActions', fiche: fiche('b') }).actionsPour).toBeNull();
  });
});
