// Read-only record view: title, version, status badge, every field with its
// short label, and the record's actions.

import { Fragment } from 'react';
import { estMonetaire, formaterMontant, type Fiche, type ModuleDefinition } from '../../engine';
import type { Orientation } from '../../documents/orientations';
import { labelCourt } from '../formulaire/libelles';
import { classesAction, type ActionOfferte } from './actionsFiche';
import { ChoixOrientation } from '../commun/ChoixOrientation';
import { champStatut } from './liste';
import { BadgeStatut, texteValeur } from './TableauModule';
import { referenceFiche } from '../../documents/decrireDocument';

interface Props {
  module: ModuleDefinition;
  fiche: Fiche;
  devise: string;
  telephone: boolean;
  /** The record actions the view offers (the orientation choice goes before the preview). */
  actions: readonly ActionOfferte[];
  orientation: Orientation;
  onOrientation(o: Orientation): void;
}

/** Reference of a record: its first list column's value, else the first 8 characters of its id. */
export function VueFiche(p: Props) {
  const { module, fiche } = p;
  const statut = champStatut(module);
  const valeurStatut = statut ? fiche[statut.cle] : undefined;
  return (
    <section className="talmeo-fiche" aria-label={`Fiche ${module.objetCentral}`}>
      <h2>{`Fiche ${module.objetCentral} — ${referenceFiche(module, fiche)}`}</h2>
      <p className="talmeo-discret">{`Version ${fiche.version_enregistrement}`}</p>
      {statut && texteValeur(valeurStatut) !== '' && <BadgeStatut valeur={valeurStatut} />}
      <dl className="talmeo-fiche-champs">
        {module.champs.map((champ) => {
          const v = fiche[champ.cle];
          const vide = texteValeur(v).trim() === '';
          const texte = estMonetaire(champ.cle, champ.type) ? formaterMontant(v, p.devise) : vide ? '—' : texteValeur(v);
          const large = champ.type === 'textarea' || texte.length > 26;
          return (
            <div key={champ.cle} className={`talmeo-fiche-champ${large ? ' talmeo-pleine' : ''}`}>
              <dt>{labelCourt(champ, p.devise)}</dt>
              <dd>{champ.type === 'statut' && !vide ? <BadgeStatut valeur={v} /> : texte}</dd>
            </div>
          );
        })}
      </dl>
      <div className="talmeo-fiche-actions">
        {p.actions.map(({ action, libelle }) => (
          <Fragment key={action.id}>
            {action.id === 'apercu' && <ChoixOrientation type="fiche" valeur={p.orientation} compact={p.telephone} onChoisir={p.onOrientation} />}
            <button type="button" className={classesAction(action)} onClick={() => action.executer(fiche, 'vue')}>
              {libelle}
            </button>
          </Fragment>
        ))}
      </div>
    </section>
  );
}
