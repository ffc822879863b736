// The module workspace: header and tools, message line, indicators, list bar,
// selection bar, the list (desktop or phone table), the record view and the
// record form, with their dialogs, view memory and back handling.

import { useCallback, useDeferredValue, useEffect, useMemo, useReducer, useRef, useState } from 'react';
import {
  cleAffichage,
  evaluerIndicateurs,
  fichesPourIndicateurs,
  idsAlerte,
  MESSAGE_LOT_PERIME,
  messageStockInsuffisant,
  type Fiche,
  type ModuleDefinition,
} from '../../engine';
import type { FiltreOuverture } from '../contexteShell';
import { enregistrerOrientation, lireOrientations, type Orientation } from '../../documents/orientations';
import { ConfirmationQuitter } from '../formulaire/ConfirmationQuitter';
import { CreationRapide } from '../formulaire/CreationRapide';
import { FormulaireFiche } from '../formulaire/FormulaireFiche';
import { useFormulaireModule } from '../formulaire/useFormulaireModule';
import { BarreListe } from './BarreListe';
import { BarreSelection } from './BarreSelection';
import { BoutonsTicket, exporterTicketDe, imprimerTicketDe, MouvementsLot, type ContexteTicket } from './ComptoirFiche';
import { Dialogue } from '../commun/Dialogue';
import { DialogueSuppression } from './DialogueSuppression';
import { supprimerFiches, type CheminEcriture } from '../commun/ecriture';
import { EnteteModule } from './EnteteModule';
import type { EnvironnementModule } from './environnement';
import { actionsDuLieu, creerActionsFiche } from './actionsFiche';
import { FeuilleActions } from './FeuilleActions';
import { etatInitialEspace, reduireEspace, retourEspace, type DocumentEspace } from './etatEspace';
import { FiltreAlerte } from './FiltreAlerte';
import { Indicateurs } from './Indicateurs';
import { ListeVide } from './ListeVide';
import { colonnesTelephone, filtrerFiches, texteChargementListe, texteCompte, trierFiches } from './liste';
import { memoriserVue, relireVue } from '../navigation/memoireVue';
import { useRetour } from '../navigation/retour';
import { TableauModule } from './TableauModule';
import { TableauTelephone } from './TableauTelephone';
import { useAlignement } from './useAlignement';
import { useCsvModule } from './useCsvModule';
import { useDocumentsModule } from './useDocumentsModule';
import { useDonneesModule } from './useDonneesModule';
import { useSelection } from './useSelection';
import { actionScan } from './scanComptoir';
import { ecritureVente, lignesDuTicket, retirerLigne, valeursScanVente } from './panierVente';
import { PanierVente } from './PanierVente';
import { useScanClavier, type ScanClavier } from './useScanClavier';
import { lireDispositionLecteur } from '../../preferences/lecteur';
import { VueFiche } from './VueFiche';
import './module.css';

export type { Vue } from './etatEspace';

interface Props {
  module: ModuleDefinition;
  env: EnvironnementModule;
  /** Filter given by the navigation: replaces the remembered search and status. */
  filtreInitial?: FiltreOuverture | null;
}

