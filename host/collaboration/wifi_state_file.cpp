/*
 * Finds, writes and reads the collaboration server's saved state: one whole JSON file replaced
 * atomically, and beside it a journal that gains one line per accepted change between whole
 * writes. At start-up lire_etat_enregistre joins the two into a single JSON value, adding each
 * journalled change to the pending queue and to the remembered operations once. The journal should
 * be erased only after a whole write that holds everything it said has succeeded. Every failure
 * comes back as false or nullopt, and nothing is kept between calls.
 */
#include "collaboration/wifi_state_file.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "collaboration/http_response.h"
#include "collaboration/wifi_state.h"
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
  // nettoyer_nom keeps the folder under base/TALMEO: "../.." gives "_" and "a..b" falls back to
  // the application's own identifier.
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
    // A failure to restrict the folder stops the write, so the file is never put in a folder
    // others can read.
    if (ec) return false;
    const auto cible = dossier / platform::chemin_utf8(kNomFichierEtat);
    // The platform call returns an error text, and an empty text means success.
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
    // The suffix is the milliseconds since the epoch, for example
    // "wifi_state.json.corrompu-1700000000123", so two corrupt files seldom collide. A failed
    // rename is ignored and the result is still nullopt.
    a_cote += ".corrompu-" + std::to_string(ms);
    std::filesystem::rename(chemin, a_cote, ec);
    return std::nullopt;
  }
  return std::move(lu.valeur);
}

bool ajouter_au_journal_etat(const std::filesystem::path& dossier, const nlohmann::json& changement,
                             std::uint64_t revision) {
  try {
    std::error_code ec;
    std::filesystem::create_directories(dossier, ec);
    if (ec) return false;
    const auto chemin = dossier / platform::chemin_utf8(kNomJournalEtat);
    const nlohmann::json ligne{{"changement", changement}, {"revision", revision}};
    return platform::ajouter_au_fichier(chemin, json_compact(ligne) + "\n").empty();
  } catch (const std::exception&) {
    return false;
  }
}

void effacer_journal_etat(const std::filesystem::path& dossier) {
  std::error_code ec;
  std::filesystem::remove(dossier / platform::chemin_utf8(kNomJournalEtat), ec);
}

std::optional<nlohmann::json> lire_etat_enregistre(const std::filesystem::path& dossier) {
  std::optional<nlohmann::json> etat = lire_fichier_etat(dossier);
  std::ifstream f(dossier / platform::chemin_utf8(kNomJournalEtat), std::ios::binary);
  // Without a journal the file's value is returned as it is, nullopt included. With one, a missing
  // or non-object file becomes an empty object so that the journal's changes are not lost.
  if (!f) return etat;
  if (!etat || !etat->is_object()) etat = nlohmann::json::object();
  nlohmann::json& attente = (*etat)["mutations_en_attente"];
  if (!attente.is_array()) attente = nlohmann::json::array();
  nlohmann::json& retenues = (*etat)["applied_op_uuids"];
  if (!retenues.is_array()) retenues = nlohmann::json::array();
  // A change the file already names (pending, handed over, or remembered as applied: the file
  // was written after it was accepted) is not added again.
  std::set<std::string> connues;
  for (const auto& m : attente) connues.insert(texte_de(m, "op_uuid"));
  for (const auto& r : retenues)
    if (r.is_string()) connues.insert(r.get<std::string>());
  // A batch handed over and not yet confirmed is handed over again from the file as it is.
  if (auto it = etat->find("remise"); it != etat->end() && it->is_object()) {
    const auto& mutations = (*it)["mutations"];
    if (mutations.is_array())
      for (const auto& m : mutations) connues.insert(texte_de(m, "op_uuid"));
  }
  for (std::string ligne; std::getline(f, ligne);) {
    JsonLu lu = lire_json_borne(ligne);
    // A line that is cut short or holds no object "changement" is skipped, and the lines after it
    // still count.
    if (!lu.valide || !lu.valeur.is_object() || !lu.valeur["changement"].is_object()) continue;
    // The revision only rises: a restart never hands a phone a revision it already saw.
    if (const auto& r = lu.valeur["revision"]; r.is_number_unsigned()) {
      const auto& stockee = (*etat)["revision"];
      // The stored revision becomes the largest one seen. For example, a file revision of 5 and
      // lines of 6 then 4 give 6.
      if (!stockee.is_number_unsigned() || stockee.get<std::uint64_t>() < r.get<std::uint64_t>())
        (*etat)["revision"] = r;
    }
    nlohmann::json changement = std::move(lu.valeur["changement"]);
    const std::string op = texte_de(changement, "op_uuid");
    // A change without op_uuid is dropped. A failed insert means the operation is already known,
    // which includes a duplicate earlier in the journal.
    if (op.empty() || !connues.insert(op).second) continue;
    // The operation is remembered so that a resent change is recognised, and the change is queued
    // in journal order.
    retenues.push_back(op);
    attente.push_back(std::move(changement));
  }
  return etat;
}

}  // namespace talmeo::collaboration
