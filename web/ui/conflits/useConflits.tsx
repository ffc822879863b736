// The shells' hold on the waiting synchronisation conflicts: how many wait,
// whether the dialog is open, and the dialog itself. Kept conflicts are read
// once per list; new conflicts open the dialog by themselves, conflicts kept
// from before wait for the user to open it.

import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import type { ConflitSynchronisation, ListeConflits } from '../../collaboration/conflits';
import { resoudreConflit, type ChoixConflit, type ContexteResolution, type ResultatResolution } from '../../collaboration/resolution';
import { DialogueConflits } from './DialogueConflits';

/** Everything `resoudreConflit` needs besides the list. */
export interface ContexteConflits extends Omit<ContexteResolution, 'conflits'> {
  /** After a settled conflict (counts, publication to the collaborators). */
  apresResolution?(resultat: ResultatResolution): void;
  /** The conflicts this person may settle (a shared phone keeps each one for its author). */
  garder?(conflit: ConflitSynchronisation): boolean;
}

export interface EtatConflits {
  /** Number of conflicts waiting. */
  nombre: number;
  ouvert: boolean;
  ouvrir(): void;
  /** Closes the dialog; the conflicts stay kept. */
  fermer(): void;
  /** Report of the last local settlement ("Conflit résolu sur …"), empty when none. */
  message: string;
  effacerMessage(): void;
  /** The dialog while open (null otherwise), to draw over the working space. */
  dialogue: ReactNode;
}

const listesChargees = new WeakSet<ListeConflits>();

export function useConflits(liste: ListeConflits | null, contexte: ContexteConflits): EtatConflits {
  const [tous, setConflits] = useState<readonly ConflitSynchronisation[]>(() => liste?.liste ?? []);
  const garder = contexte.garder;
  const conflits = useMemo(() => (garder ? tous.filter((c) => garder(c)) : tous), [tous, garder]);
  const [ouvert, setOuvert] = useState(false);
  const [message, setMessage] = useState('');
  const contexteRef = useRef(contexte);
  contexteRef.current = contexte;

  useEffect(() => {
    if (!liste) {
      setConflits([]);
      return undefined;
    }
    let charge = listesChargees.has(liste);
    let precedent = liste.liste.length;
    setConflits(liste.liste);
    const desabonner = liste.abonner((l) => {
      setConflits(l);
      if (charge && l.length > precedent) setOuvert(true);
      precedent = l.length;
    });
    if (!charge) {
      listesChargees.add(liste);
      liste
        .charger()
        .catch(() => undefined)
        .finally(() => {
          charge = true;
          precedent = liste.liste.length;
        });
    }
    return desabonner;
  }, [liste]);

  // Nothing left: the dialog closes by itself.
  useEffect(() => {
    if (conflits.length === 0) setOuvert(false);
  }, [conflits.length]);

  const ouvrir = useCallback(() => {
    setMessage('');
    setOuvert(true);
  }, []);
  const fermer = useCallback(() => setOuvert(false), []);
  const effacerMessage = useCallback(() => setMessage(''), []);

  const resoudre = useCallback(
    async (conflit: ConflitSynchronisation, choix: ChoixConflit) => {
      if (!liste) return { ok: false, message: 'Aucune liste de conflits.' };
      const { apresResolution, garder: _garder, ...reste } = contexteRef.current;
      const resultat = await resoudreConflit(conflit, choix, { ...reste, conflits: liste });
      if (resultat.ok) apresResolution?.(resultat);
      return resultat;
    },
    [liste],
  );

  const dialogue =
    ouvert && conflits.length > 0 ? (
      <DialogueConflits conflits={conflits} resoudre={resoudre} fermer={fermer} surResolu={setMessage} info={message} />
    ) : null;

  return { nombre: conflits.length, ouvert, ouvrir, fermer, message, effacerMessage, dialogue };
}
