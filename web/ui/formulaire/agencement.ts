// Layout of the form: the width profile and weight of each field, the rows
// they are placed in, the share of each field in its row (whole percent) and
// the phone pairing of fields that may share a row. Pure functions.

import type { FieldDefinition } from '../../engine';

export type ProfilLargeur = 'pleine_largeur' | 'compact' | 'modere' | 'genereux' | 'etendu';

export interface ProfilChamp {
  profil: ProfilLargeur;
  poids: number;
}

/** Places and organisations: a generous width. */
const LISTE_W = [
  'adresse', 'rue', 'avenue', 'boulevard', 'voie', 'lieu', 'emplacement', 'etablissement', 'universite', 'centre',
  'organisme', 'prestataire', 'fournisseur', 'grossiste', 'bailleur', 'compagnie', 'hotel', 'destination', 'consulat',
  'departement', 'ministere', 'classe_therapeutique', 'categorie', 'rubrique', 'poste', 'volet', 'bloc', 'service',
  'guichet', 'chapitre', 'procedure', 'itineraire', 'trajet', 'bien', 'logement', 'immeuble', 'fonction',
  'signataire_fonction', 'mutuelle', 'entite',
];

const PERSONNES_OBJETS = [
  'nom_complet', 'nom_prenom', 'client_nom', 'patient_nom', 'conducteur_nom', 'nom_patient', 'nom_client', 'nom_fidele',
  'nom_organisme', 'nom_structure', 'signataire_nom', 'chauffeur', 'beneficiaire', 'employe', 'salarie', 'fidele',
  'responsable', 'prescripteur', 'enseignant', 'designation', 'intitule', 'libelle', 'motif', 'sujet', 'theme', 'objet',
  'formation', 'matiere', 'medicament', 'article', 'prestation', 'evenement', 'email', 'courriel',
];

const MODERES = [
  'ville', 'commune', 'localite', 'quartier', 'cellule', 'pays', 'zone', 'telephone', 'tel', 'whatsapp', 'date', 'statut',
  'etat', 'mode_', 'sens', 'type_', 'session', 'serie', 'niveau', 'salle', 'amphi', 'rayon', 'creneau', 'plaque',
  'immatriculation', 'lot', 'code', 'ref', 'reference', 'numero', 'num', 'matricule', 'civilite', 'sexe', 'genre', 'pin',
  'identifiant', 'kilometr', 'surface', 'superficie',
];

const NON_COMPACTS = [
  'kilometr', 'compteur', 'annee', 'surface', 'superficie', 'montant', 'prix', 'cout', 'valeur', 'budget', 'solde', 'reste',
  'verse', 'attendu', 'salaire', 'loyer', 'taxe',
];

const PLEINE_LARGEUR = /observation|commentaire|remarque|notes?_?long|description_?long|protocole|programme_?detail|consignes|bibliographie/;

const CLES_COMPACTES =
  /^(?:age|coefficient|coef|credits?(?:_ects|_valides)?|seuil|seuil_alerte|seuil_mini|(?:nb_|nombre_)[a-z0-9_]+|quantite|quantite_stock|qte|effectif|effectif_presents|nouveaux_visiteurs|taille_foyer|duree|duree_jours|duree_minutes|heures|heures_prevues|temps_compose|note|note_obtenue|note_visee|taux|pourcent|pourcentage|rang|etage|places|chambres|pax|score|code_postal|cp)$/;

/** Whole-word test on a label, word characters being ASCII letters, digits and underscore. */
function contientMot(texte: string, mot: string): boolean {
  return new RegExp(`(?<![A-Za-z0-9_])${mot}(?![A-Za-z0-9_])`, 'i').test(texte);
}

/** Width profile and weight of a field: the first rule that applies. */
export function profilLargeur(champ: FieldDefinition): ProfilChamp {
  const cle = champ.cle.toLowerCase();
  const label = champ.libelle ?? '';
  const type = champ.type ?? 'texte';
  const contient = (liste: readonly string[]) => liste.some((m) => cle.includes(m));

  if (type === 'textarea' || PLEINE_LARGEUR.test(cle)) return { profil: 'pleine_largeur', poids: 100 };
  if (CLES_COMPACTES.test(cle) || contientMot(label, 'age')) return { profil: 'compact', poids: 10 };
  if ((type === 'entier' || type === 'decimal') && !contient(NON_COMPACTS)) return { profil: 'compact', poids: 10 };
  if (['date', 'montant', 'calcule', 'statut', 'booleen'].includes(type)) return { profil: 'modere', poids: 20 };
  if (/^(?:code|ref|reference|numero|num|matricule)(?:_|$)/.test(cle) || type === 'reference') {
    return { profil: 'modere', poids: 20 };
  }
  if (type === 'select') {
    const long = (champ.options ?? []).some((o) => o.length > 24);
    return long || contient(LISTE_W) ? { profil: 'genereux', poids: 30 } : { profil: 'modere', poids: 20 };
  }
  if (contient(PERSONNES_OBJETS) || /nom complet/i.test(label)) return { profil: 'etendu', poids: 40 };
  if (contient(LISTE_W) || contientMot(label, 'adresse')) return { profil: 'genereux', poids: 30 };
  if (contient(MODERES) || ['ville', 'commune', 'localité', 'téléphone'].some((m) => contientMot(label, m))) {
    return { profil: 'modere', poids: 20 };
  }
  if (champ.court) return { profil: 'modere', poids: 20 };
  return { profil: 'genereux', poids: 30 };
}

