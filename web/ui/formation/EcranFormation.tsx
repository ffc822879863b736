// The "formation" screen: the signed-in learner's progress module by module,
// the entry into training mode, the evaluations and the certificates, and the
// diploma once every module is passed.

import { useCallback, useEffect, useRef, useState } from 'react';
import {
  catalogue,
  dateDuJour,
  estReussi,
  noterEvaluation,
  referenceCertificatParDefaut,
  referenceDiplome,
  resultatsApprenant,
  SEUIL_REUSSITE,
  type ModuleDefinition,
  type ReponsesEvaluation,
  type ResultatFormation,
} from '../../engine';
import type { TrainingTitle } from '../../documents/titreFormation';
import { useShell } from '../contexteShell';
import { lireFichesModule } from '../commun/cacheFiches';
import { Icone } from '../commun/Icone';
import { IDENTITE_APPLICATION } from '../../identite';
import { ApercuTitre } from './ApercuTitre';
import { useBaseFormation } from '../commun/baseFormation';
import { EvaluationFormation } from './EvaluationFormation';
import './formation.css';
import { texteErreur } from '../../engine/erreurs';
import { useRetour } from '../navigation/retour';

function Badge({ resultat }: { resultat: ResultatFormation | undefined }) {
  if (!resultat) return <span className="talmeo-badge-formation talmeo-badge-orange">À commencer</span>;
  if (estReussi(resultat)) return <span className="talmeo-badge-formation talmeo-badge-vert">Réussi</span>;
  return <span className="talmeo-badge-formation talmeo-badge-orange">À reprendre</span>;
}

