/*
 * Implements the server's text helpers around one strict UTF-8 decoder, decoder_un. reparer_utf8
 * uses it to copy each valid sequence byte for byte and to put one U+FFFD in place of each invalid
 * part. minuscules_unicode uses it to decode each code point, map it through the minuscule table
 * and re-encode it. parametre_requete splits a query string on '&' and percent-decodes the value
 * through decoder_valeur, which ends in reparer_utf8, so the value it returns is valid UTF-8. No
 * state is shared: each function reads only its arguments.
 */
#include "collaboration/texte.h"

#include <cstdint>

namespace talmeo::collaboration {
namespace {

// Only these six ASCII bytes count as white space; bytes at 0x80 or above never do, so trimming
// and splitting never cut into a multibyte UTF-8 sequence.
bool blanc(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// Picks 1 to 4 bytes by range; e.g. U+00E9 is below 0x800, giving 0xC0|(0xE9>>6)=0xC3 and then
// 0x80|(0xE9&0x3F)=0xA9. The value must be a Unicode scalar; callers here pass only results of
// decoder_un or minuscule, or constants.
void ajouter_utf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

constexpr std::uint32_t kRemplacement = 0xFFFD;

// Decodes one code point at s[i]; on an invalid sequence returns kRemplacement and
// advances over the maximal part that could have begun a valid sequence (at least 1 byte).
std::uint32_t decoder_un(std::string_view s, std::size_t& i) {
  auto octet = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = octet(i);
  if (c < 0x80) {
    ++i;
    return c;
  }
  std::size_t n;
  std::uint32_t cp;
  // E0 requires A0 or more and F0 requires 90 or more, which rejects overlong forms; F4 capped at
  // 8F rejects anything above U+10FFFF.
  unsigned char bas = 0x80, haut = 0xBF;  // allowed range of the second byte
  // C0 and C1 are left out because they can only start overlong two-byte forms; they, F5 to FF and
  // stray continuation bytes 80 to BF all take the else branch, which consumes one byte.
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    cp = c & 0x0F;
    if (c == 0xE0) bas = 0xA0;
    if (c == 0xED) haut = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    cp = c & 0x07;
    if (c == 0xF0) bas = 0x90;
    if (c == 0xF4) haut = 0x8F;
  } else {
    ++i;
    return kRemplacement;
  }
  // k counts the accepted bytes, lead included. A byte that is out of range is not consumed, so it
  // starts the next sequence; e.g. E2 82 'x' stops with k=2, returns U+FFFD, and 'x' is read next.
  std::size_t k = 1;
  for (; k < n; ++k) {
    if (i + k >= s.size()) break;
    unsigned char b = octet(i + k);
    unsigned char min = k == 1 ? bas : 0x80, max = k == 1 ? haut : 0xBF;
    if (b < min || b > max) break;
    cp = (cp << 6) | (b & 0x3F);
  }
  i += k;
  return k == n ? cp : kRemplacement;
}

std::uint32_t minuscule(std::uint32_t c) {
  auto paire = [c](std::uint32_t debut, std::uint32_t fin) {
    // Upper case at even offsets from `debut`, lower case right after.
    return c >= debut && c <= fin && (c - debut) % 2 == 0;
  };
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  // Latin-1 capitals shift by 32, except 0xD7 (multiplication sign); 0xDF (ß) lies outside the
  // range and is kept.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  if (c == 0x178) return 0xFF;
  // E.g. 0x152 (Œ): 0x152-0x14A=8 is even, so it becomes 0x153 (œ); odd offsets are already lower
  // case and fall through.
  if (paire(0x100, 0x12F) || paire(0x132, 0x137) || paire(0x139, 0x148) || paire(0x14A, 0x177) ||
      paire(0x179, 0x17E) || paire(0x1CD, 0x1DC) || paire(0x1DE, 0x1EF) || paire(0x1F8, 0x21F) ||
      paire(0x222, 0x233)) {
    return c + 1;
  }
  // The upper-case form of these triplets lowers by +2; the title-case form that follows it lowers
  // by +1.
  if (c == 0x1C4 || c == 0x1C7 || c == 0x1CA || c == 0x1F1) return c + 2;
  if (c == 0x1C5 || c == 0x1C8 || c == 0x1CB || c == 0x1F2) return c + 1;
  if (c == 0x386) return 0x3AC;
  if (c >= 0x388 && c <= 0x38A) return c + 37;
  if (c == 0x38C) return 0x3CC;
  if (c == 0x38E || c == 0x38F) return c + 63;
  // 0x3A2 is skipped. 0x3A3 (Σ) always gives 0x3C3 (σ) and never the final form.
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  if (c >= 0x410 && c <= 0x42F) return c + 32;
  if (c == 0x4C0) return 0x4CF;
  if (paire(0x460, 0x480) || paire(0x48A, 0x4BE) || paire(0x4D0, 0x52E)) return c + 1;
  if (c >= 0x4C1 && c <= 0x4CD && (c - 0x4C1) % 2 == 0) return c + 1;
  if (c >= 0x531 && c <= 0x556) return c + 48;
  // 0x10A0+7264 gives 0x2D00, the start of the lower-case block.
  if (c >= 0x10A0 && c <= 0x10C5) return c + 7264;
  if (paire(0x1E00, 0x1E94) || paire(0x1EA0, 0x1EFE)) return c + 1;
  if (c == 0x1E9E) return 0xDF;
  if (c >= 0xFF21 && c <= 0xFF3A) return c + 32;
  return c;
}

int valeur_hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// '+' becomes a space before any percent decoding, so "%2B" still yields a literal '+'. A '%'
// without two hex digits after it is copied as it is.
std::string decoder_valeur(std::string_view v) {
  std::string octets;
  octets.reserve(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '+') {
      octets += ' ';
    } else if (v[i] == '%' && i + 2 < v.size() && valeur_hex(v[i + 1]) >= 0 &&
               valeur_hex(v[i + 2]) >= 0) {
      octets += static_cast<char>(valeur_hex(v[i + 1]) * 16 + valeur_hex(v[i + 2]));
      i += 2;
    } else {
      octets += v[i];
    }
  }
  return reparer_utf8(octets);
}

}  // namespace

