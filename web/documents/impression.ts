// Printing: the document description rendered as a self-contained A4 HTML
// page, printed through a hidden frame in browsers and, in the desktop window
// (whose engine prints the main page whatever frame asks), laid into the main
// document under a print-only style sheet.

import { HostBridge, type ResultatAction } from '../bridge/hostBridge';
import { geometrieA4, type Orientation } from './orientations';
import { MARGES_DENSITE } from '../preferences/tableau';
import { imageA4, pageA4, type CelluleA4 } from './pageA4';
import type { AlignementResolu, DocumentDescription } from './types';

/** Escapes a text for HTML content and attribute values. */
export function echapperHtml(texte: unknown): string {
  return String(texte ?? '')
    .replace(/&/g, '&amp;')
    .replace(/</g, '&lt;')
    .replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;')
    .replace(/'/g, '&#39;');
}

function styleCellule(a: AlignementResolu): string {
  return `text-align:${a.h};vertical-align:${a.v};padding:${MARGES_DENSITE[a.pad]}`;
}

/** Style rules of the printed document, every selector under `portee`. */
function regles(portee: string, orientation: Orientation): string {
  const p = portee;
  return `
${p}{font-family:Inter,Arial,sans-serif;color:#111318;background:#fff;-webkit-print-color-adjust:exact;print-color-adjust:exact}
${p} .talmeo-imp-bande{height:5px;background:linear-gradient(to right,#1D3F91 0%,#1D3F91 74%,#E8A808 74%,#E8A808 100%);margin-bottom:10px}
${p} .talmeo-imp-entete{display:grid;grid-template-columns:1fr auto 1fr;gap:14px;align-items:center;padding-bottom:12px;border-bottom:2px solid #1D3F91;margin-bottom:16px}
${p} .talmeo-imp-nom{font-weight:800;color:#1D3F91;font-size:15px}
${p} .talmeo-imp-nom div+div{font-size:12px;font-weight:700}
${p} .talmeo-imp-logo{max-height:54px;max-width:110px;object-fit:contain;display:block}
${p} .talmeo-imp-meta{text-align:right;font-size:11.5px;color:#334155}
${p} h1{text-align:center;font-size:16px;text-transform:uppercase;margin:0 0 14px}
${p} table{width:100%;border-collapse:collapse;border:1pt solid #64748B;font-size:${orientation === 'landscape' ? 11 : 12}px;table-layout:auto}
${p} thead{display:table-header-group}
${p} tr{break-inside:avoid;page-break-inside:avoid}
${p} th{background:#1D3F91;color:#fff;border:0.75pt solid #93A8D8;overflow-wrap:anywhere}
${p} td{border:0.75pt solid #94A3B8;overflow-wrap:anywhere}
${p} tbody tr:nth-child(even) td{background:#F8FAFC}
${p} tbody tr.talmeo-imp-totaux td{background:#E4E7EC;font-weight:bold}
${p} .talmeo-imp-signature{width:270px;margin:24px 0 0 auto;text-align:center;font-size:12px;break-inside:avoid;page-break-inside:avoid}
${p} .talmeo-imp-fonction{font-weight:bold;margin-top:4px}
${p} .talmeo-imp-images{display:flex;justify-content:center;align-items:center;gap:12px;margin-top:6px}
${p} .talmeo-imp-images .talmeo-imp-sig{max-height:66px;max-width:130px}
${p} .talmeo-imp-images .talmeo-imp-cachet{max-height:76px;max-width:76px}
${p} .talmeo-imp-importee{font-size:10px;color:#64748B;font-style:italic}
${p} .talmeo-imp-espace{font-size:11px;color:#64748B;margin:26px 0 34px}
${p} .talmeo-imp-signataire{font-weight:800;color:#1D3F91;margin-top:6px}
${p} .talmeo-imp-pied{margin-top:20px;border-top:1px solid #CBD5E1;padding-top:8px;font-size:10.5px;color:#5A6070;display:flex;justify-content:space-between}
`;
}

const ligneHtml = (cellules: readonly CelluleA4[], balise: 'td' | 'th') =>
  cellules.map((c) => `<${balise} style="${styleCellule(c.alignement)}">${echapperHtml(c.texte)}</${balise}>`).join('');

/**
 * The document's body, drawn from the page model: band, heading, title,
 * table, signature and footer line. The footer names the format only: the
 * printed pages are numbered by nobody here, so no page count is claimed.
 */
function corps(d: DocumentDescription): string {
  const page = pageA4(d);
  const { organisme, logo, mentions } = page.identite;
  const parties: string[] = [
    '<div class="talmeo-imp-bande"></div>',
    `<div class="talmeo-imp-entete"><div class="talmeo-imp-nom">${organisme.map((t) => `<div>${echapperHtml(t)}</div>`).join('')}</div><div>${logo ? `<img class="talmeo-imp-logo" alt="Logo" src="${echapperHtml(logo)}">` : ''}</div><div class="talmeo-imp-meta">${mentions.map((t) => `<div>${echapperHtml(t)}</div>`).join('')}</div></div>`,
    `<h1>${echapperHtml(page.titre)}</h1>`,
  ];
  const t = page.tableau;
  if (t) {
    const lignes = t.lignes.map((ligne) => `<tr>${ligneHtml(ligne, 'td')}</tr>`).join('');
    const totaux = t.totaux ? `<tr class="talmeo-imp-totaux">${ligneHtml(t.totaux, 'td')}</tr>` : '';
    parties.push(`<table><thead><tr>${ligneHtml(t.entetes, 'th')}</tr></thead><tbody>${lignes}${totaux}</tbody></table>`);
  }
  const s = page.signature;
  if (s) {
    const images =
      s.signature || s.cachet
        ? `<div class="talmeo-imp-images">${s.signature ? `<img class="talmeo-imp-sig" alt="Signature" src="${echapperHtml(s.signature)}">` : ''}${s.cachet ? `<img class="talmeo-imp-cachet" alt="Cachet" src="${echapperHtml(s.cachet)}">` : ''}</div><div class="talmeo-imp-importee">${echapperHtml(s.mention)}</div>`
        : `<div class="talmeo-imp-espace">${echapperHtml(s.mention)}</div>`;
    parties.push(
      `<div class="talmeo-imp-signature"><div>${echapperHtml(s.lieuDate)}</div><div class="talmeo-imp-fonction">${echapperHtml(s.fonction)}</div>${images}${s.signataire ? `<div class="talmeo-imp-signataire">${echapperHtml(s.signataire)}</div>` : ''}</div>`,
    );
  }
  parties.push(`<div class="talmeo-imp-pied"><span></span><span>${echapperHtml(page.format)}</span></div>`);
  return parties.join('');
}

function regleDePage(orientation: Orientation): string {
  return `@page{size:A4 ${orientation};margin:${geometrieA4(orientation).margeCssMm}mm}`;
}

/** The printable page of a description, as a complete HTML document. */
export function pagePourImpression(d: DocumentDescription): string {
  const o: Orientation = d.orientation === 'landscape' ? 'landscape' : 'portrait';
  return `<!DOCTYPE html><html lang="fr"><head><meta charset="utf-8"><title>${echapperHtml(d.titre)}</title><style>${regleDePage(o)}
body{margin:0;background:#fff;color:#111318;font-family:Inter,Arial,sans-serif;-webkit-print-color-adjust:exact;print-color-adjust:exact}${regles('.talmeo-impression-doc', o)}</style></head><body><div class="talmeo-impression-doc">${corps(d)}</div></body></html>`;
}

export const ID_ZONE_IMPRESSION = 'talmeo-zone-impression';
let minuterieNettoyage: ReturnType<typeof setTimeout> | undefined;

/** Removes the document laid into the main page for printing (it holds record text). */
export function retirerZoneImpression(): void {
  clearTimeout(minuterieNettoyage);
  document.getElementById(ID_ZONE_IMPRESSION)?.remove();
  document.getElementById(`${ID_ZONE_IMPRESSION}-style`)?.remove();
}

/**
 * Lays a page into the main document, invisible on screen, under a print-only
 * style sheet that hides everything else while printing. It stays until the
 * next print (or a while after it), since the engine may still lay out pages
 * once the print call has returned.
 */
function poserZone(regleDePage: string, reglesZone: (zone: string) => string, html: string): HTMLStyleElement {
  retirerZoneImpression();
  const zone = `#${ID_ZONE_IMPRESSION}`;
  const style = document.createElement('style');
  style.id = `${ID_ZONE_IMPRESSION}-style`;
  style.textContent = `@media screen{${zone}{display:none!important}}
@media print{${regleDePage}
html,body{background:#fff!important;height:auto!important;min-height:0!important;overflow:visible!important;margin:0!important;padding:0!important}
body>*:not(${zone}){display:none!important}
${zone}{display:block!important}}${reglesZone(zone)}`;
  const div = document.createElement('div');
  div.id = ID_ZONE_IMPRESSION;
  div.className = 'talmeo-impression-doc';
  div.innerHTML = html;
  document.head.appendChild(style);
  document.body.appendChild(div);
  return style;
}

/**
 * The page's margins moved from the `@page` rule into the zone's padding
 * (repeated on every printed page): with no page margin left, the browser has
 * no room to print its headers and footers (the page's address, the date,
 * the title).
 */
export function margesDansLaZone(style: HTMLStyleElement, margeMm: number): void {
  style.textContent += `@media print{@page{margin:0}#${ID_ZONE_IMPRESSION}{padding:${margeMm}mm!important;box-decoration-break:clone;-webkit-box-decoration-break:clone}}`;
}

/**
 * Prints the zone laid into the page. The Windows window's engine would add
 * its headers and footers to `print()`: its host prints the page without
 * them, straight to the default printer, and the result says whether it
 * could; when that host cannot (an older engine), the page prints by itself
 * with its margins in the zone. Elsewhere (the Linux window), `print()` as
 * always. Null when printing was started.
 */
async function imprimerZone(style: HTMLStyleElement, paysage: boolean, margeMm: number): Promise<ResultatAction | null> {
  if (HostBridge.hoteWebView2()) {
    await new Promise((fin) => setTimeout(fin, 180));
    const r = await HostBridge.imprimerPageHote(paysage);
    if (r.ok) return null;
    if (!r.repli) return { ok: false, message: r.message };
    margesDansLaZone(style, margeMm);
    imprimerFenetreApres(0);
    return null;
  }
  imprimerFenetreApres(180);
  return null;
}

function imprimerFenetreApres(delaiMs: number): void {
  setTimeout(() => {
    try {
      window.print();
    } catch {
      // no print facility: nothing more to do
    }
  }, delaiMs);
}

/** Desktop window: the document goes into the main page and is printed from there. */
export async function imprimerDansLaFenetre(d: DocumentDescription): Promise<ResultatAction> {
  const o: Orientation = d.orientation === 'landscape' ? 'landscape' : 'portrait';
  const style = poserZone(regleDePage(o), (zone) => regles(zone, o), corps(d));
  const apres = () => {
    window.removeEventListener('afterprint', apres);
    clearTimeout(minuterieNettoyage);
    minuterieNettoyage = setTimeout(retirerZoneImpression, 30000);
  };
  window.addEventListener('afterprint', apres);
  const echec = await imprimerZone(style, o === 'landscape', geometrieA4(o).margeCssMm);
  if (echec) return echec;
  if (HostBridge.hoteWebView2()) return { ok: true, message: "Document envoyé vers l'imprimante par défaut." };
  return { ok: true, message: "Aperçu d'impression A4 envoyé vers l'imprimante." };
}

/** Prints a document through the print dialog. */
export async function imprimerDescription(d: DocumentDescription): Promise<ResultatAction> {
  const description: DocumentDescription = { ...d, orientation: d.orientation === 'landscape' ? 'landscape' : 'portrait' };
  if (HostBridge.hotePresent()) return imprimerDansLaFenetre(description);
  return HostBridge.imprimerDocument(pagePourImpression(description));
}

/** Only inline image data the three renderers share may become an image source. */
export const sourceImageSure = imageA4;

/** A page other than the A4 document (the till receipt): its page rule, style rules under a scope, and body. */
export interface PageAImprimer {
  titre: string;
  /** The `@page` rule (paper size and margins). */
  regleDePage: string;
  /** Style rules, every selector under `portee`. */
  regles: (portee: string) => string;
  /** Body HTML, record text already escaped. */
  corps: string;
  /** The margin of the `@page` rule, in millimetres (moved into the page when printing without it). */
  margeMm: number;
}

/** The page as a complete HTML document. */
export function documentDePage(p: PageAImprimer): string {
  return `<!DOCTYPE html><html lang="fr"><head><meta charset="utf-8"><title>${echapperHtml(p.titre)}</title><style>${p.regleDePage}
body{margin:0;background:#fff}${p.regles('.talmeo-impression-doc')}</style></head><body><div class="talmeo-impression-doc">${p.corps}</div></body></html>`;
}

/**
 * Prints such a page through the same path as the A4 documents: a hidden
 * frame in browsers, laid into the main page in the desktop window.
 */
export async function imprimerPage(p: PageAImprimer): Promise<ResultatAction> {
  if (!HostBridge.hotePresent()) return HostBridge.imprimerDocument(documentDePage(p));
  const style = poserZone(p.regleDePage, p.regles, p.corps);
  minuterieNettoyage = setTimeout(retirerZoneImpression, 60000);
  const echec = await imprimerZone(style, false, p.margeMm);
  return echec ?? { ok: true, message: "Ticket envoyé vers l'imprimante." };
}