export function EcranFormation() {
  const shell = useShell();
  const { store, erreur: erreurBase } = useBaseFormation();
  const apprenant = shell.utilisateur.nom_complet;
  const [resultats, setResultats] = useState<Record<string, ResultatFormation>>({});
  const [fichesEntrainement, setFichesEntrainement] = useState<Record<string, number>>({});
  const [chargement, setChargement] = useState(true);
  const [message, setMessage] = useState('');
  const [evaluation, setEvaluation] = useState<ModuleDefinition | null>(null);
  const [titre, setTitre] = useState<TrainingTitle | null>(null);
  const dernierDiplome = useRef('');

  const charger = useCallback(async () => {
    if (!store) return;
    try {
      const lus = await resultatsApprenant(store, apprenant);
      setResultats(Object.fromEntries(lus.map((r) => [r.module_id, r])));
      const nombres: Record<string, number> = {};
      for (const m of catalogue) nombres[m.id] = (await lireFichesModule(store, m.table, true)).length;
      setFichesEntrainement(nombres);
    } catch (e) {
      setMessage(`Lecture de la formation impossible : ${texteErreur(e)}`);
    }
    setChargement(false);
  }, [store, apprenant]);

  useEffect(() => {
    void charger();
  }, [charger]);

  // The shell's back request closes an open dialog first.
  useRetour(
    'vue',
    evaluation || titre
      ? () => {
          setEvaluation(null);
          setTitre(null);
          return true;
        }
      : null,
  );

  const reussis = catalogue.filter((m) => estReussi(resultats[m.id])).length;
  const toutReussi = reussis === catalogue.length;

  const entrainer = (moduleId: string) => {
    shell.definirModeFormation(true);
    shell.ouvrirModule(moduleId);
  };

  const corriger = async (module: ModuleDefinition, reponses: ReponsesEvaluation) => {
    if (!store) return { ok: false, message: erreurBase || 'Base de données locale indisponible.' };
    try {
      const r = await noterEvaluation(store, module, reponses, apprenant);
      if (!r.ok) return r;
      setEvaluation(null);
      setMessage(r.message);
      await charger();
      return r;
    } catch (e) {
      return { ok: false, message: `Évaluation non enregistrée : ${texteErreur(e)}` };
    }
  };

  const ouvrirCertificat = (module: ModuleDefinition) => {
    const r = resultats[module.id];
    const aujourdhui = dateDuJour();
    setTitre({
      typeTitre: 'certificat',
      reference: r?.reference || referenceCertificatParDefaut(module.id),
      apprenant,
      moduleNom: module.nom,
      note: r ? r.note : 16,
      dateReussite: r?.date_reussite || aujourdhui,
      dateDelivrance: r?.date_delivrance || aujourdhui,
    });
  };

  const ouvrirDiplome = () => {
    const aujourdhui = dateDuJour();
    // A new reference at each opening, never the one shown just before (same four final digits by chance).
    const ms = Date.now();
    let reference = referenceDiplome(ms);
    if (reference === dernierDiplome.current) reference = referenceDiplome(ms + 1);
    dernierDiplome.current = reference;
    setTitre({ typeTitre: 'diplome', reference, apprenant, dateReussite: aujourdhui, dateDelivrance: aujourdhui });
  };

  return (
    <section className="talmeo-ecran talmeo-formation">
      <div className="talmeo-bandeau-ecran">
        <h1>Formation officielle — {IDENTITE_APPLICATION.nom}</h1>
        <p data-testid="progression-formation">
          Apprenant : <strong>{apprenant}</strong> · Progression :{' '}
          <strong>
            {reussis} module(s) réussi(s) sur {catalogue.length}
          </strong>{' '}
          (seuil de réussite : {SEUIL_REUSSITE}/20).
        </p>
      </div>

      {message || erreurBase ? (
        <div className="talmeo-avis talmeo-formation-message" role="status">
          <span>{message || erreurBase}</span>
          {message ? (
            <button type="button" className="talmeo-bouton talmeo-bouton-petit" onClick={() => setMessage('')}>
              Fermer
            </button>
          ) : null}
        </div>
      ) : null}

      {toutReussi ? (
        <article className="talmeo-carte-diplome">
          <div className="talmeo-carte-diplome-texte">
            <h2>Diplôme officiel TALMEO de fin de formation acquis</h2>
            <p>
              Tous les {catalogue.length} modules ont atteint le seuil de {SEUIL_REUSSITE}/20.
            </p>
          </div>
          <button type="button" className="talmeo-bouton talmeo-bouton-primaire" onClick={ouvrirDiplome}>
            <Icone nom="formation" />
            <span>Ouvrir le diplôme officiel TALMEO</span>
          </button>
        </article>
      ) : null}

      <div className="talmeo-formation-cartes" aria-busy={chargement}>
        {catalogue.map((m) => {
          const r = resultats[m.id];
          return (
            <article key={m.id} className="talmeo-carte-formation" data-module={m.id}>
              <div className="talmeo-carte-formation-tete">
                <span className="talmeo-tuile-icone">
                  <Icone nom={m.icone} taille={22} />
                </span>
                <h2>{m.nom}</h2>
                <Badge resultat={r} />
              </div>
              <p className="talmeo-carte-formation-ligne">
                Exercice guidé sur « {m.objetCentral} » · Fiches d'entraînement créées : <strong>{chargement ? '…' : (fichesEntrainement[m.id] ?? 0)}</strong>{' '}
                · Note : <strong>{r ? `${r.note}/20` : 'À évaluer'}</strong>
              </p>
              <div className="talmeo-carte-formation-actions">
                <button type="button" className="talmeo-bouton" onClick={() => entrainer(m.id)}>
                  <Icone nom="formation" />
                  <span>S'entraîner en mode formation</span>
                </button>
                <button type="button" className="talmeo-bouton talmeo-bouton-primaire" onClick={() => setEvaluation(m)}>
                  <Icone nom="coche" />
                  <span>Passer l'évaluation (/20)</span>
                </button>
                {estReussi(r) ? (
                  <button type="button" className="talmeo-bouton talmeo-bouton-certificat" onClick={() => ouvrirCertificat(m)}>
                    <Icone nom="document" />
                    <span>Certificat officiel</span>
                  </button>
                ) : null}
              </div>
            </article>
          );
        })}
      </div>

      {evaluation ? (
        <EvaluationFormation
          key={evaluation.id}
          module={evaluation}
          corriger={(reponses) => corriger(evaluation, reponses)}
          onAnnuler={() => setEvaluation(null)}
        />
      ) : null}
      {titre ? <ApercuTitre key={titre.reference} titre={titre} onFermer={() => setTitre(null)} /> : null}
    </section>
  );
}
