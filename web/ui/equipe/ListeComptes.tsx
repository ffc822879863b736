// The team's accounts with their first-access and status badges and actions.

import { libelleRole, type Compte } from '../../access';

interface Proprietes {
  comptes: readonly Compte[];
  occupe: boolean;
  inviter(compte: Compte): void;
  basculer(compte: Compte): void;
}

export function ListeComptes({ comptes, occupe, inviter, basculer }: Proprietes) {
  return (
    <div className="talmeo-carte talmeo-equipe-comptes">
      <h2>Comptes de l'équipe</h2>
      <div className="talmeo-journal-cadre">
        <table className="talmeo-journal-table talmeo-table-cartes">
          <thead>
            <tr>
              <th>Identifiant</th>
              <th>Nom</th>
              <th>Rôle</th>
              <th>Premier accès</th>
              <th>Statut</th>
              <th>Actions</th>
            </tr>
          </thead>
          <tbody>
            {[...comptes].sort((a, b) => Number(b.role === 'proprietaire') - Number(a.role === 'proprietaire')).map((c) => {
              const proprietaire = c.role === 'proprietaire';
              return (
                <tr key={c.id} data-identifiant={c.identifiant}>
                  <td data-libelle="Identifiant" className="talmeo-mono">{c.identifiant}</td>
                  <td data-libelle="Nom">{c.nom_complet}</td>
                  <td data-libelle="Rôle">{libelleRole(c.role)}</td>
                  <td data-libelle="Premier accès">
                    {proprietaire ? '—' : c.premier_acces === true ? (
                      <span className="talmeo-badge talmeo-badge-orange">À personnaliser</span>
                    ) : (
                      <span className="talmeo-badge talmeo-badge-vert">Personnalisé</span>
                    )}
                  </td>
                  <td data-libelle="Statut">
                    {c.actif === true ? (
                      <span className="talmeo-badge talmeo-badge-vert">Actif</span>
                    ) : (
                      <span className="talmeo-badge talmeo-badge-rouge">Révoqué</span>
                    )}
                  </td>
                  <td data-libelle="Actions">
                    {proprietaire ? (
                      <strong>Maître</strong>
                    ) : (
                      <span className="talmeo-equipe-actions-ligne">
                        {c.actif === true ? (
                          <button type="button" className="talmeo-bouton talmeo-bouton-petit" disabled={occupe} onClick={() => inviter(c)}>
                            Inviter (15 min)
                          </button>
                        ) : null}
                        <button
                          type="button"
                          className={c.actif === true ? 'talmeo-bouton talmeo-bouton-petit talmeo-bouton-danger' : 'talmeo-bouton talmeo-bouton-petit'}
                          disabled={occupe}
                          onClick={() => basculer(c)}
                        >
                          {c.actif === true ? 'Révoquer' : 'Réactiver'}
                        </button>
                      </span>
                    )}
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
      </div>
    </div>
  );
}