/**
 * Places weighted items in rows: a weight of 100 fills a row of its own; a row
 * closes before an item that would take it over 100 or beyond 4 items. Then a
 * lone light item (≤ 30) either moves up into the previous row or pulls that
 * row's last item down beside it.
 */
export function placerEnLignes(poids: readonly number[]): number[][] {
  const lignes: number[][] = [];
  let courante: number[] = [];
  const somme = (ligne: number[]) => ligne.reduce((s, i) => s + poids[i], 0);
  poids.forEach((p, i) => {
    if (p >= 100) {
      if (courante.length > 0) lignes.push(courante);
      lignes.push([i]);
      courante = [];
      return;
    }
    if (courante.length > 0 && (somme(courante) + p > 100 || courante.length >= 4)) {
      lignes.push(courante);
      courante = [];
    }
    courante.push(i);
  });
  if (courante.length > 0) lignes.push(courante);

  let r = 1;
  while (r < lignes.length) {
    const ligne = lignes[r];
    const precedente = lignes[r - 1];
    if (ligne.length === 1 && poids[ligne[0]] <= 30 && poids[precedente[0]] < 100) {
      if (precedente.length < 4 && somme(precedente) + poids[ligne[0]] <= 115) {
        precedente.push(ligne[0]);
        lignes.splice(r, 1);
        continue;
      }
      if (precedente.length >= 2) ligne.unshift(precedente.pop() as number);
    }
    r += 1;
  }
  return lignes;
}

/** Shares of one row in whole percent (each at least 10 unless alone). */
export function partsLigne(poids: readonly number[]): number[] {
  const n = poids.length;
  if (n === 0) return [];
  if (n === 1) return [100];
  const total = poids.reduce((s, p) => s + p, 0);
  if (total === 0) {
    const base = Math.floor(100 / n);
    return poids.map((_, i) => (i === 0 ? 100 - base * (n - 1) : base));
  }
  if (total === 100) return [...poids];
  const exactes = poids.map((p) => (p / total) * 100);
  const parts = exactes.map((e) => Math.max(10, Math.floor(e)));
  let ecart = 100 - parts.reduce((s, p) => s + p, 0);
  if (ecart > 0) {
    const ordre = poids
      .map((p, i) => ({ i, fraction: exactes[i] - Math.floor(exactes[i]), p }))
      .sort((a, b) => b.fraction - a.fraction || b.p - a.p || a.i - b.i);
    for (let k = 0; ecart > 0; k = (k + 1) % n, ecart -= 1) parts[ordre[k].i] += 1;
  } else if (ecart < 0) {
    for (let essais = 0; ecart < 0 && essais < 4 * n; essais += 1) {
      let cible = -1;
      for (let i = 0; i < n; i += 1) if (parts[i] > 10 && (cible < 0 || parts[i] > parts[cible])) cible = i;
      if (cible < 0) break;
      parts[cible] -= 1;
      ecart += 1;
    }
  }
  return parts;
}

export type ColonneTelephone = 'half' | 'full';

/** Phone pairing: consecutive fields that may share a row go two by two. */
export function appariementTelephone(compatibles: readonly boolean[]): ColonneTelephone[] {
  const resultat: ColonneTelephone[] = compatibles.map(() => 'full');
  let attente = -1;
  compatibles.forEach((ok, i) => {
    if (!ok) {
      attente = -1;
      return;
    }
    if (attente < 0) attente = i;
    else {
      resultat[attente] = 'half';
      resultat[i] = 'half';
      attente = -1;
    }
  });
  return resultat;
}

export interface PlacementChamp {
  profil: ProfilLargeur;
  poids: number;
  /** Row number from 0. */
  ligne: number;
  /** Share of the field in its row, in whole percent. */
  ratio: number;
  mobile: ColonneTelephone;
}

/** Full layout of the shown fields, in their order. */
export function agencerChamps(champs: readonly FieldDefinition[], compatibles: readonly boolean[]): PlacementChamp[] {
  const profils = champs.map(profilLargeur);
  const lignes = placerEnLignes(profils.map((p) => p.poids));
  const mobiles = appariementTelephone(compatibles);
  const placements: PlacementChamp[] = profils.map((p, i) => ({ ...p, ligne: 0, ratio: 100, mobile: mobiles[i] }));
  lignes.forEach((ligne, numero) => {
    const parts = partsLigne(ligne.map((i) => profils[i].poids));
    ligne.forEach((i, k) => {
      placements[i].ligne = numero;
      placements[i].ratio = parts[k];
    });
  });
  return placements;
}
