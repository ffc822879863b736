/*
 * Makes and checks sign-in challenges that need no storage. creer writes an 8-byte big-endian
 * expiry followed by an HMAC-SHA-256 over length-prefixed fields. verifier recomputes that MAC
 * from the challenge's own expiry bytes and the presented values, and looks at expiry and the used
 * set only after the MAC matches. The key is drawn lazily by cle(), so verifier accepts nothing
 * until creer or scalaire_serveur has run. marquer_utilise fills the used set that verifier
 * consults.
 */
#include "collaboration/defis_connexion.h"

#include <sodium.h>

#include <algorithm>

#include "collaboration/canal_scelle.h"

namespace talmeo::collaboration {
namespace {

// Prefixes d with its length as a little-endian base-128 varint: 7 bits per byte, with the high
// bit set on every byte but the last. A 300-byte field gets 0xAC 0x02. Adjacent fields therefore
// cannot shift bytes into each other and give the same MAC input.
std::string avec_longueur(std::string_view d) {
  std::string s;
  for (std::size_t n = d.size();;) {
    unsigned char o = n & 0x7F;
    n >>= 7;
    s += static_cast<char>(n != 0 ? (o | 0x80) : o);
    if (n == 0) break;
  }
  s.append(d);
  return s;
}

// Byte 0 holds the most significant byte; expiry_de reads the same order back.
std::string expiry_octets(std::int64_t expire) {
  std::string s(8, '\0');
  for (int i = 0; i < 8; ++i)
    s[7 - i] = static_cast<char>((static_cast<std::uint64_t>(expire) >> (8 * i)) & 0xFF);
  return s;
}

// Reads only the first 8 bytes of s; each caller first makes sure s is kTailleDefi bytes long.
std::int64_t expiry_de(std::string_view s) {
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | static_cast<unsigned char>(s[i]);
  return static_cast<std::int64_t>(v);
}

}  // namespace

// An empty cle_ means no key has been drawn yet; once drawn, it stays for the life of the object.
const std::string& DefisConnexion::cle() {
  if (cle_.empty()) cle_ = canal::aleatoire(32);
  return cle_;
}

std::string DefisConnexion::mac(std::string_view identifiant, std::string_view adresse,
                                std::string_view expiry, std::string_view sid,
                                std::string_view ya) const {
  // Reads cle_ directly because mac is const. Callers make sure the key exists. The label also
  // separates this MAC input from the "talmeo-yb|" input that scalaire_serveur hashes under the
  // same key.
  return canal::hmac256(cle_, avec_longueur("talmeo-defi-v2") + avec_longueur(identifiant) +
                                  avec_longueur(adresse) + avec_longueur(expiry) +
                                  avec_longueur(sid) + avec_longueur(ya));
}

std::string DefisConnexion::creer(std::string_view identifiant, std::string_view adresse,
                                  std::string_view sid, std::string_view ya,
                                  std::int64_t maintenant) {
  // Called only for its side effect: it draws the key before mac reads cle_.
  cle();
  const std::string expiry = expiry_octets(maintenant + kDureeDefi);
  return expiry + mac(identifiant, adresse, expiry, sid, ya);
}

DefisConnexion::Issue DefisConnexion::verifier(std::string_view defi, std::string_view identifiant,
                                               std::string_view adresse, std::string_view sid,
                                               std::string_view ya, std::int64_t maintenant) const {
  // 40 bytes are the 8 expiry bytes plus the 32 bytes of the MAC. This length check also keeps
  // substr(0, 8) and the offset 8 below in range.
  if (cle_.empty() || defi.size() != kTailleDefi) return Issue::inconnu;
  const std::string attendu = mac(identifiant, adresse, defi.substr(0, 8), sid, ya);
  // Constant-time comparison of the MAC part. It comes before the expiry test, so a forged
  // challenge reports inconnu, never expire.
  if (sodium_memcmp(attendu.data(), defi.data() + 8, attendu.size()) != 0) return Issue::inconnu;
  // An expiry equal to maintenant already counts as expired.
  if (expiry_de(defi) <= maintenant) return Issue::expire;
  if (utilises_.count(std::string(defi)) != 0) return Issue::deja_utilise;
  return Issue::accepte;
}

// Goes through cle() rather than cle_, so this may be the first use of the key.
std::string DefisConnexion::scalaire_serveur(std::string_view defi) {
  return canal::scalaire(canal::hmac512(cle(), std::string("talmeo-yb|").append(defi)));
}

void DefisConnexion::marquer_utilise(std::string_view defi, std::int64_t maintenant) {
  // Expired entries go first; verifier would refuse their challenges as expired anyway.
  std::erase_if(utilises_, [maintenant](const auto& e) { return e.second <= maintenant; });
  // Each entry needs a correct sign-in within one minute: the bound is never reached in use;
  // should it be, the soonest to expire gives way.
  while (utilises_.size() >= kDefisUtilisesMax) {
    utilises_.erase(
        std::min_element(utilises_.begin(), utilises_.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; }));
  }
  // The entry's value is the challenge's own expiry, so the purge above removes it just when
  // verifier starts answering expire instead. A challenge of another length is not stored.
  if (defi.size() == kTailleDefi) utilises_[std::string(defi)] = expiry_de(defi);
}

}  // namespace talmeo::collaboration
