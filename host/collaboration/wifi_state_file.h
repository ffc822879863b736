// The state file "wifi_state.json": where it lives, its atomic write and its reading.
// Best effort: every failure is reported as false/nullopt and otherwise ignored.
// Thread-safe (no shared state); writers are serialised by WifiRuntime's mutex.
#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace talmeo::collaboration {

inline constexpr std::string_view kNomFichierEtat = "wifi_state.json";
// Beside it, the changes accepted since the file was last written whole, one JSON per line.
inline constexpr std::string_view kNomJournalEtat = "wifi_state.journal";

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

// Appends one accepted change to the journal, flushed to disk: between two writes of the
// whole file a change costs one line, not the whole state rewritten under the lock.
// `revision`: the state's revision once the change was accepted.
bool ajouter_au_journal_etat(const std::filesystem::path& dossier, const nlohmann::json& changement,
                             std::uint64_t revision);

// Forgets the journal once the whole file holds everything it said.
void effacer_journal_etat(const std::filesystem::path& dossier);

// The state file's value (an empty object without file) with the journal's changes added to
// its pending changes and remembered operations, each once; nullopt when neither file
// exists. A line cut short by a power cut, or any line that is not a change, is skipped.
std::optional<nlohmann::json> lire_etat_enregistre(const std::filesystem::path& dossier);

}  // namespace talmeo::collaboration
