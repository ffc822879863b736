// The counter's additions to a record's sheet: a ticket's receipt (print, or
// save as PDF), and a stock lot's movements caused by sales.

import { useEffect, useState } from 'react';
import { adopterStructure } from '../../access/structure';
import { decrireTicket, exporterTicket, imprimerTicket } from '../../documents/ticketCaisse';
import type { Fiche, MouvementStock, RecordStore } from '../../engine';
import { lireLargeurTicket } from '../../preferences/ticket';
import { Icone } from '../commun/Icone';

export interface ContexteTicket {
  structure: unknown;
  devise: string;
  /** Stock lines, to name the medicines sold. */
  lots: readonly Fiche[];
  setMessage(m: string): void;
}

/** The receipt of a ticket's lines, on this till's paper. */
export function ticketDe(ventes: readonly Fiche[], contexte: ContexteTicket, duplicata: boolean) {
  return decrireTicket(ventes, contexte.lots, {
    structure: adopterStructure(contexte.structure),
    devise: contexte.devise,
    largeur: lireLargeurTicket(),
    duplicata,
  });
}

export function imprimerTicketDe(ventes: readonly Fiche[], contexte: ContexteTicket, duplicata: boolean): Promise<void> {
  return imprimerTicket(ticketDe(ventes, contexte, duplicata)).then((r) => contexte.setMessage(r.message));
}

export function exporterTicketDe(ventes: readonly Fiche[], contexte: ContexteTicket, duplicata: boolean): Promise<void> {
  return exporterTicket(ticketDe(ventes, contexte, duplicata))
    .then((r) => contexte.setMessage(r.message))
    .catch(() => contexte.setMessage('Génération du ticket impossible.'));
}

/** "Imprimer le ticket" and its PDF, offered once a sale is saved: the first copy is the original, any other a duplicate. */
export function BoutonsTicket({ ventes, contexte }: { ventes: readonly Fiche[]; contexte: ContexteTicket }) {
  const [imprime, setImprime] = useState(false);
  const faire = (action: typeof imprimerTicketDe) => {
    void action(ventes, contexte, imprime);
    setImprime(true);
  };
  return (
    <>
      <button type="button" className="talmeo-bouton-compact talmeo-bouton-primaire" onClick={() => faire(imprimerTicketDe)}>
        <Icone nom="imprimer" />
        <span>Imprimer le ticket</span>
      </button>
      <button type="button" className="talmeo-bouton-compact" onClick={() => faire(exporterTicketDe)}>
        <Icone nom="pdf" />
        <span>Ticket PDF</span>
      </button>
    </>
  );
}

function dateHeure(iso: string): string {
  const d = new Date(iso);
  if (Number.isNaN(d.getTime())) return iso;
  const deux = (n: number) => String(n).padStart(2, '0');
  return `${deux(d.getDate())}/${deux(d.getMonth() + 1)}/${d.getFullYear()} ${deux(d.getHours())}:${deux(d.getMinutes())}`;
}

/** The movements of one lot, newest first. */
export function MouvementsLot({ store, lot }: { store: RecordStore; lot: Fiche }) {
  const [mouvements, setMouvements] = useState<MouvementStock[] | null>(null);
  useEffect(() => {
    let actif = true;
    store
      .lireMouvementsStock({ lot: lot.id })
      .then((m) => actif && setMouvements([...m].reverse()))
      .catch(() => actif && setMouvements([]));
    return () => {
      actif = false;
    };
  }, [store, lot.id, lot.op_uuid]);
  if (mouvements === null || mouvements.length === 0) return null;
  return (
    <section className="talmeo-mouvements" aria-label="Mouvements de stock">
      <h3>Mouvements de stock</h3>
      <ul>
        {mouvements.map((m) => (
          <li key={m.id}>
            <span className="talmeo-discret">{dateHeure(m.horodatage)}</span>
            <span>{`${m.motif === 'vente' ? 'Vente' : 'Retour'} ${m.numero_vente || m.vente_id.slice(0, 8)}`}</span>
            <strong className={m.quantite < 0 ? 'talmeo-mouvement-sortie' : 'talmeo-mouvement-entree'}>
              {`${m.quantite > 0 ? '+' : ''}${m.quantite} boîte${Math.abs(m.quantite) > 1 ? 's' : ''}`}
            </strong>
            <span className="talmeo-discret">{m.utilisateur}</span>
          </li>
        ))}
      </ul>
    </section>
  );
}
