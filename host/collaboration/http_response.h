// An HTTP answer of the collaboration server (status, content type, body) and its framing
// on the wire: one request per connection, "Connection: close", "Cache-Control: no-store",
// "X-Content-Type-Options: nosniff" and a content security policy.
// Thread-safe (no shared state).
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/sockets.h"

namespace talmeo::collaboration {

struct Reponse {
  int code = 200;
  std::string type;
  std::string corps;               // owned body
  std::string_view corps_externe;  // body borrowed from storage that outlives the answer

  std::string_view octets() const {
    return corps_externe.data() ? corps_externe : std::string_view(corps);
  }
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

// Status line and header lines, ended by the blank line.
std::string entete_reponse(const Reponse& r);

Reponse reponse_texte(int code, std::string corps);

// Compact JSON with sorted keys; invalid UTF-8 inside strings is replaced, never thrown.
Reponse reponse_json(int code, const nlohmann::json& corps);
std::string json_compact(const nlohmann::json& valeur);

// Writes header and body; errors are ignored (the connection is closed anyway).
void ecrire_reponse(platform::Socket s, const Reponse& r);

}  // namespace talmeo::collaboration
