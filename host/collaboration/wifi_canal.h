// The server's side of the sealed channel once a phone has signed in: every request after
// sign-in is POST "/api/wifi/canal" with the body
//
//   session token (32 bytes) || counter (8 bytes, little-endian) || sealed request
//
// where the sealed request (canal_scelle.h, phone's key, that counter, AD = the token in hex)
// holds the JSON object {"route": "/api/wifi/snapshot" | "/api/wifi/mutate" |
// "/api/wifi/logout" | "/api/wifi/changer-acces", "corps": the route's body,
// "etiquette": the entity tag held, if any}. The answer (200, application/octet-stream) is,
// sealed under the server's key with the request's counter:
//
//   head (JSON: "statut" = the route's HTTP status, "etiquette" = its entity tag) || "\n" ||
//   the route's body, gzip-compressed
//
// The token travels in clear and opens nothing by itself. A request from another address than
// the sign-in's, with a counter already seen (or more than 64 below the highest seen), or whose
// tag fails is refused with 401 before any route sees it. Keys live in memory only: after a
// restart of the host, phones sign in again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "collaboration/http_request.h"
#include "collaboration/http_response.h"

namespace talmeo::collaboration {

struct CoeurWifi;

inline constexpr std::string_view kCheminCanal = "/api/wifi/canal";
inline constexpr std::size_t kTailleJeton = 32;  // bytes (64 hex characters)

// The keys and the counters seen of one session.
struct CanalSession {
  std::string cle_telephone;
  std::string cle_hote;
  std::string adresse;          // the device's address at sign-in
  std::uint64_t plus_haut = 0;  // highest counter accepted
  std::uint64_t vus = 0;        // bit i: counter plus_haut - 1 - i accepted
  // Accepts a counter once: true when it was neither seen nor too old; then it is seen.
  bool accepter(std::uint64_t compteur);
};

// Refusals of the channel (401).
inline constexpr std::string_view kCanalIllisible = "Requête scellée illisible : reconnectez-vous.";
inline constexpr std::string_view kCanalRejoue = "Requête déjà reçue : refusée.";
inline constexpr std::string_view kCanalAutreAdresse =
    "Session ouverte depuis un autre appareil : reconnectez-vous.";
inline constexpr std::string_view kCanalPerdu =
    "Session interrompue : l'appareil maître a redémarré. Reconnectez-vous.";
inline constexpr std::string_view kCanalRequis =
    "Cette page n'est plus à jour : rechargez-la, puis connectez-vous à nouveau.";

// The routes reached only through the channel (a plain request to one is refused).
bool route_scellee(std::string_view chemin);

// The answer to POST "/api/wifi/canal".
Reponse traiter_canal(CoeurWifi& coeur, const Requete& r);

// Seals an answer for a phone: the head and the body compressed, under `cle` and `compteur`.
// Runs outside the state lock (compresses and encrypts the whole body).
Reponse sceller_reponse(const Reponse& interne, std::string_view cle, std::uint64_t compteur,
                        std::string_view ad);

// gzip of a whole text (one member).
std::string gzip_complet(std::string_view texte);

}  // namespace talmeo::collaboration
