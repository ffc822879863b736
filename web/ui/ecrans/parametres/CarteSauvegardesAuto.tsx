// Card "Sauvegardes automatiques" (the owner, on the main device): turned on
// once with the passphrase typed twice, the folder chosen through the host's
// picker (Documents by default), the closing time; then its last success or
// failure, a backup on demand and turning off. The passphrase lives only in
// this card's state until the key is derived from it and handed to the host.

import { useEffect, useState, type FormEvent } from 'react';
import { SauvegardeHote, type EtatHoteSauvegarde } from '../../../bridge/sauvegardeHote';
import { texteErreur } from '../../../engine/erreurs';
import { horodatageIso } from '../../../engine/identifiants';
import { etatSauvegardeAutoInitial, HEURE_FERMETURE_DEFAUT, heureValide } from '../../../engine/planSauvegarde';
import { deriverCleSauvegarde, LONGUEUR_PHRASE_MIN, longueurPhrase } from '../../../engine/sauvegarde';
import { reglerSauvegardeAuto } from '../../../engine/sauvegardeAutomatique';
import { useShell } from '../../contexteShell';
import { AvisErreur } from '../../commun/AvisErreur';
import { ChampMotDePasse } from '../../commun/ChampMotDePasse';
import { Icone } from '../../commun/Icone';
import { Occupation } from '../../commun/Occupation';
import { sauvegarderAutomatiquement, signalerSauvegardeAuto, useEtatSauvegardeAuto } from '../../commun/sauvegardeAuto';
import { PHRASES_DIFFERENTES } from './DialogueSauvegarde';

/** "14/12/2026 à 20:00". */
export function dateHeure(iso: string): string {
  const d = new Date(iso);
  const deux = (n: number) => String(n).padStart(2, '0');
  return `${deux(d.getDate())}/${deux(d.getMonth() + 1)}/${d.getFullYear()} à ${deux(d.getHours())}:${deux(d.getMinutes())}`;
}