export function EspaceModule({ module, env, filtreInitial }: Props) {
  const [etat, envoyer] = useReducer(reduireEspace, { module, filtre: filtreInitial, memoire: null, orientations: lireOrientations() }, (o) =>
    etatInitialEspace({ ...o, memoire: o.filtre ? null : relireVue(module.id) }),
  );
  const { recherche, filtreStatut, alerte, tri, vue, ficheOuverte, message, orientations, suppression, tiroir, actionsPour, surcouche } = etat;
  const creation = surcouche?.genre === 'creation' ? surcouche.creation : null;
  const scrollMemorise = useRef(relireVue(module.id)?.scrollY ?? 0);
  const setMessage = useCallback((texte: string) => envoyer({ type: 'message', texte }), []);
  const appliquerOrientation = useCallback(
    (document: DocumentEspace, orientation: Orientation) => envoyer({ type: 'orientation', document, orientation }),
    [],
  );
  const telephone = env.telephone;

  const chemin: CheminEcriture = { store: env.store, identifiant: env.identifiant, formation: env.formation, envoyeur: env.envoyeur };
  const donnees = useDonneesModule(module, env);
  const ventes = module.table === 'ventes_comptoir';
  const formulaire = useFormulaireModule({
    module,
    chemin,
    peutEcrire: env.peutEcrire,
    references: donnees.references,
    setMessage,
    recharger: donnees.charger,
    signalerChangementDonnees: env.signalerChangementDonnees,
    creation,
    envoyer,
    // The counter: a ticket's lines saved together; the receipt's banner says the sale is saved.
    ...(ventes ? { ecrireEnregistrement: ecritureVente(chemin, module.table, donnees.fiches, env.nomUtilisateur || env.identifiant), annonceEnregistrement: false } : {}),
  });

  const idsDeLAlerte = useMemo(() => (alerte ? idsAlerte(alerte, donnees.fiches) : null), [alerte, donnees.fiches]);
  const triees = useMemo(() => {
    const toutes = trierFiches(module, donnees.fiches, tri.colonne, tri.sens);
    return idsDeLAlerte ? toutes.filter((f) => idsDeLAlerte.has(f.id)) : toutes;
  }, [module, donnees.fiches, tri, idsDeLAlerte]);
  // A keystroke in the search or a status chosen shows at once; the list of 50 000 records
  // follows in a render React may interrupt when the next key comes.
  const rechercheListe = useDeferredValue(recherche);
  const statutListe = useDeferredValue(filtreStatut);
  const listees = useMemo(() => filtrerFiches(module, triees, rechercheListe, statutListe), [module, triees, rechercheListe, statutListe]);
  const indicateurs = useMemo(() => evaluerIndicateurs(module, fichesPourIndicateurs(listees)), [module, listees]);
  const colonnesTel = useMemo(() => colonnesTelephone(module), [module]);
  const alignement = useAlignement(module, listees);
  const documents = useDocumentsModule({
    module,
    env,
    orientations,
    listeOrientationChangee: etat.listeOrientationChangee,
    setMessage,
    surOrientationApercu: appliquerOrientation,
  });
  const selection = useSelection(listees);
  const csv = useCsvModule({ module, env, chemin, setMessage, recharger: donnees.charger });

  // The counter: boxes scanned, the receipt offered after a sale, the question when stock is short.
  const comptoir = module.table === 'stock_medicaments' || module.table === 'ventes_comptoir';
  const lotsStock = module.table === 'stock_medicaments' ? donnees.fiches : (donnees.references.stock_medicaments ?? []);
  const [alerteScan, setAlerteScan] = useState('');
  const [ticketVente, setTicketVente] = useState<Fiche[] | null>(null);
  const [manque, setManque] = useState<number | null>(null);
  // Whether a form is open, known at once (a second scan may come before the next render).
  const formulaireOuvert = useRef(false);
  const contexteTicket: ContexteTicket = { structure: env.structure, devise: env.devise, lots: lotsStock, setMessage };
  useScanClavier(comptoir && !suppression && !surcouche && manque === null, surScan);

  // Open record replaced by its fresh copy after every load.
  useEffect(() => envoyer({ type: 'fichesRechargees', fiches: donnees.fiches }), [donnees.fiches]);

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
    setAlerteScan('');
    formulaireOuvert.current = false;
    envoyer({ type: 'revenirListe' });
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
    formulaireOuvert.current = true;
    envoyer({ type: 'ouvrirFormulaire' });
    window.scrollTo(0, 0);
  }

  function ouvrirEdition(fiche: Fiche) {
    if (!env.peutEcrire) {
      setMessage("Rôle Lecteur : la modification n'est pas autorisée.");
      return;
    }
    if (vue === 'liste') retenirContexte();
    formulaire.ouvrirEdition(fiche);
    formulaireOuvert.current = true;
    envoyer({ type: 'ouvrirFormulaire' });
    window.scrollTo(0, 0);
  }

  function ouvrirFiche(fiche: Fiche) {
    retenirContexte();
    envoyer({ type: 'ouvrirFiche', fiche });
    window.scrollTo(0, 0);
  }

  function fermerVue() {
    if (vue === 'formulaire' && formulaire.modifie) {
      envoyer({ type: 'demanderQuitter' });
      return;
    }
    formulaire.oublier();
    revenirListe();
  }

  function abandonner() {
    envoyer({ type: 'fermerSurcouche', genre: 'quitter' });
    formulaire.oublier();
    revenirListe();
  }

  function surScan(scan: ScanClavier) {
    const action = actionScan(scan, { table: module.table, lots: lotsStock, disposition: lireDispositionLecteur() });
    if (!action) return;
    if (action.type === 'message') {
      setAlerteScan(action.texte);
      return;
    }
    if (action.type === 'ouvrirLot') {
      if (formulaireOuvert.current && formulaire.modifie) {
        setAlerteScan('Enregistrez ou annulez la saisie en cours avant d’ouvrir un autre lot.');
        return;
      }
      formulaire.oublier();
      formulaireOuvert.current = false;
      ouvrirFiche(action.lot);
      setAlerteScan(action.perime ? MESSAGE_LOT_PERIME : '');
      return;
    }
    if (!env.peutEcrire) {
      setMessage("Rôle Lecteur : la création d'enregistrements n'est pas autorisée.");
      return;
    }
    if (!formulaireOuvert.current) ouvrirNouveau();
    if (action.type === 'vente') {
      const lot = action.lot;
      const numeroLot = action.numeroLot;
      formulaire.changerSelon((valeurs) => valeursScanVente(valeurs, lot, numeroLot));
      setAlerteScan('');
    } else {
      formulaire.changerSelon(() => action.valeurs);
      setAlerteScan(action.perime ? MESSAGE_LOT_PERIME : '');
    }
  }

  async function enregistrer(malgreManque = false) {
    const nouvelle = formulaire.idEdite === null;
    const { fiche, fiches, conflit, vendables } = await formulaire.enregistrer(malgreManque);
    setManque(vendables ?? null);
    // A new sale offers its receipt (and says it is saved); an edit says so as any record does.
    if (fiche && ventes && nouvelle) setTicketVente(fiches && fiches.length > 0 ? fiches : [fiche]);
    if (fiche) {
      envoyer({ type: 'ouvrirFiche', fiche });
      revenirListe();
    } else if (conflit) revenirListe();
  }

  function demanderSuppression(ids: string[], libelle: string) {
    if (!env.peutSupprimer) {
      setMessage("Votre rôle ne permet pas la suppression d'enregistrements.");
      return;
    }
    envoyer({ type: 'demanderSuppression', demande: { ids, libelle } });
  }

  async function confirmerSuppression() {
    if (!suppression) return;
    const resultat = await supprimerFiches(chemin, module.table, suppression.ids);
    envoyer({ type: 'demanderSuppression', demande: null });
    const partis = new Set(resultat.supprimes);
    if (partis.size > 0) {
      selection.retirer(partis);
      if (ficheOuverte && partis.has(ficheOuverte.id) && vue === 'fiche') revenirListe();
      envoyer({ type: 'fichesSupprimees', ids: partis });
      await donnees.charger();
      env.signalerChangementDonnees();
    }
    setMessage(resultat.ok ? `${resultat.supprimes.length} élément(s) supprimé(s) définitivement.` : resultat.message || 'Suppression non appliquée.');
  }

  function changerOrientation(type: 'liste' | 'fiche', o: Orientation) {
    enregistrerOrientation(type, o);
    appliquerOrientation(type, o);
  }

  // Back request inside the module: the form's overlay, else the drawer, else
  // the open view. Registered only while one is open, so that the shell knows
  // when the back gesture has something to close here. The dialogs showing
  // the overlay, the sheet and the deletion take their own back requests
  // before it, as every dialog does.
  const retour = retourEspace(etat);
  useRetour(
    'vue',
    retour
      ? () => {
          const r = retourEspace(etat);
          if (r === 'fermerVue') fermerVue();
          else if (r && r !== 'attendre') envoyer(r);
          return true;
        }
      : null,
  );

  // One list of record actions for the sheet, the record view and the table rows.
  const droits = { peutEcrire: env.peutEcrire, peutSupprimer: env.peutSupprimer };
  const actionsFiche = creerActionsFiche(
    {
      ouvrir: ouvrirFiche,
      modifier: ouvrirEdition,
      whatsApp: (f) => documents.whatsApp(f),
      apercu: (f) => documents.apercuFiche(f),
      imprimer: (f) => documents.imprimerFiche(f),
      exporter: (f) => documents.exporterFiche(f),
      supprimer: (f, lieu) => demanderSuppression([f.id], lieu === 'vue' ? `cette fiche (${module.objetCentral})` : cleAffichage(f)),
      // A reprint from the sale's sheet is a duplicate of its whole ticket.
      ...(ventes
        ? {
            ticket: (f: Fiche) => void imprimerTicketDe(lignesDuTicket(f, donnees.fiches), contexteTicket, true),
            ticketPdf: (f: Fiche) => void exporterTicketDe(lignesDuTicket(f, donnees.fiches), contexteTicket, true),
          }
        : {}),
    },
    telephone,
  );

  const toutesExemples = listees.length > 0 && listees.every((f) => f.est_exemple === true);
  // While only the newest records are listed, the count says the list is still loading.
  const partielle = donnees.progression !== null;
  const compte = partielle ? texteChargementListe(donnees.progression) : texteCompte(listees.length);
  const sousTitre = `${compte}${toutesExemples ? ' (exemples)' : ''}${env.peutEcrire ? '' : ' · Lecture seule'}`;
  const cochees = selection.cochees;
  const trier = (colonne: string) => envoyer({ type: 'trier', colonne });
  // What both list layouts (table, phone rows) are given.
  const tableau = {
    fiches: listees,
    selection: selection.ids,
    tri,
    devise: env.devise,
    onCocher: selection.cocher,
    onToutCocher: selection.toutCocher,
    onTrier: trier,
    onOuvrir: ouvrirFiche,
  };

  const titreContexte =
    vue === 'formulaire'
      ? `${formulaire.idEdite ? 'Modifier · ' : 'Nouveau · '}${module.objetCentral}`
      : `Fiche · ${module.objetCentral}`;

  return (
    <div className={`talmeo-espace-module${telephone ? ' talmeo-espace-tel' : ''}`} data-vue={vue}>
      {vue !== 'liste' && (
        <div className="talmeo-barre-contexte">
          <button type="button" className="talmeo-bouton-compact" onClick={fermerVue}>
            Retour
          </button>
          <strong>{titreContexte}</strong>
          <button type="button" className="talmeo-bouton-compact" onClick={fermerVue}>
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
        onTiroir={(ouvert) => envoyer({ type: 'tiroir', ouvert })}
        onRetourListe={fermerVue}
        orientationListe={orientations.liste}
        onOrientationListe={(o) => changerOrientation('liste', o)}
        nombreReglages={alignement.nombre}
        onAlignement={() => alignement.basculer()}
        aucuneFiche={listees.length === 0 || partielle}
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
          <button type="button" className="talmeo-bouton-compact talmeo-bouton-petit" aria-label="Fermer le message" onClick={() => setMessage('')}>
            Fermer
          </button>
        </div>
      )}

      {alerteScan && (
        <p className="talmeo-avis talmeo-avis-erreur" role="alert">
          {alerteScan}
        </p>
      )}
      {ticketVente && (
        <div className="talmeo-message talmeo-comptoir-fiche" role="status" aria-label="Ticket de la vente">
          <span>{`Vente ${String(ticketVente[0]?.numero_vente ?? '')} enregistrée.`}</span>
          <BoutonsTicket ventes={ticketVente} contexte={contexteTicket} />
          <button type="button" className="talmeo-bouton-compact talmeo-bouton-petit" onClick={() => setTicketVente(null)}>
            Fermer
          </button>
        </div>
      )}

      {vue === 'liste' && (
        <>
          <Indicateurs module={module} valeurs={indicateurs} devise={env.devise} enCours={partielle} />
          <BarreListe
            module={module}
            recherche={recherche}
            filtreStatut={filtreStatut}
            peutEcrire={env.peutEcrire}
            onRecherche={(texte) => envoyer({ type: 'rechercher', texte })}
            onFiltreStatut={(statut) => envoyer({ type: 'filtrerStatut', statut })}
            onAjouter={ouvrirNouveau}
          />
          {alerte && <FiltreAlerte genre={alerte} onRetirer={() => envoyer({ type: 'retirerAlerte' })} />}
          <BarreSelection
            cochees={cochees}
            peutSupprimer={env.peutSupprimer}
            onSupprimer={() => demanderSuppression(cochees.map((f) => f.id), `${cochees.length} élément(s) sélectionné(s)`)}
            onExporter={() => documents.exporterSelection(cochees)}
          />
          {alignement.mode && alignement.barre}
          <ListeVide
            chargement={donnees.chargement}
            partielle={partielle}
            nombreFiches={donnees.fiches.length}
            nombreListees={listees.length}
            nomModule={module.nom}
            peutEcrire={env.peutEcrire}
            onCreer={ouvrirNouveau}
            onEffacerFiltres={() => envoyer({ type: 'effacerFiltres' })}
          />
          {listees.length === 0 ? null : telephone && !alignement.mode ? (
            <TableauTelephone
              {...tableau}
              colonnes={colonnesTel}
              premiereColonne={module.colonnes[0] ?? ''}
              onActions={(fiche) => envoyer({ type: 'basculerActions', fiche })}
            />
          ) : (
            <TableauModule
              {...tableau}
              module={module}
              actions={actionsDuLieu(actionsFiche, 'ligne', droits)}
              reglages={alignement.reglages}
              modeAlignement={alignement.mode}
              cible={alignement.cible}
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
          actions={actionsDuLieu(actionsFiche, 'vue', droits)}
          orientation={orientations.fiche}
          onOrientation={(o) => changerOrientation('fiche', o)}
        />
      )}
      {vue === 'fiche' && ficheOuverte && module.table === 'stock_medicaments' && env.store && !env.formation && (
        <MouvementsLot store={env.store} lot={ficheOuverte} />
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
          complement={
            ventes ? (
              <PanierVente valeurs={formulaire.valeurs} devise={env.devise} lots={lotsStock} onRetirer={(i) => formulaire.changerSelon((v) => retirerLigne(v, i))} />
            ) : undefined
          }
        />
      )}

      {actionsPour && (
        <FeuilleActions
          cle={cleAffichage(actionsPour)}
          fiche={actionsPour}
          actions={actionsDuLieu(actionsFiche, 'feuille', droits)}
          onFermer={() => envoyer({ type: 'fermerActions' })}
        />
      )}
      {surcouche?.genre === 'quitter' && (
        <ConfirmationQuitter
          onContinuer={() => envoyer({ type: 'fermerSurcouche', genre: 'quitter' })}
          onAbandonner={abandonner}
          onEnregistrer={() => void enregistrer()}
        />
      )}
      {manque !== null && (
        <Dialogue nom="Stock insuffisant" onFermer={() => setManque(null)}>
          <h2>Stock insuffisant</h2>
          <p>{messageStockInsuffisant(manque)}</p>
          <div className="talmeo-actions">
            <button type="button" className="talmeo-bouton" onClick={() => setManque(null)}>
              Annuler
            </button>
            <button type="button" className="talmeo-bouton talmeo-bouton-primaire" onClick={() => void enregistrer(true)}>
              Vendre quand même
            </button>
          </div>
        </Dialogue>
      )}
      {suppression && (
        <DialogueSuppression libelle={suppression.libelle} onAnnuler={() => envoyer({ type: 'demanderSuppression', demande: null })} onConfirmer={() => void confirmerSuppression()} />
      )}
      {creation && (
        <CreationRapide
          cible={creation.cible}
          devise={env.devise}
          valeurs={creation.valeurs}
          erreur={creation.erreur}
          enCours={creation.enCours}
          onChange={formulaire.changerCreation}
          onCreer={() => void formulaire.creer()}
          onFermer={() => envoyer({ type: 'fermerSurcouche', genre: 'creation' })}
        />
      )}
      <env.actionsDocuments.ZoneApercu />
    </div>
  );
}

