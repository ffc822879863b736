#include "collaboration/wifi_state_file.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>

#include "collaboration/http_response.h"
#include "commands.h"
#include "files.h"
#include "platform/platform.h"
#include "talmeo_identite.h"

namespace talmeo::collaboration {

std::optional<std::filesystem::path> base_donnees_par_defaut() {
  if (auto local = platform::variable_environnement("LOCALAPPDATA"))
    return std::filesystem::path(*local);
  return platform::dossier_donnees_local();
}

std::filesystem::path dossier_fichier_etat(const std::filesystem::path& base,
                                           std::string_view identifiant_paquet) {
  return base / "TALMEO" /
         platform::chemin_utf8(nettoyer_nom(identifiant_paquet, talmeo::kIdentifiantPaquet));
}

bool ecrire_fichier_etat(const std::filesystem::path& dossier, const nlohmann::json& contenu) {
  try {
    std::error_code ec;
    std::filesystem::create_directories(dossier, ec);
    if (ec) return false;
    // It holds live session tokens: the folder is the owner's alone, the file too (0600).
    std::filesystem::permissions(dossier, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, ec);
    if (ec) return false;
    const auto cible = dossier / platform::chemin_utf8(kNomFichierEtat);
    return platform::ecrire_fichier_atomique(cible, json_compact(contenu), true).empty();
  } catch (const std::exception&) {
    return false;
  }
}

std::optional<nlohmann::json> lire_fichier_etat(const std::filesystem::path& dossier) {
  const auto chemin = dossier / platform::chemin_utf8(kNomFichierEtat);
  std::ifstream f(chemin, std::ios::binary);
  if (!f) return std::nullopt;
  std::string texte((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  f.close();
  JsonLu lu = lire_json_borne(texte);
  if (!lu.valide) {
    // Kept aside for whoever wants to look at it, instead of being overwritten by the next write.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    std::error_code ec;
    auto a_cote = chemin;
    a_cote += ".corrompu-" + std::to_string(ms);
    std::filesystem::rename(chemin, a_cote, ec);
    return std::nullopt;
  }
  return std::move(lu.valeur);
}

}  // namespace talmeo::collaboration
