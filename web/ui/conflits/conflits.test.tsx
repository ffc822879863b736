// @vitest-environment happy-dom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { depotConflitsMeta, ListeConflits, type ConflitSynchronisation } from '../../collaboration/conflits';
import type { ResultatResolution } from '../../collaboration/resolution';
import { ouvrirStoreDeTest } from '../../engine/baseDeTest';
import { acheminerRetour, creerRegistreRetour, ZoneRetour } from '../navigation/retour';
import { BoutonConflits } from './BoutonConflits';
import { DialogueConflits } from './DialogueConflits';
import { useConflits, type ContexteConflits } from './useConflits';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const vente = (id: string, local: Record<string, unknown>, distant: Record<string, unknown>, source: 'wifi' | 'paquet' = 'paquet'): ConflitSynchronisation => ({
  table: 'ventes_comptoir',
  id,
  local: { id, ...local },
  distant: { id, ...distant },
  source,
});

let racine: Root | null = null;
let conteneur: HTMLElement;
// the shell's back-request registry, as the working space provides it
const registre = creerRegistreRetour();

async function demanderRetour(): Promise<boolean> {
  let pris = false;
  await act(async () => {
    pris = acheminerRetour(registre);
  });
  return pris;
}

async function dessiner(element: React.ReactNode): Promise<void> {
  if (!racine) {
    conteneur = document.createElement('div');
    document.body.append(conteneur);
    racine = createRoot(conteneur);
  }
  await act(async () => racine!.render(<ZoneRetour registre={registre}>{element}</ZoneRetour>));
}

afterEach(async () => {
  if (racine) await act(async () => racine!.unmount());
  racine = null;
  document.body.innerHTML = '';
});

const dialogue = () => document.querySelector('[role="dialog"]');
const bouton = (texte: string) => [...document.querySelectorAll('button')].find((b) => b.textContent?.trim() === texte) ?? null;
const boutonsDialogue = () => [...(dialogue()?.querySelectorAll('button') ?? [])];
async function cliquer(texte: string): Promise<void> {
  const b = bouton(texte);
  if (!b) throw new Error(`bouton absent : ${texte}`);
  await act(async () => b.click());
}
function lignes() {
  return [...document.querySelectorAll('tbody tr')].map((tr) => ({
    cellules: [...tr.children].map((c) => c.textContent),
    surlignee: tr.classList.contains('talmeo-conflit-differe'),
  }));
}

/** A promise settled from the test, to hold a choice while it is applied. */
function differe<T>() {
  let tenir!: (v: T) => void;
  let rompre!: (e: unknown) => void;
  const promesse = new Promise<T>((ok, ko) => {
    tenir = ok;
    rompre = ko;
  });
  return { promesse, tenir, rompre };
}

