import 'fake-indexeddb/auto';
import { IDBFactory } from 'fake-indexeddb';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { ouvrirRecordStore, type RecordStore } from '../engine';
import {
  construireStructure,
  deverrouiller,
  etatAcces,
  filtrerPin,
  identifiantPreselectionne,
  RAISON_DEMARRAGE,
  terminerAssistant,
  validerAssistant,
} from './acces';
import type { Compte } from './compte';
import { ecrireCompte, lireComptes } from './comptes';
import { genererSel, hacherSecret } from './hachage';
import { CLE_SESSION } from './session';
import { structureParDefaut } from './structure';

class StockageMemoire implements Storage {
  private valeurs = new Map<string, string>();
  get length() {
    return this.valeurs.size;
  }
  clear() {
    this.valeurs.clear();
  }
  getItem(cle: string) {
    return this.valeurs.get(cle) ?? null;
  }
  key(i: number) {
    return [...this.valeurs.keys()][i] ?? null;
  }
  removeItem(cle: string) {
    this.valeurs.delete(cle);
  }
  setItem(cle: string, valeur: string) {
    this.valeurs.set(cle, String(valeur));
  }
}

const ASSISTANT_PAR_DEFAUT = {
  nomOrganisme: '',
  paysCode: 'CG',
  villeSignature: 'Brazzaville',
  signataireNom: '',
  signataireFonction: 'Le Directeur',
};

async function compte(identifiant: string, pin: string, autres: Partial<Compte> = {}): Promise<Compte> {
  const sel = genererSel();
  return {
    id: `id-${identifiant}`,
    identifiant,
    nom_affiche: identifiant,
    nom_complet: identifiant,
    role: 'operateur',
    sel_hex: sel,
    pin_hash_hex: await hacherSecret(pin, sel),
    actif: true,
    cree_le: '2026-01-01T00:00:00.000Z',
    ...autres,
  };
}

describe('etatAcces', () => {
  it('decides between assistant, remembered account and locked sign-in', async () => {
    const actif = await compte('caisse', '111111');
    const revoque = await compte('ancien', '222222', { actif: false });
    expect(etatAcces([], 'x')).toEqual({ etat: 'assistant' });
    expect(etatAcces([revoque, actif], actif.id)).toEqual({ etat: 'connecte', compte: actif });
    for (const uid of [null, revoque.id, 'inconnu']) {
      expect(etatAcces([revoque, actif], uid)).toEqual({ etat: 'verrouille', compte: revoque, raison: RAISON_DEMARRAGE });
    }
  });
});

describe('identifiantPreselectionne', () => {
  it('never preselects a revoked account while an active one exists', async () => {
    // Storage order follows the random ids: a revoked account may come first.
    const revoque = await compte('ancien', '222222', { actif: false });
    const caisse = await compte('caisse', '111111');
    const gerant = await compte('gerant', '333333');
    const cas: [Compte[], Compte | null, string][] = [
      [[revoque, caisse, gerant], revoque, 'caisse'], // start-up: the current account is the first stored
      [[revoque, caisse, gerant], gerant, 'gerant'], // after a lock: the account that was signed in
      [[revoque, caisse, gerant], { ...gerant, actif: true }, 'gerant'],
      [[revoque, caisse, { ...gerant, actif: false }], gerant, 'caisse'], // revoked meanwhile
      [[revoque], revoque, 'ancien'], // none active: the first account
      [[], null, ''],
    ];
    for (const [comptes, courant, attendu] of cas) expect(identifiantPreselectionne(comptes, courant)).toBe(attendu);
  });
});

describe('assistant rules', () => {
  it.each([
    ['  ', '123456', "L'identifiant Propriétaire est obligatoire."],
    ['proprietaire', '12345', 'Le code PIN doit comporter exactement 6 chiffres.'],
    ['proprietaire', '12345a', 'Le code PIN doit comporter exactement 6 chiffres.'],
    ['proprietaire', '1234567', 'Le code PIN doit comporter exactement 6 chiffres.'],
    ['proprietaire', '123456', null],
  ])('identifiant %j, PIN %j', (identifiant, pin, message) => {
    expect(validerAssistant(identifiant, pin)).toBe(message);
  });

  it('keeps only six digits of a typed PIN', () => {
    expect(filtrerPin('12a3 4-5678')).toBe('123456');
  });

  it('builds the profile from step 1 alone and from a filled step 2', () => {
    expect(construireStructure(ASSISTANT_PAR_DEFAUT)).toEqual({
      ...structureParDefaut(),
      signataireFonction: 'Le Directeur',
    });
    const rdc = construireStructure({
      nomOrganisme: ' Pharmacie Lumière ',
      paysCode: 'CD',
      villeSignature: '  ',
      signataireNom: ' Dr Mbemba ',
      signataireFonction: '',
    });
    expect(rdc).toMatchObject({
      nomOrganisme: 'Pharmacie Lumière',
      paysCode: 'CD',
      devise: 'CDF',
      mentionsDroite: 'République démocratique du Congo\nDevise : CDF (CDF)',
      villeSignature: 'Brazzaville',
      signataireNom: 'Dr Mbemba',
      signataireFonction: 'Le Responsable',
    });
  });
});

