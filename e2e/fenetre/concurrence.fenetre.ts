/**
 * Nothing overwritten in silence between the main device and the phones, in the
 * real window: this process plays the phones against the host's server on
 * 127.0.0.1, the page's own controller pulls, applies and publishes every 2 s, and
 * the owner works through the page's forms. One window for the whole file:
 * a collaborator revoked while another one's first access waits stays revoked; the
 * owner's form opened before a phone's change raises the conflict dialog; then a
 * table of concurrent writes, each row on its own medicine, ending with the stop of
 * sharing and a power cut of the main device.
 */
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { randomUUID } from 'node:crypto';
import { connecterCollaborateur } from '../../web/collaboration';
import { DELAI_TRAVAIL } from '../support/delais';
import {
  appelerApi,
  attendre,
  attendreMessageEquipe,
  CAISSE2,
  creerProprietaire,
  inviterCollaborateur,
  lireTablePage,
  ouvrirEquipe,
  ouvrirFenetre,
  portLibre,
  premierAcces,
  type Fenetre,
} from './outils';
import type { Element } from './webdriver';

const CAISSE3 = { nom: 'Paul Massamba', identifiant: 'caisse3', motDePasse: 'secret3', pin: '246810' };
const NOM_DIALOGUE = 'Résolution de conflit de synchronisation';
const DIALOGUE = `return document.querySelector('[role="dialog"][aria-label="${NOM_DIALOGUE}"]')`;

interface CompteLu {
  identifiant: string;
  actif: boolean;
  premier_acces?: boolean;
}

interface Medicament {
  id: string;
  designation_med: string;
  quantite_stock: number;
  observations?: string;
  op_uuid: string;
  version_enregistrement: number;
}

interface Conflit {
  table: string;
  id: string;
  local: Partial<Medicament>;
  distant: Partial<Medicament>;
  suppression?: 'local' | 'distant';
  auteur?: string;
}

/** A medicine as a phone creates it. */
const medicament = (id: string, designation: string) => ({
  id,
  code_produit: `PRD-${id}`,
  designation_med: designation,
  classe_therapeutique: 'Antalgiques & Antipyrétiques',
  numero_lot: `LOT-${id}`,
  date_peremption: '30/06/2028',
  emplacement_rayon: 'Rayon B',
  quantite_stock: 12,
  seuil_alerte: 4,
  prix_unitaire: 800,
  statut: 'Disponible',
});

/**
 * One step of a row. Phones: an edit of the stock (`quantite`) or a delete, based on the
 * version named `base` ('A' is the creation every row starts from, other names are the
 * row's own ops); `statut` is the server's answer, left out where the interleaving
 * decides. Owner: an edit of the form's notes, saved; `publie` waits until the server holds it.
 */
type Etape =
  | { telephone: 'modifie'; op: string; base: string; quantite: number; statut?: number }
  | { telephone: 'supprime'; op: string; base: string; statut?: number }
  | { proprietaire: 'modifie'; texte: string; publie: boolean }
  /** The owner opens the record's form and types (`enregistre` saves it later). */
  | { proprietaire: 'ouvre'; texte: string }
  | { proprietaire: 'enregistre' }
  /** Waits for the end of a cycle (a publication): the next one is about 2 s away. */
  | { cycle: 'fini' }
  /** Opens the team screen (before a stop that must follow a phone's change closely). */
  | { ecran: 'equipe' }
  | { partage: 'arreter' }
  | { coupure: true };

interface Cas {
  nom: string;
  etapes: Etape[];
  /** What the main device's database holds at the end (null: no record); after a stop, as soon as it is reported. */
  enBase: { quantite_stock?: number; observations?: string } | null;
  /** Conflicts listed on the main device for this record. */
  conflits: number;
  /**
   * The outcome when a cycle of the main device slips in between the phone's accepted change and
   * the owner's save (a slow machine): the phone's change is applied first and the owner's stale
   * form raises the conflict itself. Nothing is lost either way.
   */
  siCycleIntercale?: { enBase: { quantite_stock?: number; observations?: string }; conflits: number };
}

