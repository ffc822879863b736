import { afterEach, describe, expect, it } from 'vitest';
import { NUMERO_SUPPORT } from '../bridge/hostBridge';
import { formaterMontant, moduleVentes, type Fiche } from '../engine';
import { messageInvitation, ouvrirWhatsApp, recapitulatifWhatsApp } from './whatsapp';

const g = globalThis as Record<string, unknown>;

describe('lien WhatsApp', () => {
  afterEach(() => {
    delete g.window;
    delete g.__TALMEO__;
  });

  function sansHote() {
    const ouvertures: unknown[][] = [];
    g.window = { open: (...a: unknown[]) => ouvertures.push(a) };
    return ouvertures;
  }

  it.each([
    ['chiffres seulement', '+242 06 123 45 67', 'https://wa.me/242061234567?text='],
    ['symboles seulement : numéro par défaut', '+ ( ) -', `https://wa.me/${NUMERO_SUPPORT}?text=`],
    ['sans numéro : numéro par défaut', undefined, `https://wa.me/${NUMERO_SUPPORT}?text=`],
  ])('%s', async (_nom, tel, debut) => {
    const ouvertures = sansHote();
    const message = '*Gras* & accents éà\nligne 2 ? #1';
    const r = await ouvrirWhatsApp(message, tel);
    expect(r.url.startsWith(debut)).toBe(true);
    expect(decodeURIComponent(new URL(r.url).search.slice('?text='.length))).toBe(message);
    expect(new URL(r.url).searchParams.get('text')).toBe(message);
    expect(r.ok).toBe(true);
    expect(r.message).toBe("WhatsApp s'est ouvert avec votre message : appuyez sur Envoyer dans WhatsApp.");
    expect(ouvertures).toEqual([[r.url, '_blank', 'noopener,noreferrer']]);
  });

  it('avec l’hôte : le lien passe par ouvrir_url_externe, sans nouvel onglet ; un échec de l’hôte ouvre un onglet', async () => {
    const ouvertures = sansHote();
    const appels: unknown[] = [];
    g.__TALMEO__ = { core: { invoke: async (c: string, a: unknown) => { appels.push([c, a]); return true; } } };
    const r = await ouvrirWhatsApp('Bonjour', '06 12');
    expect(appels).toEqual([['ouvrir_url_externe', { url: 'https://wa.me/0612?text=Bonjour' }]]);
    expect(ouvertures).toEqual([]);
    g.__TALMEO__ = { core: { invoke: async () => { throw new Error('refusé'); } } };
    await ouvrirWhatsApp('Bonjour');
    expect(ouvertures).toHaveLength(1);
    expect(r.ok).toBe(true);
  });
});

describe('récapitulatif et invitation', () => {
  it('récapitulatif : ligne en gras puis champs renseignés seulement, montants formatés, 0 conservé', () => {
    const fiche = {
      id: 'x', numero_vente: 'VTE-9', nom_client: '   ', prescripteur: null, quantite: 0, prix_unitaire: 1500, montant_verse: 0, statut: 'Encaissé',
    } as unknown as Fiche;
    expect(recapitulatifWhatsApp(fiche, moduleVentes, { nomOrganisme: 'Pharmacie & Co', devise: 'CDF' }).split('\n')).toEqual([
      '*Pharmacie & Co — Vente / Ordonnance*',
      '- N° ticket / ord. : VTE-9',
      '- Quantité : 0',
      `- Prix unitaire : ${formaterMontant(1500, 'CDF')}`,
      `- Encaissé client : ${formaterMontant(0, 'CDF')}`,
      '- Statut vente : Encaissé',
    ]);
  });

  it('invitation : 18 lignes, heure locale HH:MM, réseau par défaut', () => {
    const expire = new Date(2026, 11, 13, 14, 5, 0);
    const texte = messageInvitation('TALMEO Verolan', { nom_complet: 'Awa Diallo', code: 'K7P2QX', identifiant: 'awa.d', lien_local: 'http://192.168.1.10:47820/rejoindre-equipe?invite=K7P2QX', expire_le: expire.toISOString() }, '  ', 'Jean Malonga');
    const lignes = texte.split('\n');
    expect(lignes).toHaveLength(18);
    expect(lignes[0]).toBe("*TALMEO | Invitation à rejoindre l'équipe*");
    expect(lignes[2]).toBe('Bonjour *Awa Diallo*,');
    expect(lignes[4]).toBe('Votre accès collaborateur à *TALMEO Verolan* est prêt.');
    expect(lignes[7]).toBe("Connectez votre appareil à le réseau Wi-Fi de l'équipe. L'appareil maître doit être allumé et le partage local actif.");
    expect(lignes[10]).toBe('http://192.168.1.10:47820/rejoindre-equipe?invite=K7P2QX');
    expect(lignes[11]).toBe("Code d'invitation : *K7P2QX*");
    expect(lignes[12]).toBe("Valable jusqu'à *14:05*, soit 15 minutes après sa génération.");
    expect(lignes[15]).toContain('votre identifiant *awa.d*');
    expect(lignes[17]).toBe('Si votre invitation a expiré, demandez-en une nouvelle à Jean Malonga.');
    expect([1, 3, 5, 8, 13, 16].map((i) => lignes[i])).toEqual(['', '', '', '', '', '']);
    expect(messageInvitation('TALMEO Verolan', { nom_complet: 'A', code: 'C', identifiant: 'i', lien_local: 'l', expire_le: expire.getTime() }, 'Pharma-WiFi', 'P').split('\n')[7]).toContain('Connectez votre appareil à Pharma-WiFi.');
  });
});
