import { describe, expect, it, vi } from 'vitest';
import { storesDeTest } from './baseDeTest';
import { base64Octets } from './encodage';
import { MESSAGE_RELECTURE_ECHOUEE, restaurerSauvegarde } from './operationsSauvegarde';
import { alertesSauvegarde, CLE_SAUVEGARDE_AUTO, etatSauvegardeAutoInitial } from './planSauvegarde';
import { CLE_STRUCTURE } from './recordStore';
import { dechiffrerSauvegarde, deriverCleSauvegarde, type CleDerivee } from './sauvegarde';
import { executerSauvegardeAuto, lireEtatSauvegarde, preparerSauvegardeAvecCle, reglerSauvegardeAuto, type PontSauvegardeAuto } from './sauvegardeAutomatique';

const PHRASE = 'pharmacie-du-plateau';
const RAPIDE = 1000;
const T0 = '2026-12-14T19:00:00.000Z';
const ouvrir = storesDeTest(T0);

/** A host kept in memory: the key it was given, the files it wrote, an optional failure. */
function hoteEnMemoire(derivee: CleDerivee) {
  const fichiers: string[] = [];
  let panne = '';
  const pont: PontSauvegardeAuto = {
    lireCle: async () => derivee,
    preparer: async () => '',
    ecrire: async (base64) => {
      if (panne) throw new Error(panne);
      fichiers.push(base64);
      return { chemin: `/sauvegardes/xov-sauvegarde-auto-${fichiers.length}.talmeo.json`, supprimes: [] };
    },
  };
  return { pont, fichiers, tomberEnPanne: (raison: string) => (panne = raison) };
}

const texte = (base64: string) => Buffer.from(base64, 'base64').toString('utf8');

