// The parts of the Windows window that need neither Windows nor WebView2, so that they are
// tested on Linux as well as under Wine: UTF-8 <-> UTF-16, the storage folder, the start-up
// failure messages, the injected entry point and the framing of the page's messages.
// Thread-safe (pure functions).
#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace talmeo::fenetre {

// UTF-8 to UTF-16 and back; nullopt for text that is not valid Unicode (a bad UTF-8 sequence,
// an overlong form, an encoded surrogate, or an unpaired UTF-16 surrogate).
std::optional<std::u16string> utf16_depuis_utf8(std::string_view texte);
std::optional<std::string> utf8_depuis_utf16(std::u16string_view texte);

// The webview's user data folder: `<donnees_locales>\com.talmeo.verolan\WebView2`. The page's
// whole database lives there (per origin): it never moves, and never sits beside the
// executable, which a reinstall replaces.
std::filesystem::path dossier_stockage_webview2(const std::filesystem::path& donnees_locales);

// Creates `dossier` (and its parents) and checks that a file can be written in it. Returns an
// empty string when it can, else the French cause.
std::string preparer_dossier_ecriture(const std::filesystem::path& dossier);

// Why the window could not start, and the message shown to the person. `DossierEnUsage`: the
// data folder is used by another program started with other options; `RuntimeRetire`: the
// runtime this program was using has been uninstalled (or replaced by an update) meanwhile.
enum class EchecDemarrage {
  RuntimeAbsent,
  ChargeurAbsent,
  DossierDonnees,
  DossierEnUsage,
  RuntimeRetire,
  Autre
};

// Kind and French cause of an HRESULT returned by the WebView2 start-up.
EchecDemarrage echec_depuis_hresult(std::uint32_t hr);
std::string cause_hresult(std::uint32_t hr);

// E_ABORT: the creation was abandoned because its window was destroyed first (the user closed
// it during start-up). Not a failure: nothing is shown and the program ends normally.
bool creation_abandonnee(std::uint32_t hr);

// Whether a failed creation of the view is worth one more try from a new environment (the
// runtime may have been updated meanwhile); never when the data folder is in use with other
// options, nor after an abandon.
bool creation_a_reessayer(std::uint32_t hr);

// What to bring on a USB key to a PC without the runtime and without Internet, in French (the
// start-up message and the installer say the same).
std::string conseil_runtime_hors_ligne();

// The message box text: what happened and what to do, then the cause.
std::string message_echec_demarrage(EchecDemarrage echec, std::string_view cause);

// The entry point (script_entree) over window.chrome.webview, for the top frame: each call
// posts "<id>:<JSON {commande, args}>" and its promise is settled by the answer carrying the
// same id.
std::string script_entree_webview2();

// Splits a message of the page into its call id and JSON text; nullopt when it does not have
// that form (it did not come from the entry point, and cannot be answered).
std::optional<std::pair<std::uint64_t, std::string_view>> decouper_message(std::string_view texte);

// JSON text of the answer to call `id`: {"id": id, "reponse": corps}.
std::string texte_reponse_appel(std::uint64_t id, nlohmann::json corps);

}  // namespace talmeo::fenetre
