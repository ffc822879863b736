// The actions on one record, written once: each with its label in every place
// that offers it (the phone's action sheet, the record view, the table row),
// its icon, its permission test and what it does. Every place reads this one
// list, in its own order.

import type { Fiche } from '../../engine';
import type { NomIcone } from '../../engine/icones';

export type LieuAction = 'feuille' | 'vue' | 'ligne';
export type IdAction = 'ouvrir' | 'modifier' | 'whatsapp' | 'apercu' | 'imprimer' | 'exporter' | 'ticket' | 'ticketPdf' | 'supprimer';

export interface DroitsFiche {
  peutEcrire: boolean;
  peutSupprimer: boolean;
}

export interface ActionFiche {
  id: IdAction;
  /** The label in each place that offers the action (absent: not offered there). */
  libelles: Partial<Record<LieuAction, string>>;
  /** Drawn alone (the label becomes the accessible name) in the table row. */
  icone?: NomIcone;
  genre?: 'danger' | 'primaire';
  permise(droits: DroitsFiche): boolean;
  executer(fiche: Fiche, lieu: LieuAction): void;
}

/** What the actions do, given by the workspace. */
export interface ExecutionsFiche {
  ouvrir(fiche: Fiche): void;
  modifier(fiche: Fiche): void;
  whatsApp(fiche: Fiche): void;
  apercu(fiche: Fiche): void;
  imprimer(fiche: Fiche): void;
  exporter(fiche: Fiche): void;
  supprimer(fiche: Fiche, lieu: LieuAction): void;
  /** A sale's receipt (the counter), printed or saved as PDF; absent elsewhere. */
  ticket?: (fiche: Fiche) => void;
  ticketPdf?: (fiche: Fiche) => void;
}

/** The order of the actions in each place. */
const ORDRE: Record<LieuAction, readonly IdAction[]> = {
  feuille: ['ouvrir', 'modifier', 'ticket', 'apercu', 'imprimer', 'supprimer'],
  vue: ['supprimer', 'modifier', 'whatsapp', 'apercu', 'imprimer', 'exporter', 'ticket', 'ticketPdf'],
  ligne: ['ouvrir', 'modifier'],
};

const toujours = () => true;

/** The record actions; on a phone the view's PDF action opens the preview instead of exporting. */
export function creerActionsFiche(x: ExecutionsFiche, telephone: boolean): readonly ActionFiche[] {
  return [
    { id: 'ouvrir', libelles: { feuille: 'Ouvrir la fiche détaillée', ligne: 'Ouvrir' }, permise: toujours, executer: (f) => x.ouvrir(f) },
    {
      id: 'modifier',
      libelles: { feuille: "Modifier l'enregistrement", vue: 'Modifier', ligne: 'Modifier' },
      icone: 'modifier',
      permise: (d) => d.peutEcrire,
      executer: (f) => x.modifier(f),
    },
    { id: 'whatsapp', libelles: { vue: 'WhatsApp' }, permise: toujours, executer: (f) => x.whatsApp(f) },
    { id: 'apercu', libelles: { feuille: 'Consulter / PDF A4 interne', vue: 'Aperçu' }, permise: toujours, executer: (f) => x.apercu(f) },
    { id: 'imprimer', libelles: { feuille: 'Imprimer A4', vue: 'Imprimer' }, permise: toujours, executer: (f) => x.imprimer(f) },
    {
      id: 'exporter',
      libelles: { vue: telephone ? 'PDF interne' : 'Exporter PDF' },
      genre: 'primaire',
      permise: toujours,
      executer: (f) => (telephone ? x.apercu(f) : x.exporter(f)),
    },
    ...(x.ticket && x.ticketPdf
      ? [
          { id: 'ticket' as const, libelles: { feuille: 'Imprimer le ticket', vue: 'Imprimer le ticket' }, icone: 'imprimer' as const, permise: toujours, executer: x.ticket },
          { id: 'ticketPdf' as const, libelles: { vue: 'Ticket PDF' }, icone: 'pdf' as const, permise: toujours, executer: x.ticketPdf },
        ]
      : []),
    {
      id: 'supprimer',
      libelles: { feuille: 'Supprimer', vue: 'Supprimer' },
      genre: 'danger',
      permise: (d) => d.peutSupprimer,
      executer: (f, lieu) => x.supprimer(f, lieu),
    },
  ];
}

export interface ActionOfferte {
  action: ActionFiche;
  libelle: string;
}

/** The actions a place offers to these rights, in its order. */
export function actionsDuLieu(actions: readonly ActionFiche[], lieu: LieuAction, droits: DroitsFiche): ActionOfferte[] {
  return ORDRE[lieu].flatMap((id) => {
    const action = actions.find((a) => a.id === id);
    const libelle = action?.libelles[lieu];
    return action && libelle && action.permise(droits) ? [{ action, libelle }] : [];
  });
}

/** The control classes of an action's button. */
export function classesAction(action: ActionFiche, base = 'talmeo-bouton-compact'): string {
  return `${base}${action.genre === 'danger' ? ' talmeo-bouton-danger' : action.genre === 'primaire' ? ' talmeo-bouton-primaire' : ''}`;
}
