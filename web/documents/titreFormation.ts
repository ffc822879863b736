// Training certificate (one module) and diploma (the whole course): an A4
// portrait page signed and stamped by the maker.

import type { Content, TDocumentDefinitions } from 'pdfmake/interfaces';
import { enregistrerDefinition, type ResultatExport } from './generateurPdf';
import { CACHET_SVG, EMETTEUR, LOGO_SVG, numeroSupportLisible, PRODUIT, SIGNATAIRE, SIGNATURE_SVG, SLOGAN, VERSION_PRODUIT, VILLE_EMETTEUR } from './marque';
import { COULEURS } from './types';

export interface TrainingTitle {
  /** "diplome" for the diploma of the whole course; anything else is a module certificate. */
  typeTitre: string;
  reference: string;
  apprenant: string;
  moduleNom?: string;
  note?: number | string;
  dateReussite: string;
  dateDelivrance: string;
}

const LARGEUR = 523;

export function nomFichierTitre(titre: TrainingTitle): string {
  return `${titre.typeTitre === 'diplome' ? 'Diplome' : 'Certificat'}-TALMEO-${titre.reference}.pdf`;
}

/** Generator definition of the certificate or diploma. */
export function composerTitreFormation(titre: TrainingTitle): TDocumentDefinitions {
  const diplome = titre.typeTitre === 'diplome';
  const moduleNom = String(titre.moduleNom ?? '');
  const note = titre.note === undefined || titre.note === null || titre.note === '' ? 0 : titre.note;
  const support = numeroSupportLisible();
  const declaration = diplome
    ? `${EMETTEUR} certifie que ${titre.apprenant} a complété et réussi avec succès l'ensemble des 5 modules de la formation officielle à l'utilisation de l'application métier ${PRODUIT} (v${VERSION_PRODUIT}).`
    : `${EMETTEUR} certifie que ${titre.apprenant} a réussi avec succès le module « ${moduleNom} » de la formation officielle à l'utilisation de ${PRODUIT}, avec la note vérifiée de ${note}/20 (seuil requis : 14/20).`;
  const libelle = (t: string): Content => ({ text: t, bold: true, fillColor: COULEURS.zebre });

  const contenu: Content[] = [
    {
      canvas: [
        { type: 'rect', x: 0, y: 0, w: 390, h: 8, color: COULEURS.bleu },
        { type: 'rect', x: 390, y: 0, w: 133, h: 8, color: COULEURS.or },
      ],
      margin: [0, 0, 0, 16],
    },
    {
      columnGap: 10,
      margin: [0, 0, 0, 14],
      columns: [
        {
          width: '*',
          stack: [
            { text: EMETTEUR, fontSize: 16, bold: true, color: COULEURS.bleu },
            { text: SLOGAN, fontSize: 8.5, italics: true, color: COULEURS.secondaire2 },
            { text: `WhatsApp officiel : ${support}`, fontSize: 8.5, color: COULEURS.secondaire, margin: [0, 3, 0, 0] },
          ],
        },
        { width: 130, stack: [{ svg: LOGO_SVG, fit: [120, 60], alignment: 'center' }] },
        {
          width: '*',
          alignment: 'right',
          stack: [
            { text: `Réf. : ${titre.reference}`, fontSize: 9, bold: true },
            { text: `Réussite : ${titre.dateReussite}`, fontSize: 8.5, color: COULEURS.secondaire },
            { text: `Délivré le : ${titre.dateDelivrance}`, fontSize: 8.5, color: COULEURS.secondaire },
          ],
        },
      ],
    },
    {
      canvas: [
        { type: 'line', x1: 0, y1: 0, x2: LARGEUR, y2: 0, lineWidth: 1.8, lineColor: COULEURS.bleu },
        { type: 'line', x1: 0, y1: 3, x2: LARGEUR, y2: 3, lineWidth: 0.9, lineColor: COULEURS.or },
      ],
      margin: [0, 0, 0, 26],
    },
    {
      text: diplome ? 'DIPLÔME OFFICIEL TALMEO DE FIN DE FORMATION' : 'CERTIFICAT OFFICIEL DE RÉUSSITE DE MODULE',
      fontSize: 17, bold: true, color: COULEURS.bleu, alignment: 'center', margin: [0, 0, 0, 14],
    },
    { text: 'Décerné à', fontSize: 11, color: COULEURS.secondaire3, alignment: 'center', margin: [0, 0, 0, 6] },
    { text: titre.apprenant, fontSize: 20, bold: true, alignment: 'center', margin: [0, 0, 0, 18] },
    { text: declaration, fontSize: 11.5, alignment: 'center', lineHeight: 1.5, margin: [24, 0, 24, 24] },
    {
      margin: [24, 0, 24, 28],
      table: {
        widths: ['*', '*'],
        body: [
          [libelle('Application métier'), `${PRODUIT} (v${VERSION_PRODUIT})`],
          diplome ? [libelle('Parcours validé'), 'Intégralité des 5 modules métier'] : [libelle('Module validé'), `${moduleNom} — Note ${note}/20`],
          [libelle('Date de réussite / Date de délivrance'), `${titre.dateReussite} / ${titre.dateDelivrance}`],
        ],
      },
      layout: {
        hLineWidth: () => 0.75,
        vLineWidth: () => 0.75,
        hLineColor: () => COULEURS.lignes,
        vLineColor: () => COULEURS.lignes,
        paddingLeft: () => 8,
        paddingRight: () => 8,
        paddingTop: () => 6,
        paddingBottom: () => 6,
      },
    },
    {
      unbreakable: true,
      columns: [
        { text: '', width: '*' },
        {
          width: 270,
          alignment: 'center',
          stack: [
            { text: `Fait à ${VILLE_EMETTEUR}, le ${titre.dateDelivrance}`, fontSize: 9, color: COULEURS.secondaire2 },
            { text: `POUR ${EMETTEUR}`, fontSize: 8.5, bold: true, color: COULEURS.bleu, margin: [0, 2, 0, 0] },
            { text: 'Le Manager', fontSize: 12, bold: true, margin: [0, 2, 0, 0] },
            {
              columnGap: 10,
              margin: [0, 4, 0, 2],
              columns: [
                { text: '', width: '*' },
                { svg: SIGNATURE_SVG, fit: [118, 76], width: 118 },
                { svg: CACHET_SVG, fit: [94, 94], width: 94 },
                { text: '', width: '*' },
              ],
            },
            { canvas: [{ type: 'line', x1: 20, y1: 0, x2: 250, y2: 0, lineWidth: 1.2, lineColor: COULEURS.or }], margin: [0, 2, 0, 4] },
            { text: SIGNATAIRE, fontSize: 11.5, bold: true, color: COULEURS.bleu },
          ],
        },
      ],
    },
  ];

  return {
    pageSize: 'A4',
    pageOrientation: 'portrait',
    pageMargins: [36, 32, 36, 40],
    info: { title: diplome ? 'Diplôme TALMEO' : 'Certificat TALMEO', creator: PRODUIT, producer: PRODUIT },
    defaultStyle: { font: 'Roboto', fontSize: 10, color: COULEURS.texte },
    // A thin blue and gold frame around the sheet, as on printed diplomas.
    background: (_page, taille) => ({
      canvas: [
        { type: 'rect', x: 14, y: 14, w: taille.width - 28, h: taille.height - 28, lineWidth: 1.2, lineColor: COULEURS.bleu },
        { type: 'rect', x: 19, y: 19, w: taille.width - 38, h: taille.height - 38, lineWidth: 0.6, lineColor: COULEURS.or },
      ],
    }),
    content: contenu,
    footer: (page: number, pages: number): Content => ({
      margin: [36, 8, 36, 14],
      fontSize: 7.5,
      color: COULEURS.secondaire3,
      columns: [
        { text: `${EMETTEUR} — ${SLOGAN} · ${support}`, width: '*' },
        { text: `Réf. ${titre.reference} · Page ${page} / ${pages}`, width: 'auto', alignment: 'right' },
      ],
    }),
  };
}

/** Saves the certificate or diploma (not opened afterwards). */
export async function exporterTitreFormation(titre: TrainingTitle): Promise<ResultatExport> {
  return enregistrerDefinition(composerTitreFormation(titre), nomFichierTitre(titre), false);
}
