// The application window: one WebKitGTK view showing the embedded front end on the private
// "talmeo" scheme, with the command entry point injected into the page. This header carries
// no GTK type, so the rest of the host builds without the toolkit.
#pragma once

#include <string>

#include "commands.h"
#include "talmeo_identite.h"

namespace talmeo::fenetre {

inline constexpr const char* kSchema = "talmeo";
inline constexpr const char* kOrigine = "talmeo://app";
inline constexpr const char* kIdentifiant = talmeo::kIdentifiantPaquet;
inline constexpr const char* kTitre = "TALMEO Verolan";

// Content security policy sent with every embedded file.
std::string politique_securite();

// Runs the window until it is closed. Returns an empty string after a normal close, else the
// cause of a start-up failure. Must be called on the main thread.
std::string executer(int argc, char** argv, const RegistreCommandes& registre);

}  // namespace talmeo::fenetre
