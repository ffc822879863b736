// The module workspace: header and tools, message line, indicators, list bar,
// selection bar, the list (desktop or phone table), the record view and the
// record form, with their dialogs, view memory and back handling.

import { useEffect, useMemo, useRef, useState } from 'react';
import {
  cleAffichage,
  evaluerIndicateurs,
  fichesPourIndicateurs,
  formaterMontant,
  idsAlerte,
  TABLE_ALERTE,
  type Fiche,
  type GenreAlerte,
  type ModuleDefinition,
} from '../../engine';
import type { FiltreOuverture } from '../contexteShell';
import { enregistrerOrientation, lireOrientations, type Orientation } from '../../documents/orientations';
import { ConfirmationQuitter } from '../formulaire/ConfirmationQuitter';
import { CreationRapide } from '../formulaire/CreationRapide';
import { FormulaireFiche } from '../formulaire/FormulaireFiche';
import { useFormulaireModule } from '../formulaire/useFormulaireModule';
import { DialogueSuppression } from './DialogueSuppression';
import { supprimerFiches, type CheminEcriture } from './ecriture';
import { EnteteModule } from './EnteteModule';
import type { EnvironnementModule } from './environnement';
import { FeuilleActions } from './FeuilleActions';
import { FiltreAlerte } from './FiltreAlerte';
import { colonnesTelephone, filtrerFiches, texteCompte, trierFiches, triApresClic, champStatut } from './liste';
import { memoriserVue, relireVue } from '../navigation/memoireVue';
import { TableauModule } from './TableauModule';
import { TableauTelephone } from './TableauTelephone';
import { useAlignement } from './useAlignement';
import { useCsvModule } from './useCsvModule';
import { useDocumentsModule } from './useDocumentsModule';
import { useDonneesModule } from './useDonneesModule';
import { VueFiche } from './VueFiche';
import './module.css';

export type Vue = 'liste' | 'formulaire' | 'fiche';

interface Props {
  module: ModuleDefinition;
  env: EnvironnementModule;
  /** Filter given by the navigation: replaces the remembered search and status. */
  filtreInitial?: FiltreOuverture | null;
}