std::string_view rogner(std::string_view s) {
  while (!s.empty() && blanc(s.front())) s.remove_prefix(1);
  while (!s.empty() && blanc(s.back())) s.remove_suffix(1);
  return s;
}

std::string majuscules_ascii(std::string_view s) {
  std::string r(s);
  for (char& c : r) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return r;
}

std::string minuscules_ascii(std::string_view s) {
  std::string r(s);
  for (char& c : r) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return r;
}

// Stops after `max` words; any text after the last word taken is not returned. The views point
// into `ligne` and must not outlive it.
std::vector<std::string_view> decouper_blancs(std::string_view ligne, std::size_t max) {
  std::vector<std::string_view> mots;
  std::size_t i = 0;
  while (mots.size() < max) {
    while (i < ligne.size() && blanc(ligne[i])) ++i;
    if (i >= ligne.size()) break;
    std::size_t debut = i;
    while (i < ligne.size() && !blanc(ligne[i])) ++i;
    mots.push_back(ligne.substr(debut, i - debut));
  }
  return mots;
}

std::string reparer_utf8(std::string_view octets) {
  std::string out;
  out.reserve(octets.size());
  std::size_t i = 0;
  while (i < octets.size()) {
    // Runs of ASCII are copied as they are.
    std::size_t debut = i;
    while (i < octets.size() && static_cast<unsigned char>(octets[i]) < 0x80) ++i;
    out.append(octets.substr(debut, i - debut));
    if (i >= octets.size()) break;
    debut = i;
    std::uint32_t cp = decoder_un(octets, i);
    // A real U+FFFD in the input also decodes to kRemplacement, so it is recognised by its three
    // bytes EF BF BD and copied; anything else that gives kRemplacement gets one new U+FFFD for
    // the bytes consumed. E.g. C0 AF gives two, one per byte.
    if (cp == kRemplacement && !(i - debut == 3 && octets.substr(debut, 3) == "\xEF\xBF\xBD")) {
      ajouter_utf8(out, kRemplacement);
    } else {
      out.append(octets.substr(debut, i - debut));
    }
  }
  return out;
}

std::string minuscules_unicode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    // Invalid bytes give U+FFFD through decoder_un, so the output is valid UTF-8 even when the
    // input is not.
    std::uint32_t c = decoder_un(s, i);
    if (c == 0x130) {  // "İ" lower-cases to "i" followed by a combining dot above
      out += 'i';
      ajouter_utf8(out, 0x307);
    } else {
      ajouter_utf8(out, minuscule(c));
    }
  }
  return out;
}

bool egal_temps_constant(std::string_view a, std::string_view b) {
  // An empty value never matches, not even another empty one. The XORs are ORed together so the
  // loop runs over every byte with no early exit.
  if (a.empty() || a.size() != b.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  }
  return difference == 0;
}

// `debut <= size` lets an empty trailing part be examined. Parts left empty by "&&" have an empty
// key. Keys are compared raw and case-sensitively, and the first match wins; the value is split
// only at the first '=', so "a=b" is kept whole.
std::string parametre_requete(std::string_view requete, std::string_view nom) {
  std::size_t debut = 0;
  while (debut <= requete.size()) {
    std::size_t fin = requete.find('&', debut);
    std::string_view partie =
        requete.substr(debut, fin == std::string_view::npos ? std::string_view::npos : fin - debut);
    auto egal = partie.find('=');
    std::string_view cle = partie.substr(0, egal);
    if (cle == nom) {
      return egal == std::string_view::npos ? std::string()
                                            : decoder_valeur(partie.substr(egal + 1));
    }
    if (fin == std::string_view::npos) break;
    debut = fin + 1;
  }
  return {};
}

}  // namespace talmeo::collaboration
