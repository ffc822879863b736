// Sign-in challenges, kept by nobody until they are used. A phone that has computed its
// digests asks POST "/api/wifi/defi" with its identifier, its session id `sid` and its share
// `ya` of the key exchange (canal_scelle.h); the server answers the challenge and its own
// share. The challenge is
//
//   defi = expiry (8 bytes, big-endian milliseconds)
//          || HMAC-SHA-256(server key, lv_cat("talmeo-defi-v2", identifier, address, expiry,
//                                             sid, ya))
//
// so the server stores nothing per challenge: it checks the MAC when the challenge comes back
// (same identifier, same device address, same sid and share, not expired). Its secret scalar is
// derived from the challenge under the same key, so its share can be computed again at sign-in.
// The server key is drawn once per process. A challenge is remembered as used only once a
// correct sign-in presented it (until it expires), so it never serves twice and a device asking
// for many challenges takes nothing from anybody else. Not thread-safe (inside WifiState).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace talmeo::collaboration {

inline constexpr std::int64_t kDureeDefi = 60'000;  // ms
inline constexpr std::size_t kTailleDefi = 40;      // bytes
inline constexpr std::size_t kDefisUtilisesMax = 4096;

class DefisConnexion {
 public:
  enum class Issue { accepte, inconnu, expire, deja_utilise };

  // The challenge (raw bytes) for these values.
  std::string creer(std::string_view identifiant, std::string_view adresse, std::string_view sid,
                    std::string_view ya, std::int64_t maintenant);

  // Checks a presented challenge (raw bytes) against the values it must have been made for.
  Issue verifier(std::string_view defi, std::string_view identifiant, std::string_view adresse,
                 std::string_view sid, std::string_view ya, std::int64_t maintenant) const;

  // The server's secret scalar for a challenge.
  std::string scalaire_serveur(std::string_view defi);

  // Records a challenge that served a correct sign-in, until its expiry.
  void marquer_utilise(std::string_view defi, std::int64_t maintenant);

  std::size_t utilises() const { return utilises_.size(); }

 private:
  const std::string& cle();
  std::string mac(std::string_view identifiant, std::string_view adresse, std::string_view expiry,
                  std::string_view sid, std::string_view ya) const;
  std::string cle_;                               // drawn at first use
  std::map<std::string, std::int64_t> utilises_;  // challenge -> expiry
};

}  // namespace talmeo::collaboration
