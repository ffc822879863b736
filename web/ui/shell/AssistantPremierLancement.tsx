// First-run assistant: creates the owner account and the organisation profile
// of the main device. Every change is kept as a draft (never the PIN) so an
// interrupted set-up resumes where it stopped.

import { useEffect, useState, type FormEvent } from 'react';
import {
  construireStructure,
  ecrireBrouillon,
  effacerBrouillon,
  libellePays,
  lireBrouillon,
  PAYS,
  terminerAssistant,
  validerAssistant,
  type BrouillonAssistant,
  type Compte,
  type Structure,
} from '../../access';
import type { RecordStore } from '../../engine';
import { ChampPin } from '../commun/ChampPin';
import { IDENTITE_APPLICATION } from '../../identite';
import { texteErreur } from '../../engine/erreurs';
import { AvisErreur } from '../commun/AvisErreur';

interface Proprietes {
  store: RecordStore;
  surTermine(compte: Compte, structure: Structure): void;
}

export function AssistantPremierLancement({ store, surTermine }: Proprietes) {
  const [brouillon, setBrouillon] = useState<BrouillonAssistant>(() => lireBrouillon());
  const [pin, setPin] = useState('');
  const [erreur, setErreur] = useState('');
  const [enCours, setEnCours] = useState(false);

  useEffect(() => {
    ecrireBrouillon(brouillon);
  }, [brouillon]);

  const modifier = (cle: keyof BrouillonAssistant, valeur: string | number) => {
    setBrouillon((b) => ({ ...b, [cle]: valeur }));
    setErreur('');
  };

  const soumettre = async (e: FormEvent) => {
    e.preventDefault();
    if (enCours) return;
    const refus = validerAssistant(brouillon.identifiant, pin);
    if (refus) {
      setErreur(refus);
      return;
    }
    setEnCours(true);
    try {
      const structure = construireStructure(brouillon);
      const compte = await terminerAssistant(store, brouillon.identifiant, pin, structure);
      effacerBrouillon();
      surTermine(compte, structure);
    } catch (err) {
      setErreur(texteErreur(err));
      setEnCours(false);
    }
  };

  const etape = brouillon.etape === 2 ? 2 : 1;
  return (
    <main className="talmeo-face">
      <form className="talmeo-carte talmeo-carte-acces" onSubmit={soumettre} noValidate>
        <div className="talmeo-acces-entete">
          <img src="./favicon.svg" alt="" aria-hidden="true" width={52} height={52} />
          <div>
            <h1>{IDENTITE_APPLICATION.nom}</h1>
            <p className="talmeo-sous-titre">
              Première mise en service de l'appareil maître : créez le compte Propriétaire et l'identité de votre
              officine. Tout reste enregistré sur cet appareil.
            </p>
          </div>
        </div>
        <ol className="talmeo-etapes" aria-hidden="true">
          <li className={etape === 1 ? 'actif' : 'fait'}>1</li>
          <li className={etape === 2 ? 'actif' : ''}>2</li>
        </ol>

        {etape === 1 ? (
          <div className="talmeo-grille-champs">
            <div className="talmeo-champ">
              <label htmlFor="assistant-identifiant">Identifiant du Propriétaire *</label>
              <input
                id="assistant-identifiant"
                className="talmeo-saisie"
                autoComplete="username"
                value={brouillon.identifiant}
                onChange={(e) => modifier('identifiant', e.target.value)}
              />
            </div>
            <ChampPin
              id="assistant-pin"
              libelle="Code PIN personnel (6 chiffres) *"
              valeur={pin}
              nouveau
              onChange={(v) => {
                setPin(v);
                setErreur('');
              }}
            />
            <div className="talmeo-champ">
              <label htmlFor="assistant-pays">Pays et devise (CFA / RDC hors ligne) *</label>
              <select
                id="assistant-pays"
                className="talmeo-saisie"
                value={brouillon.paysCode}
                onChange={(e) => modifier('paysCode', e.target.value)}
              >
                {PAYS.map((p) => (
                  <option key={p.code} value={p.code}>
                    {libellePays(p)}
                  </option>
                ))}
              </select>
            </div>
          </div>
        ) : (
          <div className="talmeo-grille-champs">
            <div className="talmeo-rangee">
              <div className="talmeo-champ" style={{ flexBasis: '65%' }}>
                <label htmlFor="assistant-nom">Nom de votre structure</label>
                <input
                  id="assistant-nom"
                  className="talmeo-saisie"
                  value={brouillon.nomOrganisme}
                  onChange={(e) => modifier('nomOrganisme', e.target.value)}
                />
              </div>
              <div className="talmeo-champ" style={{ flexBasis: '35%' }}>
                <label htmlFor="assistant-ville">Ville de signature</label>
                <input
                  id="assistant-ville"
                  className="talmeo-saisie"
                  value={brouillon.villeSignature}
                  onChange={(e) => modifier('villeSignature', e.target.value)}
                />
              </div>
            </div>
            <div className="talmeo-rangee">
              <div className="talmeo-champ" style={{ flexBasis: '60%' }}>
                <label htmlFor="assistant-signataire">Nom complet du signataire</label>
                <input
                  id="assistant-signataire"
                  className="talmeo-saisie"
                  value={brouillon.signataireNom}
                  onChange={(e) => modifier('signataireNom', e.target.value)}
                />
              </div>
              <div className="talmeo-champ" style={{ flexBasis: '40%' }}>
                <label htmlFor="assistant-fonction">Fonction du signataire</label>
                <input
                  id="assistant-fonction"
                  className="talmeo-saisie"
                  value={brouillon.signataireFonction}
                  onChange={(e) => modifier('signataireFonction', e.target.value)}
                />
              </div>
            </div>
          </div>
        )}

        <AvisErreur texte={erreur} />
        {enCours ? (
          <p className="talmeo-avis talmeo-avis-info" role="status">
            Vérification sécurisée…
          </p>
        ) : null}

        <div className="talmeo-actions">
          {etape === 1 ? (
            <button type="button" className="talmeo-bouton" onClick={() => modifier('etape', 2)}>
              Configurer ma structure
            </button>
          ) : (
            <button type="button" className="talmeo-bouton" onClick={() => modifier('etape', 1)}>
              Précédent
            </button>
          )}
          <button type="submit" className="talmeo-bouton talmeo-bouton-primaire" disabled={enCours}>
            Créer le compte et démarrer
          </button>
        </div>
      </form>
    </main>
  );
}
