// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { echapperHtml, ID_ZONE_IMPRESSION, imprimerDescription, pagePourImpression } from './impression';
import { IMPRESSION_NON_DISPONIBLE } from '../bridge/hostBridge';
import type { DocumentDescription } from './types';

const base: DocumentDescription = {
  titre: 'État — Ventes',
  dateDocument: '13/12/2026',
  reference: 'VTE-1',
  structure: { nomOrganisme: 'Pharmacie du Port', mentionsDroite: 'République du Congo\nDevise : FCFA (XAF)', villeSignature: '', signataireFonction: '' },
  entetes: ['N°', 'Montant'],
  lignes: [['1', '100 FCFA'], ['2', '200 FCFA']],
  ligneTotaux: ['TOTAL (2)', '300 FCFA'],
  alignements: ['center', 'right'],
  signable: true,
  orientation: 'landscape',
};

function analyser(html: string): Document {
  return new DOMParser().parseFromString(html, 'text/html');
}

describe('page imprimable', () => {
  it('échappe chaque texte de la description et n’accepte comme image qu’une donnée en ligne', () => {
    const piege = '<img src=x onerror="alert(1)"> & "guillemets"';
    const d: DocumentDescription = {
      ...base,
      titre: piege,
      reference: piege,
      entetes: [piege, 'b'],
      lignes: [[piege, '<script>alert(2)</script>']],
      ligneTotaux: [piege, ''],
      structure: {
        nomOrganisme: piege, mentionsDroite: piege, villeSignature: piege, signataireFonction: piege, signataireTitre: piege, signataireNom: 'x',
        afficherLogo: true, logoDataUrl: 'javascript:alert(3)', apposerSignature: true, signatureDataUrl: 'data:image/png;base64,AAAA" onload="alert(4)',
      },
    };
    const html = pagePourImpression(d);
    const doc = analyser(html);
    expect(doc.querySelectorAll('script')).toHaveLength(0);
    expect(doc.querySelectorAll('img')).toHaveLength(0);
    expect(doc.querySelectorAll('[onerror],[onload]')).toHaveLength(0);
    expect(doc.title).toBe(piege);
    expect(doc.querySelector('h1')?.textContent).toBe(piege.toLocaleUpperCase('fr-FR'));
    expect(doc.querySelector('th')?.textContent).toBe(piege);
    expect(doc.querySelector('tbody td')?.textContent).toBe(piege);
    expect(html).not.toContain('<script>');
    expect(echapperHtml('a<b & "c" > d')).toBe('a&lt;b &amp; &quot;c&quot; &gt; d');
  });

  it('structure : A4 paysage 10 mm, en-tête répété, lignes insécables, totaux, signature par défaut, pied', () => {
    const html = pagePourImpression(base);
    const doc = analyser(html);
    expect(doc.documentElement.lang).toBe('fr');
    expect(html).toContain('@page{size:A4 landscape;margin:10mm}');
    expect(html).toMatch(/thead\{display:table-header-group\}/);
    expect(html).toMatch(/tr\{break-inside:avoid/);
    expect(html).toMatch(/font-size:11px/);
    expect([...doc.querySelectorAll('th')].map((t) => t.getAttribute('style'))).toEqual([
      'text-align:center;vertical-align:middle;padding:10px 12px',
      'text-align:right;vertical-align:middle;padding:10px 12px',
    ]);
    const totaux = doc.querySelector('tr.talmeo-imp-totaux');
    expect(totaux?.textContent).toBe('TOTAL (2)300 FCFA');
    expect([...doc.querySelectorAll('.talmeo-imp-meta > div')].map((l) => l.textContent)).toEqual(['République du Congo', 'Devise : FCFA (XAF)', 'Réf. : VTE-1', 'Date : 13/12/2026']);
    const signature = doc.querySelector('.talmeo-imp-signature')?.textContent ?? '';
    expect(signature).toContain('Fait à ________, le 13/12/2026');
    expect(signature).toContain('Le Responsable');
    expect(signature).toContain('Signature et cachet');
    // the printed pages are not counted by the page: it claims no page count
    expect(doc.querySelector('.talmeo-imp-pied')?.textContent).toBe('A4 Paysage');
  });

  it('portrait par défaut : 12 mm, police 12 px ; sans en-têtes, pas de tableau ; cellules alignées par leurs réglages', () => {
    const d: DocumentDescription = {
      ...base, orientation: undefined, signable: false,
      alignementsCellules: [[{ h: 'left', v: 'top', pad: 'confort' }, { h: 'center', v: 'bottom', pad: 'compact' }]],
    };
    const html = pagePourImpression(d);
    expect(html).toContain('@page{size:A4 portrait;margin:12mm}');
    expect(html).toMatch(/font-size:12px/);
    const doc = analyser(html);
    expect([...doc.querySelectorAll('tbody tr:first-child td')].map((t) => t.getAttribute('style'))).toEqual([
      'text-align:left;vertical-align:top;padding:14px 16px',
      'text-align:center;vertical-align:bottom;padding:6px 9px',
    ]);
    expect(doc.querySelector('.talmeo-imp-signature')).toBeNull();
    expect(analyser(pagePourImpression({ ...base, entetes: [] })).querySelector('table')).toBeNull();
  });
});

describe('impression', () => {
  afterEach(() => {
    delete (globalThis as Record<string, unknown>).__TALMEO__;
    delete (globalThis as Record<string, unknown>).chrome;
    document.getElementById(ID_ZONE_IMPRESSION)?.remove();
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it('fenêtre de bureau : le document est posé dans la page principale puis la page est imprimée', async () => {
    vi.useFakeTimers();
    (globalThis as Record<string, unknown>).__TALMEO__ = { core: { invoke: async () => '' } };
    const imprimer = vi.fn();
    window.print = imprimer;
    const r = await imprimerDescription({ ...base, titre: 'Stock <A&B>' });
    expect(r).toEqual({ ok: true, message: "Aperçu d'impression A4 envoyé vers l'imprimante." });
    const zone = document.getElementById(ID_ZONE_IMPRESSION);
    expect(zone?.querySelector('h1')?.textContent).toBe('STOCK <A&B>');
    expect(document.getElementById(`${ID_ZONE_IMPRESSION}-style`)?.textContent).toContain('body>*:not(#talmeo-zone-impression){display:none!important}');
    expect(document.querySelectorAll('iframe')).toHaveLength(0);
    vi.advanceTimersByTime(200);
    expect(imprimer).toHaveBeenCalledTimes(1);
    // a second print replaces the first document
    await imprimerDescription({ ...base, titre: 'Second' });
    expect(document.querySelectorAll(`#${ID_ZONE_IMPRESSION}`)).toHaveLength(1);
    expect(document.getElementById(ID_ZONE_IMPRESSION)?.querySelector('h1')?.textContent).toBe('SECOND');
  });

  // The Windows window: the host prints without the browser's headers and footers; an older
  // engine lets the page print by itself with its margins inside the page; a printer failure
  // is the host's message.
  it('fenêtre Windows : imprimée par l’hôte, repli sur print() sans marges de page, échec rapporté', async () => {
    const invoke = vi.fn(async (_commande: string, _args: Record<string, unknown>): Promise<unknown> => null);
    (globalThis as Record<string, unknown>).__TALMEO__ = { core: { invoke } };
    (globalThis as Record<string, unknown>).chrome = { webview: { postMessage: () => undefined } };
    const imprimer = vi.fn();
    window.print = imprimer;
    const style = () => document.getElementById(`${ID_ZONE_IMPRESSION}-style`)?.textContent ?? '';

    const r = await imprimerDescription({ ...base, orientation: 'landscape' });
    expect(r).toEqual({ ok: true, message: "Document envoyé vers l'imprimante par défaut." });
    expect(invoke).toHaveBeenCalledWith('imprimer_page', { paysage: true });
    expect(document.getElementById(ID_ZONE_IMPRESSION)).not.toBeNull();
    expect(style()).not.toContain('@page{margin:0}');

    invoke.mockRejectedValueOnce(IMPRESSION_NON_DISPONIBLE);
    const repli = await imprimerDescription({ ...base, orientation: 'portrait' });
    expect(repli.ok).toBe(true);
    expect(invoke).toHaveBeenLastCalledWith('imprimer_page', { paysage: false });
    await vi.waitFor(() => expect(imprimer).toHaveBeenCalledTimes(1), { timeout: 5000 });
    expect(style()).toContain('@page{margin:0}');
    expect(style()).toMatch(/#talmeo-zone-impression\{padding:\d+(\.\d+)?mm!important/);

    invoke.mockRejectedValueOnce('Impression impossible : aucune imprimante disponible.');
    const echec = await imprimerDescription(base);
    expect(echec).toEqual({ ok: false, message: 'Impression impossible : aucune imprimante disponible.' });
    expect(imprimer).toHaveBeenCalledTimes(1);
  });
});
