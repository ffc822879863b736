// Top card of the team screen: Wi-Fi sharing on or off, and while it is on
// the devices connected to the main device.

import type { SessionWifi, StatutWifi } from '../../bridge/hostBridge';
import { libelleRole } from '../../access';
import { Icone } from '../commun/Icone';

/** "identifiant (device_label)": how a connected device is named. */
export function libelleAppareil(s: SessionWifi): string {
  return `${String(s.identifiant ?? '')} (${String(s.device_label ?? '')})`;
}

/** Local time, hours, minutes and seconds on two digits. */
export function heureActivite(ms: unknown): string {
  const d = new Date(Number(ms));
  if (Number.isNaN(d.getTime())) return '—';
  return d.toLocaleTimeString('fr-FR', { hour: '2-digit', minute: '2-digit', second: '2-digit' });
}

interface Proprietes {
  partage: StatutWifi;
  occupe: boolean;
  basculer(): void;
  revoquer(session: SessionWifi): void;
  /** Sharing starts again by itself after a restart when it was on. */
  repriseAuto: boolean;
  definirRepriseAuto(active: boolean): void;
  /** Why cycles keep failing; empty while they succeed. */
  echecCycles: string;
}

export function PanneauPartage({ partage, occupe, basculer, revoquer, repriseAuto, definirRepriseAuto, echecCycles }: Proprietes) {
  const sessions = partage.sessions ?? [];
  return (
    <div className="talmeo-carte talmeo-equipe-partage">
      <div className="talmeo-equipe-partage-tete">
        <div className="talmeo-equipe-partage-texte">
          <h2>Partage Wi-Fi local multi-appareils</h2>
          <p>
            Transformez cet appareil maître en serveur Wi-Fi local (zéro cloud). Vos collaborateurs se connectent via
            leur navigateur ou QR Code sur le même réseau Wi-Fi.
          </p>
        </div>
        <div className="talmeo-equipe-partage-etat">
          {partage.actif ? (
            <span className="talmeo-badge talmeo-badge-vert" data-etat="actif">
              <Icone nom="wifi" />
              Actif · {partage.url_base}
            </span>
          ) : (
            <span className="talmeo-badge talmeo-badge-gris" data-etat="arrete">
              <Icone nom="wifi-coupe" />
              Serveur Wi-Fi arrêté
            </span>
          )}
          <button
            type="button"
            className={partage.actif ? 'talmeo-bouton talmeo-bouton-danger' : 'talmeo-bouton talmeo-bouton-primaire'}
            disabled={occupe}
            onClick={basculer}
          >
            {partage.actif ? 'Arrêter le partage Wi-Fi' : 'Activer le partage Wi-Fi local'}
          </button>
        </div>
      </div>
      <label className="talmeo-case talmeo-equipe-reprise">
        <input type="checkbox" checked={repriseAuto} onChange={(e) => definirRepriseAuto(e.target.checked)} />
        Relancer le partage Wi-Fi au redémarrage de l'application s'il était actif
      </label>
      {echecCycles ? (
        <p className="talmeo-avis talmeo-avis-erreur" role="alert" data-echec-cycles>
          {echecCycles}
        </p>
      ) : null}
      {partage.actif ? (
        <div className="talmeo-equipe-appareils">
          <h3>Appareils secondaires connectés ({sessions.length})</h3>
          {sessions.length === 0 ? (
            <p className="talmeo-equipe-vide">
              Aucun collaborateur connecté pour le moment. Créez un collaborateur ci-dessous et partagez-lui son QR
              Code ou son lien d'invitation (15 min).
            </p>
          ) : (
            <div className="talmeo-journal-cadre">
              <table className="talmeo-journal-table talmeo-table-cartes">
                <thead>
                  <tr>
                    <th>Collaborateur</th>
                    <th>Rôle</th>
                    <th>Appareil</th>
                    <th>Dernière activité</th>
                    <th>Action</th>
                  </tr>
                </thead>
                <tbody>
                  {sessions.map((s) => (
                    <tr key={String(s.token)}>
                      <td data-libelle="Collaborateur">
                        {String(s.nom_complet ?? '')} ({String(s.identifiant ?? '')})
                      </td>
                      <td data-libelle="Rôle">{libelleRole(s.role)}</td>
                      <td data-libelle="Appareil">{String(s.device_label ?? '')}</td>
                      <td data-libelle="Dernière activité" className="talmeo-nowrap">
                        {heureActivite(s.derniere_activite_ms)}
                      </td>
                      <td data-libelle="Action">
                        <button type="button" className="talmeo-bouton talmeo-bouton-petit talmeo-bouton-danger" onClick={() => revoquer(s)}>
                          Révoquer cet appareil
                        </button>
                      </td>
                    </tr>
                  ))}
                </tbody>
              </table>
            </div>
          )}
        </div>
      ) : null}
    </div>
  );
}
