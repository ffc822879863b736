// An HTTP answer of the collaboration server (status, content type, body) and its framing
// on the wire: one request per connection, "Connection: close", "Cache-Control: no-store",
// "X-Content-Type-Options: nosniff" and a content security policy.
// Thread-safe (no shared state).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/sockets.h"

namespace talmeo::collaboration {

struct Reponse {
  int code = 200;
  std::string type{};
  std::string corps{};               // owned body
  std::string_view corps_externe{};  // body borrowed from storage that outlives the answer
  // Further header lines (name, value), written after Content-Length.
  std::vector<std::pair<std::string, std::string>> entetes{};
  // Body pieces sent after the first one, in this order: a buffer shared with a cache (a
  // large answer goes out without being copied), then a tail.
  std::shared_ptr<const std::string> partage{};
  std::string fin{};
  // Work left for after the state lock is released (for instance compressing shared data
  // once); empty when there is none. The server runs it before writing the answer.
  std::function<void(Reponse&)> finir{};

  // The first body piece.
  std::string_view octets() const {
    return corps_externe.data() ? corps_externe : std::string_view(corps);
  }
  std::string_view octets_partages() const {
    return partage ? std::string_view(*partage) : std::string_view();
  }
  // Length of the whole body, all pieces together.
  std::size_t taille() const { return octets().size() + octets_partages().size() + fin.size(); }
  // The whole body in one text (tests, small answers).
  std::string corps_entier() const;
};

inline constexpr std::string_view kTypeTexte = "text/plain";
inline constexpr std::string_view kTypeJson = "application/json; charset=utf-8";
inline constexpr std::string_view kTypeHtml = "text/html; charset=utf-8";

// Content security policy of every answer (the page and its workers): everything from the
// server's own origin, scripts from its files only, no plugin, no framing by another site.
inline constexpr std::string_view kPolitiqueSecurite =
    "default-src 'self'; script-src 'self'; worker-src 'self' blob:; style-src 'self' "
    "'unsafe-inline'; "
    "img-src 'self' data: blob:; font-src 'self' data:; connect-src 'self'; frame-src 'self' blob: "
    "data:; "
    "object-src 'none'; base-uri 'self'; form-action 'self'; frame-ancestors 'none'";

// Reason text of a status line ("Internal Server Error" for codes it does not know).
std::string_view raison(int code);

// Status line and header lines, ended by the blank line. A 304 carries neither Content-Type
// nor Content-Length (it has no body, and its length would not be the content's).
std::string entete_reponse(const Reponse& r);

Reponse reponse_texte(int code, std::string corps);

// Compact JSON with sorted keys; invalid UTF-8 inside strings is replaced, never thrown.
Reponse reponse_json(int code, const nlohmann::json& corps);
std::string json_compact(const nlohmann::json& valeur);

// Writes header and body; errors are ignored (the connection is closed anyway).
void ecrire_reponse(platform::Socket s, const Reponse& r);

}  // namespace talmeo::collaboration