describe('with a database', () => {
  let fabrique: IDBFactory;
  let store: RecordStore;
  beforeEach(async () => {
    fabrique = new IDBFactory();
    store = await ouvrirRecordStore({ fabrique });
    globalThis.sessionStorage = new StockageMemoire();
  });
  afterEach(() => {
    store.fermer();
    delete (globalThis as { sessionStorage?: Storage }).sessionStorage;
  });

  it('terminerAssistant creates the owner, the profile, the journal entry and the session value', async () => {
    const structure = construireStructure(ASSISTANT_PAR_DEFAUT);
    const proprietaire = await terminerAssistant(store, ' Proprietaire ', '482915', structure);
    expect(proprietaire).toMatchObject({
      identifiant: 'Proprietaire',
      nom_affiche: 'Proprietaire',
      nom_complet: 'Proprietaire',
      role: 'proprietaire',
      actif: true,
    });
    expect(proprietaire.sel_hex).toMatch(/^[0-9a-f]{32}$/);
    expect(proprietaire.pin_hash_hex).toBe(await hacherSecret('482915', proprietaire.sel_hex));
    expect('premier_acces' in proprietaire).toBe(false);
    expect(await lireComptes(store)).toEqual([proprietaire]);
    expect(await store.lireParametre('structure')).toEqual(structure);
    const [entree] = await store.lireJournal();
    expect(entree).toMatchObject({
      utilisateur: 'Proprietaire',
      action: 'INITIALISATION',
      cible: 'appareil_maitre',
      details: 'Mon Entreprise',
    });
    expect(sessionStorage.getItem(CLE_SESSION)).toBe(proprietaire.id);

    // Case-insensitive sign-in with the PIN chosen in the assistant.
    const resultat = await deverrouiller(await lireComptes(store), 'PROPRIETAIRE', '482915');
    expect(resultat).toEqual({ ok: true, compte: proprietaire });
  });

  it.each([
    ['the profile cannot be stored', 'profil'],
    ['the journal entry cannot be appended', 'journal'],
  ])('a first run that fails when %s writes nothing, and a retry succeeds', async (_cas, panne) => {
    let horlogeEnPanne = panne === 'journal';
    const local = await ouvrirRecordStore({
      fabrique,
      horloge: () => {
        if (horlogeEnPanne) throw new Error('horloge indisponible');
        return new Date();
      },
    });
    const structure = construireStructure({ ...ASSISTANT_PAR_DEFAUT, nomOrganisme: 'Pharmacie du Plateau' });
    // A value that cannot be stored makes the profile write fail inside the transaction.
    const premiere = panne === 'profil' ? { ...structure, logoDataUrl: (() => '') as unknown as string } : structure;
    await expect(terminerAssistant(local, 'Proprietaire', '482915', premiere)).rejects.toThrow();
    expect(await lireComptes(local)).toEqual([]);
    expect(await local.lireParametre('structure')).toBeUndefined();
    expect(await local.lireJournal()).toEqual([]);
    expect(sessionStorage.getItem(CLE_SESSION)).toBeNull();

    horlogeEnPanne = false;
    const proprietaire = await terminerAssistant(local, 'Proprietaire', '482915', structure);
    expect(await lireComptes(local)).toEqual([proprietaire]);
    expect(await local.lireParametre('structure')).toEqual(structure);
    expect((await local.lireJournal()).map((e) => [e.action, e.details])).toEqual([['INITIALISATION', 'Pharmacie du Plateau']]);
    local.fermer();
  });

  it('deverrouiller refuses in the documented order', async () => {
    const caisse = await compte('caisse2', '135790');
    const ancien = await compte('ancien', '246802', { actif: false });
    await ecrireCompte(caisse, fabrique);
    await ecrireCompte(ancien, fabrique);
    const comptes = await lireComptes(store);
    const cas: [string, string, string][] = [
      ['  ', '12', 'Sélectionnez ou saisissez votre identifiant.'],
      ['inconnu', '12345', 'Saisissez votre code PIN personnel à 6 chiffres.'],
      ['inconnu', '123456', 'Identifiant introuvable sur cet appareil.'],
      ['Ancien', '000000', 'Ce compte a été révoqué par le Propriétaire.'],
      ['caisse2', '135791', 'Code PIN incorrect. Veuillez réessayer.'],
    ];
    for (const [identifiant, pin, message] of cas) {
      const r = await deverrouiller(comptes, identifiant, pin);
      expect(r).toMatchObject({ ok: false, message, viderPin: message.startsWith('Code PIN incorrect') });
    }
    expect(sessionStorage.getItem(CLE_SESSION)).toBeNull();
    expect(await deverrouiller(comptes, ' CAISSE2 ', '135790')).toMatchObject({ ok: true, compte: { id: caisse.id } });
    expect(sessionStorage.getItem(CLE_SESSION)).toBe(caisse.id);
  });
});
