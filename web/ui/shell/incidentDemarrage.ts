// What the start-up screen says when the local database cannot be opened or
// read: a French account of what happened and what to do, never the storage
// engine's own text alone.

import type { Incident } from './EcranIncident';
import { texteErreur } from '../../engine/erreurs';
import { NOM_APPLICATION } from '../../identite';

/** The step of the start-up sequence that failed. */
export type EtapeDemarrage = 'ouverture' | 'comptes' | 'lecture';

/** A start-up failure, tagged with the step it happened in. */
export class ErreurDemarrage extends Error {
  constructor(
    readonly etape: EtapeDemarrage,
    readonly origine: unknown,
  ) {
    super(texteErreur(origine));
    this.name = 'ErreurDemarrage';
  }
}

/** Runs one step of the start-up sequence, tagging its failure with the step. */
export async function etapeDemarrage<T>(etape: EtapeDemarrage, travail: () => Promise<T>): Promise<T> {
  try {
    return await travail();
  } catch (e) {
    throw e instanceof ErreurDemarrage ? e : new ErreurDemarrage(etape, e);
  }
}

const REESSAYER = 'Cliquez sur «\u00a0Réessayer\u00a0». Si le problème persiste, restaurez votre dernière sauvegarde chiffrée.';
const CONSEILS = [
  `Fermez les autres fenêtres ou onglets de ${NOM_APPLICATION} ouverts sur cet appareil.`,
  "Libérez de l'espace disque si l'appareil en manque.",
  REESSAYER,
];

function nomErreur(e: unknown): string {
  return typeof e === 'object' && e !== null && 'name' in e ? String((e as { name: unknown }).name) : '';
}

function detailTechnique(e: unknown): string | undefined {
  const message = e instanceof Error || (typeof e === 'object' && e !== null && 'message' in e)
    ? String((e as { message: unknown }).message)
    : String(e ?? '');
  const nom = nomErreur(e);
  const texte = [nom && nom !== 'Error' ? nom : '', message].filter(Boolean).join(' — ');
  return texte ? `Détail technique : ${texte}` : undefined;
}

/** The start-up screen's account of a failure. */
export function decrireIncidentDemarrage(erreur: unknown): Incident {
  const etape: EtapeDemarrage = erreur instanceof ErreurDemarrage ? erreur.etape : 'lecture';
  const origine = erreur instanceof ErreurDemarrage ? erreur.origine : erreur;
  const detail = detailTechnique(origine);
  const nom = nomErreur(origine);
  if (nom === 'VersionError') {
    return {
      titre: "Base de données plus récente que l'application",
      explication:
        `La base de données locale de cet appareil a été créée par une version plus récente de ${NOM_APPLICATION}. ` +
        "Cette version ne peut pas l'ouvrir sans risque pour vos données, qui restent intactes.",
      conseils: [
        `Ouvrez la version la plus récente de ${NOM_APPLICATION} installée sur cet appareil.`,
        `Fermez les autres fenêtres ou onglets de ${NOM_APPLICATION}, puis cliquez sur «\u00a0Réessayer\u00a0».`,
        'À défaut, restaurez votre dernière sauvegarde chiffrée dans une installation à jour.',
      ],
      detail,
    };
  }
  if (nom === 'QuotaExceededError') {
    return {
      titre: 'Espace disque insuffisant',
      explication:
        "La base de données locale ne peut pas être utilisée : l'espace disque de l'appareil est presque plein. " +
        'Vos données enregistrées ne sont pas modifiées.',
      conseils: ["Libérez de l'espace disque (fichiers volumineux, corbeille).", ...CONSEILS.slice(0, 1), REESSAYER],
      detail,
    };
  }
  if (etape === 'ouverture') {
    return {
      titre: 'Base de données locale inaccessible',
      explication:
        "La base de données locale de cet appareil n'a pas pu être ouverte. Vos données enregistrées ne sont pas modifiées.",
      conseils: CONSEILS,
      detail,
    };
  }
  if (etape === 'comptes') {
    return {
      titre: 'Comptes illisibles',
      explication:
        "Les comptes enregistrés sur cet appareil n'ont pas pu être lus. Vos données enregistrées ne sont pas modifiées.",
      conseils: CONSEILS,
      detail,
    };
  }
  return {
    titre: 'Démarrage interrompu',
    explication:
      'La lecture des données locales a échoué pendant le démarrage. Vos données enregistrées ne sont pas modifiées.',
    conseils: CONSEILS,
    detail,
  };
}
