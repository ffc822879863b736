/*
 * Builds, on first use, one table of the embedded files sorted by path, then answers lookups from
 * it. tous fills and sorts the table once; trouver binary-searches the same table, so both depend
 * on one byte-wise path order. type_contenu reads no table and works on the path text alone.
 */
#include "assets/asset_store.h"

#include <algorithm>
#include <array>
#include <utility>

namespace talmeo::assets {

const std::vector<Fichier>& tous() {
  // Function-local static: filled once, under the language's thread-safe initialisation, on the
  // first call of tous or trouver.
  static const std::vector<Fichier> fichiers = [] {
    std::vector<Fichier> v;
    v.reserve(genere::nombre());
    for (std::size_t i = 0; i < genere::nombre(); ++i) v.push_back(genere::fichier(i));
    std::sort(v.begin(), v.end(), [](const Fichier& a, const Fichier& b) {
      return std::string_view(a.chemin) < std::string_view(b.chemin);
    });
    return v;
  }();
  return fichiers;
}

const Fichier* trouver(std::string_view chemin) {
  const auto& v = tous();
  // Same comparison as the sort above; any other order would make lower_bound miss paths that
  // exist.
  auto it = std::lower_bound(v.begin(), v.end(), chemin, [](const Fichier& f, std::string_view c) {
    return std::string_view(f.chemin) < c;
  });
  if (it == v.end() || std::string_view(it->chemin) != chemin) return nullptr;
  return &*it;
}

std::string_view type_contenu(std::string_view chemin) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> types{{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".ico", "image/x-icon"},
      {".json", "application/json"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},
      {".webp", "image/webp"},
      {".txt", "text/plain; charset=utf-8"},
      {".map", "application/json"},
  }};
  auto point = chemin.rfind('.');
  auto slash = chemin.rfind('/');
  // A dot before the last slash belongs to a directory, so "a.b/c" has no extension.
  if (point == std::string_view::npos || (slash != std::string_view::npos && point < slash)) {
    return "application/octet-stream";
  }
  // Only ASCII upper case is folded, so "APP.JS" finds ".js"; "x.tar.gz" tests just ".gz".
  std::string ext(chemin.substr(point));
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  });
  for (const auto& [e, t] : types) {
    if (e == ext) return t;
  }
  return "application/octet-stream";
}

}  // namespace talmeo::assets
