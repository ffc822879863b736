// Does this page run as a collaborator device? Decided at start-up from the
// page address, the marker the collaboration server puts into the page, and
// the server's "/api/wifi/info" answer. Also the device label sent at sign-in.

import type { OptionsRequete } from './requetesCollaborateur';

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
}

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

function texteOuAbsent(v: unknown): string | undefined {
  return typeof v === 'string' ? v : undefined;
}

export async function detecterCollaborateur(page: PageObservee, options: OptionsRequete = {}): Promise<DetectionCollaborateur> {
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
  const f = options.fetch ?? globalThis.fetch.bind(globalThis);
  let reponse: Response;
  try {
    reponse = await f(`${options.base ?? ''}/api/wifi/info`, { cache: 'no-store', headers: { Accept: 'application/json' } });
  } catch {
    return parDefaut;
  }
  if (!reponse.ok) return parDefaut;
  if (!(reponse.headers.get('Content-Type') ?? '').includes('application/json')) return { estSecondaire: false };
  let info: unknown;
  try {
    info = await reponse.json();
  } catch {
    return parDefaut;
  }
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
