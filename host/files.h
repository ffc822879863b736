// Local file output and external links: the name-cleaning rule, the base64 reader, the
// Documents folder rule, and the two host commands that write a file and open a link.
// All functions are thread-safe (they keep no state).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"

namespace talmeo {

// Turns a name chosen by the page into a safe single path component, or `defaut`. A name
// Windows keeps for a device (CON, PRN, AUX, NUL, COM1-9, LPT1-9, any extension) gets a "_" in
// front.
std::string nettoyer_nom(std::string_view entree, std::string_view defaut);

// Standard-alphabet base64: white space ignored, stops at the first "=", trailing bits dropped.
// nullopt on any other character.
std::optional<std::vector<unsigned char>> decoder_base64(std::string_view texte);

// Base folder for saved documents: USERPROFILE\Documents (on Windows, the Documents folder
// Explorer shows, wherever OneDrive or the user moved it), else LOCALAPPDATA, else the
// desktop's Documents folder (Linux), else the local data folder, else the temporary folder.
std::filesystem::path dossier_base_documents();

// The one folder saved files go to, under the Documents folder: the host decides it, whatever
// folder the page names.
inline constexpr std::string_view kDossierApplication = "TALMEO Verolan";

inline constexpr std::string_view kRefusGenreFichier =
    "Type de fichier refusé : seuls les fichiers .pdf, .csv, .json, .png et .jpg sont "
    "enregistrés.";

// Writes a file of a kind the application makes (.pdf, .csv, .json, .png, .jpg, .jpeg; any
// other name is refused) into Documents\TALMEO Verolan, through a temporary file and a rename,
// never over an existing file (the name gets " (2)", " (3)"… instead); opens it afterwards when
// asked. `dossier_app` is the folder the page names: ignored, the host decides. Returns the path
// written.
Resultat enregistrer_fichier_local(std::string_view dossier_app, std::string_view nom_fichier,
                                   std::string_view contenu_base64, bool ouvrir_apres);

// Only WhatsApp's secure click-to-chat address may be opened: "https://wa.me/", digits, and
// optionally "?text=" and a message without control characters.
bool url_externe_autorisee(std::string_view url);
Resultat ouvrir_url_externe(std::string_view url);

inline constexpr std::string_view kRefusUrlExterne =
    "Ouverture refusée : seule l'ouverture volontaire de WhatsApp est autorisée.";

}  // namespace talmeo
