// Banner of a collaborator device, above the header: online or offline, who
// is signed in, the changes waiting to be sent, the conflicts waiting for a
// decision, the changes the main device refused while the queue was sent, and the
// accepted ones it did not apply.

import { useState } from 'react';
import type { Compte } from '../../access';
import { texteConflitsEnAttente } from '../../collaboration';
import type { ChangementRefuse } from '../../collaboration/stockageCollaborateur';
import type { RetourTelephone } from '../../collaboration/retoursTelephones';
import { ChangementsNonAppliques } from './ChangementsNonAppliques';
import { ChangementsRefuses } from './ChangementsRefuses';
import { texteBanniere, texteRemise } from './collaborateurShell';

interface Proprietes {
  compte: Compte;
  enLigne: boolean;
  enAttente: number;
  /** Queued changes of other people of this device, waiting for their author. */
  enAttenteAutres?: number;
  /** Hands those changes to the main device, for the owner to apply or set aside. */
  remettreAutres?(): Promise<{ remis: number; restants: number }>;
  /** Why queued changes were refused during the last send; empty when none. */
  refusFile: string;
  /** Every refused change kept on this device, to read, copy and retry. */
  refus?: readonly ChangementRefuse[];
  reessayerRefus?(op_uuid: string): Promise<void>;
  /** Accepted changes the main device did not apply (a conflict or a refusal there). */
  retours?: readonly RetourTelephone[];
  conflits: number;
  synchroniser(): Promise<void>;
  deconnecter(): void;
  ouvrirConflits(): void;
}

export function BanniereCollaborateur(p: Proprietes) {
  const [synchronisation, setSynchronisation] = useState(false);
  const [remise, setRemise] = useState<{ enCours: boolean; message: string }>({ enCours: false, message: '' });
  const remettre = async () => {
    if (remise.enCours || !p.remettreAutres) return;
    setRemise({ enCours: true, message: '' });
    const r = await p.remettreAutres().catch(() => ({ remis: 0, restants: p.enAttenteAutres ?? 0 }));
    setRemise({ enCours: false, message: texteRemise(r.remis, r.restants) });
  };
  const synchroniser = async () => {
    if (synchronisation) return;
    setSynchronisation(true);
    try {
      await p.synchroniser();
    } finally {
      setSynchronisation(false);
    }
  };
  return (
    <div
      className={`talmeo-banniere talmeo-banniere-collaborateur talmeo-no-print ${p.enLigne ? 'en-ligne' : 'hors-ligne'}`}
      role="region"
      aria-label="Session Wi-Fi"
    >
      <span className="talmeo-banniere-texte" data-testid="banniere-collaborateur" aria-live="polite">
        {texteBanniere(p.enLigne, p.compte, p.enAttente, p.enAttenteAutres)}
      </span>
      <span className="talmeo-banniere-actions">
        {p.conflits > 0 ? (
          <button type="button" className="talmeo-bouton talmeo-bouton-petit talmeo-bouton-conflits" onClick={p.ouvrirConflits}>
            {texteConflitsEnAttente(p.conflits)}
          </button>
        ) : null}
        {p.enAttenteAutres && p.remettreAutres ? (
          <button type="button" className="talmeo-bouton talmeo-bouton-petit" disabled={remise.enCours} aria-busy={remise.enCours} onClick={() => void remettre()}>
            Remettre au propriétaire ({p.enAttenteAutres})
          </button>
        ) : null}
        <button
          type="button"
          className="talmeo-bouton talmeo-bouton-petit"
          disabled={synchronisation}
          aria-busy={synchronisation}
          onClick={() => void synchroniser()}
        >
          Synchroniser
        </button>
        <button type="button" className="talmeo-bouton talmeo-bouton-petit" onClick={p.deconnecter}>
          Déconnexion
        </button>
      </span>
      {remise.message ? (
        <p className="talmeo-banniere-refus" role="status">
          {remise.message}
        </p>
      ) : null}
      {p.refusFile ? (
        <p className="talmeo-banniere-refus" role="alert">
          {p.refusFile}
        </p>
      ) : null}
      {p.refus && p.reessayerRefus ? <ChangementsRefuses refus={p.refus} reessayer={p.reessayerRefus} /> : null}
      {p.retours ? <ChangementsNonAppliques retours={p.retours} /> : null}
    </div>
  );
}
