/*
 * Binds each Wi-Fi host command name to a WifiRuntime method on the registry, with the names and
 * types of its arguments. Each handler reads those arguments from the JSON object and returns the
 * runtime's result, or Resultat::rien() when the call yields nothing. The lambdas capture the
 * runtime by reference, so it must outlive the registry.
 */
#include "collaboration/wifi_commands.h"

namespace talmeo {

void enregistrer_commandes_wifi(RegistreCommandes& registre, WifiRuntime& runtime) {
  registre.enregistrer("demarrer_serveur_wifi",
                       {{"port", TypeArgument::Port}, {"snapshotJson", TypeArgument::Texte}},
                       [&runtime](const nlohmann::json& a) {
                         // The port is read as a double, the form a JSON number is taken in here,
                         // then narrowed to 16 bits.
                         return runtime.demarrer(
                             static_cast<std::uint16_t>(a.at("port").get<double>()),
                             a.at("snapshotJson").get_ref<const std::string&>());
                       });
  registre.enregistrer("arreter_serveur_wifi", {}, [&runtime](const nlohmann::json&) {
    runtime.arreter();
    return Resultat::rien();
  });
  registre.enregistrer("etat_serveur_wifi", {}, [&runtime](const nlohmann::json&) {
    return Resultat::succes(runtime.etat());
  });
  registre.enregistrer(
      "maj_snapshot_wifi", {{"snapshotJson", TypeArgument::Texte}},
      [&runtime](const nlohmann::json& a) {
        return runtime.maj_snapshot(a.at("snapshotJson").get_ref<const std::string&>());
      });
  registre.enregistrer("reconduire_snapshot_wifi", {{"jeton", TypeArgument::Texte}},
                       [&runtime](const nlohmann::json& a) {
                         return runtime.reconduire_snapshot(a.at("jeton").get<std::string>());
                       });
  registre.enregistrer("publier_changements_wifi",
                       {{"jeton", TypeArgument::Texte}, {"changementsJson", TypeArgument::Texte}},
                       [&runtime](const nlohmann::json& a) {
                         return runtime.publier_changements(
                             a.at("jeton").get<std::string>(),
                             a.at("changementsJson").get<std::string>());
                       });
  // `accuse` (optional): the `jeton_tirage` of the last pull whose changes the page stored.
  registre.enregistrer("tirer_mutations_wifi", {}, [&runtime](const nlohmann::json& a) {
    // `accuse` is not in the declared arguments, so it is looked up by hand. When it is missing or
    // not a string, an empty string is passed, as for a pull with nothing acknowledged.
    const auto it = a.find("accuse");
    const bool texte = it != a.end() && it->is_string();
    return Resultat::succes(
        runtime.tirer_mutations(texte ? it->get_ref<const std::string&>() : std::string()));
  });
  registre.enregistrer("revoquer_session_wifi", {{"token", TypeArgument::Texte}},
                       [&runtime](const nlohmann::json& a) {
                         // The token is passed as a copy. The command answers with nothing,
                         // whether or not a session matched.
                         runtime.revoquer_session(a.at("token").get<std::string>());
                         return Resultat::rien();
                       });
}

}  // namespace talmeo
