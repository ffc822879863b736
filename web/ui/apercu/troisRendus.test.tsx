// The A4 page is described once (web/documents/pageA4.ts): the PDF, the print
// copy and the on-screen preview must show the same sections with the same
// texts, in the same order. The PDF is rendered for real and read back with
// pdftotext; the print copy and the preview are parsed as HTML.

import { renderToStaticMarkup } from 'react-dom/server';
import { Window } from 'happy-dom';
import { describe, expect, it } from 'vitest';
import { composerPdf } from '../../documents/composerPdf';
import { pagePourImpression } from '../../documents/impression';
import { rendreEtLire } from '../../documents/outilsTestPdf';
import { pageA4, textePied } from '../../documents/pageA4';
import type { DocumentDescription } from '../../documents/types';
import { ApercuDocument } from './ApercuDocument';

const PNG_1PX = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';

const liste: DocumentDescription = {
  titre: 'État des ventes',
  reference: 'VTE-7',
  dateDocument: '13/12/2026',
  structure: {
    nomOrganisme: 'Pharmacie du Port',
    niveaux: ['Officine agréée 42'],
    mentionsDroite: 'République du Congo\nDevise : FCFA',
    villeSignature: 'Pointe-Noire',
    signataireFonction: 'Pharmacien titulaire',
    signataireTitre: 'Dr',
    signataireNom: 'Nadia Mbemba',
    apposerCachet: true,
    cachetDataUrl: PNG_1PX,
  },
  entetes: ['Numéro', 'Client', 'Montant'],
  lignes: [
    ['VTE-1', 'Alpha', '100 FCFA'],
    ['VTE-2', 'Bravo', '200 FCFA'],
  ],
  ligneTotaux: ['TOTAL (2)', '', '300 FCFA'],
  alignements: ['left', 'left', 'right'],
  signable: true,
  orientation: 'portrait',
};

const fiche: DocumentDescription = {
  ...liste,
  titre: 'Fiche vente',
  entetes: ['Rubrique', 'Information enregistrée'],
  lignes: [
    ['Numéro', 'VTE-1'],
    ['Client', 'Alpha'],
  ],
  ligneTotaux: undefined,
  structure: { nomOrganisme: 'Pharmacie du Port' },
  signable: false,
  orientation: 'landscape',
};

function texteHtml(html: string, selecteur: string): string {
  const fenetre = new Window();
  fenetre.document.write(html);
  const texte = fenetre.document.querySelector(selecteur)?.textContent ?? '';
  fenetre.close();
  return texte.replace(/\s+/g, ' ');
}

function texteApercu(d: DocumentDescription, typeDocument: 'liste' | 'fiche'): string {
  const rien = () => undefined;
  const html = renderToStaticMarkup(
    <ApercuDocument
      {...d}
      orientation={d.orientation ?? 'portrait'}
      typeDocument={typeDocument}
      onChangerOrientation={rien}
      onImprimer={rien}
      onTelechargerPdf={rien}
      onOuvrirExterne={rien}
      onFermer={rien}
    />,
  );
  return texteHtml(html, '.talmeo-apercu-feuille');
}

/** The model's texts, section by section, in reading order. */
function sections(d: DocumentDescription): string[] {
  const p = pageA4(d);
  const t = p.tableau;
  return [
    ...p.identite.organisme,
    p.titre,
    ...(t ? [...t.entetes, ...t.lignes.flat(), ...(t.totaux ?? [])].map((c) => c.texte).filter(Boolean) : []),
    ...(p.signature ? [p.signature.lieuDate, p.signature.fonction, p.signature.mention, p.signature.signataire] : []),
  ];
}

/** Each text found after the previous one. */
function dansLOrdre(texte: string, attendus: string[]): string[] {
  const manquants: string[] = [];
  let depuis = 0;
  for (const a of attendus) {
    const i = texte.indexOf(a, depuis);
    if (i < 0) manquants.push(a);
    else depuis = i + a.length;
  }
  return manquants;
}

describe('one A4 page model, three renderers', () => {
  it.each([
    { cas: 'liste portrait avec totaux, cachet et signataire', d: liste, type: 'liste' as const },
    { cas: 'fiche paysage sans signature', d: fiche, type: 'fiche' as const },
  ])('$cas : mêmes sections dans le PDF, la copie imprimée et l’aperçu', async ({ d, type }) => {
    const attendus = sections(d);
    const modele = pageA4(d);
    const pdf = (await rendreEtLire(composerPdf(d), `trois-rendus-${type}`)).texte.replace(/\s+/g, ' ');
    const imprime = texteHtml(pagePourImpression(d), '.talmeo-impression-doc');
    const apercu = texteApercu(d, type);

    for (const [nom, texte] of [
      ['pdf', pdf],
      ['impression', imprime],
      ['aperçu', apercu],
    ] as const) {
      expect({ nom, manquants: dansLOrdre(texte, attendus) }).toEqual({ nom, manquants: [] });
      for (const m of modele.identite.mentions) expect(texte, nom).toContain(m);
      expect(texte, nom).toContain(modele.format);
      // a mention only one renderer used to print
      expect(texte, nom).not.toContain('Format :');
      expect(texte.includes('Fait à'), nom).toBe(d.signable);
    }
    // the two renderers that number their pages number them alike
    expect(pdf).toContain(textePied(modele, 1, 1));
    expect(apercu).toContain(textePied(modele, 1, 1));
  });
});

describe('the page model’s images', () => {
  it('keep inline WebP for the print copy and the preview (the PDF path redraws it as PNG first), and refuse anything else', () => {
    const webp = 'data:image/webp;base64,UklGRg==';
    const d: DocumentDescription = { ...liste, structure: { ...liste.structure, afficherLogo: true, logoDataUrl: webp } };
    expect(pageA4(d).identite.logo).toBe(webp);
    expect(pagePourImpression(d)).toContain(`src="${webp}"`);
    expect(JSON.stringify(composerPdf(d).content)).not.toContain('image/webp');
    for (const refusee of ['https://exemple.org/logo.png', 'data:image/svg+xml;base64,PHN2Zz4=', 'data:image/png;base64,AA" onload="x']) {
      expect(pageA4({ ...d, structure: { ...d.structure, logoDataUrl: refusee } }).identite.logo).toBeNull();
    }
  });
});
