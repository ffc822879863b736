/*
 * Builds the wire form of a Reponse: raison gives the reason text, entete_reponse writes the
 * status line and headers, and ecrire_reponse sends that header and then the body pieces. The
 * pieces go in the same order corps_entier joins them, so the Content-Length taken from taille
 * matches the bytes sent.
 */
#include "collaboration/http_response.h"

namespace talmeo::collaboration {

std::string_view raison(int code) {
  // A code outside this list keeps its number on the status line but gets the default text, so 418
  // gives "HTTP/1.1 418 Internal Server Error".
  switch (code) {
    case 200:
      return "OK";
    case 204:
      return "No Content";
    case 304:
      return "Not Modified";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 409:
      return "Conflict";
    case 411:
      return "Length Required";
    case 413:
      return "Payload Too Large";
    case 421:
      return "Misdirected Request";
    case 429:
      return "Too Many Requests";
    case 501:
      return "Not Implemented";
    default:
      return "Internal Server Error";
  }
}

std::string entete_reponse(const Reponse& r) {
  std::string e;
  e.reserve(160);
  e += "HTTP/1.1 ";
  e += std::to_string(r.code);
  e += ' ';
  e += raison(r.code);
  if (r.code != 304) {
    e += "\r\nContent-Type: ";
    e += r.type;
    e += "\r\nContent-Length: ";
    e += std::to_string(r.taille());
  }
  // Extra headers are copied as given, after the content headers and before the fixed closing set.
  for (const auto& [nom, valeur] : r.entetes) {
    e += "\r\n";
    e += nom;
    e += ": ";
    e += valeur;
  }
  e += "\r\nCache-Control: no-store\r\nConnection: close\r\nX-Content-Type-Options: nosniff\r\n"
       "Content-Security-Policy: ";
  e += kPolitiqueSecurite;
  e += "\r\n\r\n";
  return e;
}

Reponse reponse_texte(int code, std::string corps) {
  return Reponse{.code = code, .type = std::string(kTypeTexte), .corps = std::move(corps)};
}

std::string json_compact(const nlohmann::json& valeur) {
  return valeur.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Reponse reponse_json(int code, const nlohmann::json& corps) {
  return Reponse{.code = code, .type = std::string(kTypeJson), .corps = json_compact(corps)};
}

std::string Reponse::corps_entier() const {
  std::string tout(octets());
  tout += octets_partages();
  tout += fin;
  return tout;
}

void ecrire_reponse(platform::Socket s, const Reponse& r) {
  const std::string entete = entete_reponse(r);
  platform::envoyer_tout(s, {entete, r.octets(), r.octets_partages(), r.fin});
}

}  // namespace talmeo::collaboration
