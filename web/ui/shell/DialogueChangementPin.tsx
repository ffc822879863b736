// The dialog "Modifier mon PIN" of a collaborator device: current PIN (and
// password), new PIN twice, optionally a new password twice. The current
// secrets are proved to the main device by challenge, never sent; on success
// every other device signed in with this account is signed out.

import { useState, type FormEvent } from 'react';
import { createPortal } from 'react-dom';
import { verifierChangementAcces, type SaisieChangementAcces } from '../../access';
import type { ResultatChangementAcces } from '../../collaboration';
import { Dialogue } from '../module/Dialogue';
import { useRetour } from '../navigation/retour';
import { AvisErreur } from './AvisErreur';
import { ChampMotDePasse } from './ChampMotDePasse';
import { ChampPin } from './ChampPin';

export const MESSAGE_ACCES_MODIFIES =
  'Vos accès ont été modifiés. Les autres appareils connectés avec ce compte ont été déconnectés.';

const VIDE: SaisieChangementAcces = {
  pinActuel: '',
  motDePasseActuel: '',
  nouveauPin: '',
  confirmationPin: '',
  nouveauMotDePasse: '',
  confirmationMotDePasse: '',
};

/** The fields in their order: current secrets, new PIN twice, new password twice (optional). */
const CHAMPS: readonly { cle: keyof SaisieChangementAcces; id: string; libelle: string; pin: boolean; nouveau: boolean }[] = [
  { cle: 'pinActuel', id: 'talmeo-pin-actuel', libelle: 'Code PIN actuel *', pin: true, nouveau: false },
  { cle: 'motDePasseActuel', id: 'talmeo-mdp-actuel', libelle: 'Mot de passe actuel *', pin: false, nouveau: false },
  { cle: 'nouveauPin', id: 'talmeo-nouveau-pin', libelle: 'Nouveau PIN (6 chiffres) *', pin: true, nouveau: true },
  { cle: 'confirmationPin', id: 'talmeo-confirmation-pin', libelle: 'Confirmer le nouveau PIN *', pin: true, nouveau: true },
  { cle: 'nouveauMotDePasse', id: 'talmeo-nouveau-mdp', libelle: 'Nouveau mot de passe (facultatif, 6+ car.)', pin: false, nouveau: true },
  { cle: 'confirmationMotDePasse', id: 'talmeo-confirmation-mdp', libelle: 'Confirmer le nouveau mot de passe', pin: false, nouveau: true },
];

interface Props {
  changerAcces(c: { pinActuel: string; motDePasseActuel?: string; nouveauPin: string; nouveauMotDePasse?: string }): Promise<ResultatChangementAcces>;
  onFermer(): void;
}

export function DialogueChangementPin({ changerAcces, onFermer }: Props) {
  const [saisie, setSaisie] = useState<SaisieChangementAcces>(VIDE);
  const [erreur, setErreur] = useState('');
  const [succes, setSucces] = useState('');
  const [occupe, setOccupe] = useState(false);

  useRetour('dialogue', () => {
    if (!occupe) onFermer();
    return true;
  });

  const changer = (cle: keyof SaisieChangementAcces) => (valeur: string) => {
    setSaisie((s) => ({ ...s, [cle]: valeur }));
    setErreur('');
  };

  const soumettre = async (e: FormEvent) => {
    e.preventDefault();
    if (occupe) return;
    const refus = verifierChangementAcces(saisie);
    if (refus) {
      setErreur(refus);
      return;
    }
    setOccupe(true);
    setErreur('');
    const r = await changerAcces({
      pinActuel: saisie.pinActuel,
      motDePasseActuel: saisie.motDePasseActuel || undefined,
      nouveauPin: saisie.nouveauPin,
      nouveauMotDePasse: saisie.nouveauMotDePasse || undefined,
    });
    setOccupe(false);
    if (r.revoque) return onFermer();
    if (!r.ok) {
      setErreur(r.erreur ?? '');
      return;
    }
    setSaisie(VIDE);
    setSucces(MESSAGE_ACCES_MODIFIES);
  };

  return createPortal(
    <Dialogue nom="Modifier mon PIN" className="talmeo-dialogue-acces" onFermer={occupe ? undefined : onFermer}>
      <form onSubmit={soumettre} aria-busy={occupe}>
        <h2>Modifier mon PIN</h2>
        {succes ? (
          <p className="talmeo-avis talmeo-avis-info" role="status">
            {succes}
          </p>
        ) : null}
        {CHAMPS.map(({ cle, id, libelle, pin, nouveau }) =>
          pin ? (
            <ChampPin
              key={cle}
              id={id}
              libelle={libelle}
              valeur={saisie[cle]}
              onChange={changer(cle)}
              desactive={occupe}
              autoFocus={cle === 'pinActuel'}
              nouveau={nouveau}
            />
          ) : (
            <ChampMotDePasse
              key={cle}
              id={id}
              libelle={libelle}
              valeur={saisie[cle]}
              onChange={(e) => changer(cle)(e.target.value)}
              desactive={occupe}
              nouveau={nouveau}
            />
          ),
        )}
        <AvisErreur texte={erreur} />
        <div className="talmeo-dialogue-actions">
          <button type="button" className="talmeo-bouton" disabled={occupe} onClick={onFermer}>
            {succes ? 'Fermer' : 'Annuler'}
          </button>
          <button type="submit" className="talmeo-bouton talmeo-bouton-primaire" disabled={occupe}>
            {occupe ? 'Vérification sécurisée…' : 'Enregistrer mon nouveau PIN'}
          </button>
        </div>
      </form>
    </Dialogue>,
    document.body,
  );
}
