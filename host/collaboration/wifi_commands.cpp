#include "collaboration/wifi_commands.h"

namespace talmeo {

// Placeholder until the collaboration server lands: every command answers its idle form.
void enregistrer_commandes_wifi(RegistreCommandes& registre, WifiRuntime& runtime) {
  const char* statut =
      R"({"actif":false,"ip":"127.0.0.1","port":47820,"revision":0,"sessions":[],"url_base":""})";
  registre.enregistrer("demarrer_serveur_wifi",
                       {{"port", TypeArgument::Port}, {"snapshotJson", TypeArgument::Texte}},
                       [](const nlohmann::json&) {
                         return Resultat::echec("Démarrage serveur Wi-Fi impossible : indisponible");
                       });
  registre.enregistrer("arreter_serveur_wifi", {}, [&runtime](const nlohmann::json&) {
    runtime.actif = false;
    return Resultat::rien();
  });
  registre.enregistrer("etat_serveur_wifi", {},
                       [statut](const nlohmann::json&) { return Resultat::succes(statut); });
  registre.enregistrer("maj_snapshot_wifi", {{"snapshotJson", TypeArgument::Texte}},
                       [](const nlohmann::json&) { return Resultat::succes(R"({"ok":false,"revision":0})"); });
  registre.enregistrer("tirer_mutations_wifi", {}, [](const nlohmann::json&) {
    return Resultat::succes(
        R"({"comptes_maj":[],"invitations_maj":[],"mutations":[],"revision":0,"sessions":[]})");
  });
  registre.enregistrer("revoquer_session_wifi", {{"token", TypeArgument::Texte}},
                       [](const nlohmann::json&) { return Resultat::rien(); });
}

}  // namespace talmeo
