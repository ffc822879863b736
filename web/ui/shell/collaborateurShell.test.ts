import { describe, expect, it } from 'vitest';
import type { Fiche } from '../../engine';
import { compteDuServeur } from '../../collaboration';
import { compterTables, texteBanniere } from './collaborateurShell';

describe('collaborator mode of the shell', () => {
  it.each<[boolean, string, number, string]>([
    [true, 'gestionnaire', 0, 'Connecté au Wi-Fi équipe · Awa Nkounkou (Gestionnaire)'],
    [false, 'operateur', 0, 'Hors ligne (brouillons locaux actifs) · Awa Nkounkou (Opérateur)'],
    [false, 'lecteur', 3, 'Hors ligne (brouillons locaux actifs) · Awa Nkounkou (Lecteur) · 3 opération(s) en attente'],
    [true, 'inconnu', 1, 'Connecté au Wi-Fi équipe · Awa Nkounkou (Lecteur) · 1 opération(s) en attente'],
  ])('banner online=%s role=%s queue=%i', (enLigne, role, attente, texte) => {
    expect(texteBanniere(enLigne, { nom_complet: 'Awa Nkounkou', role }, attente)).toBe(texte);
  });

  it("says when other people's changes wait on this device for their author", () => {
    expect(texteBanniere(true, { nom_complet: 'Awa Nkounkou', role: 'operateur' }, 1, 2)).toBe(
      "Connecté au Wi-Fi équipe · Awa Nkounkou (Opérateur) · 1 opération(s) en attente · 2 opération(s) d'un autre collaborateur en attente de son auteur",
    );
  });

  it('counts the records of each module from the received tables, training records and missing tables aside', () => {
    const f = (id: string, est_formation = false) => ({ id, est_formation }) as unknown as Fiche;
    const compteurs = compterTables({
      stock_medicaments: [f('a'), f('b'), f('c', true)],
      ventes_comptoir: [f('v')],
      table_inconnue: [f('x'), f('y')],
    });
    expect(compteurs).toEqual({ module1: 2, module2: 1, module3: 0, module4: 0, module5: 0 });
  });

  it('turns the account the server shows into the current account', () => {
    expect(compteDuServeur({ id: 'c1', identifiant: 'caisse2', nom_complet: 'Awa Nkounkou', role: 'gestionnaire', premier_acces: false })).toMatchObject({
      id: 'c1',
      identifiant: 'caisse2',
      nom_complet: 'Awa Nkounkou',
      role: 'gestionnaire',
      actif: true,
    });
    // Without a name or an id, the identifier stands for both.
    expect(compteDuServeur({ identifiant: 'caisse3', role: 'operateur', actif: false })).toMatchObject({
      id: 'caisse3',
      nom_complet: 'caisse3',
      actif: false,
    });
  });
});