describe('dialogue de conflit', () => {
  const premier = vente(
    'v-0123456789abcdef',
    { nom_client: 'Mme Okemba', quantite: 2, prescripteur: 'Dr Mbemba', op_uuid: 'a', modifie_le: '1', version_enregistrement: 3, est_exemple: false },
    { nom_client: 'Mme Okemba', quantite: 3, montant_verse: 1500, op_uuid: 'b', modifie_le: '2', version_enregistrement: 5, cree_le: 'x' },
    'wifi',
  );
  const second = vente('v-second', { nom_client: 'A' }, { nom_client: 'B' });

  it('shows the first conflict: counted title, module, short id, badge, versions and the highlighted differing rows', async () => {
    await dessiner(<DialogueConflits conflits={[premier, second]} resoudre={vi.fn()} fermer={vi.fn()} />);
    expect(dialogue()?.getAttribute('aria-label')).toBe('Résolution de conflit de synchronisation');
    expect(dialogue()?.querySelector('h2')?.textContent).toBe('Conflit de synchronisation (2 restants)');
    expect(dialogue()?.querySelector('.talmeo-conflits-fiche')?.textContent).toBe(
      'Module : Ventes comptoir, ordonnances et conseils · Fiche v-0123456789 · Conflit Wi-Fi (HTTP 409)',
    );
    expect([...document.querySelectorAll('thead th')].map((th) => th.textContent)).toEqual([
      'Champ',
      'Ma version locale (v3)',
      'Version distante / Maître (v5)',
    ]);
    // Bookkeeping keys are left out; a side without the field shows "—" and is highlighted.
    expect(lignes()).toEqual([
      { cellules: ['Patient / Client', 'Mme Okemba', 'Mme Okemba'], surlignee: false },
      { cellules: ['Quantité', '2', '3'], surlignee: true },
      { cellules: ['Médecin / Conseil', 'Dr Mbemba', '—'], surlignee: true },
      { cellules: ['Encaissé client', '—', '1500'], surlignee: true },
    ]);

    // One conflict left: singular; a package conflict has its own badge and v1 for absent versions.
    await dessiner(<DialogueConflits conflits={[second]} resoudre={vi.fn()} fermer={vi.fn()} />);
    expect(dialogue()?.querySelector('h2')?.textContent).toBe('Conflit de synchronisation (1 restant)');
    expect(dialogue()?.querySelector('.talmeo-badge')?.textContent).toBe('Conflit paquet local (.json)');
    expect(document.querySelector('thead th:nth-child(2)')?.textContent).toBe('Ma version locale (v1)');

    // A side that is a deletion says so rather than showing a version.
    await dessiner(<DialogueConflits conflits={[{ ...premier, local: { id: premier.id }, suppression: 'local' }]} resoudre={vi.fn()} fermer={vi.fn()} />);
    expect(document.querySelector('thead th:nth-child(2)')?.textContent).toBe('Ma version locale (fiche supprimée)');

    await dessiner(<DialogueConflits conflits={[]} resoudre={vi.fn()} fermer={vi.fn()} />);
    expect(dialogue()).toBeNull();
  });

  it('a refused phone change shows its values and reason, and can only be set aside', async () => {
    const refuse = { ...premier, refus: 'refusé : Le champ « Quantité » doit être un nombre.', auteur: 'caisse2' };
    const resoudre = vi.fn(() => Promise.resolve({ ok: true }));
    await dessiner(<DialogueConflits conflits={[refuse]} resoudre={resoudre} fermer={vi.fn()} />);
    expect(dialogue()?.querySelector('.talmeo-badge')?.textContent).toBe('Changement refusé');
    expect(dialogue()?.querySelector('.talmeo-conflits-texte')?.textContent).toContain('(caisse2)');
    expect(dialogue()?.querySelector('.talmeo-conflits-texte')?.textContent).toContain('Motif : Le champ « Quantité » doit être un nombre.');
    expect(bouton('Prendre la version distante')).toBeNull();
    await cliquer('Écarter le changement refusé');
    expect(resoudre).toHaveBeenCalledWith(refuse, 'local');
  });

  it.each([
    ['Garder ma version locale', 'local'],
    ['Prendre la version distante', 'distant'],
  ] as const)('"%s" applies "%s" on the first conflict, every button disabled meanwhile', async (texte, choix) => {
    const attente = differe<ResultatResolution>();
    const resoudre = vi.fn(() => attente.promesse);
    const surResolu = vi.fn();
    await dessiner(<DialogueConflits conflits={[premier, second]} resoudre={resoudre} fermer={vi.fn()} surResolu={surResolu} />);
    await cliquer(texte);
    expect(resoudre).toHaveBeenCalledWith(premier, choix);
    expect(boutonsDialogue().map((b) => b.disabled)).toEqual([true, true, true]);
    expect(document.querySelector('[role="status"]')?.textContent).toBe('Application de votre choix…');
    // A second press while the first runs sends nothing.
    await act(async () => boutonsDialogue()[2].click());
    expect(resoudre).toHaveBeenCalledTimes(1);
    await act(async () => attente.tenir({ ok: true, message: 'Conflit résolu sur v-01234567 (version locale conservée).' }));
    expect(surResolu).toHaveBeenCalledWith('Conflit résolu sur v-01234567 (version locale conservée).');
    expect(boutonsDialogue().every((b) => !b.disabled)).toBe(true);
  });

  it.each([
    ['a refused choice', () => Promise.resolve({ ok: false, message: 'Réseau Wi-Fi injoignable' })],
    ['a thrown error', () => Promise.reject(new Error('QuotaExceededError'))],
  ])('%s: buttons active again, the reason shown, the same conflict still first', async (_cas, resultat) => {
    const resoudre = vi.fn(resultat);
    const surResolu = vi.fn();
    await dessiner(<DialogueConflits conflits={[premier, second]} resoudre={resoudre} fermer={vi.fn()} surResolu={surResolu} />);
    await cliquer('Garder ma version locale');
    expect(boutonsDialogue().every((b) => !b.disabled)).toBe(true);
    expect(document.querySelector('[role="alert"]')?.textContent).toMatch(
      /^Le choix n'a pas pu être appliqué : (Réseau Wi-Fi injoignable|QuotaExceededError)\. Le conflit reste à arbitrer\.$/,
    );
    expect(dialogue()?.querySelector('h2')?.textContent).toBe('Conflit de synchronisation (2 restants)');
    expect(surResolu).not.toHaveBeenCalled();
    // The user can try again.
    await cliquer('Prendre la version distante');
    expect(resoudre).toHaveBeenLastCalledWith(premier, 'distant');
  });

  it('"Reporter", the back request and Escape close; not while a choice runs', async () => {
    const fermer = vi.fn();
    const attente = differe<ResultatResolution>();
    await dessiner(<DialogueConflits conflits={[premier]} resoudre={() => attente.promesse} fermer={fermer} />);
    await cliquer('Reporter');
    expect(fermer).toHaveBeenCalledTimes(1);

    // The shell offers the back request to the dialog first; taking it stops the shell there.
    expect(await demanderRetour()).toBe(true);
    expect(fermer).toHaveBeenCalledTimes(2);

    await act(async () => window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' })));
    expect(fermer).toHaveBeenCalledTimes(3);

    await cliquer('Garder ma version locale');
    await demanderRetour();
    await act(async () => window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' })));
    expect(fermer).toHaveBeenCalledTimes(3);
    await act(async () => attente.tenir({ ok: false, message: 'x' }));
  });
});

describe('useConflits (appareil principal, liste gardée dans meta)', () => {
  function Essai({ liste, contexte }: { liste: ListeConflits; contexte: ContexteConflits }) {
    const c = useConflits(liste, contexte);
    return (
      <>
        <BoutonConflits nombre={c.nombre} ouvrir={c.ouvrir} />
        <output data-message="">{c.message}</output>
        {c.dialogue}
      </>
    );
  }

  /** Waits for IndexedDB work to show, letting React apply its updates (act) between looks. */
  async function attendre(condition: () => boolean): Promise<void> {
    const limite = Date.now() + 10_000;
    while (!condition()) {
      if (Date.now() > limite) throw new Error('condition jamais remplie');
      await act(() => new Promise((ok) => setTimeout(ok, 5)));
    }
  }

  it('kept conflicts wait behind the button; keep mine writes the next version; Reporter keeps the rest across a reload', async () => {
    const t = await ouvrirStoreDeTest('2026-11-28T11:00:00.000Z');
    const a = vente('v-aaaaaaaaaaaaaaaa', { nom_client: 'Mien', version_enregistrement: 4, op_uuid: 'la' }, { nom_client: 'Paquet', version_enregistrement: 4 });
    const b = vente('v-bbbbbbbbbbbbbbbb', { nom_client: 'C', op_uuid: 'lb' }, { nom_client: 'D', version_enregistrement: 2 });
    // Each local side is the record as this device stores it.
    await t.store.enregistrerFiche('ventes_comptoir', { id: a.id, nom_client: 'Mien', op_uuid: 'la' }, 'Patron');
    await t.store.enregistrerFiche('ventes_comptoir', { id: b.id, nom_client: 'C', op_uuid: 'lb' }, 'Patron');
    await new ListeConflits(depotConflitsMeta(t.store)).ajouter([a, b]);

    const liste = new ListeConflits(depotConflitsMeta(t.store));
    const apresResolution = vi.fn();
    await dessiner(<Essai liste={liste} contexte={{ store: t.store, identifiant: 'Patron', apresResolution }} />);
    await attendre(() => bouton('2 conflit(s) à arbitrer') !== null);
    expect(dialogue()).toBeNull();

    await cliquer('2 conflit(s) à arbitrer');
    expect(dialogue()?.querySelector('h2')?.textContent).toBe('Conflit de synchronisation (2 restants)');
    await cliquer('Garder ma version locale');
    await attendre(() => dialogue()?.querySelector('h2')?.textContent === 'Conflit de synchronisation (1 restant)');
    // The list drops the settled conflict before it is stored; the report follows the stored list.
    await attendre(() => dialogue()?.querySelector('.talmeo-avis-info')?.textContent === 'Conflit résolu sur v-aaaaaaaa (version locale conservée).');
    expect(await t.store.lireFiche('ventes_comptoir', a.id)).toMatchObject({ nom_client: 'Mien', version_enregistrement: 5 });
    expect((await t.store.lireJournalRecent(1))[0]).toMatchObject({
      utilisateur: 'Patron',
      action: 'CONFLIT_RESOLU_LOCAL',
      cible: `ventes_comptoir:${a.id}`,
      details: 'version=5',
    });
    expect(apresResolution).toHaveBeenCalledTimes(1);

    await cliquer('Reporter');
    expect(dialogue()).toBeNull();
    expect(bouton('1 conflit(s) à arbitrer')).not.toBeNull();
    const relue = new ListeConflits(depotConflitsMeta(t.store));
    await relue.charger();
    expect(relue.liste).toEqual([b]);

    // The back request closes the reopened dialog without forgetting anything either.
    await cliquer('1 conflit(s) à arbitrer');
    await demanderRetour();
    expect(dialogue()).toBeNull();
    expect(liste.liste).toEqual([b]);

    // Settling the last one closes the dialog and leaves the report.
    await cliquer('1 conflit(s) à arbitrer');
    await cliquer('Prendre la version distante');
    // The dialog closes before the report reaches the message line: wait for the report as the user would.
    await attendre(() => document.querySelector('[data-message]')?.textContent === 'Conflit résolu sur v-bbbbbbbb (version distante appliquée).');
    expect(dialogue()).toBeNull();
    expect(bouton('1 conflit(s) à arbitrer')).toBeNull();
    expect(await t.store.lireFiche('ventes_comptoir', b.id)).toMatchObject({ nom_client: 'D', version_enregistrement: 3 });
    const videe = new ListeConflits(depotConflitsMeta(t.store));
    await videe.charger();
    expect(videe.liste).toEqual([]);
  });

  it('a new conflict opens the dialog by itself; a failed write keeps it first', async () => {
    const t = await ouvrirStoreDeTest();
    const liste = new ListeConflits(depotConflitsMeta(t.store));
    await dessiner(<Essai liste={liste} contexte={{ store: t.store }} />);
    await attendre(() => liste.liste.length === 0);
    expect(dialogue()).toBeNull();

    // A table that is not a module table cannot be written: the write fails.
    const inconnu: ConflitSynchronisation = { table: 'table_inconnue', id: 'x-1', local: { id: 'x-1', a: 1 }, distant: { id: 'x-1', a: 2 }, source: 'paquet' };
    await act(async () => void (await liste.ajouter([inconnu])));
    expect(dialogue()?.querySelector('.talmeo-conflits-fiche')?.textContent).toBe(
      'Module : table_inconnue · Fiche x-1 · Conflit paquet local (.json)',
    );
    await cliquer('Garder ma version locale');
    await attendre(() => document.querySelector('[role="alert"]') !== null);
    expect(liste.liste).toEqual([inconnu]);
    expect(boutonsDialogue().every((b) => !b.disabled)).toBe(true);
  });
});
