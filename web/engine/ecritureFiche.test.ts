import { describe, expect, it } from 'vitest';
import { storesDeTest } from './baseDeTest';
import { lectureDe, VERSION_MAX, type ChangementFiches, type DemandeEcriture, type IssueEcriture, type OptionsEcriture } from './ecritureFiche';
import type { Fiche, Valeurs } from './types';

const T0 = '2026-11-28T09:15:02.417Z';
const appareil = storesDeTest(T0);

/** A sale as the form would hand it: every required field filled. */
const VENTE: Valeurs = {
  numero_vente: 'VEN-1',
  date_vente: '28/11/2026',
  code_produit: 'PRD-1',
  nom_client: 'Mme Okemba',
  prescripteur: 'Dr Ibara',
  quantite: 3,
  prix_unitaire: 1500,
  montant_verse: 1000,
  statut: 'Payé',
};

describe('the one write command', () => {
  type Cas = {
    nom: string;
    /** A stored record the writer may have read first. */
    avant?: Valeurs;
    demande: (stockee: Fiche | undefined) => DemandeEcriture;
    options?: Partial<OptionsEcriture>;
    attendu: IssueEcriture['statut'];
    verifier?: (issue: IssueEcriture, stockee: Fiche | undefined, apres: Fiche | undefined) => void;
  };
  const cas: Cas[] = [
    {
      nom: 'computes the computed fields from the normalised values',
      demande: () => ({ valeurs: { ...VENTE, id: 'v1', quantite: '4', montant_total: 999_999 }, lu: null }),
      attendu: 'ecrite',
      verifier: (_i, _s, apres) => expect(apres).toMatchObject({ quantite: 4, montant_total: 6000, reste_a_payer: 5000, version_enregistrement: 1, op_uuid_base: '' }),
    },
    {
      nom: 'refuses an unreadable number instead of storing 0',
      demande: () => ({ valeurs: { ...VENTE, id: 'v1', quantite: '12,5 boîtes' }, lu: null }),
      attendu: 'refusee',
      verifier: (i, _s, apres) => {
        expect(i).toMatchObject({ erreurs: { quantite: 'Le champ « Quantité » doit être un nombre.' } });
        expect(apres).toBeUndefined();
      },
    },
    {
      nom: 'refuses a decimal in a whole-number field and an object in a text field',
      demande: () => ({ valeurs: { ...VENTE, id: 'v1', quantite: 2.5, nom_client: { a: 1 } as never }, lu: null }),
      attendu: 'refusee',
      verifier: (i) => expect(Object.keys((i as { erreurs: object }).erreurs).sort()).toEqual(['nom_client', 'quantite']),
    },
    {
      nom: 'full check (form): a missing required field is refused',
      demande: () => ({ valeurs: { ...VENTE, nom_client: '' }, lu: null }),
      options: { controle: 'complet' },
      attendu: 'refusee',
      verifier: (i) => expect(i).toMatchObject({ erreurs: { nom_client: 'Le champ « Patient / Client » est obligatoire.' } }),
    },
    {
      nom: 'type check (imports): a missing required field or date is kept empty',
      demande: () => ({ valeurs: { ...VENTE, id: 'v1', date_vente: '' }, lu: null }),
      attendu: 'ecrite',
      verifier: (_i, _s, apres) => expect(apres?.date_vente).toBe(''),
    },
    {
      nom: 'an edit based on the stored change is written, based on it',
      avant: { ...VENTE, id: 'v1' },
      demande: (s) => ({ valeurs: { id: 'v1', quantite: 5 }, lu: lectureDe(s!) }),
      attendu: 'ecrite',
      verifier: (_i, s, apres) =>
        expect(apres).toMatchObject({ quantite: 5, nom_client: 'Mme Okemba', montant_total: 7500, version_enregistrement: 2, op_uuid_base: s!.op_uuid }),
    },
    {
      nom: 'an edit based on another change with the same version number is a conflict, nothing written',
      avant: { ...VENTE, id: 'v1' },
      demande: (s) => ({ valeurs: { id: 'v1', quantite: 5 }, lu: { version: s!.version_enregistrement, op_uuid: 'une-autre-branche' } }),
      attendu: 'conflit',
      verifier: (i, s, apres) => {
        expect(apres).toEqual(s);
        expect(i).toMatchObject({ stockee: s, proposee: { quantite: 5 } });
      },
    },
    {
      nom: 'an edit of an older version is a conflict',
      avant: { ...VENTE, id: 'v1' },
      demande: () => ({ valeurs: { id: 'v1', quantite: 5 }, lu: { version: 0, op_uuid: '' } }),
      attendu: 'conflit',
    },
    {
      nom: 'a creation whose id exists is a conflict',
      avant: { ...VENTE, id: 'v1' },
      demande: () => ({ valeurs: { ...VENTE, id: 'v1' }, lu: null }),
      attendu: 'conflit',
    },
    {
      nom: 'an edit of a deleted record is a conflict without stored side',
      demande: () => ({ valeurs: { ...VENTE, id: 'v1' }, lu: { version: 1, op_uuid: 'x' } }),
      attendu: 'conflit',
      verifier: (i) => expect(i).toMatchObject({ stockee: null }),
    },
    {
      nom: 'the same change twice is applied once',
      avant: { ...VENTE, id: 'v1', op_uuid: 'op-1' },
      demande: () => ({ valeurs: { ...VENTE, id: 'v1', op_uuid: 'op-1', quantite: 9 }, lu: null }),
      attendu: 'deja_appliquee',
      verifier: (_i, s, apres) => expect(apres).toEqual(s),
    },
    {
      nom: 'the example flag never lands on a real record, the training flag comes from the writer only',
      avant: { ...VENTE, id: 'v1' },
      demande: (s) => ({ valeurs: { id: 'v1', est_exemple: true, est_formation: true }, lu: lectureDe(s!) }),
      attendu: 'ecrite',
      verifier: (_i, _s, apres) => expect(apres).toMatchObject({ est_exemple: false, est_formation: false }),
    },
    {
      nom: "a copy keeps the other device's identity and version, within bounds",
      demande: () => ({
        valeurs: { ...VENTE, id: 'v1', op_uuid: 'op-b', op_uuid_base: 'op-a', version_enregistrement: 7, cree_le: '2026-01-01T00:00:00.000Z' },
        lu: null,
      }),
      options: { copie: true, journal: false },
      attendu: 'ecrite',
      verifier: (_i, _s, apres) =>
        expect(apres).toMatchObject({ op_uuid: 'op-b', op_uuid_base: 'op-a', version_enregistrement: 7, cree_le: '2026-01-01T00:00:00.000Z', montant_total: 4500 }),
    },
    {
      nom: 'a copy with an unbounded version is refused',
      demande: () => ({ valeurs: { ...VENTE, id: 'v1', op_uuid: 'op-b', version_enregistrement: VERSION_MAX * 10 }, lu: null }),
      options: { copie: true },
      attendu: 'refusee',
    },
  ];

  for (const c of cas) {
    it(c.nom, async () => {
      const s = await appareil();
      const stockee = c.avant ? await s.store.enregistrerFiche('ventes_comptoir', c.avant, 'awa') : undefined;
      const issue = await s.store.ecrireFiche('ventes_comptoir', c.demande(stockee), { utilisateur: 'awa', ...c.options });
      expect(issue.statut).toBe(c.attendu);
      c.verifier?.(issue, stockee, await s.store.lireFiche<Fiche>('ventes_comptoir', 'v1'));
    });
  }

  it('journals each written record in the same transaction, except copies asked without journal and training records', async () => {
    const s = await appareil();
    await s.store.ecrireLot(
      'ventes_comptoir',
      [
        { valeurs: { ...VENTE, id: 'a' }, lu: null },
        { valeurs: { ...VENTE, id: 'b', quantite: 'x' }, lu: null },
        { valeurs: { ...VENTE, id: 'c' }, lu: null },
      ],
      { utilisateur: 'awa' },
    );
    await s.store.ecrireFiche('ventes_comptoir', { valeurs: { ...VENTE, id: 'd', op_uuid: 'o', version_enregistrement: 1 }, lu: null }, { utilisateur: 'awa', copie: true, journal: false });
    await s.store.ecrireFiche('ventes_comptoir', { valeurs: { ...VENTE, id: 'e' }, lu: null }, { utilisateur: 'awa', formation: true });
    expect((await s.store.lireJournal()).map((e) => `${e.action} ${e.cible}`)).toEqual(['CREATION ventes_comptoir:a', 'CREATION ventes_comptoir:c']);
    expect((await s.store.lireTable<Fiche>('ventes_comptoir')).map((f) => f.id).sort()).toEqual(['a', 'c', 'd', 'e']);
  });

  it('tells every subscriber of each committed change: writes, deletions, restores, examples', async () => {
    const s = await appareil();
    const recus: ChangementFiches[] = [];
    const arreter = s.store.abonner((c) => recus.push(c));
    await s.store.ecrireFiche('ventes_comptoir', { valeurs: { ...VENTE, id: 'a' }, lu: null }, { utilisateur: 'awa' });
    await s.store.ecrireFiche('ventes_comptoir', { valeurs: { ...VENTE, id: 'a' }, lu: null }, { utilisateur: 'awa' });
    await s.store.supprimerFiches('ventes_comptoir', ['a'], 'awa');
    await s.store.restaurerTables({ stock_medicaments: [] }, 'awa');
    expect(recus.slice(0, 2)).toEqual([
      { table: 'ventes_comptoir', ids: ['a'] },
      { table: 'ventes_comptoir', ids: ['a'] },
    ]);
    expect(recus).toContainEqual({ table: 'stock_medicaments', ids: null });
    arreter();
    const n = recus.length;
    await s.store.genererExemples('awa');
    expect(recus).toHaveLength(n);
  });
});
