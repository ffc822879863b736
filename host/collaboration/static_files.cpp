/*
 * Builds the answers for paths that no API route took. Paths that are pages, and paths whose last
 * segment has no dot, get index.html with the marker inserted. Any other path is looked up in a
 * SourceFichiers through resoudre_fichier, which strips slashes and refuses "..". A "<path>.gz"
 * sibling in the source adds Vary and, when the client accepts gzip, replaces the body.
 * source_embarquee adapts the embedded asset store into such a source and types each file with
 * type_selon_extension.
 */
#include "collaboration/static_files.h"

#include <array>
#include <utility>

#include "assets/asset_store.h"
#include "collaboration/texte.h"

namespace talmeo::collaboration {
namespace {

// The prefix test needs the trailing slash, so "/rejoindre-equipe/abc" matches but
// "/rejoindre-equipex" does not.
bool est_page(std::string_view chemin) {
  return chemin == "/" || chemin == "/rejoindre-equipe" || chemin.starts_with("/rejoindre-equipe/");
}

// The body is a new string rather than a view into the source, because inserer_marqueur produces
// new text. A source without index.html gives a 404 text answer.
Reponse page(const SourceFichiers& source) {
  auto index = resoudre_fichier(source, "index.html");
  if (!index) return reponse_texte(404, "index.html introuvable");
  return Reponse{.code = 200,
                 .type = std::string(kTypeHtml),
                 .corps = inserer_marqueur(reparer_utf8(index->octets))};
}

}  // namespace

SourceFichiers source_embarquee() {
  return [](std::string_view chemin) -> std::optional<FichierServi> {
    const assets::Fichier* f = assets::trouver(chemin);
    if (f == nullptr) return std::nullopt;
    return FichierServi{f->texte(), std::string(type_selon_extension(chemin))};
  };
}

std::string_view type_selon_extension(std::string_view nom) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 11> types{{
      {".html", "text/html; charset=utf-8"},
      {".js", "application/javascript; charset=utf-8"},
      {".mjs", "application/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".json", "application/json; charset=utf-8"},
      {".woff2", "font/woff2"},
      {".ico", "image/x-icon"},
  }};
  // The shortest extension, ".js", has three characters, so a shorter name cannot match and skips
  // the lower-case copy; "APP.JS" becomes "app.js" and matches ".js".
  if (nom.size() >= 3) {
    const std::string bas = minuscules_ascii(nom);
    for (const auto& [extension, type] : types) {
      if (std::string_view(bas).ends_with(extension)) return type;
    }
  }
  // This also covers names with no extension or an unknown one.
  return "application/octet-stream";
}

std::optional<FichierServi> resoudre_fichier(const SourceFichiers& source,
                                             std::string_view chemin) {
  while (!chemin.empty() && chemin.front() == '/') chemin.remove_prefix(1);
  // Leading slashes go first, so "//assets/x.js" asks for "assets/x.js". Any "..", even inside
  // "a..b.js", is refused. An empty source yields nothing instead of calling an empty
  // std::function.
  if (chemin.find("..") != std::string_view::npos || !source) return std::nullopt;
  return source(chemin);
}

std::string inserer_marqueur(std::string_view page) {
  constexpr std::string_view fin_tete = "</head>";
  std::string out;
  if (page.find(fin_tete) == std::string_view::npos) {
    out.reserve(kMarqueur.size() + page.size());
    out += kMarqueur;
    out += page;
    return out;
  }
  out.reserve(page.size() + 2 * kMarqueur.size());
  std::size_t debut = 0;
  // Each pass copies the text up to the next "</head>", then the marker, then the tag, and resumes
  // after it. For example, "<head></head><p>" becomes "<head>" + marker + "</head><p>".
  for (std::size_t p; (p = page.find(fin_tete, debut)) != std::string_view::npos;
       debut = p + fin_tete.size()) {
    out += page.substr(debut, p - debut);
    out += kMarqueur;
    out += fin_tete;
  }
  out += page.substr(debut);
  return out;
}

Reponse reponse_statique(const SourceFichiers& source, std::string_view chemin, bool gzip_accepte) {
  if (est_page(chemin)) return page(source);
  // This takes the last segment: "/assets/app.js" gives "app.js", and "/equipe/liste" gives
  // "liste", which has no dot and so gets the page.
  std::string_view dernier =
      chemin.substr(chemin.rfind('/') == std::string_view::npos ? 0 : chemin.rfind('/') + 1);
  if (dernier.find('.') == std::string_view::npos) return page(source);
  auto fichier = resoudre_fichier(source, chemin);
  if (!fichier) return reponse_texte(404, "Not Found");
  // The body is a view over the source's bytes, so it relies on the source outliving the answer.
  Reponse r{.code = 200, .type = fichier->type, .corps_externe = fichier->octets};
  if (r.corps_externe.data() == nullptr) r.corps_externe = std::string_view("", 0);
  // When the compressed sibling exists, Vary is sent even to clients that refuse gzip, since the
  // answer for this path depends on that header.
  if (auto compresse = resoudre_fichier(source, std::string(chemin) + ".gz")) {
    r.entetes.emplace_back("Vary", "Accept-Encoding");
    if (gzip_accepte && compresse->octets.data() != nullptr) {
      r.corps_externe = compresse->octets;
      r.entetes.emplace_back("Content-Encoding", "gzip");
    }
  }
  // Only paths under /assets/ get the year-long immutable caching.
  if (chemin.starts_with("/assets/"))
    r.entetes.emplace_back("Cache-Control", "public, max-age=31536000, immutable");
  return r;
}

}  // namespace talmeo::collaboration
