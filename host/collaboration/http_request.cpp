/*
 * Reads one HTTP request from an abstract byte source. lire_requete gathers chunks until the blank
 * line, then hands the header block to analyser_entete, which parses the request line and the
 * headers the server uses, relying on lire_longueur and lire_bearer. A body that cannot be framed
 * is reported through refus rather than by failing, and then lire_requete reads exactly the
 * announced length. hote_autorise, with ipv4_litterale, is a separate check of the Host value;
 * nothing here keeps state between calls.
 */
#include "collaboration/http_request.h"

#include <algorithm>

#include "collaboration/texte.h"

namespace talmeo::collaboration {

std::optional<std::uint64_t> lire_longueur(std::string_view valeur) {
  valeur = rogner(valeur);
  if (!valeur.empty() && valeur.front() == '+') valeur.remove_prefix(1);
  if (valeur.empty()) return std::nullopt;
  std::uint64_t n = 0;
  bool deborde = false;
  for (char c : valeur) {
    if (c < '0' || c > '9') return std::nullopt;
    auto chiffre = static_cast<std::uint64_t>(c - '0');
    // Once an overflow is seen, scanning continues so that a later non-digit still gives nullopt:
    // "99999999999999999999999" saturates, but "9999999999999999999999x" is refused. The bound
    // ensures n * 10 + digit stays within 64 bits.
    if (deborde || n > (UINT64_MAX - chiffre) / 10) {
      deborde = true;
      continue;
    }
    n = n * 10 + chiffre;
  }
  return deborde ? UINT64_MAX : n;
}

std::optional<std::string> lire_bearer(std::string_view valeur) {
  valeur = rogner(valeur);
  if (valeur.starts_with("Bearer ") || valeur.starts_with("bearer ")) {
    // "bearer  tok " trims to "bearer  tok", and substr(7) gives " tok", which is trimmed again to
    // "tok".
    return std::string(rogner(valeur.substr(7)));
  }
  return std::nullopt;
}

namespace {

// Accepts exactly four dot-separated parts of 1 to 3 digits, each at most 255: "1.2.3" has three
// parts and "1.2.3.4." ends with an empty part, so both are false.
bool ipv4_litterale(std::string_view s) {
  int parties = 0;
  std::size_t debut = 0;
  while (debut <= s.size()) {
    std::size_t fin = s.find('.', debut);
    if (fin == std::string_view::npos) fin = s.size();
    std::string_view partie = s.substr(debut, fin - debut);
    if (partie.empty() || partie.size() > 3) return false;
    int v = 0;
    for (char c : partie) {
      if (c < '0' || c > '9') return false;
      v = v * 10 + (c - '0');
    }
    if (v > 255) return false;
    ++parties;
    debut = fin + 1;
    if (fin == s.size()) break;
  }
  return parties == 4;
}

// A repeated list header reads as one value, its parts joined by ", ".
void ajouter_liste(std::optional<std::string>& liste, std::string_view valeur) {
  if (!liste) {
    liste.emplace(valeur);
  } else {
    *liste += ", ";
    *liste += valeur;
  }
}

}  // namespace

bool hote_autorise(std::string_view hote, std::string_view nom_machine) {
  hote = rogner(hote);
  if (hote.empty()) return true;
  // A bracketed literal only needs its closing bracket; the port is not checked.
  if (hote.front() == '[') return hote.find(']') != std::string_view::npos;  // IPv6 literal
  if (auto dp = hote.rfind(':'); dp != std::string_view::npos) {
    std::string_view port = hote.substr(dp + 1);
    // Whatever follows the last ':' must be digits only ("a:b" is refused); an empty port passes
    // all_of and is simply dropped.
    if (!std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return false;
    hote = hote.substr(0, dp);
  }
  std::string nom = minuscules_ascii(hote);
  // A trailing dot is dropped, so "." becomes empty and is refused.
  if (!nom.empty() && nom.back() == '.') nom.pop_back();
  if (nom.empty()) return false;
  if (ipv4_litterale(nom)) return true;
  if (nom == "localhost" || nom == minuscules_ascii(nom_machine)) return true;
  if (nom.find('.') == std::string::npos) return true;
  for (std::string_view fin : {".local", ".lan", ".home.arpa", ".internal", ".localhost"}) {
    if (std::string_view(nom).ends_with(fin)) return true;
  }
  return false;
}

// Lines are split on LF with an optional CR removed. Header lines without ':' are ignored, and the
// first empty line ends the block. For Host the last value wins; a later valid bearer replaces an
// earlier one.
std::optional<EnteteLue> analyser_entete(std::string_view bloc) {
  EnteteLue lu;
  bool premiere = true;
  bool longueur_vue = false;
  std::size_t debut = 0;
  while (debut <= bloc.size()) {
    std::size_t fin = bloc.find('\n', debut);
    std::string_view ligne =
        bloc.substr(debut, fin == std::string_view::npos ? std::string_view::npos : fin - debut);
    if (!ligne.empty() && ligne.back() == '\r') ligne.remove_suffix(1);
    if (premiere) {
      premiere = false;
      auto mots = decouper_blancs(ligne, 2);
      // A request line without a target returns nullopt, which makes lire_requete close without
      // answering.
      if (mots.size() < 2) return std::nullopt;
      lu.requete.methode = majuscules_ascii(mots[0]);
      auto cible = mots[1];
      auto q = cible.find('?');
      lu.requete.chemin = std::string(cible.substr(0, q));
      if (q != std::string_view::npos) lu.requete.requete = std::string(cible.substr(q + 1));
    } else {
      if (ligne.empty()) break;
      auto deux_points = ligne.find(':');
      if (deux_points != std::string_view::npos) {
        auto nom = minuscules_ascii(rogner(ligne.substr(0, deux_points)));
        auto valeur = ligne.substr(deux_points + 1);
        if (nom == "authorization") {
          if (auto jeton = lire_bearer(valeur)) lu.requete.jeton = std::move(*jeton);
        } else if (nom == "content-length") {
          // Not a number, or two different lengths: the body cannot be framed.
          auto n = lire_longueur(valeur);
          if (!n || (longueur_vue && *n != lu.longueur_corps)) {
            // Set only when still 0, so a 501 from an earlier Transfer-Encoding line is kept; a
            // Transfer-Encoding after it overrides this 400.
            if (lu.requete.refus == 0) lu.requete.refus = 400;
          } else {
            lu.longueur_corps = *n;
          }
          longueur_vue = true;
        } else if (nom == "host") {
          lu.requete.hote = std::string(rogner(valeur));
        } else if (nom == "accept-encoding") {
          ajouter_liste(lu.requete.accept_encoding, rogner(valeur));
        } else if (nom == "if-none-match") {
          ajouter_liste(lu.requete.if_none_match, rogner(valeur));
        } else if (nom == "transfer-encoding") {
          lu.requete.refus = 501;  // chunked bodies are not read
        }
      }
    }
    if (fin == std::string_view::npos) break;
    debut = fin + 1;
  }
  return lu;
}

std::optional<Requete> lire_requete(const Recepteur& recevoir) {
  std::string tampon;
  char morceau[kTailleMorceau];
  std::size_t fin_entete = std::string::npos;
  while (fin_entete == std::string::npos) {
    long n = recevoir(morceau, sizeof morceau);
    if (n <= 0) return std::nullopt;
    // The search restarts 3 bytes before the new data, so a blank line split as "\r\n\r" then "\n"
    // is still found.
    std::size_t depuis = tampon.size() >= 3 ? tampon.size() - 3 : 0;
    tampon.append(morceau, static_cast<std::size_t>(std::min<long>(n, kTailleMorceau)));
    fin_entete = tampon.find("\r\n\r\n", depuis);
    if (fin_entete == std::string::npos && tampon.size() >= kLimiteEntete) return std::nullopt;
  }
  auto lu = analyser_entete(std::string_view(tampon).substr(0, fin_entete));
  if (!lu) return std::nullopt;
  Requete r = std::move(lu->requete);
  // The 413 applies only when no refusal is set yet, so a 400 or 501 found while parsing wins over
  // the size.
  if (r.refus == 0 && lu->longueur_corps > kLimiteCorps) r.refus = 413;
  if (r.refus != 0) return r;
  // Here the length is at most kLimiteCorps, so it fits in size_t.
  const auto longueur = static_cast<std::size_t>(lu->longueur_corps);
  // Body bytes that arrived with the header are taken first, up to the announced length; the loop
  // then reads only what is still missing.
  r.corps = tampon.substr(fin_entete + 4, longueur);
  while (r.corps.size() < longueur) {
    long n = recevoir(morceau, sizeof morceau);
    if (n <= 0) break;
    r.corps.append(morceau, static_cast<std::size_t>(std::min<long>(n, kTailleMorceau)));
  }
  if (r.corps.size() < longueur) {
    r.refus = 400;  // the body ended before its length: never processed half
    r.corps.clear();
  }
  // Bytes received past the announced length are discarded.
  if (r.corps.size() > longueur) r.corps.resize(longueur);
  return r;
}

}  // namespace talmeo::collaboration
