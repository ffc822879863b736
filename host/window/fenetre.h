// The application window: one webview (WebKitGTK on Linux, WebView2 on Windows) showing the
// embedded front end from a private origin, with the command entry point injected into the
// page. This header carries no toolkit type, so the rest of the host builds without one.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "commands.h"
#include "talmeo_identite.h"

namespace talmeo::fenetre {

// The page's origin. The webview keeps the pharmacy's whole database per origin: changing it
// would look like lost data to every pharmacy.
#ifdef _WIN32
inline constexpr const char* kOrigine = "https://app.talmeo-verolan.localhost";
#else
inline constexpr const char* kSchema = "talmeo";
inline constexpr const char* kOrigine = "talmeo://app";
#endif
inline constexpr const char* kIdentifiant = talmeo::kIdentifiantPaquet;
inline constexpr const char* kTitre = "TALMEO Verolan";

// Content security policy sent with every embedded file.
std::string politique_securite();

// Runs the window until it is closed. Returns an empty string after a normal close, else the
// cause of a start-up failure. Must be called on the main thread. On Windows, when nobody can
// read the standard error stream (a graphical program started from the desktop), a start-up
// failure is also shown in a message box before this returns.
std::string executer(int argc, char** argv, const RegistreCommandes& registre);

// The system's folder picker, over the window when it is open; nullopt when cancelled. On the
// window's thread only (commands run there).
std::optional<std::filesystem::path> choisir_dossier();

#ifdef _WIN32
// The answer of imprimer_page when the engine cannot print without its headers and footers
// (a runtime older than the print interface): the page then prints by itself.
inline constexpr const char* kImpressionNonDisponible =
    "Impression directe non disponible avec cette version du moteur web.";

// Prints the page as it is laid out for print (the page has put the document into itself) to
// the default printer, without the browser's headers and footers (address, date, title).
// Called from the command thread; waits for the print to be handed to the printer.
Resultat imprimer_page(bool paysage);
#endif

}  // namespace talmeo::fenetre