describe('automatic backup', () => {
  it('writes a file the ordinary restore opens with the passphrase, training records left out', async () => {
    const source = await ouvrir();
    await source.store.genererExemples('awa');
    const [vente] = await source.store.lireTable('ventes_comptoir');
    await source.store.enregistrerFiche('ventes_comptoir', { ...vente, id: 'formation-1', op_uuid: undefined, est_exemple: false }, 'awa', true);
    await source.store.ecrireParametre(CLE_STRUCTURE, { nomOrganisme: 'Pharmacie Ngoma' });
    await reglerSauvegardeAuto(source.store, { ...etatSauvegardeAutoInitial(), active: true, active_depuis: T0 }, 'awa');

    const derivee = await deriverCleSauvegarde(PHRASE, RAPIDE);
    const hote = hoteEnMemoire(derivee);
    hote.pont.preparer = async (d) => base64Octets(await preparerSauvegardeAvecCle(source.store, d, new Date(T0)));
    const issue = await executerSauvegardeAuto(source.store, hote.pont, () => new Date(T0));
    expect(issue).toMatchObject({ ok: true, message: 'Sauvegarde automatique enregistrée dans : /sauvegardes/xov-sauvegarde-auto-1.talmeo.json' });

    // The file carries the salt of the kept key: the passphrase alone opens it.
    const fichier = texte(hote.fichiers[0]);
    expect(JSON.parse(fichier).sel).toEqual(Array.from(derivee.sel));
    const document = (await dechiffrerSauvegarde(fichier, PHRASE)) as Record<string, { id: string }[]>;
    expect(document.structure).toEqual({ nomOrganisme: 'Pharmacie Ngoma' });
    expect(document.ventes_comptoir.map((v) => v.id)).not.toContain('formation-1');
    await expect(dechiffrerSauvegarde(fichier, 'une autre phrase')).rejects.toThrow();

    const cible = await ouvrir();
    const r = await restaurerSauvegarde(cible.store, fichier, PHRASE, 'awa');
    const operationnelles = (await source.store.lireTable('ventes_comptoir')).filter((v) => v.est_formation !== true);
    expect(await cible.store.lireTable('ventes_comptoir')).toEqual(operationnelles);
    expect(r.tablesRestaurees).toBe(5);

    // Two files from the same key never share an IV.
    await executerSauvegardeAuto(source.store, hote.pont, () => new Date(T0));
    expect(JSON.parse(texte(hote.fichiers[1])).iv).not.toEqual(JSON.parse(fichier).iv);

    const { etat } = await lireEtatSauvegarde(source.store);
    expect(etat).toMatchObject({ active: true, derniere_reussie: T0, dernier_fichier: '/sauvegardes/xov-sauvegarde-auto-2.talmeo.json', dernier_echec: null });
    const journal = (await source.store.lireJournal()).filter((e) => e.cible === CLE_SAUVEGARDE_AUTO);
    expect(journal.map((e) => [e.action, e.utilisateur])).toEqual([
      ['MAJ_PARAMETRES', 'awa'],
      ['SAUVEGARDE_AUTOMATIQUE', 'sauvegarde-automatique'],
      ['SAUVEGARDE_AUTOMATIQUE', 'sauvegarde-automatique'],
    ]);
  });

  it('hands nothing to the host when the file does not read back', async () => {
    const s = await ouvrir();
    await s.store.genererExemples('awa');
    await reglerSauvegardeAuto(s.store, { ...etatSauvegardeAutoInitial(), active: true, active_depuis: T0 }, 'awa');
    const hote = hoteEnMemoire(await deriverCleSauvegarde(PHRASE, RAPIDE));
    hote.pont.preparer = async (d) => base64Octets(await preparerSauvegardeAvecCle(s.store, d, new Date(T0)));
    vi.spyOn(crypto.subtle, 'decrypt').mockImplementationOnce(() => Promise.reject(new Error('OperationError')));
    const issue = await executerSauvegardeAuto(s.store, hote.pont, () => new Date(T0));
    expect(issue.etat.dernier_echec?.raison).toBe(MESSAGE_RELECTURE_ECHOUEE);
    expect(hote.fichiers).toEqual([]);
  });

  it('keeps a failure with its reason, journalled and shown, until a backup succeeds', async () => {
    const s = await ouvrir();
    await reglerSauvegardeAuto(s.store, { ...etatSauvegardeAutoInitial(), active: true, active_depuis: T0 }, 'awa');
    const hote = hoteEnMemoire(await deriverCleSauvegarde(PHRASE, RAPIDE));
    hote.pont.preparer = async (d) => base64Octets(await preparerSauvegardeAvecCle(s.store, d, new Date(T0)));
    const raison = 'Sauvegarde automatique impossible : dossier introuvable (/media/CLE), clé USB ou disque débranché ?';
    hote.tomberEnPanne(raison);

    const issue = await executerSauvegardeAuto(s.store, hote.pont, () => new Date(T0));
    expect(issue).toMatchObject({ ok: false, message: `Sauvegarde automatique en échec : ${raison}` });
    const lu = await lireEtatSauvegarde(s.store);
    expect(lu.etat.dernier_echec).toEqual({ le: T0, raison });
    expect(alertesSauvegarde(lu.etat, lu.derniereManuelle, new Date(T0))[0]).toMatchObject({ genre: 'sauvegardeEchec', detail: raison });
    const [entree] = (await s.store.lireJournal()).filter((e) => e.action === 'ECHEC_SAUVEGARDE_AUTOMATIQUE');
    expect(entree.details).toBe(raison);

    // A missing key is a failure too, with the host's words.
    const sansCle = { ...hote.pont, lireCle: () => Promise.reject(new Error('Clé de sauvegarde automatique absente')) };
    expect((await executerSauvegardeAuto(s.store, sansCle, () => new Date(T0))).etat.dernier_echec?.raison).toBe('Clé de sauvegarde automatique absente');

    hote.tomberEnPanne('');
    const reprise = await executerSauvegardeAuto(s.store, hote.pont, () => new Date('2026-12-14T19:20:00.000Z'));
    expect(reprise.ok).toBe(true);
    expect(reprise.etat.dernier_echec).toBeNull();
    expect(alertesSauvegarde(reprise.etat, null, new Date('2026-12-14T19:30:00.000Z'))).toEqual([]);
  });
});
