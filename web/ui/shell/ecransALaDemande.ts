// The screens opened from the menus, each loaded the first time it is shown: a phone's
// first screen needs none of them, and together they are a large part of the page's script.
// On the main device the files come from the program itself, so the wait is not felt.

import { lazy } from 'react';

export const EcranModule = lazy(() => import('../module/EcranModule').then((m) => ({ default: m.EcranModule })));
export const EcranJournal = lazy(() => import('../ecrans/EcranJournal').then((m) => ({ default: m.EcranJournal })));
export const EcranFormation = lazy(() => import('../formation/EcranFormation').then((m) => ({ default: m.EcranFormation })));
export const EcranAide = lazy(() => import('../aide/EcranAide').then((m) => ({ default: m.EcranAide })));
export const EcranApropos = lazy(() => import('../aide/EcranApropos').then((m) => ({ default: m.EcranApropos })));
export const EcranParametres = lazy(() => import('../ecrans/parametres/EcranParametres').then((m) => ({ default: m.EcranParametres })));
export const EcranEquipe = lazy(() => import('../equipe/EcranEquipe').then((m) => ({ default: m.EcranEquipe })));
