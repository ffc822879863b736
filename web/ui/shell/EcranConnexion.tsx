// PIN sign-in of the main device, shown whenever it is locked.

import { useState, type FormEvent } from 'react';
import { comptesActifs, type Compte, type ResultatDeverrouillage } from '../../access';
import { ChampPin } from '../commun/ChampPin';
import { IDENTITE_APPLICATION } from '../../identite';
import { texteErreur } from '../../engine/erreurs';
import { AvisErreur } from '../commun/AvisErreur';

interface Proprietes {
  comptes: readonly Compte[];
  /** Account preselected (the current account while active, else the first active one, else the first). */
  identifiantPropose: string;
  raison: string;
  verifier(identifiant: string, pin: string): Promise<ResultatDeverrouillage>;
  surConnexion(compte: Compte): void;
}

function etatPin(pin: string, enCours: boolean): string {
  if (enCours) return 'Vérification sécurisée…';
  if (pin.length === 0) return 'Saisissez vos 6 chiffres';
  if (pin.length < 6) return `${pin.length} / 6 chiffres saisis`;
  return 'PIN complet — prêt à déverrouiller';
}

export function EcranConnexion({ comptes, identifiantPropose, raison, verifier, surConnexion }: Proprietes) {
  const actifs = comptesActifs(comptes);
  const [identifiant, setIdentifiant] = useState(() =>
    actifs.length > 1 && !actifs.some((c) => c.identifiant === identifiantPropose)
      ? actifs[0].identifiant
      : identifiantPropose,
  );
  const [pin, setPin] = useState('');
  const [erreur, setErreur] = useState('');
  const [enCours, setEnCours] = useState(false);

  const soumettre = async (e: FormEvent) => {
    e.preventDefault();
    if (enCours) return;
    setEnCours(true);
    setErreur('');
    try {
      const resultat = await verifier(identifiant, pin);
      if (resultat.ok) {
        surConnexion(resultat.compte);
        return;
      }
      setErreur(resultat.message);
      if (resultat.viderPin) setPin('');
    } catch (err) {
      setErreur(texteErreur(err));
    }
    setEnCours(false);
  };

  return (
    <main className="talmeo-face">
      <form className="talmeo-carte talmeo-carte-acces talmeo-carte-connexion" onSubmit={soumettre} noValidate>
        <div className="talmeo-acces-entete">
          <img src="./favicon.svg" alt="" aria-hidden="true" width={52} height={52} />
          <div>
            <h1>{IDENTITE_APPLICATION.nom}</h1>
            <p className="talmeo-sous-titre">{raison || 'Session verrouillée — Déverrouillage local par PIN'}</p>
          </div>
        </div>
        <div className="talmeo-grille-champs">
          <div className="talmeo-champ">
            <label htmlFor="connexion-compte">Compte *</label>
            {actifs.length > 1 ? (
              <select
                id="connexion-compte"
                className="talmeo-saisie"
                value={identifiant}
                disabled={enCours}
                onChange={(e) => {
                  setIdentifiant(e.target.value);
                  setErreur('');
                }}
              >
                {actifs.map((c) => (
                  <option key={c.id} value={c.identifiant}>
                    {`${c.nom_complet} (${c.identifiant})`}
                  </option>
                ))}
              </select>
            ) : (
              <input
                id="connexion-compte"
                className="talmeo-saisie"
                autoComplete="username"
                autoCapitalize="none"
                value={identifiant}
                disabled={enCours}
                onChange={(e) => {
                  setIdentifiant(e.target.value);
                  setErreur('');
                }}
              />
            )}
          </div>
          <ChampPin
            id="connexion-pin"
            libelle="Code PIN (6 chiffres) *"
            valeur={pin}
            desactive={enCours}
            autoFocus
            onChange={(v) => {
              setPin(v);
              setErreur('');
            }}
          />
          <p className="talmeo-pin-etat" role="status" aria-live="polite">
            {etatPin(pin, enCours)}
          </p>
        </div>
        <AvisErreur texte={erreur} />
        <div className="talmeo-actions">
          <button type="submit" className="talmeo-bouton talmeo-bouton-primaire talmeo-bouton-large" disabled={enCours}>
            {enCours ? 'Vérification...' : "Déverrouiller l'application"}
          </button>
        </div>
      </form>
    </main>
  );
}
