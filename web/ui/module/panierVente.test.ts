import { describe, expect, it } from 'vitest';
import type { Fiche, Valeur } from '../../engine';
import { CLE_PANIER, lignesAEcrire, lignesDuTicket, lirePanier, renduMonnaie, totalTicket, valeursScanVente } from './panierVente';

const amox = { id: 'l1', code_produit: '3400935955838', prix_unitaire: 4500 } as unknown as Fiche;
const para = { id: 'l2', code_produit: 'MED-PARA', prix_unitaire: 800 } as unknown as Fiche;

/** Applies scans one after the other as the form does (each from the latest values). */
function scanner(depart: Record<string, Valeur>, ...boites: [Fiche, string][]) {
  let valeurs = depart;
  for (const [lot, numero] of boites) valeurs = { ...valeurs, ...valeursScanVente(valeurs, lot, numero) };
  return valeurs;
}

describe('sale basket', () => {
  it('a second, different box adds a line; the same box again adds one to its line', () => {
    const v = scanner({ quantite: 0 }, [amox, 'T2'], [para, ''], [amox, 'T2'], [para, ''], [amox, 'T3']);
    // The form holds the last box scanned; the others wait in the basket.
    expect(v).toMatchObject({ code_produit: '3400935955838', numero_lot: 'T3', quantite: 1, prix_unitaire: 4500 });
    expect(lirePanier(v)).toEqual([
      { code_produit: '3400935955838', numero_lot: 'T2', quantite: 2, prix_unitaire: 4500 },
      { code_produit: 'MED-PARA', numero_lot: '', quantite: 2, prix_unitaire: 800 },
    ]);
    expect(totalTicket(v)).toBe(3 * 4500 + 2 * 800);
    expect(lirePanier({ [CLE_PANIER]: '{pas du json' })).toEqual([]);
  });

  it('a new ticket becomes one record per line, sharing the number, the amount cashed spread in order', () => {
    const v = scanner({ numero_vente: 'VTE-9', nom_client: 'Mme Ngoma', statut: 'Encaissé', mode_paiement: 'Espèces', montant_recu: 10000, montant_verse: 5000 }, [amox, 'T2'], [para, '']);
    const demandes = lignesAEcrire(v, undefined, []);
    expect(demandes.map((d) => [d.valeurs.numero_vente, d.valeurs.code_produit, d.valeurs.numero_lot, d.valeurs.quantite, d.valeurs.montant_verse])).toEqual([
      ['VTE-9', '3400935955838', 'T2', 1, 4500],
      ['VTE-9', 'MED-PARA', '', 1, 500],
    ]);
    for (const d of demandes) {
      expect(d.valeurs).not.toHaveProperty(CLE_PANIER);
      expect(d.valeurs).not.toHaveProperty('id');
      expect(d.valeurs).toMatchObject({ nom_client: 'Mme Ngoma', mode_paiement: 'Espèces', montant_recu: 10000 });
    }
    expect(renduMonnaie(10000, 5300)).toBe(4700);
    expect(renduMonnaie('', 5300)).toBeNull();
  });

  it('cancelling one line of a ticket cancels the others, over the versions read', () => {
    const ligne = (id: string, statut: string, cree: string) =>
      ({ id, op_uuid: `op-${id}`, version_enregistrement: 2, cree_le: cree, modifie_le: cree, est_exemple: false, est_formation: false, numero_vente: 'VTE-9', statut, quantite: 1 }) as Fiche;
    const ventes = [ligne('b', 'Encaissé', '2026-12-14T10:00:01Z'), ligne('a', 'Encaissé', '2026-12-14T10:00:00Z'), { ...ligne('z', 'Encaissé', '2026-12-14T10:00:00Z'), numero_vente: 'VTE-10' }];
    const ticket = lignesDuTicket(ventes[0], ventes);
    expect(ticket.map((f) => f.id)).toEqual(['a', 'b']);
    const demandes = lignesAEcrire({ id: 'b', numero_vente: 'VTE-9', statut: 'Annulée', quantite: 1 }, { version: 2, op_uuid: 'op-b' }, ticket);
    expect(demandes.map((d) => [d.valeurs.id, d.valeurs.statut, d.lu?.op_uuid])).toEqual([
      ['b', 'Annulée', 'op-b'],
      ['a', 'Annulée', 'op-a'],
    ]);
    // An edit that does not change the status writes its line alone.
    expect(lignesAEcrire({ id: 'b', numero_vente: 'VTE-9', statut: 'Encaissé', quantite: 3 }, { version: 2, op_uuid: 'op-b' }, ticket)).toHaveLength(1);
  });
});
