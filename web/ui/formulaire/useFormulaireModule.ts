// Form state held by the workspace: values, edited id and read version,
// field errors and unsaved changes, with opening, changing, saving and quick
// creating. The leave confirmation and the quick creation float over the
// form as the workspace's one overlay, kept in the workspace's state.

import { useEffect, useMemo, useState } from 'react';
import {
  calculerChamps,
  cleAffichage,
  validerChamps,
  valeursParDefaut,
  lectureDe,
  type Fiche,
  type LectureFiche,
  type ModuleDefinition,
  type Valeur,
} from '../../engine';
import { ecrireFiche, type CheminEcriture, type ResultatEcriture } from '../commun/ecriture';
import { ecrireBrouillonFiche, effacerBrouillonFiche } from './brouillon';
import {
  changerValeur,
  moduleCible,
  premiereErreurCreationRapide,
  valeursAffichees,
  valeursEdition,
  valeursNouvelles,
  type ValeursFormulaire,
} from './etatFormulaire';
import type { ActionSurcouche, EtatCreationRapide } from './surcouche';

interface Options {
  module: ModuleDefinition;
  chemin: CheminEcriture;
  peutEcrire: boolean;
  references: Readonly<Record<string, readonly Fiche[]>>;
  setMessage(m: string): void;
  /** Reloads the list and reference data; resolves with the fresh reference data. */
  recharger(): Promise<Record<string, Fiche[]>>;
  signalerChangementDonnees(): void;
  /** The quick creation open over the form, from the workspace's state. */
  creation: EtatCreationRapide | null;
  /** Changes the overlay kept by the workspace. */
  envoyer(action: ActionSurcouche): void;
  /**
   * Writes the saved values in a module's own way (the counter: a ticket's
   * lines together); by default the one record through `ecrireFiche`. A
   * module that says a creation itself leaves out the generic message.
   */
  ecrireEnregistrement?: (record: Record<string, Valeur>, lu: LectureFiche | undefined, refuserSiManque: boolean) => Promise<ResultatEcriture & { fiches?: Fiche[] }>;
  annonceEnregistrement?: boolean;
}

