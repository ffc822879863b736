// Text helpers: UTF-8 repair, lower-casing, query decoding and secret comparison.
#include "collaboration/texte.h"

#include <gtest/gtest.h>

namespace talmeo::collaboration {
namespace {

TEST(Texte, ReparationUtf8) {
  // Each case pairs an input with the output expected. Overlong C0 AF gives two replacements,
  // since C0 never starts a sequence. For ED A0 80, ED caps its second byte at 9F, so ED, A0 and
  // 80 are replaced one by one, giving three. F4 90 80 80 gives four in the same way.
  const std::pair<std::string, std::string> cas[] = {
      {"abc", "abc"},
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {"\xC3", "\xEF\xBF\xBD"},  // truncated at the end
      {"\xE2\x82"
       "x",
       "\xEF\xBF\xBD"
       "x"},                                     // one replacement for the maximal part
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},                  // surrogate
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},                                  // emoji kept
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // above U+10FFFF
      {"\xEF\xBF\xBD", "\xEF\xBF\xBD"},
  };
  for (const auto& [entree, attendu] : cas) EXPECT_EQ(reparer_utf8(entree), attendu) << entree;
}

TEST(Texte, MinusculesUnicode) {
  // Ø (D8) lowers while × (D7) stays as it is. Σ gives non-final σ. İ expands to two code points.
  // ß has no lower-case change.
  const std::pair<std::string, std::string> cas[] = {
      {"ANA Dupont", "ana dupont"},
      {"\xC3\x89LISE", "\xC3\xA9lise"},                          // ÉLISE
      {"\xC5\x92UVRE", "\xC5\x93uvre"},                          // ŒUVRE
      {"\xC3\x98\xC3\x97", "\xC3\xB8\xC3\x97"},                  // Ø kept apart from ×
      {"\xD0\x98\xD0\xA0\xD0\x90", "\xD0\xB8\xD1\x80\xD0\xB0"},  // ИРА
      {"\xCE\xA3\xCE\x9F", "\xCF\x83\xCE\xBF"},                  // ΣΟ
      {"\xC4\xB0", "i\xCC\x87"},                                 // İ
      {"\xC3\x9F", "\xC3\x9F"},                                  // ß unchanged
  };
  for (const auto& [entree, attendu] : cas)
    EXPECT_EQ(minuscules_unicode(entree), attendu) << entree;
}

TEST(Texte, ParametreDeRequete) {
  struct Cas {
    std::string requete, attendu;
  };
  // First occurrence wins and the key match is case-sensitive. A lone '%' or bad hex is kept as it
  // is, %FF is repaired to U+FFFD, later '=' stay in the value, and "%2B" gives a literal plus
  // while '+' gives a space.
  const Cas cas[] = {
      {"identifiant=ana", "ana"},
      {"a=1&identifiant=b%C3%A9a+x&identifiant=autre",
       "b\xC3\xA9"
       "a x"},
      {"identifiant", ""},
      {"identifiant=", ""},
      {"Identifiant=x", ""},
      {"identifiant=100%&x", "100%"},
      {"identifiant=%zz%4", "%zz%4"},
      {"identifiant=%FF", "\xEF\xBF\xBD"},
      {"identifiant=a=b", "a=b"},
      {"", ""},
      {"&&identifiant=%2B", "+"},
  };
  for (const auto& c : cas)
    EXPECT_EQ(parametre_requete(c.requete, "identifiant"), c.attendu) << c.requete;
}

TEST(Texte, ComparaisonDeSecrets) {
  EXPECT_TRUE(egal_temps_constant("abc", "abc"));
  EXPECT_FALSE(egal_temps_constant("abc", "abd"));
  EXPECT_FALSE(egal_temps_constant("abc", "abcd"));
  // Empty secrets never match, even when both sides are empty.
  EXPECT_FALSE(egal_temps_constant("", ""));
}

}  // namespace
}  // namespace talmeo::collaboration
