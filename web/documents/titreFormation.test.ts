import { describe, expect, it } from 'vitest';
import { capturerPng, rendreEtLire } from './outilsTestPdf';
import { composerTitreFormation, nomFichierTitre, type TrainingTitle } from './titreFormation';

const base: TrainingTitle = { typeTitre: 'module', reference: 'CERT-2026-0042', apprenant: 'Grâce Nkounkou', moduleNom: 'Ventes comptoir', note: 17, dateReussite: '10/12/2026', dateDelivrance: '13/12/2026' };

describe('titres de formation', () => {
  it.each([
    ['certificat', base, 'Certificat-TALMEO-CERT-2026-0042.pdf', 'CERTIFICAT OFFICIEL DE RÉUSSITE DE MODULE', ['le module « Ventes comptoir »', 'note vérifiée de 17/20 (seuil requis : 14/20)', 'Module validé', 'Ventes comptoir — Note 17/20']],
    ['diplôme', { ...base, typeTitre: 'diplome' }, 'Diplome-TALMEO-CERT-2026-0042.pdf', 'DIPLÔME OFFICIEL TALMEO DE FIN DE FORMATION', ["l'ensemble des 5 modules", 'Parcours validé', 'Intégralité des 5 modules métier']],
  ] as const)('%s : une page A4 portrait avec ses textes', async (nom, titre, fichier, entete, extraits) => {
    expect(nomFichierTitre(titre)).toBe(fichier);
    const pdf = await rendreEtLire(composerTitreFormation(titre), nom === 'diplôme' ? 'diplome' : 'certificat');
    capturerPng(pdf.chemin, nom === 'diplôme' ? 'diplome' : 'certificat');
    const texte = pdf.texte.replace(/\s+/g, ' ');
    expect(pdf.nombrePages).toBe(1);
    expect(pdf.taillePage).toMatch(/^595\.2\d x 841\.8\d$/);
    for (const t of [entete, 'Décerné à', 'Grâce Nkounkou', 'Réf. : CERT-2026-0042', 'Réussite : 10/12/2026', 'Délivré le : 13/12/2026', 'WhatsApp officiel : +242', 'Fait à Brazzaville, le 13/12/2026', 'POUR TALMEO', 'Le Manager', 'TALMEO Verolan (v1.0.1)', 'Réf. CERT-2026-0042 · Page 1 / 1', ...extraits]) {
      expect(texte).toContain(t);
    }
  });

  it('module et note absents : nom vide et note 0', async () => {
    const pdf = await rendreEtLire(composerTitreFormation({ ...base, moduleNom: undefined, note: undefined }), 'certificat-vide');
    expect(pdf.texte.replace(/\s+/g, ' ')).toContain('le module « » de la formation');
    expect(pdf.texte.replace(/\s+/g, ' ')).toContain('note vérifiée de 0/20');
  });
});
