// One field of the record form (or of the quick creation): its label with the
// required mark and help mark, the widget of its type, the hint line and
// the error line, with the layout attributes of its row.

import { useState, type CSSProperties } from 'react';
import {
  estChampTelephone,
  formaterMontant,
  formaterNombreSaisie,
  lireNombreSaisi,
  type FieldDefinition,
  type Valeur,
} from '../../engine';
import type { PlacementChamp } from './agencement';
import { ChampDate } from './ChampDate';
import type { ModeleLibelle } from './libelles';

export interface ProprietesChamp {
  champ: FieldDefinition;
  modele: ModeleLibelle;
  placement: PlacementChamp;
  valeur: Valeur | undefined;
  erreur?: string;
  devise: string;
  /** Id prefix of the inputs ("f-" in the form, "qc-" in the quick creation). */
  prefixe: string;
  /** Quick creation: no hint lines, list boxes without the empty choice. */
  compact?: boolean;
  suggestions?: readonly string[];
  /** Tooltip of the "+" button, when quick creation is offered. */
  titreCreation?: string;
  onCreation?(): void;
  onChange(valeur: Valeur): void;
}

function texte(v: Valeur | undefined): string {
  return v === undefined || v === null ? '' : String(v);
}

export function ChampFormulaire(p: ProprietesChamp) {
  const { champ, modele, placement } = p;
  const type = champ.type ?? 'texte';
  const [focus, setFocus] = useState(false);
  const [erreurPropre, setErreurPropre] = useState<string | undefined>();
  const idInput = `${p.prefixe}${champ.cle}`;
  const idHint = `hint-${champ.cle}`;
  const erreur = type === 'date' ? (erreurPropre ?? p.erreur) : p.erreur;
  const style = { '--talmeo-ratio': `${placement.ratio}%` } as CSSProperties;
  const decrit = p.compact ? undefined : idHint;

  let widget;
  if (type === 'select' || type === 'statut') {
    widget = (
      <select
        id={idInput}
        className="talmeo-saisie-compacte"
        value={texte(p.valeur)}
        aria-invalid={erreur ? true : undefined}
        aria-describedby={decrit}
        onChange={(e) => p.onChange(e.target.value)}
      >
        {!p.compact && <option value="">Sélectionner...</option>}
        {(champ.options ?? []).map((o) => (
          <option key={o} value={o}>
            {o}
          </option>
        ))}
      </select>
    );
  } else if (type === 'textarea') {
    widget = (
      <textarea
        id={idInput}
        className="talmeo-saisie-compacte"
        rows={3}
        placeholder={modele.placeholder}
        value={texte(p.valeur)}
        aria-invalid={erreur ? true : undefined}
        aria-describedby={decrit}
        onChange={(e) => p.onChange(e.target.value)}
      />
    );
  } else if (type === 'calcule') {
    const v = p.valeur;
    widget = (
      <input
        id={idInput}
        className="talmeo-saisie-compacte talmeo-saisie-calculee"
        readOnly
        aria-describedby={decrit}
        value={typeof v === 'number' ? formaterMontant(v, p.devise) : texte(v)}
      />
    );
  } else if (type === 'date') {
    widget = (
      <ChampDate
        id={idInput}
        label={modele.label}
        obligatoire={Boolean(champ.obligatoire)}
        valeur={texte(p.valeur)}
        invalide={Boolean(erreur)}
        ariaDescribedBy={decrit}
        onChange={(t) => p.onChange(t)}
        onErreurPropre={setErreurPropre}
      />
    );
  } else if (type === 'entier' || type === 'montant' || type === 'decimal') {
    widget = (
      <input
        id={idInput}
        className="talmeo-saisie-compacte"
        type="text"
        inputMode={type === 'decimal' ? 'decimal' : 'numeric'}
        placeholder={modele.placeholder}
        aria-invalid={erreur ? true : undefined}
        aria-describedby={decrit}
        value={formaterNombreSaisie(p.valeur, type, focus)}
        onFocus={() => setFocus(true)}
        onBlur={() => setFocus(false)}
        onChange={(e) => p.onChange(lireNombreSaisi(e.target.value, type === 'decimal'))}
      />
    );
  } else {
    const telephone = estChampTelephone(champ.cle);
    const liste = p.suggestions ? `liste-${idInput}` : undefined;
    widget = (
      <div className="talmeo-ligne-reference">
        <input
          id={idInput}
          className="talmeo-saisie-compacte"
          type={telephone ? 'tel' : 'text'}
          inputMode={telephone ? 'tel' : undefined}
          placeholder={modele.placeholder}
          list={liste}
          autoComplete={liste ? 'off' : undefined}
          aria-invalid={erreur ? true : undefined}
          aria-describedby={decrit}
          value={texte(p.valeur)}
          onChange={(e) => p.onChange(e.target.value)}
        />
        {liste && (
          <datalist id={liste}>
            {p.suggestions?.map((s) => (
              <option key={s} value={s} />
            ))}
          </datalist>
        )}
        {p.onCreation && (
          <button type="button" className="talmeo-bouton-compact talmeo-bouton-plus" title={p.titreCreation} aria-label={p.titreCreation} onClick={p.onCreation}>
            +
          </button>
        )}
      </div>
    );
  }

  return (
    <div
      className={`talmeo-field${champ.court ? ' court' : ''}`}
      data-ratio-pct={placement.ratio}
      data-profil-largeur={placement.profil}
      data-ligne-form={placement.ligne}
      data-mob-col={placement.mobile}
      style={style}
    >
      <label htmlFor={idInput} title={modele.tooltip} className="talmeo-label">
        {modele.label}
        {champ.obligatoire && <span className="talmeo-requis"> *</span>}
        <span className="talmeo-aide" title={modele.hint} aria-hidden="true">
          ?
        </span>
      </label>
      {widget}
      {!p.compact && (
        <p id={idHint} className="talmeo-hint">
          {modele.hint}
        </p>
      )}
      {erreur && <p className="talmeo-error">{erreur}</p>}
    </div>
  );
}
