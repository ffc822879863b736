// Wi-Fi join screen of a collaborator device: an invitation code, or a
// direct sign-in with identifier, password and PIN (new ones at first
// access). PINs and passwords are hashed on the device before they leave it.

import { useReducer, type FormEvent } from 'react';
import type { ReponseApi } from '../../collaboration';
import { ChampMotDePasse } from '../commun/ChampMotDePasse';
import { ChampPin } from '../commun/ChampPin';
import { IDENTITE_APPLICATION } from '../../identite';
import {
  etatInitial,
  reduireRejoindre,
  seConnecter,
  validerInvitation,
  type ChampRejoindre,
  type ServicesRejoindre,
} from './logiqueRejoindre';
import './rejoindre.css';

interface Proprietes {
  /** The main device's organisation name (detection), may be empty. */
  structureNom?: string;
  /** The link's "invite" value. */
  inviteParam?: string;
  /** Why the previous session ended, shown first in the error line. */
  message: string;
  services: ServicesRejoindre;
  /** Hands the accepted sign-in answer to the shell. */
  surSession(reponse: ReponseApi): void | Promise<void>;
}

export function EcranRejoindre({ structureNom, inviteParam, message, services, surSession }: Proprietes) {
  const [etat, envoyer] = useReducer(reduireRejoindre, undefined, () => etatInitial(inviteParam, message));
  const changer = (champ: ChampRejoindre) => (e: { target: { value: string } }) =>
    envoyer({ type: 'champ', champ, valeur: e.target.value });
  const changerPin = (champ: ChampRejoindre) => (valeur: string) => envoyer({ type: 'champ', champ, valeur });

  const soumettreInvitation = async (e: FormEvent) => {
    e.preventDefault();
    if (etat.occupe) return;
    envoyer({ type: 'debut' });
    envoyer({ type: 'fin', partiel: await validerInvitation(etat, services) });
  };

  const soumettreConnexion = async (e: FormEvent) => {
    e.preventDefault();
    if (etat.occupe) return;
    envoyer({ type: 'debut' });
    const issue = await seConnecter(etat, services);
    // The button stays busy until the shell has opened the session.
    if (issue.session) await surSession(issue.session);
    envoyer({ type: 'fin', partiel: issue.partiel });
  };

  const invitation = etat.onglet === 'invitation';
  const premier = etat.premierAcces;
  return (
    <main className="talmeo-face">
      <section className="talmeo-carte talmeo-carte-acces talmeo-rejoindre" aria-labelledby="rejoindre-titre">
        <div className="talmeo-acces-entete">
          <img src="./favicon.svg" alt="" aria-hidden="true" width={52} height={52} />
          <div>
            <span className="talmeo-rejoindre-marque">
              <img src="./medias/logos/talmeo.svg" alt="TALMEO" height={22} />
            </span>
            <h1 id="rejoindre-titre">{invitation ? "Rejoindre l'équipe" : 'Connexion collaborateur'}</h1>
            <p className="talmeo-sous-titre">
              {IDENTITE_APPLICATION.nom} · {structureNom || "Réseau Wi-Fi local de l'équipe"}
            </p>
          </div>
        </div>

        <div className="talmeo-onglets" role="tablist" aria-label="Mode d'accès">
          <button
            type="button"
            role="tab"
            aria-selected={invitation}
            className={invitation ? 'talmeo-onglet actif' : 'talmeo-onglet'}
            onClick={() => envoyer({ type: 'onglet', onglet: 'invitation' })}
          >
            Code d&apos;invitation (15 min)
          </button>
          <button
            type="button"
            role="tab"
            aria-selected={!invitation}
            className={invitation ? 'talmeo-onglet' : 'talmeo-onglet actif'}
            onClick={() => envoyer({ type: 'onglet', onglet: 'connexion' })}
          >
            Connexion directe
          </button>
        </div>

        {etat.info ? (
          <p className="talmeo-avis talmeo-avis-info" role="status">
            {etat.info}
          </p>
        ) : null}
        {etat.erreur ? (
          <p className="talmeo-avis talmeo-avis-erreur" role="alert">
            {etat.erreur}
          </p>
        ) : null}

        {invitation ? (
          <form className="talmeo-rejoindre-formulaire" onSubmit={soumettreInvitation} noValidate>
            <p className="talmeo-rejoindre-aide">
              Saisissez le code d&apos;invitation à 6 chiffres (valable 15 minutes) communiqué par le Propriétaire de
              l&apos;appareil maître.
            </p>
            <div className="talmeo-champ">
              <label htmlFor="rejoindre-code">Code d&apos;invitation à 6 chiffres *</label>
              <input
                id="rejoindre-code"
                className="talmeo-saisie talmeo-saisie-code"
                inputMode="numeric"
                pattern="[0-9]*"
                autoComplete="one-time-code"
                maxLength={6}
                placeholder="000000"
                value={etat.code}
                disabled={etat.occupe}
                onChange={changer('code')}
              />
            </div>
            <div className="talmeo-actions">
              <button type="submit" className="talmeo-bouton talmeo-bouton-primaire talmeo-bouton-large" disabled={etat.occupe}>
                {etat.occupe ? 'Vérification en cours...' : "Valider le code d'invitation"}
              </button>
            </div>
          </form>
        ) : (
          <form className="talmeo-rejoindre-formulaire" onSubmit={soumettreConnexion} noValidate>
            {etat.nom ? (
              <p className="talmeo-rejoindre-personne">
                Collaborateur : <strong>{etat.nom}</strong>
              </p>
            ) : null}
            <div className="talmeo-grille-champs">
              <div className="talmeo-champ">
                <label htmlFor="rejoindre-identifiant">Identifiant collaborateur *</label>
                <input
                  id="rejoindre-identifiant"
                  className="talmeo-saisie"
                  autoComplete="username"
                  autoCapitalize="none"
                  spellCheck={false}
                  readOnly={Boolean(etat.codeAccepte)}
                  value={etat.identifiant}
                  disabled={etat.occupe}
                  onChange={changer('identifiant')}
                />
              </div>
              {etat.aMotDePasse ? (
                <ChampMotDePasse
                  id="rejoindre-mdp"
                  libelle={premier ? 'Mot de passe initial (remis par le Propriétaire) *' : 'Mot de passe personnel *'}
                  valeur={etat.motDePasse}
                  desactive={etat.occupe}
                  onChange={changer('motDePasse')}
                />
              ) : null}
              <ChampPin
                id="rejoindre-pin"
                libelle={premier ? 'Code PIN initial à 6 chiffres *' : 'Code PIN personnel à 6 chiffres *'}
                placeholder="••••••"
                valeur={etat.pin}
                desactive={etat.occupe}
                onChange={changerPin('pin')}
              />
              {premier ? (
                <fieldset className="talmeo-rejoindre-premier">
                  <legend>Premier accès — Personnalisation obligatoire</legend>
                  <ChampMotDePasse
                    id="rejoindre-nouveau-mdp"
                    libelle="Nouveau mot de passe personnel (6+ car.) *"
                    nouveau
                    valeur={etat.nouveauMotDePasse}
                    desactive={etat.occupe}
                    onChange={changer('nouveauMotDePasse')}
                  />
                  <ChampMotDePasse
                    id="rejoindre-confirmation-mdp"
                    libelle="Confirmer le nouveau mot de passe *"
                    nouveau
                    valeur={etat.confirmationMotDePasse}
                    desactive={etat.occupe}
                    onChange={changer('confirmationMotDePasse')}
                  />
                  <ChampPin
                    id="rejoindre-nouveau-pin"
                    libelle="Nouveau PIN (6 chiffres) *"
                    nouveau
                    valeur={etat.nouveauPin}
                    desactive={etat.occupe}
                    onChange={changerPin('nouveauPin')}
                  />
                  <ChampPin
                    id="rejoindre-confirmation-pin"
                    libelle="Confirmer le nouveau PIN *"
                    nouveau
                    valeur={etat.confirmationPin}
                    desactive={etat.occupe}
                    onChange={changerPin('confirmationPin')}
                  />
                </fieldset>
              ) : null}
            </div>
            <div className="talmeo-actions">
              <button type="submit" className="talmeo-bouton talmeo-bouton-primaire talmeo-bouton-large" disabled={etat.occupe}>
                {etat.occupe
                  ? 'Authentification sécurisée...'
                  : premier
                    ? "Enregistrer mes accès et ouvrir l'application"
                    : "Se connecter à l'équipe"}
              </button>
            </div>
          </form>
        )}
      </section>
    </main>
  );
}
