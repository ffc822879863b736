// Does this page run as a collaborator device? Decided at start-up from the
// page address, the marker the collaboration server puts into the page, and
// the server's "/api/wifi/info" answer. Also the device label sent at sign-in.

import { anticiperSnapshot, DELAI_REQUETE_MS, signalDelai, type OptionsRequete } from './requetesCollaborateur';
import { lireJeton } from './stockageCollaborateur';

/** Name of the meta element that the main device's server adds to the page it serves. */
export const MARQUEUR_HOTE_WIFI = 'talmeo-wifi-host';
export const CHEMIN_JOINDRE = '/rejoindre-equipe';

export interface DetectionCollaborateur {
  estSecondaire: boolean;
  app_nom?: string;
  app_version?: string;
  structure_nom?: string;
  revision?: number;
  /** The "invite" query value, trimmed (may be empty); absent for plain negatives. */
  inviteParam?: string;
  /** The page was served by the sharing server but its "/api/wifi/info" could not be read. */
  reseauIndisponible?: boolean;
}

/** Tries of "/api/wifi/info" before a page served by the sharing server says the network is down. */
export const ESSAIS_INFO = 3;
const PAUSE_ENTRE_ESSAIS_MS = 1000;

/** What detection reads from the page (the page's own by default). */
export interface PageObservee {
  /** `location.href` */
  adresse: string;
  marqueurPresent: boolean;
  hotePresent: boolean;
}

export function pageCourante(hotePresent: boolean): PageObservee {
  return {
    adresse: globalThis.location?.href ?? '',
    marqueurPresent: typeof document !== 'undefined' && document.querySelector(`meta[name="${MARQUEUR_HOTE_WIFI}"]`) !== null,
    hotePresent,
  };
}

/**
 * At the very start of a page served by the sharing server (marker, no host)
 * with a session token kept in the tab: starts reading the copy at once, so
 * that it travels while the page draws itself and detection runs.
 */
export function anticiperCopieCollaborateur(page: PageObservee): void {
  if (!page.marqueurPresent || page.hotePresent) return;
  anticiperSnapshot(lireJeton());
}

function texteOuAbsent(v: unknown): string | undefined {
  return typeof v === 'string' ? v : undefined;
}

export interface OptionsDetection extends OptionsRequete {
  /** Waits between two tries of "/api/wifi/info" (a timer by default). */
  attendre?: (ms: number) => Promise<void>;
}

type LectureInfo = { etat: 'reseau' } | { etat: 'pas_json' } | { etat: 'lue'; info: unknown };

/** One read of "/api/wifi/info": a network failure, a non-success status and a body that is not JSON count as the network. */
async function lireInfo(options: OptionsRequete): Promise<LectureInfo> {
  const f = options.fetch ?? globalThis.fetch.bind(globalThis);
  let reponse: Response;
  try {
    reponse = await f(`${options.base ?? ''}/api/wifi/info`, {
      cache: 'no-store',
      headers: { Accept: 'application/json' },
      signal: signalDelai(options.delaiMs ?? DELAI_REQUETE_MS),
    });
  } catch {
    return { etat: 'reseau' };
  }
  if (!reponse.ok) return { etat: 'reseau' };
  if (!(reponse.headers.get('Content-Type') ?? '').includes('application/json')) return { etat: 'pas_json' };
  try {
    return { etat: 'lue', info: await reponse.json() };
  } catch {
    return { etat: 'reseau' };
  }
}

export async function detecterCollaborateur(page: PageObservee, options: OptionsDetection = {}): Promise<DetectionCollaborateur> {
  let url: URL | null = null;
  try {
    url = new URL(page.adresse);
  } catch {
    url = null;
  }
  const invite = (url?.searchParams.get('invite') ?? '').trim();
  const cheminJoindre = (url?.pathname ?? '').includes(CHEMIN_JOINDRE);

  if (page.hotePresent && !cheminJoindre && invite === '') return { estSecondaire: false };
  if (!page.marqueurPresent && !cheminJoindre && invite === '') return { estSecondaire: false };

  const parDefaut: DetectionCollaborateur = { estSecondaire: cheminJoindre || invite !== '', inviteParam: invite };
  // A page carrying the sharing server's marker was served by a main device: it is a
  // collaborator whatever happens next. When the server cannot be read it must not open a
  // database of its own (what is typed there would stay on the phone): it tries again,
  // then says the network is down.
  const servieParLePartage = page.marqueurPresent && !page.hotePresent;
  const attendre = options.attendre ?? ((ms: number) => new Promise<void>((r) => setTimeout(r, ms)));
  let lecture = await lireInfo(options);
  for (let essai = 1; servieParLePartage && lecture.etat === 'reseau' && essai < ESSAIS_INFO; essai++) {
    await attendre(PAUSE_ENTRE_ESSAIS_MS);
    lecture = await lireInfo(options);
  }
  if (lecture.etat === 'pas_json') return { estSecondaire: false };
  if (lecture.etat === 'reseau') {
    return servieParLePartage ? { estSecondaire: true, inviteParam: invite, reseauIndisponible: true } : parDefaut;
  }
  const info = lecture.info;
  if (typeof info !== 'object' || info === null || (info as Record<string, unknown>).mode_principal !== true) return parDefaut;
  const i = info as Record<string, unknown>;
  return {
    estSecondaire: true,
    app_nom: texteOuAbsent(i.app_nom),
    app_version: texteOuAbsent(i.app_version),
    structure_nom: texteOuAbsent(i.structure_nom),
    revision: typeof i.revision === 'number' ? i.revision : undefined,
    inviteParam: invite,
  };
}

/** The label a device sends at sign-in, from its user agent. */
export function libelleAppareil(agent: string = globalThis.navigator?.userAgent ?? ''): string {
  const a = agent.toLowerCase();
  if (a.includes('android')) return 'Téléphone / Tablette Android';
  if (a.includes('iphone') || a.includes('ipad') || a.includes('ios')) return 'iPhone / iPad';
  if (a.includes('windows')) return 'Ordinateur Windows';
  if (a.includes('mac')) return 'Ordinateur Mac';
  return 'Navigateur collaborateur';
}

/** The digits of an "invite" value, at most six, for the join screen's code field. */
export function codeDepuisInvite(invite: string | undefined): string {
  return String(invite ?? '').replace(/\D/g, '').slice(0, 6);
}
