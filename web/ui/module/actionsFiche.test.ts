import { describe, expect, it } from 'vitest';
import type { Fiche } from '../../engine';
import { actionsDuLieu, creerActionsFiche, type LieuAction } from './actionsFiche';

function monter(telephone = false) {
  const appels: string[] = [];
  const noter = (nom: string) => (f: Fiche, lieu?: LieuAction) => void appels.push(lieu ? `${nom}:${f.id}:${lieu}` : `${nom}:${f.id}`);
  const actions = creerActionsFiche(
    { ouvrir: noter('ouvrir'), modifier: noter('modifier'), whatsApp: noter('whatsapp'), apercu: noter('apercu'), imprimer: noter('imprimer'), exporter: noter('exporter'), supprimer: noter('supprimer') },
    telephone,
  );
  return { actions, appels };
}

const tous = { peutEcrire: true, peutSupprimer: true };
const lecteur = { peutEcrire: false, peutSupprimer: false };

describe('record actions, one list for every place', () => {
  it.each([
    { lieu: 'feuille' as const, droits: tous, attendu: ['Ouvrir la fiche détaillée', "Modifier l'enregistrement", 'Consulter / PDF A4 interne', 'Imprimer A4', 'Supprimer'] },
    { lieu: 'feuille' as const, droits: lecteur, attendu: ['Ouvrir la fiche détaillée', 'Consulter / PDF A4 interne', 'Imprimer A4'] },
    { lieu: 'vue' as const, droits: tous, attendu: ['Supprimer', 'Modifier', 'WhatsApp', 'Aperçu', 'Imprimer', 'Exporter PDF'] },
    { lieu: 'vue' as const, droits: { peutEcrire: true, peutSupprimer: false }, attendu: ['Modifier', 'WhatsApp', 'Aperçu', 'Imprimer', 'Exporter PDF'] },
    { lieu: 'ligne' as const, droits: tous, attendu: ['Ouvrir', 'Modifier'] },
    { lieu: 'ligne' as const, droits: lecteur, attendu: ['Ouvrir'] },
  ])('$lieu offers its own labels in its order, by the rights', ({ lieu, droits, attendu }) => {
    expect(actionsDuLieu(monter().actions, lieu, droits).map((a) => a.libelle)).toEqual(attendu);
  });

  it('on a phone the view’s PDF action opens the preview; deletion knows where it was asked', () => {
    const { actions, appels } = monter(true);
    const fiche = { id: 'f1' } as Fiche;
    const vue = actionsDuLieu(actions, 'vue', tous);
    const pdf = vue.find((a) => a.action.id === 'exporter')!;
    expect(pdf.libelle).toBe('PDF interne');
    pdf.action.executer(fiche, 'vue');
    vue.find((a) => a.action.id === 'supprimer')!.action.executer(fiche, 'vue');
    actionsDuLieu(actions, 'feuille', tous).find((a) => a.action.id === 'supprimer')!.action.executer(fiche, 'feuille');
    expect(appels).toEqual(['apercu:f1', 'supprimer:f1:vue', 'supprimer:f1:feuille']);
  });
});
