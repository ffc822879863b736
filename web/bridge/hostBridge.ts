/**
 * The front end's only access to the desktop host. Every operation works with the host (a
 * named command sent through the injected entry point) and without it (what a plain browser
 * can do by itself), so no caller ever needs to know where the page runs.
 *
 * Imports: only the engine's error text; every other folder may import this one.
 */

import { base64Octets } from '../engine/encodage';
import { estObjet } from '../engine/objets';
import { EMETTEUR, NOM_APPLICATION } from '../identite';
import { texteErreur } from '../engine/erreurs';

export type InvokeHote = (commande: string, args?: Record<string, unknown>) => Promise<unknown>;

interface FenetreHote {
  __TALMEO__?: { core?: { invoke?: InvokeHote } };
  __TALMEO_INTERNALS__?: { invoke?: InvokeHote };
}

export interface SessionWifi {
  [cle: string]: unknown;
}

export interface StatutWifi {
  actif: boolean;
  ip: string;
  port: number;
  url_base: string;
  sessions: SessionWifi[];
  revision: number;
  /** Changes accepted from the phones (or account updates) wait to be pulled. */
  en_attente?: boolean;
}

export interface ResultatFichier {
  ok: boolean;
  chemin?: string;
  message: string;
}

export interface ResultatAction {
  ok: boolean;
  message: string;
}

export interface ResultatWhatsApp extends ResultatAction {
  url: string;
}

export interface ResultatMajSnapshot {
  ok: boolean;
  revision: number;
  /** Names the publication the host now keeps (absent from hosts that keep none). */
  jeton_publication?: string;
  /** The host no longer holds the publication named: the whole text must be sent. */
  texte_requis?: boolean;
  [cle: string]: unknown;
}

export interface ResultatTirage {
  mutations: unknown[];
  comptes_maj?: unknown[];
  invitations_maj?: unknown[];
  /** Name of what this pull handed over, to confirm at the next pull once stored ("" when nothing was). */
  jeton_tirage?: string;
  sessions: SessionWifi[];
  revision: number;
}

export const NOM_PRODUIT = NOM_APPLICATION;
/** Default WhatsApp recipient: the maker's support line. */
export const NUMERO_SUPPORT = '242065000000';
/** WhatsApp's secure click-to-chat address, the only external link the host lets through. */
export const ADRESSE_WHATSAPP = 'https://wa.me/';
export const PORT_WIFI_DEFAUT = 47820;

export function statutWifiInactif(): StatutWifi {
  return { actif: false, ip: '127.0.0.1', port: PORT_WIFI_DEFAUT, url_base: '', sessions: [], revision: 0 };
}

/** The injected entry point, looked up at each call: public interface first, then internal. */
export function pointEntreeHote(): InvokeHote | null {
  const w = globalThis as unknown as FenetreHote;
  const publique = w.__TALMEO__?.core?.invoke;
  if (typeof publique === 'function') return publique;
  const interne = w.__TALMEO_INTERNALS__?.invoke;
  if (typeof interne === 'function') return interne;
  return null;
}

/** Sends a command; rejects with a French text when there is no host or the value cannot be cloned. */
export async function invoquer(commande: string, args: Record<string, unknown> = {}): Promise<unknown> {
  const invoke = pointEntreeHote();
  if (!invoke) throw new Error('Hôte de bureau absent');
  try {
    // Plain values always pass; only objects need the (costly, for a file of tens of MB) check.
    const simples = Object.values(args).every((v) => v === null || ['string', 'number', 'boolean', 'undefined'].includes(typeof v));
    if (!simples) structuredClone(args);
  } catch (e) {
    throw new Error(`Arguments non transmissibles pour ${commande} : ${texteErreur(e)}`);
  }
  try {
    return await invoke(commande, args);
  } catch (e) {
    throw new Error(texteErreur(e));
  }
}

export { base64Octets };

export function base64Texte(texte: string): string {
  return base64Octets(new TextEncoder().encode(texte));
}

function octetsBase64(texte: string): Uint8Array {
  const binaire = atob(texte.replace(/\s+/g, ''));
  const octets = new Uint8Array(binaire.length);
  for (let i = 0; i < binaire.length; i++) octets[i] = binaire.charCodeAt(i);
  return octets;
}

/** Folder name for saved files, derived from the product name. */
export function dossierApplication(nom: string = NOM_PRODUIT): string {
  const propre = nom
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .replace(/[^A-Za-z0-9 _-]/g, '')
    .trim();
  return propre || EMETTEUR;
}

function telecharger(nomFichier: string, typeMime: string, contenuBase64: string): ResultatFichier {
  try {
    const blob = new Blob([octetsBase64(contenuBase64) as BlobPart], { type: typeMime });
    const adresse = URL.createObjectURL(blob);
    const lien = document.createElement('a');
    lien.href = adresse;
    lien.download = nomFichier;
    lien.style.display = 'none';
    document.body.appendChild(lien);
    lien.click();
    lien.remove();
    setTimeout(() => URL.revokeObjectURL(adresse), 1500);
    return { ok: true, chemin: nomFichier, message: `Fichier « ${nomFichier} » téléchargé.` };
  } catch (e) {
    return { ok: false, message: `Échec du téléchargement : ${texteErreur(e)}` };
  }
}

