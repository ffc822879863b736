import { describe, expect, it } from 'vitest';
import { catalogue, type Fiche } from '../../engine';
import { etatInitialEspace, reduireEspace, retourEspace, type ActionEspace, type EtatCreationRapide, type EtatEspace } from './etatEspace';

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

describe("the form's overlay (leave confirmation, quick creation)", () => {
  const formulaire = (): EtatEspace =>
    reduireEspace(etatInitialEspace({ module: ventes, filtre: null, memoire: null, orientations }), { type: 'ouvrirFormulaire' });
  const creation = (): EtatCreationRapide => ({ cle: 'lot_id', cible: stock, valeurs: { nom: '' }, erreur: '', enCours: false });
  const suite = (e: EtatEspace, ...actions: ActionEspace[]) => actions.reduce(reduireEspace, e);

  it('holds one overlay at a time; a closing of the other kind leaves it open', () => {
    let e = suite(formulaire(), { type: 'demanderQuitter' });
    expect(e.surcouche).toEqual({ genre: 'quitter' });
    expect(reduireEspace(e, { type: 'demanderQuitter' })).toBe(e);
    // saving the form closes only a leave confirmation
    expect(reduireEspace(e, { type: 'fermerSurcouche', genre: 'creation' })).toBe(e);
    e = suite(e, { type: 'ouvrirCreation', creation: creation() });
    expect(e.surcouche?.genre).toBe('creation');
    expect(reduireEspace(e, { type: 'fermerSurcouche', genre: 'quitter' })).toBe(e);
    expect(reduireEspace(e, { type: 'fermerSurcouche', genre: 'creation' }).surcouche).toBeNull();
    expect(reduireEspace(e, { type: 'fermerSurcouche' }).surcouche).toBeNull();
  });

  it('the quick creation takes typed values and its progress; changes with none open do nothing', () => {
    const e = suite(
      formulaire(),
      { type: 'ouvrirCreation', creation: creation() },
      { type: 'valeurCreation', cle: 'nom', valeur: 'Doliprane' },
      { type: 'modifierCreation', champs: { erreur: '', enCours: true } },
    );
    expect(e.surcouche).toEqual({ genre: 'creation', creation: { ...creation(), valeurs: { nom: 'Doliprane' }, enCours: true } });
    const refus = reduireEspace(e, { type: 'modifierCreation', champs: { enCours: false, erreur: 'Création rapide refusée.' } });
    expect(refus.surcouche).toMatchObject({ creation: { valeurs: { nom: 'Doliprane' }, enCours: false, erreur: 'Création rapide refusée.' } });
    const quitter = suite(formulaire(), { type: 'demanderQuitter' });
    for (const a of [{ type: 'valeurCreation', cle: 'nom', valeur: 'x' }, { type: 'modifierCreation', champs: { erreur: 'x' } }] as ActionEspace[]) {
      expect(reduireEspace(quitter, a)).toBe(quitter);
      expect(reduireEspace(formulaire(), a).surcouche).toBeNull();
    }
  });

  it('back closes the overlay, else the drawer, else the view; a creation being saved stays', () => {
    const cas: [string, EtatEspace, ReturnType<typeof retourEspace>][] = [
      ['leave confirmation', suite(formulaire(), { type: 'demanderQuitter' }, { type: 'tiroir', ouvert: true }), { type: 'fermerSurcouche' }],
      ['quick creation', suite(formulaire(), { type: 'ouvrirCreation', creation: creation() }), { type: 'fermerSurcouche' }],
      ['creation being saved', suite(formulaire(), { type: 'ouvrirCreation', creation: { ...creation(), enCours: true } }), 'attendre'],
      ['drawer over the form', suite(formulaire(), { type: 'tiroir', ouvert: true }), { type: 'tiroir', ouvert: false }],
      ['open form', formulaire(), 'fermerVue'],
      ['open record', suite(formulaire(), { type: 'ouvrirFiche', fiche: fiche('a') }), 'fermerVue'],
      ['bare list', suite(formulaire(), { type: 'revenirListe' }), null],
    ];
    for (const [nom, etat, attendu] of cas) expect(retourEspace(etat), nom).toEqual(attendu);
    // following the back requests from the confirmation empties everything down to the view
    let e = suite(formulaire(), { type: 'demanderQuitter' }, { type: 'tiroir', ouvert: true });
    for (let r = retourEspace(e); r && typeof r === 'object'; r = retourEspace(e)) e = reduireEspace(e, r);
    expect(e).toMatchObject({ surcouche: null, tiroir: false, vue: 'formulaire' });
    expect(retourEspace(e)).toBe('fermerVue');
  });

  it('returning to the list takes the overlay away with the form', () => {
    const e = suite(formulaire(), { type: 'demanderQuitter' }, { type: 'revenirListe' });
    expect(e).toMatchObject({ vue: 'liste', surcouche: null });
  });
});
