/**
 * Sync packages between two devices in Chromium: two browser profiles (two
 * separate IndexedDBs) of the built application exchange packages both ways
 * from the team screen, the export as a browser download and the import
 * through the file picker. A sale changed on both sides becomes a conflict that
 * the dialog settles on the receiving device, and the settled version travels
 * back; a deletion and a new record travel; training records stay on their device.
 */
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { TRAVAIL } from '../support/delais';
import { lancerChromium, type Navigateur } from '../support/navigateur';
import { servirDist, type Serveur } from '../support/serveurs';
import { premierDemarrage, surveillerErreurs } from '../shell/outils';
import { base, exporterParTelechargement, fichier, importerParSelecteur, ouvrirEquipe, rapportPaquet, vente } from './outilsPaquet';

const rapport = (a: number, m: number, s: number, c: number) =>
  `Synchronisation : ${a} ajouté(s), ${m} mis à jour, ${s} supprimé(s), ${c} conflit(s) à arbitrer.`;

interface Conflit {
  table: string;
  id: string;
  source: string;
  local: Record<string, unknown>;
  distant: Record<string, unknown>;
}

const conflitsStockes = async (page: Page) =>
  (await base<{ valeur: Conflit[] } | null>(page, { table: 'meta', lire: 'conflits_synchronisation' }))?.valeur ?? [];
const ventes = async (page: Page) => base<Record<string, unknown>[]>(page, { table: 'ventes_comptoir', lire: 'tout' });
const journal = async (page: Page) =>
  (await base<{ action: string; cible: string; details: string }[]>(page, { table: 'journal', lire: 'tout' })).map(
    (e) => `${e.action} ${e.cible} ${e.details}`,
  );