export function EspaceModule({ module, env, filtreInitial }: Props) {
  const memoire = useMemo(() => (filtreInitial ? null : relireVue(module.id)), [module.id, filtreInitial]);
  const [recherche, setRecherche] = useState(filtreInitial?.recherche ?? memoire?.recherche ?? '');
  const [filtreStatut, setFiltreStatut] = useState(filtreInitial?.filtreStatut ?? memoire?.filtreStatut ?? 'TOUS');
  // A dashboard alert of this module's table: the list keeps exactly its records.
  const [alerte, setAlerte] = useState<GenreAlerte | null>(() =>
    filtreInitial?.alerte && TABLE_ALERTE[filtreInitial.alerte] === module.table ? filtreInitial.alerte : null,
  );
  const [tri, setTri] = useState(() => ({
    colonne: memoire?.triColonne ?? module.triDefaut?.colonne ?? '',
    sens: memoire?.triSens ?? module.triDefaut?.sens ?? ('desc' as const),
  }));
  const scrollMemorise = useRef(memoire?.scrollY ?? 0);
  const [selection, setSelection] = useState<ReadonlySet<string>>(new Set());
  const [vue, setVue] = useState<Vue>('liste');
  const [ficheOuverte, setFicheOuverte] = useState<Fiche | null>(null);
  const [message, setMessage] = useState('');
  const [orientations, setOrientations] = useState(() => {
    const o = lireOrientations();
    return { liste: o.liste, fiche: o.fiche };
  });
  const [listeOrientationChangee, setListeOrientationChangee] = useState(false);
  // The orientation used by this workspace's documents of that type from now on
  // (chosen here or in a preview); a list change counts for this visit's blank form.
  const appliquerOrientation = (type: 'liste' | 'fiche', o: Orientation) => {
    setOrientations((avant) => ({ ...avant, [type]: o }));
    if (type === 'liste') setListeOrientationChangee(true);
  };
  const [suppression, setSuppression] = useState<{ ids: string[]; libelle: string } | null>(null);
  const [tiroir, setTiroir] = useState(false);
  const [actionsPour, setActionsPour] = useState<Fiche | null>(null);
  const telephone = env.telephone;

  const chemin: CheminEcriture = { store: env.store, identifiant: env.identifiant, formation: env.formation, envoyeur: env.envoyeur };
  const donnees = useDonneesModule(module, env);
  const formulaire = useFormulaireModule({
    module,
    chemin,
    peutEcrire: env.peutEcrire,
    references: donnees.references,
    setMessage,
    recharger: donnees.charger,
    signalerChangementDonnees: env.signalerChangementDonnees,
  });

  const idsDeLAlerte = useMemo(() => (alerte ? idsAlerte(alerte, donnees.fiches) : null), [alerte, donnees.fiches]);
  const triees = useMemo(() => {
    const toutes = trierFiches(module, donnees.fiches, tri.colonne, tri.sens);
    return idsDeLAlerte ? toutes.filter((f) => idsDeLAlerte.has(f.id)) : toutes;
  }, [module, donnees.fiches, tri, idsDeLAlerte]);
  const listees = useMemo(() => filtrerFiches(module, triees, recherche, filtreStatut), [module, triees, recherche, filtreStatut]);
  const indicateurs = useMemo(() => evaluerIndicateurs(module, fichesPourIndicateurs(listees)), [module, listees]);
  const colonnesTel = useMemo(() => colonnesTelephone(module), [module]);
  const alignement = useAlignement(module, listees);
  const documents = useDocumentsModule({ module, env, orientations, listeOrientationChangee, setMessage, surOrientationApercu: appliquerOrientation });
  const csv = useCsvModule({ module, env, chemin, setMessage, recharger: donnees.charger });

  // Open record replaced by its fresh copy after every load.
  useEffect(() => {
    setFicheOuverte((f) => (f ? (donnees.fiches.find((x) => x.id === f.id) ?? f) : f));
  }, [donnees.fiches]);

  // View memory: every change of search, filter or sort.
  useEffect(() => {
    memoriserVue(module.id, { recherche, filtreStatut, triColonne: tri.colonne, triSens: tri.sens, scrollY: scrollMemorise.current });
  }, [module.id, recherche, filtreStatut, tri]);

  // Reports to the shell.
  const { signalerSaisieEnCours, signalerVue } = env;
  useEffect(() => {
    signalerSaisieEnCours(vue === 'formulaire' && formulaire.modifie);
  }, [signalerSaisieEnCours, vue, formulaire.modifie]);
  useEffect(() => {
    signalerVue(vue);
  }, [signalerVue, vue]);

  function retenirContexte() {
    scrollMemorise.current = window.scrollY;
    memoriserVue(module.id, { recherche, filtreStatut, triColonne: tri.colonne, triSens: tri.sens, scrollY: window.scrollY });
  }

  function revenirListe() {
    setVue('liste');
    const y = scrollMemorise.current;
    requestAnimationFrame(() => window.scrollTo(0, y));
  }

  function ouvrirNouveau() {
    if (!env.peutEcrire) {
      setMessage("Rôle Lecteur : la création d'enregistrements n'est pas autorisée.");
      return;
    }
    retenirContexte();
    formulaire.ouvrirNouveau();
    setVue('formulaire');
    window.scrollTo(0, 0);
  }

  function ouvrirEdition(fiche: Fiche) {
    if (!env.peutEcrire) {
      setMessage("Rôle Lecteur : la modification n'est pas autorisée.");
      return;
    }
    if (vue === 'liste') retenirContexte();
    formulaire.ouvrirEdition(fiche);
    setVue('formulaire');
    window.scrollTo(0, 0);
  }

  function ouvrirFiche(fiche: Fiche) {
    retenirContexte();
    setFicheOuverte(fiche);
    setVue('fiche');
    window.scrollTo(0, 0);
  }

  function fermerVue() {
    if (vue === 'formulaire' && formulaire.modifie) {
      formulaire.setConfirmationQuitter(true);
      return;
    }
    formulaire.oublier();
    revenirListe();
  }

  function abandonner() {
    formulaire.setConfirmationQuitter(false);
    formulaire.oublier();
    revenirListe();
  }

  async function enregistrer() {
    const { fiche, conflit } = await formulaire.enregistrer();
    if (fiche) {
      setFicheOuverte(fiche);
      revenirListe();
    } else if (conflit) revenirListe();
  }

  function demanderSuppression(ids: string[], libelle: string) {
    if (!env.peutSupprimer) {
      setMessage("Votre rôle ne permet pas la suppression d'enregistrements.");
      return;
    }
    setSuppression({ ids, libelle });
  }

  async function confirmerSuppression() {
    if (!suppression) return;
    const resultat = await supprimerFiches(chemin, module.table, suppression.ids);
    setSuppression(null);
    const partis = new Set(resultat.supprimes);
    if (partis.size > 0) {
      setSelection((s) => new Set([...s].filter((id) => !partis.has(id))));
      if (ficheOuverte && partis.has(ficheOuverte.id)) {
        setFicheOuverte(null);
        if (vue === 'fiche') revenirListe();
      }
      await donnees.charger();
      env.signalerChangementDonnees();
    }
    setMessage(resultat.ok ? `${resultat.supprimes.length} élément(s) supprimé(s) définitivement.` : resultat.message || 'Suppression non appliquée.');
  }

  function changerOrientation(type: 'liste' | 'fiche', o: Orientation) {
    enregistrerOrientation(type, o);
    appliquerOrientation(type, o);
  }

  // Back request inside the module: first matching step only.
  const gererRetour = useRef<() => boolean>(() => false);
  gererRetour.current = () => {
    if (formulaire.confirmationQuitter) formulaire.setConfirmationQuitter(false);
    else if (tiroir) setTiroir(false);
    else if (suppression) setSuppression(null);
    else if (formulaire.creation) formulaire.setCreation(null);
    else if (actionsPour) setActionsPour(null);
    else if (vue !== 'liste') fermerVue();
    else return false;
    return true;
  };
  useEffect(() => {
    const ecouteur = (e: Event) => {
      if (gererRetour.current()) e.preventDefault();
    };
    window.addEventListener('talmeo-back-module', ecouteur);
    return () => window.removeEventListener('talmeo-back-module', ecouteur);
  }, []);

  const statut = champStatut(module);
  const toutesExemples = listees.length > 0 && listees.every((f) => f.est_exemple === true);
  const sousTitre = `${texteCompte(listees.length)}${toutesExemples ? ' (exemples)' : ''}${env.peutEcrire ? '' : ' · Lecture seule'}`;
  // Only ticked records that are listed can be deleted or exported: a record
  // hidden by the search or the filter is never deleted unseen.
  const cochees = useMemo(() => listees.filter((f) => selection.has(f.id)), [listees, selection]);

  function cocher(id: string) {
    setSelection((s) => {
      const n = new Set(s);
      if (n.has(id)) n.delete(id);
      else n.add(id);
      return n;
    });
  }
  function toutCocher() {
    const toutes = listees.length > 0 && listees.every((f) => selection.has(f.id));
    setSelection(toutes ? new Set() : new Set(listees.map((f) => f.id)));
  }
  const trier = (cle: string) => setTri((t) => triApresClic(cle, t));

  const titreContexte =
    vue === 'formulaire'
      ? `${formulaire.idEdite ? 'Modifier · ' : 'Nouveau · '}${module.objetCentral}`
      : `Fiche · ${module.objetCentral}`;

  return (
    <div className={`talmeo-espace-module${telephone ? ' talmeo-espace-tel' : ''}`} data-vue={vue}>
      {vue !== 'liste' && (
        <div className="talmeo-barre-contexte">
          <button type="button" className="talmeo-btn" onClick={fermerVue}>
            Retour
          </button>
          <strong>{titreContexte}</strong>
          <button type="button" className="talmeo-btn" onClick={fermerVue}>
            {vue === 'formulaire' ? 'Annuler' : 'Fermer'}
          </button>
        </div>
      )}
      <EnteteModule
        module={module}
        sousTitre={sousTitre}
        vue={vue}
        telephone={telephone}
        tiroir={tiroir}
        onTiroir={setTiroir}
        onRetourListe={fermerVue}
        orientationListe={orientations.liste}
        onOrientationListe={(o) => changerOrientation('liste', o)}
        nombreReglages={alignement.nombre}
        onAlignement={() => alignement.basculer()}
        aucuneFiche={listees.length === 0}
        onApercu={() => documents.apercuListe(listees)}
        onFicheVierge={() => documents.ficheVierge()}
        onLotsARetirer={module.table === 'stock_medicaments' ? documents.lotsARetirer(donnees.fiches) : undefined}
        peutEcrire={env.peutEcrire}
        csv={csv}
        onExporterCsv={() => csv.exporter(listees)}
      />
      {message && (
        <div className="talmeo-message" role="status">
          <span>{message}</span>
          <button type="button" className="talmeo-btn talmeo-btn-petit" aria-label="Fermer le message" onClick={() => setMessage('')}>
            Fermer
          </button>
        </div>
      )}

      {vue === 'liste' && (
        <>
          {module.indicateurs.length > 0 && (
            <div className="talmeo-indicateurs">
              {module.indicateurs.map((ind, i) => (
                <div key={ind.libelle} className="talmeo-carte-indicateur">
                  <span className="talmeo-carte-libelle">{ind.libelle}</span>
                  <strong className="talmeo-carte-valeur">
                    {ind.estMontant ? formaterMontant(indicateurs[i], env.devise) : `${indicateurs[i]}${ind.unite ? ` ${ind.unite}` : ''}`}
                  </strong>
                </div>
              ))}
            </div>
          )}
          <div className="talmeo-barre-liste">
            <input
              type="search"
              className="talmeo-input talmeo-recherche"
              placeholder="Rechercher…"
              aria-label={`Rechercher dans ${module.nom}`}
              value={recherche}
              onChange={(e) => setRecherche(e.target.value)}
            />
            {statut && (statut.options ?? []).length > 0 && (
              <select className="talmeo-input talmeo-filtre" aria-label="Filtrer par statut" value={filtreStatut} onChange={(e) => setFiltreStatut(e.target.value)}>
                <option value="TOUS">Tous</option>
                {(statut.options ?? []).map((o) => (
                  <option key={o} value={o}>
                    {o}
                  </option>
                ))}
              </select>
            )}
            {env.peutEcrire && (
              <button type="button" className="talmeo-btn talmeo-btn-primaire talmeo-btn-ajout" aria-label={`Ajouter ${module.objetCentral}`} onClick={ouvrirNouveau}>
                +
              </button>
            )}
          </div>
          {alerte && <FiltreAlerte genre={alerte} onRetirer={() => setAlerte(null)} />}
          {cochees.length > 0 && (
            <div className="talmeo-barre-selection">
              {env.peutSupprimer && (
                <button
                  type="button"
                  className="talmeo-btn talmeo-btn-danger"
                  onClick={() => demanderSuppression(cochees.map((f) => f.id), `${cochees.length} élément(s) sélectionné(s)`)}
                >
                  {`Supprimer (${cochees.length})`}
                </button>
              )}
              <button type="button" className="talmeo-btn" onClick={() => documents.exporterSelection(cochees)}>
                Exporter PDF sélection
              </button>
            </div>
          )}
          {alignement.mode && alignement.barre}
          {donnees.chargement && donnees.fiches.length === 0 ? (
            <p className="talmeo-vide">Chargement des données locales...</p>
          ) : donnees.fiches.length === 0 ? (
            <div className="talmeo-vide">
              <p>{`Aucun élément enregistré dans ${module.nom}.`}</p>
              {env.peutEcrire && (
                <button type="button" className="talmeo-btn talmeo-btn-primaire" onClick={ouvrirNouveau}>
                  Créer le premier élément
                </button>
              )}
            </div>
          ) : listees.length === 0 ? (
            <div className="talmeo-vide">
              <p>Aucun résultat ne correspond à votre recherche ou à vos filtres.</p>
              <button
                type="button"
                className="talmeo-btn"
                onClick={() => {
                  setRecherche('');
                  setFiltreStatut('TOUS');
                  setAlerte(null);
                }}
              >
                Effacer les filtres
              </button>
            </div>
          ) : telephone && !alignement.mode ? (
            <TableauTelephone
              colonnes={colonnesTel}
              premiereColonne={module.colonnes[0] ?? ''}
              fiches={listees}
              selection={selection}
              tri={tri}
              devise={env.devise}
              onCocher={cocher}
              onToutCocher={toutCocher}
              onTrier={trier}
              onOuvrir={ouvrirFiche}
              onActions={(f) => setActionsPour((a) => (a?.id === f.id ? null : f))}
            />
          ) : (
            <TableauModule
              module={module}
              fiches={listees}
              selection={selection}
              tri={tri}
              devise={env.devise}
              peutEcrire={env.peutEcrire}
              reglages={alignement.reglages}
              modeAlignement={alignement.mode}
              cible={alignement.cible}
              onCocher={cocher}
              onToutCocher={toutCocher}
              onTrier={trier}
              onOuvrir={ouvrirFiche}
              onModifier={ouvrirEdition}
              onCibler={alignement.cibler}
            />
          )}
        </>
      )}

      {vue === 'fiche' && ficheOuverte && (
        <VueFiche
          module={module}
          fiche={ficheOuverte}
          devise={env.devise}
          telephone={telephone}
          peutEcrire={env.peutEcrire}
          peutSupprimer={env.peutSupprimer}
          orientation={orientations.fiche}
          onOrientation={(o) => changerOrientation('fiche', o)}
          onSupprimer={() => demanderSuppression([ficheOuverte.id], `cette fiche (${module.objetCentral})`)}
          onModifier={() => ouvrirEdition(ficheOuverte)}
          onWhatsApp={() => documents.whatsApp(ficheOuverte)}
          onApercu={() => documents.apercuFiche(ficheOuverte)}
          onImprimer={() => documents.imprimerFiche(ficheOuverte)}
          onExporter={() => documents.exporterFiche(ficheOuverte)}
        />
      )}

      {vue === 'formulaire' && (
        <FormulaireFiche
          module={module}
          devise={env.devise}
          valeurs={formulaire.valeurs}
          erreurs={formulaire.erreurs}
          nouveau={formulaire.idEdite === null}
          peutEcrire={env.peutEcrire}
          donneesReference={donnees.references}
          onEntrainement={!env.formation && env.demanderEntrainement ? () => env.demanderEntrainement?.(module.id) : undefined}
          onChange={(cle, v) => formulaire.changer(cle, v)}
          onCreationRapide={formulaire.ouvrirCreation}
          onAnnuler={fermerVue}
          onEnregistrer={() => void enregistrer()}
        />
      )}

      {actionsPour && (
        <FeuilleActions
          cle={cleAffichage(actionsPour)}
          peutEcrire={env.peutEcrire}
          peutSupprimer={env.peutSupprimer}
          onFermer={() => setActionsPour(null)}
          onOuvrir={() => {
            setActionsPour(null);
            ouvrirFiche(actionsPour);
          }}
          onModifier={() => {
            setActionsPour(null);
            ouvrirEdition(actionsPour);
          }}
          onApercu={() => {
            setActionsPour(null);
            documents.apercuFiche(actionsPour);
          }}
          onImprimer={() => {
            setActionsPour(null);
            documents.imprimerFiche(actionsPour);
          }}
          onSupprimer={() => {
            setActionsPour(null);
            demanderSuppression([actionsPour.id], cleAffichage(actionsPour));
          }}
        />
      )}
      {formulaire.confirmationQuitter && (
        <ConfirmationQuitter
          onContinuer={() => formulaire.setConfirmationQuitter(false)}
          onAbandonner={abandonner}
          onEnregistrer={() => void enregistrer()}
        />
      )}
      {suppression && (
        <DialogueSuppression libelle={suppression.libelle} onAnnuler={() => setSuppression(null)} onConfirmer={() => void confirmerSuppression()} />
      )}
      {formulaire.creation && (
        <CreationRapide
          cible={formulaire.creation.cible}
          devise={env.devise}
          valeurs={formulaire.creation.valeurs}
          erreur={formulaire.creation.erreur}
          enCours={formulaire.creation.enCours}
          onChange={formulaire.changerCreation}
          onCreer={() => void formulaire.creer()}
          onFermer={() => formulaire.setCreation(null)}
        />
      )}
    </div>
  );
}

