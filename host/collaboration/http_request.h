// Reading of one HTTP/1.1 request from a connection: header block, request line, the
// headers the server uses (authorization, content-length, host, accept-encoding,
// if-none-match, transfer-encoding) and the body, with the server's
// limits. Pure functions over a byte source, so they can be tested and fuzzed without a
// socket. Thread-safe (no shared state).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace talmeo::collaboration {

inline constexpr std::size_t kTailleMorceau = 4096;
inline constexpr std::size_t kLimiteEntete = 65536;
inline constexpr std::uint64_t kLimiteCorps = 4194304;

struct Requete {
  std::string methode;  // upper-cased
  std::string chemin;   // target up to its first "?"
  std::string requete;  // after the first "?", empty when none
  std::string jeton;    // bearer token, empty when absent
  std::string hote;     // "host" header value, trimmed, empty when absent
  // "accept-encoding" and "if-none-match": every such header's value, joined by ", " as
  // HTTP combines repeated list headers; nullopt when the request has none.
  std::optional<std::string> accept_encoding;
  std::optional<std::string> if_none_match;
  std::string corps;  // at most kLimiteCorps bytes
  std::string pair;   // the peer's address, set by the server (empty when unknown)
  // Status to answer instead of routing, 0 for a well-formed request: 400 (length that is not
  // a number, two different lengths, body shorter than its length), 413 (body over
  // kLimiteCorps), 501 (a transfer coding). The body is then not read.
  int refus = 0;
};

// Byte source: fills at most `taille` bytes; returns the count, 0 at end of stream, < 0 on
// error or timeout. Never asked for more than kTailleMorceau bytes.
using Recepteur = std::function<long(char* tampon, std::size_t taille)>;

// Reads one request. nullopt means "close without answer": the source failed or ended
// before the blank line, the header block reached kLimiteEntete bytes without it, or the
// request line lacks a method or a target. A request whose body cannot be framed comes back
// with `refus` set.
std::optional<Requete> lire_requete(const Recepteur& recevoir);

// Parses a header block (without its final CR LF CR LF) into the request's method, path,
// query and token; returns the announced body length too. nullopt on a bad request line.
struct EnteteLue {
  Requete requete;                   // its `refus` set as above, except for 413
  std::uint64_t longueur_corps = 0;  // as announced (0 when absent), not capped
};
std::optional<EnteteLue> analyser_entete(std::string_view bloc);

// "content-length" value: optional "+" then decimal digits; nullopt for anything else; a
// number too large for 64 bits reads as UINT64_MAX (over every limit).
std::optional<std::uint64_t> lire_longueur(std::string_view valeur);

// The name a request addressed (its Host, port dropped) may be answered: an IP address
// literal, "localhost", the machine's own name, a single-label name, or a name ending in
// ".local", ".lan", ".home.arpa" or ".internal"; an absent Host too (no browser sends none).
// A public domain name is refused: a page on the internet could otherwise point its own
// name at this address (DNS rebinding) and read the API as a same-origin page.
bool hote_autorise(std::string_view hote, std::string_view nom_machine);

// "authorization" value: the token after "Bearer " or "bearer ", trimmed; nullopt otherwise.
std::optional<std::string> lire_bearer(std::string_view valeur);

}  // namespace talmeo::collaboration
