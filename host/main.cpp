// TALMEO Verolan: creates the process-wide state, registers the host commands and runs the
// window until it is closed.
#include <cstdio>
#include <exception>

#include "collaboration/wifi_commands.h"
#include "commands.h"
#include "sauvegarde_auto.h"
#include "window/fenetre.h"

namespace {

int lancer(int argc, char** argv) {
  try {
    static talmeo::WifiRuntime runtime;
    talmeo::RegistreCommandes registre;
    talmeo::enregistrer_commandes_fichiers(registre);
    talmeo::enregistrer_commandes_wifi(registre, runtime);
    talmeo::enregistrer_commandes_sauvegarde(registre, talmeo::fenetre::choisir_dossier);
#ifdef _WIN32
    // WebView2 prints the page without its headers and footers only when asked by the host;
    // WebKitGTK's print() has none, so the Linux window has no such command.
    registre.enregistrer("imprimer_page", {{"paysage", talmeo::TypeArgument::Booleen}},
                         [](const nlohmann::json& a) {
                           return talmeo::fenetre::imprimer_page(a.at("paysage").get<bool>());
                         });
#endif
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

}  // namespace

#ifdef _WIN32
// A graphical program with the wide-character entry point (-mwindows -municode); it takes no
// arguments.
int wmain(int, wchar_t**) {
  char* aucun[] = {nullptr};
  return lancer(0, aucun);
}
#else
int main(int argc, char** argv) { return lancer(argc, argv); }
#endif
