#include "collaboration/negociation.h"

#include <algorithm>
#include <optional>

#include "collaboration/texte.h"

namespace talmeo::collaboration {
namespace {

bool blanc(char c) { return c == ' ' || c == '\t'; }

std::string_view sans_blancs(std::string_view s) {
  while (!s.empty() && blanc(s.front())) s.remove_prefix(1);
  while (!s.empty() && blanc(s.back())) s.remove_suffix(1);
  return s;
}

// A qvalue: "0" [ "." up to 3 digits ] or "1" [ "." up to 3 zeros ], in thousandths;
// nullopt for anything else.
std::optional<int> lire_poids(std::string_view v) {
  if (v.empty() || (v[0] != '0' && v[0] != '1')) return std::nullopt;
  const bool un = v[0] == '1';
  v.remove_prefix(1);
  int milliemes = 0;
  if (!v.empty()) {
    if (v[0] != '.' || v.size() > 4) return std::nullopt;
    int facteur = 100;
    for (char c : v.substr(1)) {
      if (c < '0' || c > '9' || (un && c != '0')) return std::nullopt;
      milliemes += (c - '0') * facteur;
      facteur /= 10;
    }
  }
  return un ? 1000 : milliemes;
}

// One element of Accept-Encoding: its coding (lower-cased) and weight, nullopt when malformed.
struct Codage {
  std::string nom;
  int poids = 1000;
};

std::optional<Codage> lire_codage(std::string_view element) {
  const auto point_virgule = element.find(';');
  Codage c;
  c.nom = minuscules_ascii(sans_blancs(element.substr(0, point_virgule)));
  if (c.nom.empty()) return std::nullopt;
  for (char ch : c.nom) {
    // token characters only
    if (ch <= ' ' || ch >= 0x7F ||
        std::string_view("\"(),/:;<=>?@[\\]{}").find(ch) != std::string_view::npos)
      return std::nullopt;
  }
  if (point_virgule == std::string_view::npos) return c;
  // Parameters: only "q" is defined for Accept-Encoding; one q, and nothing else.
  bool poids_vu = false;
  std::string_view reste = element.substr(point_virgule + 1);
  for (;;) {
    const auto suivant = reste.find(';');
    const std::string_view parametre = sans_blancs(reste.substr(0, suivant));
    const auto egal = parametre.find('=');
    if (egal == std::string_view::npos || poids_vu) return std::nullopt;
    const std::string nom = minuscules_ascii(sans_blancs(parametre.substr(0, egal)));
    if (nom != "q") return std::nullopt;
    auto poids = lire_poids(sans_blancs(parametre.substr(egal + 1)));
    if (!poids) return std::nullopt;
    c.poids = *poids;
    poids_vu = true;
    if (suivant == std::string_view::npos) break;
    reste = reste.substr(suivant + 1);
  }
  return c;
}

}  // namespace

bool accepte_gzip(std::string_view valeur) {
  std::optional<int> gzip;    // lowest weight given to gzip
  std::optional<int> etoile;  // lowest weight given to "*"
  std::size_t debut = 0;
  while (debut <= valeur.size()) {
    auto fin = valeur.find(',', debut);
    if (fin == std::string_view::npos) fin = valeur.size();
    const std::string_view element = sans_blancs(valeur.substr(debut, fin - debut));
    if (!element.empty()) {
      if (auto c = lire_codage(element)) {
        // Named twice with different weights: the lower one counts (a doubt means no).
        auto retenir = [&](std::optional<int>& poids) {
          poids = poids ? std::min(*poids, c->poids) : c->poids;
        };
        if (c->nom == "gzip" || c->nom == "x-gzip") retenir(gzip);
        if (c->nom == "*") retenir(etoile);
      }
    }
    debut = fin + 1;
  }
  if (gzip) return *gzip > 0;
  return etoile.value_or(0) > 0;
}

bool etiquette_correspond(std::string_view valeur, std::string_view etiquette) {
  auto opaque = [](std::string_view e) {
    if (e.starts_with("W/")) e.remove_prefix(2);
    return e;
  };
  const std::string_view cherchee = opaque(etiquette);
  if (cherchee.size() < 2) return false;
  valeur = sans_blancs(valeur);
  if (valeur == "*") return true;
  bool trouvee = false;
  std::size_t i = 0;
  // entity-tag list: [ "W/" ] DQUOTE *etagc DQUOTE, separated by commas and blanks; empty
  // elements are allowed, anything else makes the whole value unusable.
  while (i < valeur.size()) {
    if (blanc(valeur[i]) || valeur[i] == ',') {
      ++i;
      continue;
    }
    const std::size_t debut = i;
    if (valeur.compare(i, 2, "W/") == 0) i += 2;
    if (i >= valeur.size() || valeur[i] != '"') return false;
    const auto fermeture = valeur.find('"', i + 1);
    if (fermeture == std::string_view::npos) return false;
    for (std::size_t k = i + 1; k < fermeture; ++k) {
      const auto c = static_cast<unsigned char>(valeur[k]);
      if (c < 0x21 || c == 0x7F) return false;
    }
    i = fermeture + 1;
    if (i < valeur.size() && !blanc(valeur[i]) && valeur[i] != ',') return false;
    if (opaque(valeur.substr(debut, i - debut)) == cherchee) trouvee = true;
  }
  return trouvee;
}

}  // namespace talmeo::collaboration
