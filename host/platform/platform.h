// The small layer of system facilities that differ between Linux and Windows: environment
// variables, well-known folders, the system opener, the random source. Nothing else in the
// host includes <unistd.h> or <windows.h>. All functions are thread-safe.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace talmeo::platform {

// Value of an environment variable as UTF-8; nullopt when unset, empty or not valid Unicode.
std::optional<std::u8string> variable_environnement(const char* nom);

// Sets (or, with nullopt, removes) an environment variable of this process. Not safe while
// other threads read the environment: for tests and start-up only.
bool definir_variable_environnement(const char* nom, const std::optional<std::u8string>& valeur);

// The system's temporary folder.
std::filesystem::path dossier_temporaire();

// The user's Documents folder as the desktop knows it: XDG on Linux; on Windows the known folder
// Explorer shows (FOLDERID_Documents, which OneDrive's folder backup moves) when USERPROFILE is
// this user's profile, else %USERPROFILE%\Documents; nullopt when unknown.
std::optional<std::filesystem::path> dossier_documents_bureau();

// The user's local data folder ($XDG_DATA_HOME, else ~/.local/share; %LOCALAPPDATA% on
// Windows); nullopt when unknown.
std::optional<std::filesystem::path> dossier_donnees_local();

// Folder of the window's persistent web storage (the front end's database, local and session
// storage): the local data folder followed by the application identifier; nullopt when the local
// data folder is unknown. There is deliberately no fallback: a temporary folder would lose the
// records, accounts and journal at the next reboot.
std::optional<std::filesystem::path> dossier_donnees_fenetre(std::string_view identifiant);

// Hands a file path or URL to the system's default opener as a single argument, without a
// shell and without waiting. Returns an empty string on success, else the system's reason.
std::string lancer_ouvreur(const std::u8string& cible);

// Replaces `cible` with `octets` through a temporary file in the same folder, flushed to
// disk before it is renamed over the target, so that a failed or interrupted write never
// destroys the earlier file. `prive`: the file is created readable by its owner only (0600).
// Returns an empty string on success, else the system's reason.
std::string ecrire_fichier_atomique(const std::filesystem::path& cible, std::string_view octets,
                                    bool prive);

// Appends `octets` at the end of `cible` (created when missing, readable by its owner only)
// and flushes the file to disk before returning. Returns an empty string on success, else
// the system's reason.
std::string ajouter_au_fichier(const std::filesystem::path& cible, std::string_view octets);

// Stores a small secret (a key) for the current user of this machine only. Windows: sealed
// with the system's data protection (CryptProtectData, tied to the user's logon), then written
// readable by the user alone. Elsewhere: written as is, in a file of mode 0600 inside a folder
// of mode 0700 (the folder is created, or its mode narrowed). Returns an empty string on
// success, else the system's reason.
std::string ecrire_secret_utilisateur(const std::filesystem::path& fichier,
                                      std::string_view secret);

// Reads back a secret written by ecrire_secret_utilisateur. nullopt, with the reason in
// `erreur`, when the file is missing (empty reason), unreadable, cannot be unsealed, or (POSIX)
// is readable by anyone but its owner or belongs to another user.
std::optional<std::string> lire_secret_utilisateur(const std::filesystem::path& fichier,
                                                   std::string& erreur);

// How the secrets above are protected on this system, as a sentence part for the user.
std::string description_protection_secret();

// The local date and time of the machine's clock.
struct DateHeureLocale {
  int annee = 0, mois = 0, jour = 0, heure = 0, minute = 0, seconde = 0;
};
DateHeureLocale date_heure_locale();

// The machine's own network name (as the system reports it); empty when unknown.
std::string nom_machine();

// Fills the buffer from the operating system's cryptographic random source.
void octets_aleatoires(std::span<unsigned char> tampon);

// Text of a system error code: errno on POSIX; GetLastError or WSAGetLastError on Windows.
std::string texte_erreur(int code);

// Path from UTF-8 text, and back, without going through the ANSI code page on Windows.
inline std::filesystem::path chemin_utf8(std::string_view texte) {
  return std::filesystem::path(std::u8string(texte.begin(), texte.end()));
}
inline std::string texte_chemin(const std::filesystem::path& chemin) {
  auto u8 = chemin.u8string();
  return std::string(u8.begin(), u8.end());
}

}  // namespace talmeo::platform
