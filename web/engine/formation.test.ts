import 'fake-indexeddb/auto';
import { IDBFactory } from 'fake-indexeddb';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { catalogue, moduleStock, moduleVentes } from './catalogue';
import {
  corrigerEvaluation,
  noterEvaluation,
  nouvelleReferenceCertificat,
  questionsEvaluation,
  referenceDiplome,
  resultatsApprenant,
  type ReponsesEvaluation,
} from './formation';
import { RecordStore } from './recordStore';
import type { ModuleDefinition } from './types';

/** Answers with the first `k` questions right and the others wrong. */
function reponses(module: ModuleDefinition, k: number): ReponsesEvaluation {
  return Object.fromEntries(questionsEvaluation(module).map((q, i) => [q.id, i < k ? q.correcte : (q.correcte + 1) % q.options.length]));
}

describe('evaluation questions', () => {
  it('asks the five questions in order, built from each module of the catalogue', () => {
    for (const module of catalogue) {
      const q = questionsEvaluation(module);
      expect(q.map((x) => x.id)).toEqual(['q1', 'q2', 'q3', 'q4', 'q5']);
      expect(q[0].texte).toBe(`Quel objet métier principal gère le module « ${module.nom} » ?`);
      expect(q[0].options).toEqual([module.objetCentral, 'Un compte cloud distant', "Un réglage d'imprimante système"]);
      expect(q[1].options[q[1].correcte]).toBe(module.champs.find((c) => c.obligatoire)?.libelle);
      expect(q[2].options).toEqual(['Aucun document', module.documents[0].nom, 'Une page web externe']);
      expect(q.map((x) => x.correcte)).toEqual([0, 1, 1, 0, 1]);
    }
    const stock = questionsEvaluation(moduleStock);
    expect(stock[1].options).toEqual(['Clé API distante', 'Code CIP / Réf.', 'Mot de passe serveur']);
    expect(stock[3].options[0]).toBe("Dans un espace d'entraînement isolé qui ne modifie jamais les données réelles");
    expect(stock[4].options[1]).toBe("Imprimer une Fiche vierge depuis la liste puis reporter sans doublon dans l'application");
  });

  it.each([
    ['first required field', moduleStock.champs.map((c, i) => ({ ...c, obligatoire: i === 3 })), 'N° de lot'],
    ['first field when none is required', moduleStock.champs.map((c) => ({ ...c, obligatoire: false })), 'Code CIP / Réf.'],
    ['"Référence" without fields', [], 'Référence'],
  ])('q2 takes the %s', (_cas, champs, attendu) => {
    const q = questionsEvaluation({ ...moduleStock, champs } as ModuleDefinition);
    expect(q[1].options[q[1].correcte]).toBe(attendu);
  });

  it('q3 falls back to "Document {nom} A4" without documents', () => {
    const q = questionsEvaluation({ ...moduleVentes, documents: [] } as ModuleDefinition);
    expect(q[2].options[1]).toBe(`Document ${moduleVentes.nom} A4`);
  });
});