export function useFormulaireModule(o: Options) {
  const { module, chemin } = o;
  const [valeurs, setValeurs] = useState<ValeursFormulaire>({});
  const [idEdite, setIdEdite] = useState<string | null>(null);
  const [lu, setLu] = useState<LectureFiche | null>(null);
  const [erreurs, setErreurs] = useState<Record<string, string>>({});
  const [modifie, setModifie] = useState(false);
  const { creation, envoyer } = o;
  const affichees = useMemo(() => valeursAffichees(module, valeurs), [module, valeurs]);

  function ouvrirNouveau() {
    setValeurs(valeursNouvelles(module, chemin.formation));
    setIdEdite(null);
    setLu(null);
    setErreurs({});
    setModifie(false);
  }

  function ouvrirEdition(fiche: Fiche) {
    setValeurs(valeursEdition(module, fiche));
    setIdEdite(fiche.id);
    setLu(lectureDe(fiche));
    setErreurs({});
    setModifie(false);
  }

  function oublier() {
    setIdEdite(null);
    setLu(null);
    setModifie(false);
    setErreurs({});
  }

  // A new record's values are kept as a draft once the user changed them
  // (outside the state update, which must stay free of side effects).
  useEffect(() => {
    if (idEdite === null && modifie) ecrireBrouillonFiche(module.id, chemin.formation, valeurs);
  }, [valeurs, modifie, idEdite, module.id, chemin.formation]);

  function changer(cle: string, valeur: Valeur, refs: Readonly<Record<string, readonly Fiche[]>> = o.references) {
    setValeurs((avant) => changerValeur(module, avant, cle, valeur, refs));
    setModifie(true);
  }

  /** Changes several values computed from the latest ones (scans that follow each other faster than a render). */
  function changerSelon(calcul: (avant: ValeursFormulaire) => Record<string, Valeur>) {
    setValeurs((avant) => {
      let apres = avant;
      for (const [cle, valeur] of Object.entries(calcul(avant))) apres = changerValeur(module, apres, cle, valeur, o.references);
      return apres;
    });
    setModifie(true);
  }

  /**
   * Saves the shown values; resolves with the saved record, or null when
   * nothing was saved. A sale asking for more boxes than are sellable is
   * stopped (`vendables` given) unless `malgreManque`.
   */
  async function enregistrer(malgreManque = false): Promise<{ fiche: Fiche | null; fiches?: Fiche[]; conflit: boolean; vendables?: number }> {
    if (!o.peutEcrire) {
      o.setMessage('Rôle Lecteur : enregistrement refusé (lecture seule).');
      return { fiche: null, conflit: false };
    }
    const trouvees = validerChamps(module, affichees);
    if (Object.keys(trouvees).length > 0) {
      setErreurs(trouvees);
      envoyer({ type: 'fermerSurcouche', genre: 'quitter' });
      return { fiche: null, conflit: false };
    }
    const record: Record<string, Valeur> = { ...affichees, est_exemple: false };
    if (idEdite !== null) record.id = idEdite;
    else delete record.id;
    const luEdition = idEdite !== null ? (lu ?? { version: 1, op_uuid: '' }) : undefined;
    const resultat: ResultatEcriture & { fiches?: Fiche[] } = o.ecrireEnregistrement
      ? await o.ecrireEnregistrement(record, luEdition, !malgreManque)
      : await ecrireFiche(chemin, module.table, record, luEdition, 'complet', !malgreManque);
    envoyer({ type: 'fermerSurcouche', genre: 'quitter' });
    if (resultat.vendables !== undefined) return { fiche: null, conflit: false, vendables: resultat.vendables };
    if (!resultat.ok || !resultat.fiche) {
      o.setMessage(resultat.message || 'Enregistrement non appliqué.');
      if (resultat.conflit) oublier();
      return { fiche: null, conflit: Boolean(resultat.conflit) };
    }
    if (idEdite === null) effacerBrouillonFiche(module.id, chemin.formation);
    if (resultat.message || o.annonceEnregistrement !== false || idEdite !== null) {
      o.setMessage(resultat.message || (idEdite !== null ? 'Modifications enregistrées.' : 'Enregistrement créé avec succès.'));
    }
    oublier();
    await o.recharger();
    o.signalerChangementDonnees();
    return { fiche: resultat.fiche, fiches: resultat.fiches, conflit: false };
  }

  function ouvrirCreation(cle: string) {
    if (!o.peutEcrire) return;
    const champ = module.champs.find((c) => c.cle === cle);
    const cible = moduleCible(champ?.reference);
    if (!cible) return;
    envoyer({ type: 'ouvrirCreation', creation: { cle, cible, valeurs: valeursParDefaut(cible), erreur: '', enCours: false } });
  }

  function changerCreation(cle: string, valeur: Valeur) {
    envoyer({ type: 'valeurCreation', cle, valeur });
  }

  async function creer() {
    if (!creation) return;
    if (!o.peutEcrire) {
      envoyer({ type: 'modifierCreation', champs: { erreur: 'Rôle Lecteur : création refusée.' } });
      return;
    }
    const { cible } = creation;
    const vals = calculerChamps(cible, creation.valeurs) as ValeursFormulaire;
    const erreur = premiereErreurCreationRapide(cible, vals);
    if (erreur) {
      envoyer({ type: 'modifierCreation', champs: { erreur } });
      return;
    }
    envoyer({ type: 'modifierCreation', champs: { erreur: '', enCours: true } });
    // The engine's write command computes the computed fields itself.
    const resultat = await ecrireFiche(chemin, cible.table, { ...creation.valeurs, est_exemple: false });
    if (!resultat.ok) {
      envoyer({ type: 'modifierCreation', champs: { enCours: false, erreur: resultat.message || 'Création rapide refusée.' } });
      return;
    }
    const cleCreee = cleAffichage(resultat.fiche ?? vals);
    const refs = await o.recharger();
    changer(creation.cle, cleCreee, refs);
    envoyer({ type: 'fermerSurcouche', genre: 'creation' });
    o.signalerChangementDonnees();
    o.setMessage(resultat.message || `${cible.objetCentral} « ${cleCreee} » créé et sélectionné.`);
  }

  return {
    valeurs: affichees,
    idEdite,
    erreurs,
    modifie,
    ouvrirNouveau,
    ouvrirEdition,
    oublier,
    changer,
    changerSelon,
    enregistrer,
    ouvrirCreation,
    changerCreation,
    creer,
  };
}
