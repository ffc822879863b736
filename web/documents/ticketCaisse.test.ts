import { describe, expect, it } from 'vitest';
import type { Fiche } from '../engine';
import { capturerPng, rendreEtLire } from './outilsTestPdf';
import { documentDePage } from './impression';
import { composerTicket, decrireTicket, largeurPoints, pageTicket } from './ticketCaisse';

const structure = { nomOrganisme: 'Pharmacie du Port', mentionsDroite: 'Avenue de la Paix\nTél. +242 06 555 12 34' };

const vente = {
  id: 'v1',
  est_formation: false,
  cree_le: '2026-11-28T09:15:02.417Z',
  numero_vente: 'VTE-2026-0042',
  date_vente: '28/11/2026',
  code_produit: '3400935955838',
  nom_client: 'Mme Ngoma',
  quantite: 2,
  prix_unitaire: 4500,
  montant_verse: 1800,
  statut: 'Partiel / Mutuelle',
  observations: '1 sachet matin et soir\npendant 7 jours',
} as unknown as Fiche;

const lots = [
  { id: 'f', est_formation: true, code_produit: '3400935955838', designation_med: 'Lot de formation' },
  { id: 'l', est_formation: false, code_produit: ' 3400935955838 ', designation_med: 'Amoxicilline 1 g (Boîte 12 sachets)' },
] as unknown as Fiche[];

describe('till receipt', () => {
  it.each([
    [80, 80],
    [58, 58],
  ] as const)('%s mm: a PDF of the paper width, one page as tall as its content, with every part', async (largeur, mm) => {
    const ticket = decrireTicket(vente, lots, { structure, largeur });
    const pdf = await rendreEtLire(composerTicket(ticket), `ticket-${largeur}`);
    capturerPng(pdf.chemin, `ticket-${largeur}`);
    const [l, h] = pdf.taillePage.split(' x ').map(Number);
    expect(l).toBeCloseTo((mm * 72) / 25.4, 0);
    expect(pdf.nombrePages).toBe(1);
    expect(h).toBeGreaterThan(150);
    expect(h).toBeLessThan(700);
    const t = pdf.texte.replace(/\s+/g, ' ');
    for (const attendu of [
      'Pharmacie du Port',
      'Avenue de la Paix',
      'VTE-2026-0042',
      '28/11/2026',
      'Amoxicilline 1 g (Boîte 12 sachets)',
      '2 × 4 500 FCFA',
      'Total TTC 9 000 FCFA',
      'Encaissé client 1 800 FCFA',
      'Part mutuelle / dû 7 200 FCFA',
      'Partiel / Mutuelle',
      '1 sachet matin et soir',
      'Merci de votre confiance',
    ]) {
      expect(t).toContain(attendu);
    }
  });

  it('grows with its content and names the medicine by its code when no stock line has it', async () => {
    const court = await rendreEtLire(composerTicket(decrireTicket({ ...vente, observations: '' } as Fiche, [], { structure })), 'ticket-court');
    const long = await rendreEtLire(
      composerTicket(decrireTicket({ ...vente, observations: Array.from({ length: 30 }, (_, i) => `Ligne ${i}`).join('\n') } as Fiche, [], { structure })),
      'ticket-long',
    );
    const hauteur = (p: { taillePage: string }) => Number(p.taillePage.split(' x ')[1]);
    expect(hauteur(long)).toBeGreaterThan(hauteur(court) + 200);
    expect(long.nombrePages).toBe(1);
    expect(court.texte).toContain('3400935955838');
    expect(court.texte).not.toContain('Conseil pharmacien');
  });

  it('the printable page has the paper width and escapes record text', () => {
    const page = documentDePage(pageTicket(decrireTicket({ ...vente, nom_client: '<img src=x onerror=alert(1)>' } as Fiche, lots, { structure, largeur: 58 })));
    expect(page).toContain('@page{size:58mm auto');
    expect(page).toContain('&lt;img src=x');
    expect(page).not.toContain('<img');
    expect(largeurPoints(80)).toBeCloseTo(226.77, 1);
  });

  it('a ticket of several lines: each box, one total, the payment, the change and the mentions', async () => {
    const lignes = [
      { ...vente, quantite: 2, numero_lot: 'T2', montant_verse: 9000, statut: 'Encaissé', mode_paiement: 'Espèces', montant_recu: 10000, caissier: 'Awa', heure_vente: '09:41' },
      { ...vente, id: 'v2', code_produit: 'MED-PARA', quantite: 1, prix_unitaire: 800, montant_verse: 800, statut: 'Encaissé', mode_paiement: 'Espèces', montant_recu: 10000, observations: '' },
    ] as unknown as Fiche[];
    const lire = (l: readonly Fiche[], duplicata = false) =>
      decrireTicket(l, lots, { structure, duplicata })
        .lignes.map((x) => (x.type === 'valeur' ? `${x.libelle} ${x.valeur}` : x.type === 'texte' ? x.texte : '--'))
        .join('\n');
    const t = lire(lignes);
    for (const attendu of ['Amoxicilline 1 g (Boîte 12 sachets)', 'Lot T2', '2 × 4 500 FCFA 9 000 FCFA', 'MED-PARA', '1 × 800 FCFA 800 FCFA', 'Total TTC 9 800 FCFA', 'Encaissé client 9 800 FCFA', 'Mode de paiement Espèces', 'Montant reçu 10 000 FCFA', 'Rendu 200 FCFA', 'Caissier Awa', 'Date 28/11/2026 09:41']) {
      expect(t).toContain(attendu);
    }
    expect(t).not.toMatch(/DUPLICATA|ANNULÉE|FORMATION/);
    expect(lire(lignes, true)).toContain('DUPLICATA');
    expect(lire(lignes.map((l) => ({ ...l, statut: 'Annulée' })) as Fiche[])).toContain('ANNULÉE');
    expect(lire(lignes.map((l) => ({ ...l, est_formation: true })) as Fiche[])).toContain('FORMATION');
    // On the narrow paper too, every amount stays on its line.
    for (const largeur of [80, 58] as const) {
      const pdf = await rendreEtLire(composerTicket(decrireTicket(lignes, lots, { structure, largeur, duplicata: true })), `ticket-panier-${largeur}`);
      capturerPng(pdf.chemin, `ticket-panier-${largeur}`);
      const texte = pdf.texte.replace(/[ \t]+/g, ' ');
      expect(pdf.nombrePages).toBe(1);
      for (const attendu of ['DUPLICATA', 'Rendu 200 FCFA', 'Total TTC 9 800 FCFA', '1 × 800 FCFA 800 FCFA']) expect(texte).toContain(attendu);
    }
  });
});