export function CarteSauvegardesAuto({ afficherMessage }: { afficherMessage(message: string): void }) {
  const shell = useShell();
  const store = shell.store;
  const lu = useEtatSauvegardeAuto(store);
  const [hote, setHote] = useState<EtatHoteSauvegarde | null>(null);
  const [phrase, setPhrase] = useState('');
  const [confirmation, setConfirmation] = useState('');
  const [heure, setHeure] = useState<string | null>(null);
  const [erreur, setErreur] = useState('');
  const [occupe, setOccupe] = useState('');
  const disponible = SauvegardeHote.disponible();

  useEffect(() => {
    if (!disponible) return;
    SauvegardeHote.etat().then(setHote, (e: unknown) => setErreur(texteErreur(e)));
  }, [disponible]);

  if (!store) return null;
  const etat = lu?.etat;
  const actives = etat?.active === true;
  const heureAffichee = heure ?? etat?.heure_fermeture ?? HEURE_FERMETURE_DEFAUT;

  const travailler = async (libelle: string, travail: () => Promise<string | void>) => {
    if (occupe) return;
    setOccupe(libelle);
    setErreur('');
    try {
      const message = await travail();
      if (message) afficherMessage(message);
    } catch (e) {
      setErreur(texteErreur(e) || 'Échec de l’opération.');
    } finally {
      setOccupe('');
      signalerSauvegardeAuto();
    }
  };

  const activer = (e: FormEvent) => {
    e.preventDefault();
    if (longueurPhrase(phrase) < LONGUEUR_PHRASE_MIN) return setErreur('La phrase secrète doit contenir au moins 6 caractères.');
    if (confirmation !== phrase) return setErreur(PHRASES_DIFFERENTES);
    if (!heureValide(heureAffichee)) return setErreur('Heure de fermeture invalide (HH:MM).');
    void travailler('Protection de la clé…', async () => {
      const etatHote = await SauvegardeHote.enregistrerCle(await deriverCleSauvegarde(phrase));
      setPhrase('');
      setConfirmation('');
      setHote(etatHote);
      await reglerSauvegardeAuto(
        store,
        { ...(etat ?? etatSauvegardeAutoInitial()), active: true, heure_fermeture: heureAffichee, active_depuis: horodatageIso(new Date()), dossier: etatHote.dossier, dernier_echec: null },
        shell.identifiant,
      );
      return `Sauvegardes automatiques activées : chaque jour à ${heureAffichee}, dans ${etatHote.dossier}.`;
    });
  };

  const desactiver = () =>
    travailler('Désactivation…', async () => {
      setHote(await SauvegardeHote.oublierCle());
      if (etat) await reglerSauvegardeAuto(store, { ...etat, active: false }, shell.identifiant);
      return 'Sauvegardes automatiques désactivées : la clé a été effacée de ce PC.';
    });

  const changerDossier = (parDefaut: boolean) =>
    travailler('Choix du dossier…', async () => {
      const etatHote = parDefaut ? await SauvegardeHote.dossierParDefaut() : await SauvegardeHote.choisirDossier();
      setHote(etatHote);
      if (etatHote.choisi === false) return;
      if (etat) await reglerSauvegardeAuto(store, { ...etat, dossier: etatHote.dossier }, shell.identifiant);
      return `Dossier des sauvegardes automatiques : ${etatHote.dossier}`;
    });

  const enregistrerHeure = () => {
    if (!heureValide(heureAffichee)) return setErreur('Heure de fermeture invalide (HH:MM).');
    void travailler('Enregistrement…', async () => {
      if (etat) await reglerSauvegardeAuto(store, { ...etat, heure_fermeture: heureAffichee }, shell.identifiant);
      setHeure(null);
      return `Heure des sauvegardes automatiques : ${heureAffichee}.`;
    });
  };

  const maintenant = () =>
    travailler('Sauvegarde en cours…', async () => {
      // A failure is stored and shown below with its reason, as the planner's are.
      const issue = await sauvegarderAutomatiquement(store);
      return issue.ok ? issue.message : undefined;
    });

  const echec = actives && etat?.dernier_echec ? etat.dernier_echec : null;

  return (
    <form
      id="parametres-sauvegardes"
      className="talmeo-carte talmeo-carte-parametres talmeo-carte-sauvegardes"
      aria-labelledby="titre-sauvegardes-auto"
      onSubmit={activer}
      aria-busy={occupe !== ''}
    >
      <h2 className="talmeo-carte-titre" id="titre-sauvegardes-auto">
        <Icone nom="sauvegarde" taille={20} />
        <span>Sauvegardes automatiques</span>
      </h2>
      {!disponible ? (
        <p className="talmeo-discret">Les sauvegardes automatiques ne sont possibles que dans le programme installé sur ce PC.</p>
      ) : (
        <>
          <p className="talmeo-discret" data-etat-sauvegardes>
            {actives
              ? `Activées : chaque jour à ${etat!.heure_fermeture}, et à la fermeture du programme si aucune n'a été faite ce jour-là. Sont gardées les 7 dernières journées et une sauvegarde par mois pendant 12 mois.`
              : 'Désactivées. Une fois activées, une sauvegarde chiffrée est faite chaque jour à l’heure de fermeture, et à la fermeture du programme si aucune n’a été faite ce jour-là.'}
          </p>
          <p className="talmeo-sauvegardes-dossier">
            <span>Dossier : </span>
            <strong>{hote?.dossier ?? '…'}</strong>
          </p>
          {etat?.derniere_reussie ? (
            <p className="talmeo-discret" data-derniere-sauvegarde-auto>
              {`Dernière sauvegarde automatique le ${dateHeure(etat.derniere_reussie)} : ${etat.dernier_fichier ?? ''}`}
            </p>
          ) : null}
          {echec ? (
            <p className="talmeo-avis talmeo-avis-erreur" role="alert" data-echec-sauvegarde-auto>
              {`Échec de la sauvegarde automatique le ${dateHeure(echec.le)} : ${echec.raison}${/[.?!]$/.test(echec.raison) ? '' : '.'} Nouvel essai à la prochaine occasion.`}
            </p>
          ) : null}
          <div className="talmeo-grille-parametres">
            <div className="talmeo-champ">
              <label htmlFor="param-heure-fermeture">Heure de fermeture</label>
              <input
                id="param-heure-fermeture"
                className="talmeo-saisie"
                type="time"
                value={heureAffichee}
                disabled={occupe !== ''}
                onChange={(e) => setHeure(e.target.value)}
              />
            </div>
            {!actives ? (
              <>
                <ChampMotDePasse
                  id="param-phrase-auto"
                  libelle="Phrase secrète de sauvegarde *"
                  valeur={phrase}
                  onChange={(e) => {
                    setPhrase(e.target.value);
                    setErreur('');
                  }}
                  desactive={occupe !== ''}
                  nouveau
                />
                <ChampMotDePasse
                  id="param-phrase-auto-confirmation"
                  libelle="Confirmer cette phrase secrète *"
                  valeur={confirmation}
                  onChange={(e) => {
                    setConfirmation(e.target.value);
                    setErreur('');
                  }}
                  desactive={occupe !== ''}
                  nouveau
                />
              </>
            ) : null}
          </div>
          <p className="talmeo-avis talmeo-avis-info talmeo-sauvegardes-notice">
            {`La phrase secrète n'est jamais conservée : seule la clé qui en est tirée reste sur ce PC, ${hote?.protection || 'protégée pour votre compte utilisateur'}. Pour restaurer une sauvegarde sur un autre PC, il faut la phrase secrète elle-même : notez-la et gardez-la en lieu sûr.`}
          </p>
          <AvisErreur texte={erreur} />
          {occupe ? <Occupation texte={occupe} /> : null}
          <div className="talmeo-actions">
            <button type="button" className="talmeo-bouton" disabled={occupe !== ''} onClick={() => void changerDossier(false)}>
              <Icone nom="documents" />
              <span>Choisir un autre dossier…</span>
            </button>
            {hote && !hote.dossierParDefaut ? (
              <button type="button" className="talmeo-bouton" disabled={occupe !== ''} onClick={() => void changerDossier(true)}>
                <span>Dossier par défaut</span>
              </button>
            ) : null}
            {actives ? (
              <>
                {heure !== null && heure !== etat!.heure_fermeture ? (
                  <button type="button" className="talmeo-bouton" disabled={occupe !== ''} onClick={enregistrerHeure}>
                    <Icone nom="horloge" />
                    <span>Enregistrer l'heure</span>
                  </button>
                ) : null}
                <button type="button" className="talmeo-bouton talmeo-bouton-danger" disabled={occupe !== ''} onClick={() => void desactiver()}>
                  <span>Désactiver les sauvegardes automatiques</span>
                </button>
                <button type="button" className="talmeo-bouton talmeo-bouton-primaire" disabled={occupe !== ''} onClick={() => void maintenant()}>
                  <Icone nom="sauvegarde" />
                  <span>Sauvegarder maintenant</span>
                </button>
              </>
            ) : (
              <button type="submit" className="talmeo-bouton talmeo-bouton-primaire" disabled={occupe !== ''}>
                <Icone nom="cle" />
                <span>Activer les sauvegardes automatiques</span>
              </button>
            )}
          </div>
        </>
      )}
    </form>
  );
}
