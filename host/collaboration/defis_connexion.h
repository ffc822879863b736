// Sign-in challenges. A phone never sends a PIN or password digest at sign-in: it asks for a
// challenge (POST "/api/wifi/defi"), then answers with a proof per secret:
//
//   preuve = lower-case hex of HMAC-SHA-256(
//              key     = the stored digest as its 64 ASCII hexadecimal characters
//                        (pin_hash_hex, or mot_de_passe_hash_hex),
//              message = UTF-8 of "talmeo-defi-v1|" + defi + "|" + identifiant)
//
// where `defi` is the 64-character challenge and `identifiant` the identifier the phone asked
// it for, trimmed and lower-cased. A challenge is 32 bytes from the system's cryptographic
// source, lives 60 s, is bound to that identifier and to the asking device's address, and is
// consumed by the first answer that presents it from that device for that identifier — so a
// proof seen on the network can never be presented again.
//
// A change of PIN (and password) also sends the new digests, masked so that a digest seen on the
// network is not a key either: each travels as the lower-case hex of
//
//   nouvelle_empreinte XOR HMAC-SHA-256(key     = the current digest as 64 ASCII hex characters,
//                                       message = UTF-8 of "talmeo-masque-v1|" + usage + "|" +
//                                                 defi + "|" + identifiant)
//
// with usage "pin" (key: the current PIN digest) or "mot_de_passe" (key: the current password
// digest, or the PIN digest for an account without one).
//
// Hostile devices may ask for challenges endlessly: at most kDefisParAdresse are kept per
// address and kDefisMax in all; expired ones go first, then the oldest. Kept in memory only,
// inside WifiState, and guarded by the same lock. Not thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace talmeo::collaboration {

inline constexpr std::int64_t kDureeDefi = 60'000;  // ms
inline constexpr std::size_t kDefisMax = 1024;
inline constexpr std::size_t kDefisParAdresse = 8;

// The proof a device computes for one secret (see above).
std::string preuve_defi(std::string_view empreinte_hex, std::string_view defi,
                        std::string_view identifiant);

// The new digest from its masked form (see above); "" when `masque_hex` is not 64 lower-case
// hexadecimal characters or the key is empty.
std::string demasquer_empreinte(std::string_view masque_hex, std::string_view cle_hex,
                                std::string_view usage, std::string_view defi,
                                std::string_view identifiant);

class DefisConnexion {
 public:
  enum class Issue { accepte, inconnu, expire, autre_identifiant, autre_adresse };

  // A fresh challenge for this identifier (trimmed, lower-cased) asked from this address.
  std::string creer(const std::string& identifiant, const std::string& adresse,
                    std::int64_t maintenant);

  // Checks a presented challenge. Accepted (and then forgotten) only when it exists, has not
  // expired, and was given for this identifier to this address; an expired one is forgotten
  // too; one presented for another identifier or from another address is left in place for
  // its rightful device.
  Issue prendre(std::string_view defi, const std::string& identifiant, const std::string& adresse,
                std::int64_t maintenant);

  std::size_t taille() const { return defis_.size(); }

 private:
  struct Defi {
    std::string valeur;
    std::string identifiant;
    std::string adresse;
    std::int64_t expire_le = 0;
  };
  std::deque<Defi> defis_;  // oldest first
};

}  // namespace talmeo::collaboration