describe('marking', () => {
  const jour1 = new Date(2026, 2, 4, 10, 0, 0, 4821);
  const jour2 = new Date(2026, 5, 9, 10, 0, 0, 17);

  it.each([
    [5, 20, 'reussi', `Évaluation réussie pour « ${moduleStock.nom} » : 20/20 (5/5 bonnes réponses). Certificat officiel débloqué !`],
    [4, 16, 'reussi', `Évaluation réussie pour « ${moduleStock.nom} » : 16/20 (4/5 bonnes réponses). Certificat officiel débloqué !`],
    [3, 12, 'en_cours', 'Note obtenue : 12/20 (3/5). Le seuil requis est de 14/20 — relisez le guide et réessayez.'],
    [0, 0, 'en_cours', 'Note obtenue : 0/20 (0/5). Le seuil requis est de 14/20 — relisez le guide et réessayez.'],
  ])('%i correct answers give %i/20 (%s)', (k, note, etat, message) => {
    const c = corrigerEvaluation(moduleStock, reponses(moduleStock, k), undefined, 'Awa Diop', { maintenant: jour1 });
    expect(c).toMatchObject({ ok: true, note, bonnes: k, message });
    expect(c.resultat).toMatchObject({ id: 'Awa Diop::module1', apprenant_id: 'Awa Diop', module_id: 'module1', etat, note });
    expect(c.resultat?.reference).toMatch(/^CERT-XOV-MODULE1-\d{4}$/);
    if (etat === 'reussi') expect(c.resultat).toMatchObject({ date_reussite: '04/03/2026', date_delivrance: '04/03/2026' });
    else expect(c.resultat).not.toHaveProperty('date_reussite');
  });

  it('refuses fewer than five answers and stores nothing', async () => {
    const store = await RecordStore.ouvrir({ fabrique: new IDBFactory() });
    const { q5: _oubliee, ...quatre } = reponses(moduleStock, 5);
    const r = await noterEvaluation(store, moduleStock, quatre, 'Awa Diop');
    expect(r).toEqual({ ok: false, message: 'Répondez à l\'ensemble des 5 questions avant de valider votre évaluation.' });
    expect(await store.lireResultatsFormation()).toEqual([]);
    store.fermer();
  });

  describe('over the stored result', () => {
    let store: RecordStore;
    beforeEach(async () => {
      store = await RecordStore.ouvrir({ fabrique: new IDBFactory() });
    });
    afterEach(() => store.fermer());

    it('keeps the best mark, the first reference and the first passing date; reports the attempt', async () => {
      const echec = await noterEvaluation(store, moduleStock, reponses(moduleStock, 2), 'Awa Diop', { maintenant: jour1 });
      expect(echec.resultat).toMatchObject({ note: 8, etat: 'en_cours', reference: 'CERT-XOV-MODULE1-4821' });
      expect(echec.resultat).not.toHaveProperty('date_reussite');

      const vingt = await noterEvaluation(store, moduleStock, reponses(moduleStock, 5), 'Awa Diop', { maintenant: jour1 });
      expect(vingt.resultat).toMatchObject({ note: 20, etat: 'reussi', reference: 'CERT-XOV-MODULE1-4821', date_reussite: '04/03/2026' });

      const huit = await noterEvaluation(store, moduleStock, reponses(moduleStock, 2), 'Awa Diop', { maintenant: jour2 });
      expect(huit.message).toBe('Note obtenue : 8/20 (2/5). Le seuil requis est de 14/20 — relisez le guide et réessayez.');
      expect(await store.lireResultatsFormation()).toEqual([
        {
          id: 'Awa Diop::module1',
          apprenant_id: 'Awa Diop',
          module_id: 'module1',
          etat: 'reussi',
          note: 20,
          reference: 'CERT-XOV-MODULE1-4821',
          date_reussite: '04/03/2026',
          date_delivrance: '04/03/2026',
        },
      ]);
    });

    it('gives two accounts bearing the same full name one shared result per module', async () => {
      // The learner is the account's full name: the second "Awa Diop" continues the first one's progress.
      await noterEvaluation(store, moduleStock, reponses(moduleStock, 4), 'Awa Diop', { maintenant: jour1 });
      await noterEvaluation(store, moduleStock, reponses(moduleStock, 1), 'Awa Diop', { maintenant: jour2 });
      await noterEvaluation(store, moduleVentes, reponses(moduleVentes, 5), 'Awa Diop', { maintenant: jour2 });
      await noterEvaluation(store, moduleStock, reponses(moduleStock, 5), 'Paul Mba', { maintenant: jour2 });
      const awa = await resultatsApprenant(store, 'Awa Diop');
      expect(awa.map((r) => [r.module_id, r.note]).sort()).toEqual([['module1', 16], ['module2', 20]]);
      expect((await resultatsApprenant(store, 'Paul Mba')).map((r) => r.note)).toEqual([20]);
    });

    it('draws other digits when a new reference is already held by another learner', async () => {
      await noterEvaluation(store, moduleStock, reponses(moduleStock, 5), 'Awa Diop', { maintenant: jour1 });
      const r = await noterEvaluation(store, moduleStock, reponses(moduleStock, 5), 'Paul Mba', { maintenant: jour1, tirer: () => 77 });
      expect(r.resultat?.reference).toBe('CERT-XOV-MODULE1-0077');
    });
  });
});

describe('references', () => {
  it('follow the formats and keep the clock digits when free', () => {
    expect(nouvelleReferenceCertificat('module2', new Set(), 1_765_432_104_821)).toBe('CERT-XOV-MODULE2-4821');
    expect(nouvelleReferenceCertificat('module2', new Set(['CERT-XOV-MODULE2-4821']), 1_765_432_104_821, () => 5)).toBe('CERT-XOV-MODULE2-0005');
    expect(referenceDiplome(1_765_432_100_042)).toBe('DIPL-XOV-0042');
  });
});
