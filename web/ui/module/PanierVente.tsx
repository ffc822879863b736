// Under the sale form: the boxes of the customer's purchase scanned before
// the one in the form, the ticket's total, and for a cash payment the change
// to give back, computed as the amount received is typed.

import { formaterMontant, num, type Fiche } from '../../engine';
import { nomMedicament } from '../../documents/ticketCaisse';
import { lirePanier, renduMonnaie, totalTicket } from './panierVente';
import type { ValeursFormulaire } from '../formulaire/etatFormulaire';

interface Props {
  valeurs: ValeursFormulaire;
  devise: string;
  lots: readonly Fiche[];
  onRetirer(index: number): void;
}

export function PanierVente({ valeurs, devise, lots, onRetirer }: Props) {
  const panier = lirePanier(valeurs);
  const total = totalTicket(valeurs);
  const especes = valeurs.mode_paiement === 'Espèces';
  const rendu = especes ? renduMonnaie(valeurs.montant_recu, num(valeurs.montant_verse)) : null;
  if (panier.length === 0 && rendu === null) return null;
  const argent = (v: number) => formaterMontant(v, devise);
  return (
    <section className="talmeo-panier" aria-label="Panier de la vente">
      {panier.length > 0 && (
        <>
          <h3>{`Autres boîtes du ticket (${panier.length})`}</h3>
          <ul>
            {panier.map((l, i) => (
              <li key={`${l.code_produit}|${l.numero_lot}|${i}`}>
                <span className="talmeo-panier-nom">
                  <strong>{nomMedicament({ code_produit: l.code_produit, est_formation: valeurs.est_formation === true } as unknown as Fiche, lots)}</strong>
                  {l.numero_lot && <span className="talmeo-discret">{` · Lot ${l.numero_lot}`}</span>}
                </span>
                <span>{`${l.quantite} × ${argent(l.prix_unitaire)}`}</span>
                <strong>{argent(l.quantite * l.prix_unitaire)}</strong>
                <button type="button" className="talmeo-bouton-compact talmeo-bouton-petit" aria-label={`Retirer la ligne ${i + 1}`} onClick={() => onRetirer(i)}>
                  Retirer
                </button>
              </li>
            ))}
          </ul>
        </>
      )}
      <div className="talmeo-panier-totaux">
        <span>
          Total du ticket <strong>{argent(total)}</strong>
        </span>
        {rendu !== null && (
          <span className={rendu < 0 ? 'talmeo-panier-manque' : undefined} role="status" aria-label="Rendu">
            {rendu < 0 ? 'Manque ' : 'Rendu '}
            <strong>{argent(Math.abs(rendu))}</strong>
          </span>
        )}
      </div>
    </section>
  );
}
