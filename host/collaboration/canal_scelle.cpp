/*
 * Implements the sealed channel's key exchange and sealing over libsodium. Each function that
 * calls into the library first runs initialiser, so whichever entry point a thread reaches first
 * sets it up once. Sign-in goes generateur, then scalaire and multiplier for each side's point and
 * the shared point, then isk and deriver_cles. The two keys then feed sceller and ouvrir, which
 * build their nonce the same way from the counter.
 */
#include "collaboration/canal_scelle.h"

#include <sodium.h>

#include <mutex>
#include <stdexcept>

namespace talmeo::collaboration::canal {
namespace {

constexpr std::string_view kDsi = "CPaceRistretto255";
constexpr std::size_t kBlocSha512 = 128;

void initialiser() {
  // If sodium_init fails, the exception leaves the flag unset, so a later call tries again.
  static std::once_flag fait;
  std::call_once(fait, [] {
    if (sodium_init() < 0) throw std::runtime_error("libsodium indisponible");
  });
}

const unsigned char* u(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}
unsigned char* u(std::string& s) { return reinterpret_cast<unsigned char*>(s.data()); }

// Little-endian base 128, 7 bits per byte, with the high bit set while more bytes follow: 300
// gives 0xAC 0x02, and 0 still gives the single byte 0x00 thanks to the do-while.
std::string leb128(std::size_t n) {
  std::string sortie;
  do {
    unsigned char octet = n & 0x7F;
    n >>= 7;
    if (n != 0) octet |= 0x80;
    sortie += static_cast<char>(octet);
  } while (n != 0);
  return sortie;
}

std::string prepend_len(std::string_view d) { return leb128(d.size()) + std::string(d); }

std::string sha512(std::string_view d) {
  std::string h(crypto_hash_sha512_BYTES, '\0');
  crypto_hash_sha512(u(h), u(d), d.size());
  return h;
}

// Bytes 0 to 3 stay zero and bytes 4 to 11 hold the counter, least significant first: counter 5
// gives 00 00 00 00 05 followed by seven zeros.
std::string nonce(std::uint64_t compteur) {
  std::string n(crypto_aead_chacha20poly1305_ietf_NPUBBYTES, '\0');
  for (int i = 0; i < 8; ++i) n[4 + i] = static_cast<char>((compteur >> (8 * i)) & 0xFF);
  return n;
}

}  // namespace

std::string generateur(std::string_view prs, std::string_view ci, std::string_view sid) {
  initialiser();
  const std::size_t occupe = prepend_len(prs).size() + prepend_len(kDsi).size();
  // Pads so that the DSI, PRS and padding parts end exactly on the first 128-byte SHA-512 block.
  // With a 64-character PRS, occupe = 18 + 65 = 83 and zpad = 44, whose prefixed form takes 45
  // bytes, for 128 in all. With 128 characters the length needs two LEB128 bytes, occupe = 148 and
  // zpad falls to 0.
  const std::size_t zpad = occupe + 1 < kBlocSha512 ? kBlocSha512 - 1 - occupe : 0;
  const std::string chaine = prepend_len(kDsi) + prepend_len(prs) +
                             prepend_len(std::string(zpad, '\0')) + prepend_len(ci) +
                             prepend_len(sid);
  const std::string h = sha512(chaine);
  std::string g(crypto_core_ristretto255_BYTES, '\0');
  crypto_core_ristretto255_from_hash(u(g), u(h));
  return g;
}

std::string scalaire(std::string_view uniforme64) {
  initialiser();
  // Any length but 64 is refused, so scalar_reduce never reads past a short input.
  if (uniforme64.size() != crypto_core_ristretto255_NONREDUCEDSCALARBYTES)
    throw std::invalid_argument("scalaire : 64 octets attendus");
  std::string s(crypto_core_ristretto255_SCALARBYTES, '\0');
  crypto_core_ristretto255_scalar_reduce(u(s), u(uniforme64));
  return s;
}

std::optional<std::string> multiplier(std::string_view s, std::string_view point) {
  initialiser();
  // The size checks run before is_valid_point, which reads 32 bytes.
  if (s.size() != kTailleScalaire || point.size() != kTaillePoint ||
      crypto_core_ristretto255_is_valid_point(u(point)) != 1)
    return std::nullopt;
  std::string q(crypto_scalarmult_ristretto255_BYTES, '\0');
  // libsodium returns nonzero when the product is the identity, which the exchange must refuse.
  if (crypto_scalarmult_ristretto255(u(q), u(s), u(point)) != 0) return std::nullopt;
  return q;
}

std::string isk(std::string_view sid, std::string_view k, std::string_view ya, std::string_view ada,
                std::string_view yb, std::string_view adb) {
  initialiser();
  const std::string dsi_isk = std::string(kDsi) + "_ISK";
  // Length prefixes keep the parts' boundaries unambiguous; the empty ADa still adds one 0x00
  // byte.
  return sha512(prepend_len(dsi_isk) + prepend_len(sid) + prepend_len(k) + prepend_len(ya) +
                prepend_len(ada) + prepend_len(yb) + prepend_len(adb));
}

std::string hmac256(std::string_view cle, std::string_view message) {
  initialiser();
  crypto_auth_hmacsha256_state etat;
  crypto_auth_hmacsha256_init(&etat, u(cle), cle.size());
  crypto_auth_hmacsha256_update(&etat, u(message), message.size());
  std::string mac(crypto_auth_hmacsha256_BYTES, '\0');
  crypto_auth_hmacsha256_final(&etat, u(mac));
  return mac;
}

std::string hmac512(std::string_view cle, std::string_view message) {
  initialiser();
  crypto_auth_hmacsha512_state etat;
  crypto_auth_hmacsha512_init(&etat, u(cle), cle.size());
  crypto_auth_hmacsha512_update(&etat, u(message), message.size());
  std::string mac(crypto_auth_hmacsha512_BYTES, '\0');
  crypto_auth_hmacsha512_final(&etat, u(mac));
  return mac;
}

Cles deriver_cles(std::string_view cle_isk) {
  // HKDF-SHA-256 (RFC 5869) for one 32-byte block: T(1) = HMAC(PRK, info || 0x01).
  const std::string prk = hmac256("talmeo-canal-v1", cle_isk);
  // Both keys come from one PRK and differ only by label. A request and its answer, sealed with
  // the same counter, therefore never share a key and nonce.
  return Cles{hmac256(prk, std::string("telephone") + '\x01'),
              hmac256(prk, std::string("hote") + '\x01')};
}

std::string sceller(std::string_view cle, std::uint64_t compteur, std::string_view ad,
                    std::string_view clair) {
  initialiser();
  if (cle.size() != crypto_aead_chacha20poly1305_ietf_KEYBYTES)
    throw std::invalid_argument("sceller : clé de 32 octets attendue");
  // Room for the ciphertext, as long as the plain text, plus the 16-byte tag; nsec is unused and
  // passed null.
  std::string sortie(clair.size() + crypto_aead_chacha20poly1305_ietf_ABYTES, '\0');
  unsigned long long longueur = 0;
  const std::string n = nonce(compteur);
  crypto_aead_chacha20poly1305_ietf_encrypt(u(sortie), &longueur, u(clair), clair.size(), u(ad),
                                            ad.size(), nullptr, u(n), u(cle));
  sortie.resize(static_cast<std::size_t>(longueur));
  return sortie;
}

std::optional<std::string> ouvrir(std::string_view cle, std::uint64_t compteur, std::string_view ad,
                                  std::string_view scelle) {
  initialiser();
  // Input shorter than a tag is refused before the subtraction below could wrap around.
  if (cle.size() != crypto_aead_chacha20poly1305_ietf_KEYBYTES ||
      scelle.size() < crypto_aead_chacha20poly1305_ietf_ABYTES)
    return std::nullopt;
  std::string clair(scelle.size() - crypto_aead_chacha20poly1305_ietf_ABYTES, '\0');
  unsigned long long longueur = 0;
  const std::string n = nonce(compteur);
  if (crypto_aead_chacha20poly1305_ietf_decrypt(u(clair), &longueur, nullptr, u(scelle),
                                                scelle.size(), u(ad), ad.size(), u(n), u(cle)) != 0)
    return std::nullopt;
  clair.resize(static_cast<std::size_t>(longueur));
  return clair;
}

std::string aleatoire(std::size_t n) {
  initialiser();
  std::string s(n, '\0');
  randombytes_buf(s.data(), n);
  return s;
}

std::string hex(std::string_view octets) {
  std::string s;
  s.reserve(octets.size() * 2);
  for (unsigned char o : octets) {
    s += "0123456789abcdef"[o >> 4];
    s += "0123456789abcdef"[o & 15];
  }
  return s;
}

// Upper-case digits are accepted too, so "AB" and "ab" both give 0xAB; an empty text gives an
// empty string.
std::optional<std::string> depuis_hex(std::string_view texte) {
  auto valeur = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  if (texte.size() % 2 != 0) return std::nullopt;
  std::string s(texte.size() / 2, '\0');
  for (std::size_t i = 0; i < s.size(); ++i) {
    const int fort = valeur(texte[2 * i]), faible = valeur(texte[2 * i + 1]);
    if (fort < 0 || faible < 0) return std::nullopt;
    s[i] = static_cast<char>((fort << 4) | faible);
  }
  return s;
}

}  // namespace talmeo::collaboration::canal
