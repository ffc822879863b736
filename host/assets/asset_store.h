// Read-only store of the built front end compiled into the executable (index.html, assets/,
// icones/, medias/logos/, favicon.svg). Served to the window and to the local network.
// No GTK/WebKit dependency. Thread-safe: the data is immutable.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace talmeo::assets {

struct Fichier {
  const char* chemin = nullptr;  // relative path, "/"-separated, e.g. "assets/index-abc.js"
  const unsigned char* donnees = nullptr;
  std::size_t taille = 0;

  std::string_view texte() const { return {reinterpret_cast<const char*>(donnees), taille}; }
};

// Looks a file up by its relative path (no leading "/"); nullptr when absent.
const Fichier* trouver(std::string_view chemin);

// Every embedded file, sorted by path.
const std::vector<Fichier>& tous();

// Content type for a path, from its extension ("application/octet-stream" when unknown).
std::string_view type_contenu(std::string_view chemin);

namespace genere {
// Provided by the generated source.
std::size_t nombre();
Fichier fichier(std::size_t i);
}  // namespace genere

}  // namespace talmeo::assets
