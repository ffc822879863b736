#include "collaboration/wifi_state_file.h"

#include <array>
#include <fstream>
#include <iterator>
#include <string>

#include "collaboration/http_response.h"
#include "files.h"
#include "platform/platform.h"

namespace talmeo::collaboration {

std::optional<std::filesystem::path> base_donnees_par_defaut() {
  if (auto local = platform::variable_environnement("LOCALAPPDATA")) return std::filesystem::path(*local);
  return platform::dossier_donnees_local();
}

std::filesystem::path dossier_fichier_etat(const std::filesystem::path& base, std::string_view identifiant_paquet) {
  return base / "TALMEO" / platform::chemin_utf8(nettoyer_nom(identifiant_paquet, "com.talmeo.app"));
}

bool ecrire_fichier_etat(const std::filesystem::path& dossier, const nlohmann::json& contenu) {
  try {
    std::error_code ec;
    std::filesystem::create_directories(dossier, ec);
    if (ec) return false;
    std::array<unsigned char, 6> alea{};
    platform::octets_aleatoires(alea);
    std::string suffixe = ".tmp-";
    for (unsigned char o : alea) {
      suffixe += "0123456789abcdef"[o >> 4];
      suffixe += "0123456789abcdef"[o & 15];
    }
    const auto cible = dossier / platform::chemin_utf8(kNomFichierEtat);
    const auto temporaire = dossier / platform::chemin_utf8(std::string(kNomFichierEtat) + suffixe);
    const std::string texte = json_compact(contenu);
    {
      std::ofstream f(temporaire, std::ios::binary | std::ios::trunc);
      f.write(texte.data(), static_cast<std::streamsize>(texte.size()));
      f.flush();
      if (!f) {
        f.close();
        std::filesystem::remove(temporaire, ec);
        return false;
      }
    }
    ec = platform::remplacer_fichier(temporaire, cible);
    if (ec) {
      std::filesystem::remove(temporaire, ec);
      return false;
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::optional<nlohmann::json> lire_fichier_etat(const std::filesystem::path& dossier) {
  std::ifstream f(dossier / platform::chemin_utf8(kNomFichierEtat), std::ios::binary);
  if (!f) return std::nullopt;
  std::string texte((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  auto v = nlohmann::json::parse(texte, nullptr, false);
  if (v.is_discarded()) return std::nullopt;
  return v;
}

}  // namespace talmeo::collaboration
