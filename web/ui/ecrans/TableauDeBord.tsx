// Dashboard: who and where, the example loader, figures, what to watch
// today and quick access to the five modules.

import { useState } from 'react';
import { libelleRole, paysParCode } from '../../access';
import { catalogue } from '../../engine';
import { useShell } from '../contexteShell';
import { Icone } from '../commun/Icone';
import { PanneauAlertes } from './PanneauAlertes';
import { texteErreur } from '../../engine/erreurs';
import { AvisErreur } from '../commun/AvisErreur';

export function TableauDeBord() {
  const shell = useShell();
  const [chargement, setChargement] = useState(false);
  const [erreur, setErreur] = useState('');
  const pays = paysParCode(shell.structure.paysCode);
  const role = libelleRole(shell.role);
  const total = catalogue.reduce((somme, m) => somme + (shell.compteurs[m.id] ?? 0), 0);
  const exemplesPossibles = total === 0 && !shell.modeCollaborateur && shell.permissions.peutEcrire && shell.store;

  const chargerExemples = async () => {
    if (!shell.store || chargement) return;
    setChargement(true);
    setErreur('');
    try {
      await shell.store.genererExemples(shell.identifiant);
    } catch (e) {
      setErreur(texteErreur(e));
    }
    await shell.rafraichirCompteurs();
    setChargement(false);
  };

  return (
    <section className="talmeo-ecran talmeo-tableau-de-bord">
      <div className="talmeo-tdb-entete">
        <h1>Tableau de bord — {shell.structure.nomOrganisme}</h1>
        <p className="talmeo-tdb-session talmeo-hide-phone">
          {pays.nom} · {shell.devise} · Session : <strong>{shell.utilisateur.nom_complet}</strong> ({role})
        </p>
        <div className="talmeo-puces talmeo-phone-only">
          <span className="talmeo-puce">
            {pays.nom} · {shell.devise}
          </span>
          <span className="talmeo-puce">
            {shell.utilisateur.nom_complet} ({role})
          </span>
        </div>
      </div>

      <div className="talmeo-actions talmeo-actions-gauche">
        {exemplesPossibles ? (
          <button type="button" className="talmeo-bouton talmeo-bouton-primaire" disabled={chargement} onClick={chargerExemples}>
            <Icone nom="ajouter" />
            <span>Charger des exemples (5 modules)</span>
          </button>
        ) : null}
        <button type="button" className="talmeo-bouton" onClick={() => shell.ouvrirEcran('aide')}>
          <Icone nom="aide" />
          <span>Guide interactif</span>
        </button>
      </div>
      <AvisErreur texte={erreur} />

      <div className="talmeo-chiffres">
        <div className="talmeo-chiffre">
          <span className="talmeo-chiffre-libelle">Total enregistrements</span>
          <strong className="talmeo-chiffre-valeur" data-testid="total-enregistrements">
            {total}
          </strong>
        </div>
        <div className="talmeo-chiffre">
          <span className="talmeo-chiffre-libelle">Modules intégrés</span>
          <strong className="talmeo-chiffre-valeur">{catalogue.length}</strong>
        </div>
        {shell.modeCollaborateur ? (
          <div className="talmeo-chiffre">
            <span className="talmeo-chiffre-libelle">Mode collaborateur</span>
            <strong className="talmeo-chiffre-valeur talmeo-chiffre-texte" data-testid="mode-collaborateur">
              {shell.collaborateurEnLigne === false ? 'Hors ligne' : 'Wi-Fi synchronisé'}
            </strong>
          </div>
        ) : null}
      </div>

      {shell.store || shell.tablesCollaborateur ? <PanneauAlertes /> : null}

      <h2 className="talmeo-titre-section">Accès rapide aux cinq modules</h2>
      <div className="talmeo-acces-rapide">
        {catalogue.map((m) => (
          <button key={m.id} type="button" className="talmeo-tuile-module" onClick={() => shell.ouvrirModule(m.id)}>
            <span className="talmeo-tuile-icone">
              <Icone nom={m.icone} taille={22} />
            </span>
            <span className="talmeo-tuile-nom">
              <span className="talmeo-hide-phone">{m.nom}</span>
              <span className="talmeo-phone-only">{m.nomCourt ?? m.nom}</span>
            </span>
            <span className="talmeo-compteur talmeo-compteur-gris">{shell.compteurs[m.id] ?? 0}</span>
          </button>
        ))}
      </div>
    </section>
  );
}
