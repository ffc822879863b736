// "Équipe & Wi-Fi": Wi-Fi sharing and connected devices, collaborator
// accounts and their invitations (code, link, WhatsApp message, QR code),
// and the manual check of an invitation code. Main device only.

import { useCallback, useEffect, useState } from 'react';
import { basculerActivation, creerCollaborateur, lireComptes, paysParCode, type Compte } from '../../access';
import type { SessionWifi } from '../../bridge/hostBridge';
import { adresseJoignable, ECHECS_CYCLE_SIGNALES, texteEchecsCycle } from '../../collaboration';
import { messageInvitation, ouvrirWhatsApp } from '../../documents/whatsapp';
import { useShell } from '../contexteShell';
import { IDENTITE_APPLICATION } from '../../identite';
import { useEtatCollaboration } from '../commun/useCycleCollaboration';
import { CarteInvitation } from './CarteInvitation';
import { CartePaquetSync } from './CartePaquetSync';
import { FormulaireCollaborateur, type ValeursFormulaire } from './FormulaireCollaborateur';
import { ListeComptes } from './ListeComptes';
import { libelleAppareil, PanneauPartage } from './PanneauPartage';
import { VerificationCode } from './VerificationCode';
import './equipe.css';
import { texteErreur } from '../../engine/erreurs';

interface Avis {
  texte: string;
  erreur: boolean;
}

export const MESSAGE_PARTAGE_REQUIS =
  "Activez d'abord le partage Wi-Fi local : le lien d'invitation doit pouvoir s'ouvrir sur le réseau de l'équipe avant d'être envoyé.";

async function copierTexte(texte: string): Promise<boolean> {
  try {
    if (navigator.clipboard?.writeText) {
      await navigator.clipboard.writeText(texte);
      return true;
    }
  } catch {
    // Fall back to a selection copy below.
  }
  const zone = document.createElement('textarea');
  zone.value = texte;
  zone.setAttribute('readonly', '');
  zone.style.position = 'fixed';
  zone.style.opacity = '0';
  document.body.appendChild(zone);
  zone.select();
  let ok = false;
  try {
    ok = document.execCommand('copy');
  } catch {
    ok = false;
  }
  zone.remove();
  return ok;
}

export function EcranEquipe() {
  const { store, utilisateur, structure, collaboration } = useShell();
  const etat = useEtatCollaboration(collaboration);
  const [comptes, setComptes] = useState<Compte[]>([]);
  const [avis, setAvis] = useState<Avis | null>(null);
  const [occupe, setOccupe] = useState(false);
  const [bascule, setBascule] = useState(false);
  const [nomWifi, setNomWifi] = useState('Wi-Fi Équipe');
  const indicatif = paysParCode(structure.paysCode).indicatif;

  const recharger = useCallback(async () => {
    if (!store) return;
    try {
      setComptes(await lireComptes(store));
    } catch (e) {
      setAvis({ texte: texteErreur(e), erreur: true });
    }
  }, [store]);

  useEffect(() => {
    void recharger();
  }, [recharger, etat.versionComptes]);

  if (!store || !collaboration) return null;
  const montrer = (texte: string, erreur = false) => setAvis(texte ? { texte, erreur } : null);
  const contexteComptes = { store, utilisateur: utilisateur.identifiant };

  const basculerPartage = async () => {
    setBascule(true);
    const r = await collaboration.basculerPartageWifi();
    setBascule(false);
    montrer(r.message, !r.ok);
  };

  const revoquer = async (s: SessionWifi) => {
    const r = await collaboration.revoquerAppareil(String(s.token ?? ''), libelleAppareil(s));
    montrer(r.message, !r.ok);
  };

  const creer = async (v: ValeursFormulaire): Promise<boolean> => {
    setOccupe(true);
    try {
      const r = await creerCollaborateur(contexteComptes, v, (compte) => collaboration.nouvelleInvitation(compte));
      montrer(r.message, !r.ok);
      if (r.ok) await recharger();
      return r.ok;
    } catch (e) {
      montrer(`Création du collaborateur impossible : ${texteErreur(e)}`, true);
      return false;
    } finally {
      setOccupe(false);
    }
  };

  const basculerCompte = async (c: Compte) => {
    setOccupe(true);
    try {
      const r = await basculerActivation(contexteComptes, c);
      if (!r.ok) return;
      await recharger();
      montrer(r.message);
      await collaboration.apresChangementCompte();
    } catch (e) {
      montrer(texteErreur(e), true);
    } finally {
      setOccupe(false);
    }
  };

  const inviter = async (c: Compte) => {
    const r = await collaboration.inviterDeNouveau(c);
    montrer(r.message, !r.ok);
  };

  const verifier = async (code: string) => {
    const r = await collaboration.verifierCodeInvitation(code);
    montrer(r.message, !r.ok);
    return r.ok;
  };

  const invitation = etat.invitationAffichee;
  const message = invitation ? messageInvitation(IDENTITE_APPLICATION.nom, invitation, nomWifi, utilisateur.nom_complet) : '';

  return (
    <section className="talmeo-ecran talmeo-equipe">
      <h1 className="talmeo-equipe-titre">Équipe &amp; Wi-Fi local</h1>
      <PanneauPartage
        partage={etat.partage}
        occupe={bascule}
        basculer={basculerPartage}
        revoquer={revoquer}
        repriseAuto={etat.repriseAuto}
        definirRepriseAuto={(active) => void collaboration.definirRepriseAuto(active).catch((e: unknown) => montrer(texteErreur(e), true))}
        echecCycles={etat.echecsCycle >= ECHECS_CYCLE_SIGNALES ? texteEchecsCycle(etat.echecsCycle, etat.erreurCycle) : ''}
      />
      {avis ? (
        <p className={avis.erreur ? 'talmeo-avis talmeo-avis-erreur' : 'talmeo-avis'} role="status" data-message-equipe>
          {avis.texte}
        </p>
      ) : null}
      <FormulaireCollaborateur key={indicatif} indicatif={indicatif} occupe={occupe} creer={creer} surNomWifi={setNomWifi} />
      {invitation ? (
        <CarteInvitation
          invitation={invitation}
          message={message}
          copierLien={async () =>
            montrer((await copierTexte(invitation.lien_local)) ? 'Lien d\'invitation exact copié dans le presse-papiers.' : 'Copie impossible : sélectionnez le lien à la main.', false)
          }
          copierMessage={async () =>
            montrer((await copierTexte(message)) ? 'Message d\'invitation copié dans le presse-papiers.' : 'Copie impossible : sélectionnez le message à la main.', false)
          }
          envoyerWhatsApp={async () => {
            if (!adresseJoignable(invitation.lien_local)) {
              montrer(MESSAGE_PARTAGE_REQUIS, true);
              return;
            }
            const r = await ouvrirWhatsApp(message, invitation.telephone_whatsapp || undefined);
            montrer(r.message, !r.ok);
          }}
        />
      ) : null}
      <ListeComptes comptes={comptes} occupe={occupe} inviter={inviter} basculer={basculerCompte} />
      <VerificationCode verifier={verifier} />
      <CartePaquetSync />
    </section>
  );
}