// The host's JSON answers, checked field by field rather than cast: a field of
// the wrong type takes its neutral value, an answer that is not an object of
// the expected kind is refused.

const REPONSE_INVALIDE = 'Réponse de l’hôte invalide';

function objetJson(valeur: unknown): Record<string, unknown> {
  if (typeof valeur !== 'string') throw new Error(REPONSE_INVALIDE);
  let lu: unknown;
  try {
    lu = JSON.parse(valeur);
  } catch {
    throw new Error(REPONSE_INVALIDE);
  }
  if (!estObjet(lu)) throw new Error(REPONSE_INVALIDE);
  return lu;
}

const nombre = (v: unknown): number => (typeof v === 'number' && Number.isFinite(v) ? v : 0);
const chaine = (v: unknown): string => (typeof v === 'string' ? v : '');
const sessions = (v: unknown): SessionWifi[] => (Array.isArray(v) ? v.filter(estObjet) : []);

/** The Wi-Fi server's state as the host reports it. */
export function lireStatutWifi(valeur: unknown): StatutWifi {
  const o = objetJson(valeur);
  if (typeof o.actif !== 'boolean') throw new Error(REPONSE_INVALIDE);
  return { actif: o.actif, ip: chaine(o.ip), port: nombre(o.port), url_base: chaine(o.url_base), sessions: sessions(o.sessions), revision: nombre(o.revision) };
}

/** The answer to a publication of the shared copy. */
export function lireResultatMaj(valeur: unknown): ResultatMajSnapshot {
  const o = objetJson(valeur);
  if (typeof o.ok !== 'boolean') throw new Error(REPONSE_INVALIDE);
  const r: ResultatMajSnapshot = { ...o, ok: o.ok, revision: nombre(o.revision) };
  if (typeof o.jeton_publication === 'string') r.jeton_publication = o.jeton_publication;
  else delete r.jeton_publication;
  if (typeof o.texte_requis === 'boolean') r.texte_requis = o.texte_requis;
  else delete r.texte_requis;
  return r;
}

/** The changes and sessions pulled from the Wi-Fi server. */
export function lireTirage(valeur: unknown): ResultatTirage {
  const o = objetJson(valeur);
  if (!Array.isArray(o.mutations)) throw new Error(REPONSE_INVALIDE);
  const r: ResultatTirage = { mutations: o.mutations, sessions: sessions(o.sessions), revision: nombre(o.revision) };
  if (Array.isArray(o.comptes_maj)) r.comptes_maj = o.comptes_maj;
  if (Array.isArray(o.invitations_maj)) r.invitations_maj = o.invitations_maj;
  if (typeof o.jeton_tirage === 'string') r.jeton_tirage = o.jeton_tirage;
  return r;
}

function imprimerFenetre(): void {
  try {
    window.print();
  } catch {
    // Nothing more can be done without a print facility.
  }
}

/** The Windows host's answer when its engine cannot print without headers and footers. */
export const IMPRESSION_NON_DISPONIBLE = 'Impression directe non disponible avec cette version du moteur web.';

/** A print asked of the host: done, or refused with its reason; `repli`: the page prints by itself instead. */
export type ResultatImpressionHote = { ok: true } | { ok: false; message: string; repli: boolean };

