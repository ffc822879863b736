// Static answers of the collaboration server: the front end's files looked up in a file
// source (the embedded asset store in the program, fixture files in tests), the page with
// the collaborator marker, and the 404 texts. Thread-safe as long as the source is.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "collaboration/http_response.h"

namespace talmeo::collaboration {

struct FichierServi {
  std::string_view octets;  // owned by the source, valid as long as the source lives
  std::string type;
};

// Looks a relative path ("assets/app.js", no leading "/") up. An empty function means the
// connection has no access to the front end's files.
using SourceFichiers = std::function<std::optional<FichierServi>(std::string_view chemin)>;

// The front end compiled into the executable. There is deliberately no fallback to a
// folder on disk: serving files from wherever the process was started would be a risk.
SourceFichiers source_embarquee();

// Content type from the lower-cased name's extension.
std::string_view type_selon_extension(std::string_view nom);

// Drops the leading "/" characters, refuses any path containing "..", then asks the source.
std::optional<FichierServi> resoudre_fichier(const SourceFichiers& source, std::string_view chemin);

inline constexpr std::string_view kMarqueur = R"(<meta name="talmeo-wifi-host" content="1" />)";

// Puts the marker before every "</head>", or before the whole page when it has none.
std::string inserer_marqueur(std::string_view page);

// Answer to GET or HEAD on a path that no API route took. A text file the build also
// stored compressed ("<name>.gz") goes compressed to a client that accepts gzip; built
// files (under /assets/, their names carry a hash of their content) may be kept for good.
Reponse reponse_statique(const SourceFichiers& source, std::string_view chemin,
                         bool gzip_accepte = false);

}  // namespace talmeo::collaboration
