// Registers the Wi-Fi host commands (demarrer_serveur_wifi, arreter_serveur_wifi,
// etat_serveur_wifi, maj_snapshot_wifi, reconduire_snapshot_wifi, publier_changements_wifi,
// tirer_mutations_wifi, revoquer_session_wifi) on
// the process-wide WifiRuntime, which must outlive the registry.
#pragma once

#include "collaboration/wifi_runtime.h"
#include "commands.h"

namespace talmeo {

void enregistrer_commandes_wifi(RegistreCommandes& registre, WifiRuntime& runtime);

}  // namespace talmeo