export const HostBridge = {
  hotePresent(): boolean {
    return pointEntreeHote() !== null;
  },

  /** The page runs in the Windows window (WebView2), whose host prints without the browser's headers and footers. */
  hoteWebView2(): boolean {
    const chrome = (globalThis as { chrome?: { webview?: { postMessage?: unknown } } }).chrome;
    return pointEntreeHote() !== null && typeof chrome?.webview?.postMessage === 'function';
  },

  /** Prints the page as laid out for print through the Windows host (command `imprimer_page`). */
  async imprimerPageHote(paysage: boolean): Promise<ResultatImpressionHote> {
    if (!HostBridge.hoteWebView2()) return { ok: false, message: IMPRESSION_NON_DISPONIBLE, repli: true };
    try {
      await invoquer('imprimer_page', { paysage });
      return { ok: true };
    } catch (e) {
      const message = texteErreur(e);
      return { ok: false, message, repli: message === IMPRESSION_NON_DISPONIBLE || message.startsWith('Commande inconnue') };
    }
  },

  async enregistrerFichier(
    nomFichier: string,
    typeMime: string,
    contenuBase64: string,
    ouvrirApres = false,
  ): Promise<ResultatFichier> {
    if (!pointEntreeHote()) return telecharger(nomFichier, typeMime, contenuBase64);
    try {
      const chemin = await invoquer('enregistrer_fichier_local', {
        dossierApp: dossierApplication(),
        nomFichier,
        contenuBase64,
        ouvrirApres,
      });
      const texte = String(chemin);
      return { ok: true, chemin: texte, message: `Fichier enregistré dans : ${texte}` };
    } catch (e) {
      return { ok: false, message: `Échec d'enregistrement Windows : ${texteErreur(e)}` };
    }
  },

  async partagerFichier(nomFichier: string, typeMime: string, contenuBase64: string): Promise<ResultatAction> {
    const r = await HostBridge.enregistrerFichier(nomFichier, typeMime, contenuBase64, false);
    if (!r.ok) return { ok: false, message: r.message };
    return { ok: true, message: `Fichier prêt à partager : ${r.chemin ?? nomFichier}` };
  },

  async imprimerDocument(pageHtml: string): Promise<ResultatAction> {
    try {
      const cadre = document.createElement('iframe');
      cadre.setAttribute('style', 'position:fixed;right:0;bottom:0;width:0;height:0;border:0;visibility:hidden');
      document.body.appendChild(cadre);
      const doc = cadre.contentWindow?.document;
      if (!doc) {
        cadre.remove();
        imprimerFenetre();
        return { ok: true, message: "Fenêtre d'impression ouverte." };
      }
      doc.open();
      doc.write(pageHtml);
      doc.close();
      setTimeout(() => {
        try {
          cadre.contentWindow?.focus();
          cadre.contentWindow?.print();
        } catch {
          imprimerFenetre();
        }
        setTimeout(() => cadre.remove(), 3000);
      }, 180);
      return { ok: true, message: "Aperçu d'impression A4 envoyé vers l'imprimante." };
    } catch {
      imprimerFenetre();
      return { ok: true, message: "Fenêtre d'impression ouverte." };
    }
  },

  async ouvrirWhatsApp(message: string, telephone?: string): Promise<ResultatWhatsApp> {
    const chiffres = (telephone ?? '').replace(/\D/g, '');
    const destinataire = chiffres || NUMERO_SUPPORT;
    const url = `${ADRESSE_WHATSAPP}${destinataire}?text=${encodeURIComponent(message)}`;
    let ouvert = false;
    if (pointEntreeHote()) {
      try {
        await invoquer('ouvrir_url_externe', { url });
        ouvert = true;
      } catch {
        ouvert = false;
      }
    }
    if (!ouvert) window.open(url, '_blank', 'noopener,noreferrer');
    return {
      ok: true,
      url,
      message: "WhatsApp s'est ouvert avec votre message : appuyez sur Envoyer dans WhatsApp.",
    };
  },

  async demarrerServeurWifi(snapshotJson: string, port: number = PORT_WIFI_DEFAUT): Promise<StatutWifi> {
    if (!pointEntreeHote()) return { ...statutWifiInactif(), url_base: globalThis.location?.origin ?? '' };
    return lireStatutWifi(await invoquer('demarrer_serveur_wifi', { port, snapshotJson }));
  },

  async arreterServeurWifi(): Promise<{ ok: true }> {
    if (pointEntreeHote()) await invoquer('arreter_serveur_wifi', {});
    return { ok: true };
  },

  async etatServeurWifi(): Promise<StatutWifi> {
    if (!pointEntreeHote()) return statutWifiInactif();
    try {
      return lireStatutWifi(await invoquer('etat_serveur_wifi', {}));
    } catch {
      return statutWifiInactif();
    }
  },

  async majSnapshotWifi(snapshotJson: string): Promise<ResultatMajSnapshot> {
    if (!pointEntreeHote()) return { ok: false, revision: 0 };
    return lireResultatMaj(await invoquer('maj_snapshot_wifi', { snapshotJson }));
  },

  /** The last publication again, named by the token its answer carried, without its text. */
  async reconduireSnapshotWifi(jeton: string): Promise<ResultatMajSnapshot> {
    if (!pointEntreeHote()) return { ok: false, revision: 0, texte_requis: true };
    return lireResultatMaj(await invoquer('reconduire_snapshot_wifi', { jeton }));
  },

  /** What changed since the publication named by `jeton` (the records to lay and the ids to remove). */
  async publierChangementsWifi(jeton: string, changementsJson: string): Promise<ResultatMajSnapshot> {
    if (!pointEntreeHote()) return { ok: false, revision: 0, texte_requis: true };
    return lireResultatMaj(await invoquer('publier_changements_wifi', { jeton, changementsJson }));
  },

  /**
   * The changes the host holds; `accuse` confirms that what the pull of that name handed
   * over is stored (the host hands it over again until then).
   */
  async tirerMutationsWifi(accuse = ''): Promise<ResultatTirage> {
    if (!pointEntreeHote()) return { mutations: [], sessions: [], revision: 0 };
    return lireTirage(await invoquer('tirer_mutations_wifi', accuse === '' ? {} : { accuse }));
  },

  async revoquerSessionWifi(token: string): Promise<{ ok: true }> {
    if (pointEntreeHote()) await invoquer('revoquer_session_wifi', { token });
    return { ok: true };
  },

  base64Octets,
  base64Texte,
  dossierApplication,
};
