// TALMEO Verolan: creates the process-wide state, registers the host commands and runs the
// window until it is closed.
#include <cstdio>
#include <exception>

#include "collaboration/wifi_commands.h"
#include "commands.h"
#include "window/fenetre.h"

int main(int argc, char** argv) {
  try {
    static talmeo::WifiRuntime runtime;
    talmeo::RegistreCommandes registre;
    talmeo::enregistrer_commandes_fichiers(registre);
    talmeo::enregistrer_commandes_wifi(registre, runtime);
    std::string erreur = talmeo::fenetre::executer(argc, argv, registre);
    if (!erreur.empty()) {
      std::fprintf(stderr, "Erreur au démarrage de l'application TALMEO : %s\n", erreur.c_str());
      return 1;
    }
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Erreur au démarrage de l'application TALMEO : %s\n", e.what());
    return 1;
  }
}
