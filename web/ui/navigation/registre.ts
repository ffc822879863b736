// The registry of screens: every screen key with its navigation contract. The
// shell's layout reads the title and the bar flags; the other fields describe
// where a screen is opened from and what leaving it does.

import type { CleEcran } from '../contexteShell';

export type RoleEcran = 'racine' | 'module_principal' | 'secondaire';
export type Barre = 'superieure' | 'contextuelle' | 'inferieure';

export interface DescriptionEcran {
  ecran: CleEcran;
  role: RoleEcran;
  titreDefaut: string;
  estSecondaire: boolean;
  pointsEntree: readonly string[];
  destinationsSortie: readonly string[];
  comportementRetour: string;
  comportementFermer: string;
  protectionSaisie: boolean;
  barresRequises: readonly Barre[];
  afficherBarreContextuelle: boolean;
  afficherBarreInferieure: boolean;
  afficherBoutonAccueil: boolean;
}

const BARRES_SECONDAIRES: readonly Barre[] = ['superieure', 'contextuelle'];

function secondaire(
  ecran: CleEcran,
  titreDefaut: string,
  pointsEntree: string[],
  destinationsSortie: string[],
  comportementRetour = "Dépile l'historique réel",
): DescriptionEcran {
  return {
    ecran,
    role: 'secondaire',
    titreDefaut,
    estSecondaire: true,
    pointsEntree,
    destinationsSortie,
    comportementRetour,
    comportementFermer: "Revient à l'écran précédent",
    protectionSaisie: false,
    barresRequises: BARRES_SECONDAIRES,
    afficherBarreContextuelle: true,
    afficherBarreInferieure: false,
    afficherBoutonAccueil: true,
  };
}

function geler(d: DescriptionEcran): Readonly<DescriptionEcran> {
  return Object.freeze({
    ...d,
    pointsEntree: Object.freeze([...d.pointsEntree]),
    destinationsSortie: Object.freeze([...d.destinationsSortie]),
    barresRequises: Object.freeze([...d.barresRequises]),
  });
}

export const REGISTRE_ECRANS: Readonly<Record<CleEcran, Readonly<DescriptionEcran>>> = Object.freeze({
  accueil: geler({
    ecran: 'accueil',
    role: 'racine',
    titreDefaut: 'Tableau de bord',
    estSecondaire: false,
    pointsEntree: ['demarrage', 'menu_modules', 'menu_plus', 'bouton_accueil'],
    destinationsSortie: ['module', 'parametres', 'equipe', 'journal', 'formation', 'aide', 'apropos'],
    comportementRetour: 'Aucun bouton Retour fictif à la racine',
    comportementFermer: 'N/A (racine)',
    protectionSaisie: false,
    barresRequises: ['superieure', 'inferieure'],
    afficherBarreContextuelle: false,
    afficherBarreInferieure: true,
    afficherBoutonAccueil: false,
  }),
  module: geler({
    ecran: 'module',
    role: 'module_principal',
    titreDefaut: 'Module métier',
    estSecondaire: false,
    pointsEntree: ['barre_inferieure', 'menu_modules', 'menu_plus', 'accueil'],
    destinationsSortie: ['formulaire', 'fiche', 'apercu_pdf', 'accueil', 'precedent'],
    comportementRetour:
      "Dépile l'historique réel ou ferme la sous-vue (formulaire/fiche/PDF) avec conservation du contexte",
    comportementFermer: 'Ferme la sous-vue active sans perte silencieuse',
    protectionSaisie: true,
    barresRequises: ['superieure', 'inferieure'],
    afficherBarreContextuelle: false,
    afficherBarreInferieure: true,
    afficherBoutonAccueil: true,
  }),
  parametres: geler(
    secondaire(
      'parametres',
      'Paramètres',
      ['menu_modules', 'menu_plus', 'barre_superieure'],
      ['precedent', 'accueil'],
      "Dépile l'historique réel sans perte de contexte",
    ),
  ),
  equipe: geler(secondaire('equipe', 'Équipe & Wi-Fi local', ['menu_modules', 'menu_plus'], ['precedent', 'accueil'])),
  journal: geler(secondaire('journal', "Journal d'audit SHA-256", ['menu_modules', 'menu_plus'], ['precedent', 'accueil'])),
  formation: geler(
    secondaire('formation', 'Formation hors ligne', ['menu_modules', 'menu_plus', 'module'], [
      'precedent',
      'accueil',
      'apercu_pdf',
    ]),
  ),
  aide: geler(secondaire('aide', 'Aide interactive', ['menu_modules', 'menu_plus', 'accueil'], ['precedent', 'accueil'])),
  apropos: geler(secondaire('apropos', 'À propos', ['menu_modules', 'menu_plus'], ['precedent', 'accueil'])),
});

/** Screens that need a permission and are never offered on a collaborator device. */
export const ECRANS_PROTEGES = Object.freeze({
  equipe: 'peutGererEquipe',
  journal: 'peutVoirAudit',
  parametres: 'peutGererParametres',
} as const);

export function estCleEcran(valeur: unknown): valeur is CleEcran {
  return typeof valeur === 'string' && Object.prototype.hasOwnProperty.call(REGISTRE_ECRANS, valeur);
}
