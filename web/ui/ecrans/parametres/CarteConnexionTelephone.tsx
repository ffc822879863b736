// Card "Connexion depuis un téléphone": the owner's account signs in over the
// Wi-Fi only once it has a password of 8 characters or more, set here on the
// main device; removing it keeps the owner to this device.

import { useEffect, useState, type FormEvent } from 'react';
import {
  autoriserConnexionTelephone,
  connexionTelephoneAutorisee,
  LONGUEUR_MOT_DE_PASSE_TELEPHONE,
  retirerConnexionTelephone,
  type Compte,
} from '../../../access';
import { useShell } from '../../contexteShell';
import { AvisErreur } from '../../shell/AvisErreur';
import { ChampMotDePasse } from '../../shell/ChampMotDePasse';
import { Icone } from '../../shell/Icone';

export function CarteConnexionTelephone({ afficherMessage }: { afficherMessage(message: string): void }) {
  const shell = useShell();
  const [compte, setCompte] = useState<Compte>(shell.utilisateur);
  const [motDePasse, setMotDePasse] = useState('');
  const [confirmation, setConfirmation] = useState('');
  const [erreur, setErreur] = useState('');
  const [occupe, setOccupe] = useState(false);
  const store = shell.store;
  // The signed-in account as the shell holds it may predate a change made here: read it again.
  useEffect(() => {
    let actif = true;
    void store?.lireComptes<Compte>().then((comptes) => {
      const stocke = comptes.find((c) => c.id === shell.utilisateur.id);
      if (actif && stocke) setCompte(stocke);
    });
    return () => {
      actif = false;
    };
  }, [store, shell.utilisateur.id]);
  if (!store) return null;
  const autorisee = connexionTelephoneAutorisee(compte);

  const apres = (modifie: Compte | undefined, message: string) => {
    if (modifie) setCompte(modifie);
    setMotDePasse('');
    setConfirmation('');
    afficherMessage(message);
    // The server learns the account at once, so that a phone is accepted (or refused) now.
    void shell.collaboration?.apresChangementCompte();
  };

  const soumettre = async (e: FormEvent) => {
    e.preventDefault();
    if (occupe) return;
    setOccupe(true);
    const r = await autoriserConnexionTelephone({ store }, compte, motDePasse, confirmation);
    setOccupe(false);
    if (!r.ok) return setErreur(r.message);
    setErreur('');
    apres(r.compte, r.message);
  };

  const retirer = async () => {
    setOccupe(true);
    const r = await retirerConnexionTelephone({ store }, compte);
    setOccupe(false);
    apres(r.compte, r.message);
  };

  return (
    <form
      id="parametres-telephone"
      className="talmeo-carte talmeo-carte-parametres"
      aria-labelledby="titre-telephone"
      onSubmit={soumettre}
      aria-busy={occupe}
    >
      <h2 className="talmeo-carte-titre" id="titre-telephone">
        <Icone nom="telephone" taille={20} />
        <span>Connexion depuis un téléphone</span>
      </h2>
      <p className="talmeo-discret">
        {autorisee
          ? 'Votre compte Propriétaire peut se connecter depuis un téléphone du réseau Wi-Fi avec son identifiant, ce mot de passe et son code PIN.'
          : `Votre compte Propriétaire ne peut pas se connecter depuis un téléphone tant qu'aucun mot de passe n'est défini. Choisissez un mot de passe d'au moins ${LONGUEUR_MOT_DE_PASSE_TELEPHONE} caractères pour l'autoriser.`}
      </p>
      <div className="talmeo-grille-parametres">
        <ChampMotDePasse
          id="param-mdp-telephone"
          libelle={autorisee ? 'Nouveau mot de passe (8 caractères min.) *' : 'Mot de passe (8 caractères min.) *'}
          valeur={motDePasse}
          onChange={(e) => {
            setMotDePasse(e.target.value);
            setErreur('');
          }}
          desactive={occupe}
          nouveau
        />
        <ChampMotDePasse
          id="param-mdp-telephone-confirmation"
          libelle="Confirmer le mot de passe *"
          valeur={confirmation}
          onChange={(e) => {
            setConfirmation(e.target.value);
            setErreur('');
          }}
          desactive={occupe}
          nouveau
        />
      </div>
      <AvisErreur texte={erreur} />
      <div className="talmeo-actions">
        {autorisee ? (
          <button type="button" className="talmeo-bouton talmeo-bouton-danger" disabled={occupe} onClick={() => void retirer()}>
            <span>Retirer l'accès depuis un téléphone</span>
          </button>
        ) : null}
        <button type="submit" className="talmeo-bouton talmeo-bouton-primaire" disabled={occupe}>
          <Icone nom="cle" />
          <span>{occupe ? 'Enregistrement sécurisé…' : autorisee ? 'Changer le mot de passe' : 'Autoriser la connexion depuis un téléphone'}</span>
        </button>
      </div>
    </form>
  );
}
