// When an automatic backup is due, and what the dashboard says about
// backups: pure functions of the stored state and the clock, in local time
// (the pharmacy's closing time is a time of its own day).

/** Stored in `parametres` under `CLE_SAUVEGARDE_AUTO`. */
export interface EtatSauvegardeAuto {
  active: boolean;
  /** "HH:MM", local time. */
  heure_fermeture: string;
  /** When they were turned on: closings before that are not owed a backup. */
  active_depuis: string | null;
  /** The folder as the host reported it (shown only; the host keeps the real choice). */
  dossier: string;
  derniere_reussie: string | null;
  dernier_fichier: string | null;
  /** The last failure since the last success, with its reason. */
  dernier_echec: { le: string; raison: string } | null;
}

export const CLE_SAUVEGARDE_AUTO = 'sauvegarde_automatique';
/** In `meta`: the time of the last backup saved by hand. */
export const META_DERNIERE_SAUVEGARDE_MANUELLE = 'derniere_sauvegarde_manuelle';
export const HEURE_FERMETURE_DEFAUT = '20:00';
/** A failed attempt is tried again after this, or at the program's closing. */
export const DELAI_NOUVEL_ESSAI_MS = 15 * 60_000;
/** Beyond this the dashboard warns that the last backup is old. */
export const JOURS_ALERTE_SAUVEGARDE = 7;

export function etatSauvegardeAutoInitial(): EtatSauvegardeAuto {
  return {
    active: false,
    heure_fermeture: HEURE_FERMETURE_DEFAUT,
    active_depuis: null,
    dossier: '',
    derniere_reussie: null,
    dernier_fichier: null,
    dernier_echec: null,
  };
}

/** A stored value read defensively: anything missing or of the wrong type takes its default. */
export function lireEtatSauvegardeAuto(valeur: unknown): EtatSauvegardeAuto {
  const e = etatSauvegardeAutoInitial();
  if (typeof valeur !== 'object' || valeur === null) return e;
  const v = valeur as Record<string, unknown>;
  const texte = (x: unknown) => (typeof x === 'string' ? x : null);
  const echec = v.dernier_echec as Record<string, unknown> | null | undefined;
  return {
    active: v.active === true,
    heure_fermeture: heureValide(v.heure_fermeture) ? (v.heure_fermeture as string) : HEURE_FERMETURE_DEFAUT,
    active_depuis: texte(v.active_depuis),
    dossier: texte(v.dossier) ?? '',
    derniere_reussie: texte(v.derniere_reussie),
    dernier_fichier: texte(v.dernier_fichier),
    dernier_echec:
      echec && typeof echec === 'object' && typeof echec.le === 'string' && typeof echec.raison === 'string'
        ? { le: echec.le, raison: echec.raison }
        : null,
  };
}

/** "HH:MM" with 00-23 and 00-59. */
export function heureValide(h: unknown): h is string {
  return typeof h === 'string' && /^([01]\d|2[0-3]):[0-5]\d$/.test(h);
}

/** The latest closing time at or before `maintenant` (today's once passed, else yesterday's). */
export function derniereFermeture(maintenant: Date, heure: string): Date {
  const [h, m] = (heureValide(heure) ? heure : HEURE_FERMETURE_DEFAUT).split(':').map(Number);
  const f = new Date(maintenant.getFullYear(), maintenant.getMonth(), maintenant.getDate(), h, m, 0, 0);
  if (f.getTime() > maintenant.getTime()) f.setDate(f.getDate() - 1);
  return f;
}

function memeJourLocal(a: Date, b: Date): boolean {
  return a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();
}

function temps(iso: string | null): number {
  const t = iso ? Date.parse(iso) : NaN;
  return Number.isFinite(t) ? t : -Infinity;
}

/** What prompts the check: the page's clock ticking, or the program closing. */
export type Occasion = 'horloge' | 'fermeture';

/**
 * Whether an automatic backup is due now. On the clock: once the closing
 * time has passed, when no backup succeeded since that closing (nor since
 * they were turned on); a start after a closing missed while the program
 * was off catches up at once. At the program's closing: when none succeeded
 * today. After a failure, the clock tries again only after
 * `DELAI_NOUVEL_ESSAI_MS`; the closing always tries.
 */
export function sauvegardeDue(etat: EtatSauvegardeAuto, maintenant: Date, occasion: Occasion): boolean {
  if (!etat.active) return false;
  const reussie = temps(etat.derniere_reussie);
  if (occasion === 'fermeture') return !(reussie > -Infinity && memeJourLocal(new Date(reussie), maintenant));
  const fermeture = derniereFermeture(maintenant, etat.heure_fermeture).getTime();
  if (fermeture <= Math.max(reussie, temps(etat.active_depuis))) return false;
  const echec = temps(etat.dernier_echec?.le ?? null);
  return !(echec > reussie && maintenant.getTime() - echec < DELAI_NOUVEL_ESSAI_MS && echec <= maintenant.getTime());
}

export type GenreAlerteSauvegarde = 'sauvegardeEchec' | 'sauvegardeAucune' | 'sauvegardeAncienne';

export interface AlerteSauvegarde {
  genre: GenreAlerteSauvegarde;
  libelle: string;
  detail: string;
}

/**
 * The dashboard's backup lines: a failed automatic backup (with its reason)
 * until one succeeds, and no backup at all or none, manual or automatic,
 * for more than `JOURS_ALERTE_SAUVEGARDE` days.
 */
export function alertesSauvegarde(etat: EtatSauvegardeAuto, derniereManuelle: string | null, maintenant: Date): AlerteSauvegarde[] {
  const alertes: AlerteSauvegarde[] = [];
  const reussie = temps(etat.derniere_reussie);
  if (etat.active && etat.dernier_echec && temps(etat.dernier_echec.le) > reussie) {
    alertes.push({ genre: 'sauvegardeEchec', libelle: 'Sauvegarde automatique en échec', detail: etat.dernier_echec.raison });
  }
  const derniere = Math.max(reussie, temps(derniereManuelle));
  if (derniere === -Infinity) {
    alertes.push({
      genre: 'sauvegardeAucune',
      libelle: 'Aucune sauvegarde des données',
      detail: 'Aucune sauvegarde n’a encore été faite sur ce PC.',
    });
  } else {
    const age = maintenant.getTime() - derniere;
    const jours = Math.floor(age / 86_400_000);
    if (age > JOURS_ALERTE_SAUVEGARDE * 86_400_000) {
      alertes.push({
        genre: 'sauvegardeAncienne',
        libelle: 'Sauvegarde ancienne',
        detail: `Dernière sauvegarde il y a ${jours} jours.`,
      });
    }
  }
  return alertes;
}
