// The compact phone list: a check box column, the three phone columns with
// short labels and sort marks, a "⋮" column opening each row's action sheet,
// and a totals row for the money columns. Rows are windowed.

import type { Fiche, SensTri } from '../../engine';
import { formaterMontant, cleAffichage } from '../../engine';
import { useLignesVirtuelles } from './lignesVirtuelles';
import { sommeColonne, type ColonneTelephone } from './liste';
import { BadgeStatut, texteValeur } from './TableauModule';
import { CaseLigne, LigneEspaceur } from './CellulesListe';

interface Props {
  colonnes: readonly ColonneTelephone[];
  premiereColonne: string;
  fiches: readonly Fiche[];
  selection: ReadonlySet<string>;
  tri: { colonne: string; sens: SensTri };
  devise: string;
  onCocher(id: string): void;
  onToutCocher(): void;
  onTrier(colonne: string): void;
  onOuvrir(fiche: Fiche): void;
  onActions(fiche: Fiche): void;
}

export function TableauTelephone(p: Props) {
  const { corps, items, avant, apres, mesurer } = useLignesVirtuelles(p.fiches.length, 48);
  const toutes = p.fiches.length > 0 && p.fiches.every((f) => p.selection.has(f.id));
  const avecTotaux = p.fiches.length > 0 && p.colonnes.some((c) => c.monetaire);
  const nb = p.colonnes.length + 2;

  return (
    <div className="talmeo-table-cadre">
      <table className="talmeo-table talmeo-table-tel" aria-rowcount={p.fiches.length + 1 + (avecTotaux ? 1 : 0)}>
        <thead>
          <tr>
            <th className="talmeo-col-case">
              <input type="checkbox" aria-label="Tout sélectionner" checked={toutes} onChange={p.onToutCocher} />
            </th>
            {p.colonnes.map((c) => {
              const trie = p.tri.colonne === c.cle;
              return (
                <th
                  key={c.cle}
                  style={{ textAlign: c.alignement }}
                  aria-sort={trie ? (p.tri.sens === 'asc' ? 'ascending' : 'descending') : undefined}
                  onClick={() => p.onTrier(c.cle)}
                >
                  {c.label + (trie ? (p.tri.sens === 'asc' ? ' ▲' : ' ▼') : '')}
                </th>
              );
            })}
            <th className="talmeo-col-actions" aria-label="Actions">
              ⋮
            </th>
          </tr>
        </thead>
        <tbody ref={corps}>
          <LigneEspaceur hauteur={avant} colonnes={nb} />
          {items.map((item) => {
            const fiche = p.fiches[item.index];
            const premiere = texteValeur(fiche[p.premiereColonne]);
            return (
              <tr key={fiche.id} data-index={item.index} ref={mesurer}>
                <CaseLigne libelle={premiere || fiche.id} cochee={p.selection.has(fiche.id)} onCocher={() => p.onCocher(fiche.id)} />
                {p.colonnes.map((c, i) => (
                  <td
                    key={c.cle}
                    style={{ textAlign: c.alignement, whiteSpace: c.monetaire ? 'nowrap' : undefined }}
                    className="talmeo-cellule-tel"
                    onClick={() => p.onOuvrir(fiche)}
                  >
                    {i === 0 && fiche.est_exemple === true && <span className="talmeo-badge talmeo-badge-gris talmeo-badge-exemple">EX</span>}
                    {c.type === 'statut' ? (
                      <BadgeStatut valeur={fiche[c.cle]} />
                    ) : c.monetaire ? (
                      formaterMontant(fiche[c.cle], p.devise)
                    ) : (
                      texteValeur(fiche[c.cle])
                    )}
                  </td>
                ))}
                <td className="talmeo-col-actions">
                  <button
                    type="button"
                    className="talmeo-bouton-compact talmeo-bouton-compact-icone"
                    aria-label={`Actions pour ${cleAffichage(fiche)}`}
                    onClick={() => p.onActions(fiche)}
                  >
                    ⋮
                  </button>
                </td>
              </tr>
            );
          })}
          <LigneEspaceur hauteur={apres} colonnes={nb} />
        </tbody>
        {avecTotaux && (
          <tfoot>
            <tr className="talmeo-ligne-total">
              <td />
              {p.colonnes.map((c, i) => (
                <td key={c.cle} style={{ textAlign: c.alignement, whiteSpace: 'nowrap' }}>
                  {i === 0 ? `Total (${p.fiches.length})` : c.monetaire ? formaterMontant(sommeColonne(p.fiches, c.cle), p.devise) : ''}
                </td>
              ))}
              <td />
            </tr>
          </tfoot>
        )}
      </table>
    </div>
  );
}
