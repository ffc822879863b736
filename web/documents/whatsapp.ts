// Messages sent through WhatsApp click-to-chat: a record summary and a
// collaborator's invitation. The link itself is built and opened by the bridge.

import { HostBridge, NOM_PRODUIT, type ResultatWhatsApp } from '../bridge/hostBridge';
import { estMonetaire, formaterMontant, num, type Fiche, type ModuleDefinition } from '../engine';

/** Opens WhatsApp with the text, to the number's digits or to the support line. */
export function ouvrirWhatsApp(message: string, telephone?: string): Promise<ResultatWhatsApp> {
  return HostBridge.ouvrirWhatsApp(message, telephone);
}

/** The same, without waiting for the result. */
export function envoyerWhatsApp(message: string, telephone?: string): void {
  void HostBridge.ouvrirWhatsApp(message, telephone).catch(() => undefined);
}

/** Bold heading line, then one "- libellé : valeur" line per filled-in field. */
export function recapitulatifWhatsApp(fiche: Fiche, module: ModuleDefinition, contexte: { nomOrganisme: string; devise: string }): string {
  const lignes = [`*${contexte.nomOrganisme} — ${module.objetCentral}*`];
  for (const champ of module.champs) {
    const v = fiche[champ.cle];
    if (v === undefined || v === null || String(v).trim() === '') continue;
    const texte = estMonetaire(champ.cle, champ.type) ? formaterMontant(num(v), contexte.devise) : String(v);
    lignes.push(`- ${champ.libelle} : ${texte}`);
  }
  return lignes.join('\n');
}

export interface InvitationMessage {
  nom_complet: string;
  code: string;
  identifiant: string;
  lien_local: string;
  /** Expiry time: ISO text or milliseconds since 1970. */
  expire_le: string | number;
}

function heureLocale(expire: string | number): string {
  const date = new Date(expire);
  if (Number.isNaN(date.getTime())) return '';
  return `${String(date.getHours()).padStart(2, '0')}:${String(date.getMinutes()).padStart(2, '0')}`;
}

/** The 18-line invitation text sent to a new collaborator. */
export function messageInvitation(produit: string = NOM_PRODUIT, invitation: InvitationMessage, reseau: string, proprietaire: string): string {
  const wifi = String(reseau ?? '').trim() || "le réseau Wi-Fi de l'équipe";
  return [
    "*TALMEO | Invitation à rejoindre l'équipe*",
    '',
    `Bonjour *${invitation.nom_complet}*,`,
    '',
    `Votre accès collaborateur à *${produit}* est prêt.`,
    '',
    "*1. Rejoignez le Wi-Fi de l'équipe*",
    `Connectez votre appareil à ${wifi}. L'appareil maître doit être allumé et le partage local actif.`,
    '',
    '*2. Ouvrez votre invitation*',
    invitation.lien_local,
    `Code d'invitation : *${invitation.code}*`,
    `Valable jusqu'à *${heureLocale(invitation.expire_le)}*, soit 15 minutes après sa génération.`,
    '',
    '*3. Connectez-vous à votre compte*',
    `Sur « Rejoindre l'équipe », saisissez le code d'invitation. Sur « Connexion collaborateur », utilisez votre identifiant *${invitation.identifiant}*, votre mot de passe et votre PIN personnel à six chiffres.`,
    '',
    `Si votre invitation a expiré, demandez-en une nouvelle à ${proprietaire}.`,
  ].join('\n');
}