describe('rien d’écrasé en silence entre l’appareil maître et les téléphones', () => {
  let fenetre: Fenetre;
  let serveur = '';
  let jetonCaisse3 = '';
  let selCaisse3 = '';

  const session = () => fenetre.session;
  const api = (methode: string, chemin: string, corps?: unknown, jeton?: string) => appelerApi(serveur, methode, chemin, corps, jeton);
  const lireTable = <T>(table: string) => lireTablePage<T>(session(), table);
  const muter = (corps: Record<string, unknown>) => api('POST', '/api/wifi/mutate', { table: 'stock_medicaments', ...corps }, jetonCaisse3);
  /** The rows of `table` once `condition` holds for them (the 2-second cycle applies what the server took). */
  const quand = <T>(table: string, condition: (lignes: T[]) => boolean, quoi: string) =>
    attendre(async () => {
      const lignes = await lireTable<T>(table);
      return lignes && condition(lignes) ? lignes : null;
    }, quoi, DELAI_TRAVAIL);
  const revision = async () => Number((await api('GET', '/api/wifi/info')).json.revision);
  /** Waits for `n` more publications of the main device to the server. */
  const publications = async (n: number) => {
    const depart = await revision();
    await attendre(async () => (await revision()) >= depart + n, `${n} publications`, DELAI_TRAVAIL);
  };
  /** The record as the server's copy holds it (null when absent). */
  const copieServeur = async (id: string): Promise<Medicament | null> => {
    const r = await api('GET', '/api/wifi/snapshot', undefined, jetonCaisse3);
    const tables = r.json.tables as Record<string, Medicament[]> | undefined;
    return tables?.stock_medicaments?.find((m) => m.id === id) ?? null;
  };
  /** The conflicts the main device keeps for `id`. */
  const conflitsDe = async (id: string): Promise<Conflit[]> => {
    const meta = (await lireTable<{ cle: string; valeur: unknown }>('meta')) ?? [];
    const liste = (meta.find((m) => m.cle === 'conflits_synchronisation')?.valeur ?? []) as Conflit[];
    return liste.filter((c) => c.table === 'stock_medicaments' && c.id === id);
  };
  const dialogueOuvert = async () => (await session().executer<Element | null>(DIALOGUE)) !== null;
  /** A button inside the table row that shows `texte`. */
  const boutonDeLigne = (texte: string, bouton: string) =>
    attendre(
      () =>
        session().executer<Element | null>(
          `const [texte, bouton] = arguments;
           const nom = (b) => (b.getAttribute('aria-label') || b.textContent || '').trim();
           const trouve = [...document.querySelectorAll('tr')]
             .filter((tr) => tr.textContent.includes(texte))
             .flatMap((tr) => [...tr.querySelectorAll('button')])
             .find((b) => nom(b) === bouton);
           if (trouve) trouve.scrollIntoView({ block: 'center' });
           return trouve || null;`,
          texte,
          bouton,
        ),
      `bouton « ${bouton} » de la ligne ${texte}`,
    );
  const ouvrirStock = async () =>
    session().cliquer(
      await attendre(
        () => session().executer<Element | null>(`return document.querySelector('nav[aria-label="Navigation principale"] button[title="Stock médicaments, lots et péremptions"]')`),
        'entrée Stock',
      ),
    );
  /** Opens the record's form from the stock list; answers the notes field. */
  const ouvrirFormulaire = async (designation: string) => {
    await ouvrirStock();
    await session().cliquer(await boutonDeLigne(designation, 'Modifier'));
    return attendre(() => session().executer<Element | null>("return document.getElementById('f-observations')"), 'champ Posologie');
  };
  /** Saves the open form; answers once it closed or the conflict dialog opened. */
  const mettreAJour = async () => {
    await fenetre.cliquer('button', 'Mettre à jour');
    await attendre(
      async () => (await dialogueOuvert()) || (await session().executer<boolean>("return document.getElementById('f-observations') === null")),
      'formulaire enregistré',
      DELAI_TRAVAIL,
    );
  };
  /** Closes the conflict dialog when it is open (the conflicts stay listed). */
  const reporterConflits = async () => {
    if (!(await dialogueOuvert())) return;
    await fenetre.cliquer('button', 'Reporter');
    await attendre(async () => !(await dialogueOuvert()), 'dialogue fermé');
  };
  /** Sharing on from the team screen, on the port chosen here. */
  const activerPartage = async () => {
    await ouvrirEquipe(session());
    await fenetre.cliquer('button', 'Activer le partage Wi-Fi local');
    await attendreMessageEquipe(session(), /^Partage Wi-Fi local actif sur http:\/\/[^ ]+:\d+\./);
  };

  beforeAll(async () => {
    const port = await portLibre();
    serveur = `http://127.0.0.1:${port}`;
    fenetre = await ouvrirFenetre('talmeo-concurrence-', { TALMEO_PORT_WIFI_ESSAI: String(port) });
    await creerProprietaire(fenetre);
    await activerPartage();
  });
  afterAll(async () => fenetre?.fermer());

  it('un collaborateur révoqué le reste pendant le premier accès en attente d’un autre', async () => {
    const codeA = await inviterCollaborateur(fenetre, CAISSE2);
    expect((await api('POST', '/api/wifi/rejoindre', { code: codeA })).statut).toBe(200);
    const accesA = await premierAcces(serveur, CAISSE2, codeA, 'Téléphone A');
    expect(accesA.statut).toBe(200);
    const jetonA = String(accesA.json.token);
    await quand<CompteLu>('comptes', (c) => c.some((x) => x.identifiant === 'caisse2' && x.premier_acces === false), 'premier accès de caisse2 repris');

    // The second collaborator's first access reaches the server, and the owner revokes the
    // first collaborator before (or while) the main device pulls that first access.
    const codeB = await inviterCollaborateur(fenetre, CAISSE3);
    expect((await api('POST', '/api/wifi/rejoindre', { code: codeB })).statut).toBe(200);
    const accesB = await premierAcces(serveur, CAISSE3, codeB, 'Téléphone B');
    expect(accesB.statut).toBe(200);
    jetonCaisse3 = String(accesB.json.token);
    selCaisse3 = accesB.nouveauSel;
    await session().cliquer(await boutonDeLigne('caisse2', 'Révoquer'));
    await attendreMessageEquipe(session(), /^Accès de caisse2 révoqué immédiatement\.$/);

    // Both decisions hold once the first access is taken, and after further cycles.
    await quand<CompteLu>('comptes', (c) => c.some((x) => x.identifiant === 'caisse3' && x.premier_acces === false), 'premier accès de caisse3 repris');
    await publications(2);
    const comptes = (await lireTable<CompteLu>('comptes'))!;
    expect(comptes.find((x) => x.identifiant === 'caisse2')).toMatchObject({ actif: false });
    expect(comptes.find((x) => x.identifiant === 'caisse3')).toMatchObject({ actif: true, premier_acces: false });
    expect((await api('GET', '/api/wifi/snapshot', undefined, jetonA)).statut).toBe(401);
    expect((await api('GET', '/api/wifi/snapshot', undefined, jetonCaisse3)).statut).toBe(200);
    await boutonDeLigne('caisse2', 'Réactiver');
    const journal = (await lireTable<{ action: string; cible: string }>('journal'))!;
    expect(journal.filter((e) => e.action === 'REVOCATION_COLLAB').length).toBe(1);
  });

  it('le formulaire périmé du propriétaire ouvre le dialogue de conflit au lieu d’écraser la modification du téléphone', async () => {
    expect(jetonCaisse3).not.toBe('');
    const fiche = medicament('med-conflit-1', 'Paracétamol 500 mg');
    const op1 = randomUUID();
    expect((await muter({ type: 'upsert', op_uuid: op1, base_op_uuid: '', record: { ...fiche, op_uuid: op1, version_enregistrement: 1 } })).statut).toBe(200);
    await quand<Medicament>('stock_medicaments', (l) => l.some((m) => m.id === fiche.id), 'médicament du téléphone reçu');

    // The owner opens the record's form on the version the phone created.
    const champ = await ouvrirFormulaire(fiche.designation_med);

    // Meanwhile the phone changes the stock, and the main device applies it.
    const op2 = randomUUID();
    const changement = { type: 'upsert', op_uuid: op2, base_op_uuid: op1, record: { ...fiche, quantite_stock: 7, op_uuid: op2, version_enregistrement: 2 } };
    expect((await muter(changement)).statut).toBe(200);
    await quand<Medicament>('stock_medicaments', (l) => l.some((m) => m.id === fiche.id && m.quantite_stock === 7), 'modification du téléphone appliquée');

    // The owner saves the form read before: the dialog opens, the phone's change stays.
    await session().saisir(champ, 'Une prise toutes les six heures.');
    await mettreAJour();
    await attendre(dialogueOuvert, 'dialogue de conflit', DELAI_TRAVAIL);
    let stockee = (await lireTable<Medicament>('stock_medicaments'))!.find((m) => m.id === fiche.id)!;
    expect(stockee).toMatchObject({ quantite_stock: 7, op_uuid: op2 });
    expect(stockee.observations ?? '').toBe('');

    // The owner keeps the form's version on purpose: written over the phone's, as a choice.
    await fenetre.cliquer('button', 'Garder ma version locale');
    await attendre(async () => !(await dialogueOuvert()), 'dialogue fermé', DELAI_TRAVAIL);
    stockee = (await quand<Medicament>('stock_medicaments', (l) => l.some((m) => m.id === fiche.id && m.version_enregistrement > 2), 'choix écrit'))!.find(
      (m) => m.id === fiche.id,
    )!;
    expect(stockee).toMatchObject({ observations: 'Une prise toutes les six heures.' });
    const journal = (await lireTable<{ action: string; cible: string }>('journal'))!;
    expect(journal.some((e) => e.action === 'CONFLIT_RESOLU_LOCAL' && e.cible === `stock_medicaments:${fiche.id}`)).toBe(true);
  });

  // Each row works on its own medicine, created by the phone (op 'A') and present on both sides first.
  // The last two rows stop sharing and cut the power: they stay last.
  const cas: Cas[] = [
    {
      nom: 'chaîne hors ligne du téléphone (1 puis sa propre 2) pendant que le propriétaire enregistre : la première est en conflit, la seconde ne remplace pas sa fiche',
      etapes: [
        { proprietaire: 'modifie', texte: 'Note du propriétaire', publie: true },
        { telephone: 'modifie', op: 'p1', base: 'A', quantite: 10, statut: 409 },
        { telephone: 'modifie', op: 'p2', base: 'p1', quantite: 11, statut: 409 },
      ],
      enBase: { quantite_stock: 12, observations: 'Note du propriétaire' },
      conflits: 0,
    },
    {
      nom: 'chaîne hors ligne acceptée par le serveur juste avant l’enregistrement du propriétaire : deux conflits, sa fiche reste',
      etapes: [
        { proprietaire: 'ouvre', texte: 'Note du propriétaire' },
        { cycle: 'fini' },
        { telephone: 'modifie', op: 'p1', base: 'A', quantite: 10, statut: 200 },
        { telephone: 'modifie', op: 'p2', base: 'p1', quantite: 11, statut: 200 },
        { proprietaire: 'enregistre' },
      ],
      enBase: { quantite_stock: 12, observations: 'Note du propriétaire' },
      conflits: 2,
      siCycleIntercale: { enBase: { quantite_stock: 11 }, conflits: 1 },
    },
    {
      nom: 'modification non publiée du propriétaire contre un enregistrement du téléphone fondé sur l’ancienne version : rien de perdu',
      etapes: [
        { proprietaire: 'ouvre', texte: 'Note du propriétaire' },
        { cycle: 'fini' },
        { telephone: 'modifie', op: 'p1', base: 'A', quantite: 10, statut: 200 },
        { proprietaire: 'enregistre' },
      ],
      enBase: { quantite_stock: 12, observations: 'Note du propriétaire' },
      conflits: 1,
      siCycleIntercale: { enBase: { quantite_stock: 10 }, conflits: 1 },
    },
    {
      nom: 'modification périmée d’une fiche supprimée : pas recréée, refusée',
      etapes: [
        { telephone: 'supprime', op: 'd1', base: 'A', statut: 200 },
        { telephone: 'modifie', op: 'p1', base: 'A', quantite: 10, statut: 409 },
      ],
      enBase: null,
      conflits: 0,
    },
    {
      nom: 'suppression d’une fiche modifiée depuis par le propriétaire : refusée, la fiche reste',
      etapes: [
        { proprietaire: 'modifie', texte: 'Note du propriétaire', publie: true },
        { telephone: 'supprime', op: 'd1', base: 'A', statut: 409 },
      ],
      enBase: { quantite_stock: 12, observations: 'Note du propriétaire' },
      conflits: 0,
    },
    {
      nom: '« Arrêter le partage » juste après un changement accepté : il est dans la base dès l’arrêt',
      etapes: [{ ecran: 'equipe' }, { cycle: 'fini' }, { telephone: 'modifie', op: 'p1', base: 'A', quantite: 10, statut: 200 }, { partage: 'arreter' }],
      enBase: { quantite_stock: 10 },
      conflits: 0,
    },
    {
      nom: 'coupure de l’appareil maître juste après un changement accepté : appliqué au redémarrage',
      etapes: [{ cycle: 'fini' }, { telephone: 'modifie', op: 'p1', base: 'A', quantite: 10, statut: 200 }, { coupure: true }],
      enBase: { quantite_stock: 10 },
      conflits: 0,
    },
  ];

  let partageActif = true;
  /** Signs the phone in again when its session ended (the main device stopped or was cut). */
  const reconnecter = async () => {
    if ((await api('GET', '/api/wifi/snapshot', undefined, jetonCaisse3)).statut === 200) return;
    const connexion = await connecterCollaborateur(
      { identifiant: 'caisse3', sel: selCaisse3, pin: '654321', motDePasse: 'motdepasse2', libelleAppareil: 'Téléphone B' },
      { base: serveur, stockage: null },
    );
    expect(connexion).toMatchObject({ ok: true });
    jetonCaisse3 = String(connexion.token);
  };
  /** Polls the server's revision closely until the main device publishes (end of its cycle). */
  const finDeCycle = async () => {
    const avant = await revision();
    const fin = Date.now() + DELAI_TRAVAIL;
    while ((await revision()) === avant) {
      if (Date.now() > fin) throw new Error('Délai dépassé : fin de cycle');
      await new Promise((ok) => setTimeout(ok, 20));
    }
  };

  it.each(cas.map((c, rang) => [c.nom, c, rang] as const))('%s', async (_nom, c, rang) => {
    expect(jetonCaisse3).not.toBe('');
    if (!partageActif) {
      await activerPartage();
      partageActif = true;
      await reconnecter();
    }
    const id = `med-cas-${rang}`;
    const fiche = medicament(id, `Médicament cas ${rang}`);
    // The row's op names become real ids; 'A' is the creation.
    const ops = new Map<string, string>();
    const op = (nom: string) => {
      if (!ops.has(nom)) ops.set(nom, randomUUID());
      return ops.get(nom)!;
    };
    expect((await muter({ type: 'upsert', op_uuid: op('A'), base_op_uuid: '', record: { ...fiche, op_uuid: op('A'), version_enregistrement: 1 } })).statut).toBe(200);
    await quand<Medicament>('stock_medicaments', (l) => l.some((m) => m.id === id && m.op_uuid === op('A')), 'création du téléphone reçue');

    // What each writer wrote, and whether the server refused it to its sender.
    const ecrits: { quoi: string; refuse: boolean; dans: (m: Partial<Medicament>) => boolean }[] = [];
    let champ: Element | null = null;
    for (const e of c.etapes) {
      if ('cycle' in e) {
        await finDeCycle();
      } else if ('telephone' in e) {
        const corps =
          e.telephone === 'modifie'
            ? { type: 'upsert', op_uuid: op(e.op), base_op_uuid: op(e.base), record: { ...fiche, quantite_stock: e.quantite, op_uuid: op(e.op) } }
            : { type: 'delete', op_uuid: op(e.op), base_op_uuid: op(e.base), id };
        const r = await muter(corps);
        expect(r.statut, `${e.telephone} ${e.op} : ${JSON.stringify(r.json)}`).toBe(e.statut);
        if (e.telephone === 'modifie') {
          const quantite = e.quantite;
          ecrits.push({ quoi: `téléphone ${e.op}`, refuse: r.statut === 409, dans: (m) => m.quantite_stock === quantite });
        }
      } else if ('proprietaire' in e) {
        if (e.proprietaire !== 'enregistre') {
          champ = await ouvrirFormulaire(fiche.designation_med);
          await session().saisir(champ, e.texte);
          const texte = e.texte;
          ecrits.push({ quoi: 'propriétaire', refuse: false, dans: (m) => m.observations === texte });
        }
        if (e.proprietaire === 'ouvre') continue;
        await mettreAJour();
        if (e.proprietaire === 'modifie' && e.publie) {
          const texte = e.texte;
          await attendre(async () => (await copieServeur(id))?.observations === texte, 'modification du propriétaire publiée', DELAI_TRAVAIL);
        }
      } else if ('ecran' in e) {
        await ouvrirEquipe(session());
        await fenetre.element('button', 'Arrêter le partage Wi-Fi');
      } else if ('partage' in e) {
        await fenetre.cliquer('button', 'Arrêter le partage Wi-Fi');
        await attendreMessageEquipe(session(), /^Partage Wi-Fi local arrêté\./, DELAI_TRAVAIL);
        partageActif = false;
        // The last cycle ran before the stop was reported: no cycle is waited for.
        expect((await lireTable<Medicament>('stock_medicaments'))!.find((m) => m.id === id)).toMatchObject(c.enBase!);
      } else {
        await fenetre.couperEtRelancer();
        // Sharing starts again by itself.
        await attendre(async () => (await api('GET', '/api/wifi/info').catch(() => null))?.statut === 200, 'partage relancé', DELAI_TRAVAIL);
        await reconnecter();
      }
    }

    // The main device has applied, published and listed what it will: two more publications.
    if (partageActif) await publications(2);
    await reporterConflits();
    const stockee = (await lireTable<Medicament>('stock_medicaments'))!.find((m) => m.id === id);
    const conflits = await conflitsDe(id);
    const issue = (attendu: Pick<Cas, 'enBase' | 'conflits'>) =>
      conflits.length === attendu.conflits &&
      (attendu.enBase === null ? stockee === undefined : stockee !== undefined && Object.entries(attendu.enBase).every(([k, v]) => stockee[k as keyof Medicament] === v));
    if (!(c.siCycleIntercale && issue(c.siCycleIntercale))) {
      if (c.enBase === null) expect(stockee).toBeUndefined();
      else expect(stockee).toMatchObject(c.enBase);
      expect(conflits).toHaveLength(c.conflits);
    }
    // Every version written is stored, waits in a conflict, or was refused to its sender.
    for (const ecrit of ecrits) {
      const garde = ecrit.refuse || (stockee !== undefined && ecrit.dans(stockee)) || conflits.some((x) => ecrit.dans(x.local) || ecrit.dans(x.distant));
      expect(garde, `${ecrit.quoi} perdu : ${JSON.stringify({ stockee, conflits })}`).toBe(true);
    }
    // Each accepted phone change waiting here as a conflict is told to that phone, with its account.
    if (partageActif) {
      const vue = await api('GET', '/api/wifi/snapshot', undefined, jetonCaisse3);
      const retours = ((vue.json.compte as { retours?: { op_uuid: string; id: string }[] } | undefined)?.retours ?? []).filter((r) => r.id === id);
      const attendus = conflits.filter((x) => x.auteur === 'caisse3').map((x) => (x.suppression === 'distant' ? '' : String(x.distant.op_uuid)));
      expect(retours.map((r) => r.op_uuid).sort()).toEqual(attendus.sort());
    }
    // The server's copy follows the main device's record.
    if (partageActif) {
      const copie = await copieServeur(id);
      if (stockee === undefined) expect(copie).toBeNull();
      else expect(copie).toMatchObject({ op_uuid: stockee.op_uuid });
    }
  });
});
