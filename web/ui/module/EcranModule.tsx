// The "module" screen of the shell: reads the shell context and draws the
// workspace of the selected module. The whole workspace state is rebuilt
// when the module or the training mode changes. In training mode records are
// read and written in this device's own database.

import { useMemo } from 'react';
import { moduleParId } from '../../engine';
import { useShell, type ProprietesEcranModule } from '../contexteShell';
import { useBaseFormation } from '../commun/baseFormation';
import { actionsDocuments } from '../apercu/actionsDocuments';
import type { EnvironnementModule } from './environnement';
import { EspaceModule } from './EspaceModule';

export function EcranModule({ moduleId, filtre }: ProprietesEcranModule) {
  const shell = useShell();
  const module = moduleParId(moduleId);
  // Training records live in this device's own database, also on a collaborator device.
  const { store: storeFormation } = useBaseFormation(shell.modeFormation);
  const env = useMemo<EnvironnementModule>(
    () => ({
      store: shell.modeFormation ? storeFormation : shell.store,
      identifiant: shell.identifiant,
      nomUtilisateur: shell.utilisateur.nom_affiche || shell.utilisateur.nom_complet || shell.identifiant,
      peutEcrire: shell.permissions.peutEcrire,
      peutSupprimer: shell.permissions.peutSupprimer,
      devise: shell.devise,
      structure: shell.structure,
      formation: shell.modeFormation,
      telephone: shell.estTelephone,
      // Training stays on the device: the collaborator tables and sender serve real records only.
      tablesCollaborateur: shell.modeFormation ? null : (shell.tablesCollaborateur ?? null),
      envoyeur: shell.modeFormation ? null : (shell.envoyeurChangement ?? null),
      actionsDocuments,
      signalerSaisieEnCours: shell.signalerSaisieEnCours,
      signalerVue: shell.signalerVue,
      demanderEntrainement: shell.demanderEntrainement,
      signalerChangementDonnees: shell.signalerChangementDonnees,
    }),
    [shell, storeFormation],
  );
  if (!module) return null;
  return <EspaceModule key={`${module.id}|${env.formation ? 'formation' : 'reel'}`} module={module} env={env} filtreInitial={filtre} />;
}
