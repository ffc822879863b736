// The state file "wifi_state.json": where it lives, its atomic write and its reading.
// Best effort: every failure is reported as false/nullopt and otherwise ignored.
// Thread-safe (no shared state); writers are serialised by WifiRuntime's mutex.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace talmeo::collaboration {

inline constexpr std::string_view kNomFichierEtat = "wifi_state.json";

// LOCALAPPDATA when set, else the user's local data folder; nullopt when neither is known.
std::optional<std::filesystem::path> base_donnees_par_defaut();

// base / "TALMEO" / the cleaned package identifier (the application's own when unusable).
std::filesystem::path dossier_fichier_etat(const std::filesystem::path& base,
                                           std::string_view identifiant_paquet);

// Creates the folder (0700) and replaces the file (0600) through a temporary file flushed to
// disk and a rename, so a crash never leaves a half-written file.
bool ecrire_fichier_etat(const std::filesystem::path& dossier, const nlohmann::json& contenu);

// The file's JSON value; nullopt when it is missing or not JSON. A file that is not JSON is
// renamed "wifi_state.json.corrompu-<ms>" so that the next write does not destroy it.
std::optional<nlohmann::json> lire_fichier_etat(const std::filesystem::path& dossier);

}  // namespace talmeo::collaboration
