/**
 * The host's automatic-backup commands: the folder (chosen through the
 * host's own picker, never named by the page), the key derived from the
 * passphrase (kept by the host for this user), and the write of one file.
 * Without a host none of this exists: `disponible` says so.
 */

import { estObjet } from '../engine/objets';
import type { CleDerivee } from '../engine/sauvegarde';
import { ITERATIONS_SAUVEGARDE } from '../engine/sauvegarde';
import { invoquer, pointEntreeHote } from './hostBridge';

export interface EtatHoteSauvegarde {
  dossier: string;
  dossierParDefaut: boolean;
  cleEnregistree: boolean;
  /** How the key is protected on this PC, as a sentence part. */
  protection: string;
  /** After a choice: false when the picker was cancelled. */
  choisi?: boolean;
}

const REPONSE_INVALIDE = 'Réponse de l’hôte invalide';

function objet(valeur: unknown): Record<string, unknown> {
  let lu: unknown;
  try {
    lu = typeof valeur === 'string' ? JSON.parse(valeur) : null;
  } catch {
    lu = null;
  }
  if (!estObjet(lu)) throw new Error(REPONSE_INVALIDE);
  return lu;
}

function lireEtat(valeur: unknown): EtatHoteSauvegarde {
  const o = objet(valeur);
  if (typeof o.dossier !== 'string' || typeof o.cleEnregistree !== 'boolean') throw new Error(REPONSE_INVALIDE);
  const etat: EtatHoteSauvegarde = {
    dossier: o.dossier,
    dossierParDefaut: o.dossierParDefaut === true,
    cleEnregistree: o.cleEnregistree,
    protection: typeof o.protection === 'string' ? o.protection : '',
  };
  if (typeof o.choisi === 'boolean') etat.choisi = o.choisi;
  return etat;
}

export function hex(octets: Uint8Array): string {
  return Array.from(octets, (o) => o.toString(16).padStart(2, '0')).join('');
}

function octetsHex(texte: unknown, longueur: number): Uint8Array {
  if (typeof texte !== 'string' || !/^[0-9a-f]*$/.test(texte) || texte.length !== longueur * 2) throw new Error(REPONSE_INVALIDE);
  const octets = new Uint8Array(longueur);
  for (let i = 0; i < longueur; i++) octets[i] = parseInt(texte.slice(2 * i, 2 * i + 2), 16);
  return octets;
}

export const SauvegardeHote = {
  disponible(): boolean {
    return pointEntreeHote() !== null;
  },
  async etat(): Promise<EtatHoteSauvegarde> {
    return lireEtat(await invoquer('etat_sauvegarde_automatique'));
  },
  async choisirDossier(): Promise<EtatHoteSauvegarde> {
    return lireEtat(await invoquer('choisir_dossier_sauvegarde'));
  },
  async dossierParDefaut(): Promise<EtatHoteSauvegarde> {
    return lireEtat(await invoquer('dossier_sauvegarde_par_defaut'));
  },
  async enregistrerCle(derivee: CleDerivee): Promise<EtatHoteSauvegarde> {
    return lireEtat(await invoquer('enregistrer_cle_sauvegarde', { selHex: hex(derivee.sel), cleHex: hex(derivee.cle) }));
  },
  async oublierCle(): Promise<EtatHoteSauvegarde> {
    return lireEtat(await invoquer('oublier_cle_sauvegarde'));
  },
  async lireCle(): Promise<CleDerivee> {
    const o = objet(await invoquer('lire_cle_sauvegarde'));
    return { sel: octetsHex(o.sel, 16), cle: octetsHex(o.cle, 32), iterations: ITERATIONS_SAUVEGARDE };
  },
  async ecrire(contenuBase64: string): Promise<{ chemin: string; supprimes: string[] }> {
    const o = objet(await invoquer('ecrire_sauvegarde_automatique', { contenuBase64 }));
    if (typeof o.chemin !== 'string') throw new Error(REPONSE_INVALIDE);
    return { chemin: o.chemin, supprimes: Array.isArray(o.supprimes) ? o.supprimes.filter((n): n is string => typeof n === 'string') : [] };
  },
};
