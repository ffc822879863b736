// The sealed channel between a phone and the collaboration server: a password-authenticated
// key exchange keyed by the account's stored digests, then every request and answer sealed.
// Pure functions over libsodium; thread-safe.
//
// Sign-in (CPace over ristretto255, after the CFRG draft; the phone is the initiator A, the
// server the responder B):
//   PRS  = pin_hash_hex || mot_de_passe_hash_hex   (ASCII; the second empty without password)
//   CI   = the identifier, trimmed and lower-cased (UTF-8)
//   sid  = 16 random bytes drawn by the phone
//   g    = ristretto255_from_hash(SHA-512(lv_cat("CPaceRistretto255", PRS, zpad, CI, sid)))
//          zpad: zero bytes up to 128 - 1 - len(prepend_len(PRS)) - len(prepend_len(DSI))
//   Ya = ya*g (ya random), Yb = yb*g; K = ya*Yb = yb*Ya (refused when it is the identity)
//   ISK  = SHA-512(lv_cat("CPaceRistretto255_ISK", sid, K) || lv_cat(Ya, ADa) || lv_cat(Yb, ADb))
//          ADa = "" and ADb = the challenge's bytes (which bind the address and the expiry)
//   keys = HKDF-SHA-256(IKM = ISK, salt = "talmeo-canal-v1", info = "telephone" | "hote", 32)
// lv_cat concatenates each part preceded by its length in LEB128.
// A wrong PIN or password only yields other keys: the first sealed message does not open.
//
// Sealing: ChaCha20-Poly1305 (IETF) under the key of the direction, nonce = 4 zero bytes and
// the request's counter as 8 bytes little-endian; associated data = the session id (ASCII).
// An answer is sealed under the server's key with the counter of the request it answers.
//
// Test vectors: web/collaboration/vecteursCanal.json, checked here (canal_scelle_test.cpp) and
// by the phone's implementation (web/collaboration/canal.test.ts).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace talmeo::collaboration::canal {

// Byte strings are held in std::string.
inline constexpr std::size_t kTaillePoint = 32;
inline constexpr std::size_t kTailleScalaire = 32;
inline constexpr std::size_t kTailleSid = 16;
inline constexpr std::size_t kTailleTag = 16;

// The generator for a password-related string, a channel identifier and a session id.
std::string generateur(std::string_view prs, std::string_view ci, std::string_view sid);
// A scalar from 64 uniform bytes (reduced modulo the group order).
std::string scalaire(std::string_view uniforme64);
// scalar * point; nullopt when the point is not a valid encoding or the result is the identity.
std::optional<std::string> multiplier(std::string_view scalaire, std::string_view point);
// The intermediate session key.
std::string isk(std::string_view sid, std::string_view k, std::string_view ya, std::string_view ada,
                std::string_view yb, std::string_view adb);

struct Cles {
  std::string telephone;  // seals the phone's requests
  std::string hote;       // seals the server's answers
};
Cles deriver_cles(std::string_view isk);

// Sealed `clair` (ciphertext followed by its 16-byte tag).
std::string sceller(std::string_view cle, std::uint64_t compteur, std::string_view ad,
                    std::string_view clair);
// The plain text, or nullopt when the tag does not match.
std::optional<std::string> ouvrir(std::string_view cle, std::uint64_t compteur, std::string_view ad,
                                  std::string_view scelle);

// HMAC-SHA-256 and HMAC-SHA-512 (raw bytes), and random bytes from the system's source.
std::string hmac256(std::string_view cle, std::string_view message);
std::string hmac512(std::string_view cle, std::string_view message);
std::string aleatoire(std::size_t n);

// Lower-case hexadecimal, and back (nullopt for odd length or another character).
std::string hex(std::string_view octets);
std::optional<std::string> depuis_hex(std::string_view texte);

}  // namespace talmeo::collaboration::canal