describe('paquets de synchronisation entre deux appareils', () => {
  const dossier = mkdtempSync(join(tmpdir(), 'talmeo-paquet-'));
  let serveur: Serveur;
  let appareilA: Navigateur;
  let appareilB: Navigateur;
  beforeAll(async () => {
    serveur = await servirDist();
    appareilA = await lancerChromium();
    appareilB = await lancerChromium();
  });
  afterAll(async () => {
    await appareilA?.fermer();
    await appareilB?.fermer();
    await serveur?.fermer();
    rmSync(dossier, { recursive: true, force: true });
  });

  it('exchange both ways: additions, a deletion, a conflict settled in the dialog, training records kept home', async () => {
    const a = await appareilA.contexte.newPage();
    const b = await appareilB.contexte.newPage();
    const erreurs = [...[a, b].map(surveillerErreurs)];
    await premierDemarrage(a, serveur.url);
    await premierDemarrage(b, serveur.url);

    await base(a, {
      table: 'ventes_comptoir',
      mettre: [vente('commune', 1), vente('supprimee', 1), vente('exercice-a', 1, { est_formation: true })],
    });
    await base(b, { table: 'ventes_comptoir', mettre: [vente('exercice-b', 1, { est_formation: true })] });
    await ouvrirEquipe(a, 1280);
    await ouvrirEquipe(b, 1280);

    // A → B: the first package brings both sales.
    const premier = await exporterParTelechargement(a, dossier);
    expect(premier.nom).toMatch(/^sync-xov-\d{13}\.json$/);
    await expect.poll(() => rapportPaquet(a), TRAVAIL).toBe(`Paquet de synchronisation exporté (incluant 0 suppression(s)). Fichier « ${premier.nom} » téléchargé.`);
    const texte = readFileSync(premier.chemin, 'utf8');
    const paquet = JSON.parse(texte);
    expect(texte).toBe(JSON.stringify(paquet, null, 2));
    expect(Object.keys(paquet)).toEqual(['version_format', 'appareil_emetteur', 'genere_le', 'tables', 'tombstones']);
    expect(paquet.tables.ventes_comptoir.map((f: { id: string }) => f.id).sort()).toEqual(['commune', 'supprimee']);

    const journalB = await journal(b);
    await importerParSelecteur(b, premier.chemin);
    await expect.poll(() => rapportPaquet(b), TRAVAIL).toBe(rapport(2, 0, 0, 0));
    expect((await ventes(b)).map((f) => f.id).sort()).toEqual(['commune', 'exercice-b', 'supprimee']);
    expect(await journal(b)).toEqual(journalB);

    // Each device changes the common sale once (two different changes, both version 2, both based on
    // the first one); A deletes one sale, B records a new one.
    const depuisPremiere = (appareil: string) => ({ op_uuid: `op-commune-2-${appareil}`, op_uuid_base: 'op-commune-1' });
    await base(a, { table: 'ventes_comptoir', mettre: [vente('commune', 2, { quantite: 2, ...depuisPremiere('a') })], supprimer: ['supprimee'] });
    await base(a, {
      table: 'meta',
      mettre: [{ cle: 'tombstones_sync', valeur: [{ table: 'ventes_comptoir', id: 'supprimee', deleted_at: '2026-11-28T10:00:00.000Z', deleted_by: 'Proprietaire' }] }],
    });
    await base(b, { table: 'ventes_comptoir', mettre: [vente('commune', 2, { quantite: 3, ...depuisPremiere('b') }), vente('nouvelle-b', 1)] });

    // A → B: the deletion is applied, the common sale waits in B's conflict list.
    const second = await exporterParTelechargement(a, dossier);
    await expect.poll(() => rapportPaquet(a), TRAVAIL).toMatch(/^Paquet de synchronisation exporté \(incluant 1 suppression\(s\)\)\. /);
    await importerParSelecteur(b, second.chemin);
    await expect.poll(() => rapportPaquet(b), TRAVAIL).toBe(rapport(0, 0, 1, 1));
    expect((await ventes(b)).map((f) => f.id).sort()).toEqual(['commune', 'exercice-b', 'nouvelle-b']);
    const chezB = await conflitsStockes(b);
    expect(chezB).toHaveLength(1);
    expect(chezB[0]).toMatchObject({ table: 'ventes_comptoir', id: 'commune', source: 'paquet', local: { quantite: 3 }, distant: { quantite: 2 } });
    // the journal is read in key order, not in time order
    expect((await journal(b)).filter((e) => e.startsWith('SYNC_TOMBSTONES'))).toEqual(['SYNC_TOMBSTONES sync_locale nb=1']);

    // The import opened the conflict dialog on B: B keeps its own version, which becomes version 3.
    const dialogue = b.getByRole('dialog', { name: /Résolution de conflit de synchronisation/ });
    await dialogue.getByRole('button', { name: 'Garder ma version locale' }).click();
    await expect.poll(async () => (await ventes(b)).find((f) => f.id === 'commune')?.version_enregistrement, TRAVAIL).toBe(3);
    expect((await ventes(b)).find((f) => f.id === 'commune')).toMatchObject({ quantite: 3 });
    await expect.poll(() => conflitsStockes(b), TRAVAIL).toEqual([]);
    await dialogue.waitFor({ state: 'detached', ...TRAVAIL });
    expect((await journal(b)).filter((e) => e.startsWith('CONFLIT_RESOLU_LOCAL'))).toEqual([expect.stringMatching(/version=3$/)]);

    // B → A: the new sale arrives and the settled version replaces A's; training records stayed home.
    const retour = await exporterParTelechargement(b, dossier);
    expect(JSON.parse(readFileSync(retour.chemin, 'utf8')).appareil_emetteur).not.toBe(paquet.appareil_emetteur);
    await importerParSelecteur(a, retour.chemin);
    await expect.poll(() => rapportPaquet(a), TRAVAIL).toBe(rapport(1, 1, 0, 0));
    expect((await ventes(a)).map((f) => f.id).sort()).toEqual(['commune', 'exercice-a', 'nouvelle-b']);
    expect((await ventes(a)).find((f) => f.id === 'commune')).toMatchObject({ quantite: 3, version_enregistrement: 3 });
    expect(await conflitsStockes(a)).toEqual([]);

    // A file that is not a package changes nothing.
    await importerParSelecteur(a, fichier(dossier, 'notes.json', 'pas du JSON'));
    await expect.poll(() => rapportPaquet(a), TRAVAIL).toBe('Fichier de synchronisation invalide.');
    expect(await a.locator('.talmeo-equipe-paquet [data-message-paquet]').getAttribute('class')).toContain('talmeo-avis-erreur');
    expect(erreurs.flat()).toEqual([]);
  });
});
