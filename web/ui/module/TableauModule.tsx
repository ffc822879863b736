// The list as a table (desktop and tablet, and phones in alignment mode):
// select-all, the first six list columns with sortable headers, row check
// boxes, status badges, money cells, the "EXEMPLE" badge and row actions.
// Rows are windowed; header and cells follow the table display settings.

import type { CSSProperties } from 'react';
import { classeStatut, estMonetaire, formaterMontant, type Fiche, type ModuleDefinition, type SensTri } from '../../engine';
import { Icone } from '../commun/Icone';
import { useLignesVirtuelles } from './lignesVirtuelles';
import { ID_LIGNE_ENTETE as LIGNE_ENTETE, MARGES_DENSITE, resoudreAlignement, type ReglagesTableau } from '../../preferences/tableau';
import { classesAction, type ActionOfferte } from './actionsFiche';
import { CaseLigne, LigneEspaceur } from './CellulesListe';

export interface CibleAlignement {
  /** Record id, or "__header__" for the header row. */
  ligne: string;
  colonne: string;
}

interface Props {
  module: ModuleDefinition;
  fiches: readonly Fiche[];
  selection: ReadonlySet<string>;
  tri: { colonne: string; sens: SensTri };
  devise: string;
  /** The record actions of a row. */
  actions: readonly ActionOfferte[];
  reglages: ReglagesTableau;
  modeAlignement: boolean;
  cible: CibleAlignement | null;
  onCocher(id: string): void;
  onToutCocher(): void;
  onTrier(colonne: string): void;
  onOuvrir(fiche: Fiche): void;
  /** Selects a header (scope column) or a cell (scope cell); `activer` turns the alignment mode on. */
  onCibler(cible: CibleAlignement, activer: boolean): void;
}

const V_CSS = { top: 'top', middle: 'middle', bottom: 'bottom' } as const;

export function texteValeur(v: unknown): string {
  return v === undefined || v === null ? '' : String(v);
}

export function BadgeStatut({ valeur }: { valeur: unknown }) {
  const classe = classeStatut(valeur);
  return <span className={`talmeo-badge${classe ? ` talmeo-badge-${classe}` : ''}`}>{texteValeur(valeur)}</span>;
}

export function TableauModule(p: Props) {
  const { module } = p;
  const colonnes = module.colonnes.slice(0, 6);
  const champ = (cle: string) => module.champs.find((c) => c.cle === cle);
  const hauteur = p.reglages.densiteGlobale === 'compact' ? 38 : p.reglages.densiteGlobale === 'confort' ? 54 : 46;
  const { corps, items, avant, apres, mesurer } = useLignesVirtuelles(p.fiches.length, hauteur);
  const toutes = p.fiches.length > 0 && p.fiches.every((f) => p.selection.has(f.id));
  const nbColonnes = colonnes.length + 2;

  function style(ligne: string, cle: string): CSSProperties {
    const a = resoudreAlignement(p.reglages, ligne, cle, champ(cle)?.type);
    return { textAlign: a.h, verticalAlign: V_CSS[a.v], padding: MARGES_DENSITE[a.pad] };
  }
  const estCible = (ligne: string, cle: string) => p.modeAlignement && p.cible?.ligne === ligne && p.cible.colonne === cle;

  return (
    <div className="talmeo-table-cadre">
      <table className={`talmeo-table${p.modeAlignement ? ' talmeo-table-alignement' : ''}`} aria-rowcount={p.fiches.length + 1}>
        <thead>
          <tr aria-rowindex={1}>
            <th className="talmeo-col-case">
              <input type="checkbox" aria-label="Tout sélectionner" checked={toutes} onChange={p.onToutCocher} />
            </th>
            {colonnes.map((cle) => {
              const f = champ(cle);
              const trie = p.tri.colonne === cle;
              return (
                <th
                  key={cle}
                  style={style(LIGNE_ENTETE, cle)}
                  className={estCible(LIGNE_ENTETE, cle) ? 'talmeo-cible' : undefined}
                  aria-sort={trie ? (p.tri.sens === 'asc' ? 'ascending' : 'descending') : undefined}
                  title={p.modeAlignement ? 'Cliquer pour aligner cette colonne' : 'Cliquer pour trier (double-clic pour aligner)'}
                  onClick={() => (p.modeAlignement ? p.onCibler({ ligne: LIGNE_ENTETE, colonne: cle }, false) : p.onTrier(cle))}
                  onDoubleClick={() => p.onCibler({ ligne: LIGNE_ENTETE, colonne: cle }, true)}
                >
                  {(f?.libelle ?? cle) + (trie ? (p.tri.sens === 'asc' ? ' [A-Z]' : ' [Z-A]') : '')}
                </th>
              );
            })}
            <th className="talmeo-col-actions">Actions</th>
          </tr>
        </thead>
        <tbody ref={corps}>
          <LigneEspaceur hauteur={avant} colonnes={nbColonnes} />
          {items.map((item) => {
            const fiche = p.fiches[item.index];
            const premiere = texteValeur(fiche[colonnes[0]]);
            return (
              <tr key={fiche.id} data-index={item.index} ref={mesurer} aria-rowindex={item.index + 2} className={p.selection.has(fiche.id) ? 'talmeo-ligne-cochee' : undefined}>
                <CaseLigne libelle={premiere || fiche.id} cochee={p.selection.has(fiche.id)} onCocher={() => p.onCocher(fiche.id)} />
                {colonnes.map((cle, i) => {
                  const f = champ(cle);
                  const v = fiche[cle];
                  let contenu;
                  if (f?.type === 'statut') contenu = <BadgeStatut valeur={v} />;
                  else if (estMonetaire(cle, f?.type)) contenu = formaterMontant(v, p.devise);
                  else contenu = texteValeur(v);
                  return (
                    <td
                      key={cle}
                      style={style(fiche.id, cle)}
                      className={estCible(fiche.id, cle) ? 'talmeo-cible' : undefined}
                      onClick={() => p.modeAlignement && p.onCibler({ ligne: fiche.id, colonne: cle }, false)}
                      onDoubleClick={() => p.onCibler({ ligne: fiche.id, colonne: cle }, true)}
                    >
                      {i === 0 && fiche.est_exemple === true && <span className="talmeo-badge talmeo-badge-gris talmeo-badge-exemple">EXEMPLE</span>}
                      {contenu}
                    </td>
                  );
                })}
                <td className="talmeo-col-actions">
                  {p.actions.map(({ action, libelle }) =>
                    action.icone ? (
                      <button
                        key={action.id}
                        type="button"
                        className={classesAction(action, 'talmeo-bouton-compact talmeo-bouton-petit talmeo-bouton-compact-icone')}
                        aria-label={libelle}
                        title={libelle}
                        onClick={() => action.executer(fiche, 'ligne')}
                      >
                        <Icone nom={action.icone} />
                      </button>
                    ) : (
                      <button key={action.id} type="button" className={classesAction(action, 'talmeo-bouton-compact talmeo-bouton-petit')} onClick={() => action.executer(fiche, 'ligne')}>
                        {libelle}
                      </button>
                    ),
                  )}
                </td>
              </tr>
            );
          })}
          <LigneEspaceur hauteur={apres} colonnes={nbColonnes} />
        </tbody>
      </table>
    </div>
  );
}
