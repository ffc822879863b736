// Form that creates a collaborator account and its first invitation.

import { useState, type FormEvent } from 'react';
import type { FormulaireCollaborateur as Valeurs } from '../../access';

export interface ValeursFormulaire extends Valeurs {
  nomWifi: string;
}

export function valeursInitiales(indicatif: string): ValeursFormulaire {
  return { nomComplet: '', identifiant: '', motDePasse: '', pin: '', role: 'operateur', telephoneWhatsapp: `${indicatif} `, nomWifi: 'Wi-Fi Équipe' };
}

interface Proprietes {
  indicatif: string;
  occupe: boolean;
  /** Resolves true when the account was created (the secret fields are then cleared). */
  creer(valeurs: ValeursFormulaire): Promise<boolean>;
  surNomWifi(nom: string): void;
}

export function FormulaireCollaborateur({ indicatif, occupe, creer, surNomWifi }: Proprietes) {
  const [v, setV] = useState<ValeursFormulaire>(() => valeursInitiales(indicatif));
  const changer = (cle: keyof ValeursFormulaire, valeur: string) => {
    setV((a) => ({ ...a, [cle]: valeur }));
    if (cle === 'nomWifi') surNomWifi(valeur);
  };
  const soumettre = async (e: FormEvent) => {
    e.preventDefault();
    if (occupe) return;
    if (await creer(v)) setV((a) => ({ ...a, nomComplet: '', identifiant: '', motDePasse: '', pin: '' }));
  };
  return (
    <form className="talmeo-carte talmeo-equipe-formulaire" onSubmit={soumettre} aria-busy={occupe}>
      <h2>Créer un collaborateur &amp; générer son invitation (15 min)</h2>
      <div className="talmeo-equipe-grille">
        <div className="talmeo-champ">
          <label htmlFor="eq-nom">Nom complet *</label>
          <input id="eq-nom" className="talmeo-saisie" value={v.nomComplet} onChange={(e) => changer('nomComplet', e.target.value)} autoComplete="off" />
        </div>
        <div className="talmeo-champ">
          <label htmlFor="eq-identifiant">Identifiant *</label>
          <input id="eq-identifiant" className="talmeo-saisie" value={v.identifiant} onChange={(e) => changer('identifiant', e.target.value)} autoComplete="off" autoCapitalize="none" />
        </div>
        <div className="talmeo-champ">
          <label htmlFor="eq-mdp">Mot de passe *</label>
          <input id="eq-mdp" className="talmeo-saisie" type="password" placeholder="6 caractères min." value={v.motDePasse} onChange={(e) => changer('motDePasse', e.target.value)} autoComplete="new-password" />
        </div>
        <div className="talmeo-champ">
          <label htmlFor="eq-pin">PIN (6 chiffres) *</label>
          <input
            id="eq-pin"
            className="talmeo-saisie"
            inputMode="numeric"
            value={v.pin}
            onChange={(e) => changer('pin', e.target.value.replace(/\D/g, '').slice(0, 6))}
            autoComplete="off"
          />
        </div>
        <div className="talmeo-champ">
          <label htmlFor="eq-role">Rôle</label>
          <select id="eq-role" className="talmeo-saisie" value={v.role} onChange={(e) => changer('role', e.target.value)}>
            <option value="gestionnaire">Gestionnaire (écriture + suppression + audit)</option>
            <option value="operateur">Opérateur (saisie, sans suppression)</option>
            <option value="lecteur">Lecteur (consultation seule)</option>
          </select>
        </div>
        <div className="talmeo-champ">
          <label htmlFor="eq-whatsapp">N° WhatsApp</label>
          <input id="eq-whatsapp" className="talmeo-saisie" inputMode="tel" value={v.telephoneWhatsapp} onChange={(e) => changer('telephoneWhatsapp', e.target.value)} autoComplete="off" />
        </div>
        <div className="talmeo-champ">
          <label htmlFor="eq-wifi">Nom Wi-Fi</label>
          <input id="eq-wifi" className="talmeo-saisie" value={v.nomWifi} onChange={(e) => changer('nomWifi', e.target.value)} autoComplete="off" />
        </div>
      </div>
      <div className="talmeo-actions talmeo-actions-gauche">
        <button type="submit" className="talmeo-bouton talmeo-bouton-primaire" disabled={occupe}>
          {occupe ? 'Sécurisation du PIN et du mot de passe…' : 'Créer le collaborateur'}
        </button>
      </div>
    </form>
  );
}
