// The "module" screen of the shell: reads the shell context and draws the
// workspace of the selected module. The whole workspace state is rebuilt
// when the module or the training mode changes.

import { useMemo } from 'react';
import { moduleParId } from '../../engine';
import { useShell, type ProprietesEcranModule } from '../contexteShell';
import { actionsDocumentsModule } from './actionsDocuments';
import type { EnvironnementModule } from './environnement';
import { EspaceModule } from './EspaceModule';

export function EcranModule({ moduleId, filtre }: ProprietesEcranModule) {
  const shell = useShell();
  const module = moduleParId(moduleId);
  const env = useMemo<EnvironnementModule>(
    () => ({
      store: shell.store,
      identifiant: shell.identifiant,
      peutEcrire: shell.permissions.peutEcrire,
      peutSupprimer: shell.permissions.peutSupprimer,
      devise: shell.devise,
      structure: shell.structure,
      formation: shell.modeFormation,
      actionsDocuments: actionsDocumentsModule,
      signalerSaisieEnCours: shell.signalerSaisieEnCours,
      signalerVue: shell.signalerVue,
      demanderEntrainement: shell.modeCollaborateur ? undefined : shell.demanderEntrainement,
      signalerChangementDonnees: shell.signalerChangementDonnees,
    }),
    [shell],
  );
  if (!module) return null;
  return <EspaceModule key={`${module.id}|${env.formation ? 'formation' : 'reel'}`} module={module} env={env} filtreInitial={filtre} />;
}
