// Benchmark of a sale saved in Chromium over the real IndexedDB with 5 000
// stock lots, the option "sales take from the stock" off and on (the write
// then reads the lots, writes the lots it moves and the movements, all in the
// sale's transaction), and of a sale deleted (boxes put back). Prints
// medians; asserts nothing about time. Run by hand:
//   TALMEO_BENCH=1 npx vitest run --config vitest.e2e.config.ts bench/comptoir.bench.e2e.ts

import { describe, expect, it } from 'vitest';
import { pageSurServeurDev } from './outils';

describe('sale saved with 5 000 stock lots', () => {
  const banc = pageSurServeurDev();

  it('prints the figures', async () => {
    const r = (await banc.page.evaluate(`(async () => {
      const m = await import('/engine/index.ts');
      const store = await m.ouvrirRecordStore();
      const mediane = (t) => { const s = [...t].sort((a, b) => a - b); return Math.round(s[Math.floor(s.length / 2)] * 10) / 10; };
      const lots = Array.from({ length: 5000 }, (_, i) => ({ code_produit: 'MED-' + (i % 1250), numero_lot: 'L' + i,
        date_peremption: String(1 + (i % 28)).padStart(2, '0') + '/' + String(1 + (i % 12)).padStart(2, '0') + '/' + (2027 + (i % 3)),
        quantite_stock: 50, prix_unitaire: 1000 }));
      await store.creerFiches('stock_medicaments', lots, 'banc');
      const vendre = async (n) => {
        const t = [];
        for (let i = 0; i < n; i++) {
          const d = performance.now();
          await store.ecrireFiche('ventes_comptoir', { valeurs: { id: 'v-' + n + '-' + i + '-' + Math.random(), code_produit: 'MED-' + (i % 1250), quantite: 3, statut: 'Encaissé' }, lu: null }, { utilisateur: 'banc' });
          t.push(performance.now() - d);
        }
        return mediane(t);
      };
      const sans = await vendre(30);
      await store.reglerVentesDeduisentStock(true, 'banc');
      const avec = await vendre(30);
      const ventes = (await store.lireTable('ventes_comptoir')).slice(-30);
      const t = [];
      for (const v of ventes) { const d = performance.now(); await store.supprimerFiches('ventes_comptoir', [v.id], 'banc'); t.push(performance.now() - d); }
      const mouvements = (await store.lireTable('mouvements_stock')).length;
      store.fermer();
      return { venteSansStockMs: sans, venteAvecStockMs: avec, suppressionAvecStockMs: mediane(t), mouvements };
    })()`)) as Record<string, number>;
    console.log('Vente enregistrée, 5 000 lots :', r);
    expect(r.mouvements).toBeGreaterThan(0);
  });
});
