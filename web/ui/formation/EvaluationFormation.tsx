// The evaluation of one module: five questions with one radio button per
// option, marked out of 20. A refusal (unanswered questions) or a storage
// failure keeps the dialog open with the answers given.

import { useState } from 'react';
import { questionsEvaluation, type ModuleDefinition, type ReponsesEvaluation } from '../../engine';
import { Dialogue } from '../commun/Dialogue';
import { AvisErreur } from '../commun/AvisErreur';

interface Props {
  module: ModuleDefinition;
  /** Marks and stores; resolves with the message and whether the dialog may close. */
  corriger(reponses: ReponsesEvaluation): Promise<{ ok: boolean; message: string }>;
  onAnnuler(): void;
}

export function EvaluationFormation({ module, corriger, onAnnuler }: Props) {
  const questions = questionsEvaluation(module);
  const [reponses, setReponses] = useState<Record<string, number>>({});
  const [erreur, setErreur] = useState('');
  const [occupe, setOccupe] = useState(false);
  const titre = `Évaluation vérifiée — ${module.nom} (notée sur 20)`;

  const valider = async () => {
    if (occupe) return;
    setOccupe(true);
    setErreur('');
    const r = await corriger(reponses);
    setOccupe(false);
    if (!r.ok) setErreur(r.message);
  };

  return (
    <Dialogue nom={titre} className="talmeo-dialogue-large talmeo-evaluation">
      <h2>{titre}</h2>
      <form
        onSubmit={(e) => {
          e.preventDefault();
          void valider();
        }}
      >
        {questions.map((q, i) => (
          <fieldset key={q.id} className="talmeo-evaluation-question">
            <legend>
              Question {i + 1}/5 — {q.texte}
            </legend>
            {q.options.map((option, j) => (
              <label key={option} className="talmeo-evaluation-option">
                <input
                  type="radio"
                  name={`${module.id}-${q.id}`}
                  checked={reponses[q.id] === j}
                  onChange={() => setReponses((r) => ({ ...r, [q.id]: j }))}
                />
                <span>{option}</span>
              </label>
            ))}
          </fieldset>
        ))}
        <AvisErreur texte={erreur} />
        <div className="talmeo-dialogue-actions">
          <button type="button" className="talmeo-bouton" onClick={onAnnuler}>
            Annuler
          </button>
          <button type="submit" className="talmeo-bouton talmeo-bouton-primaire" disabled={occupe}>
            Corriger et noter (/20)
          </button>
        </div>
      </form>
    </Dialogue>
  );
}
