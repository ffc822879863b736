// Text helpers of the collaboration server: trimming, ASCII and Unicode lower-casing,
// UTF-8 repair, constant-time comparison, and the query-string decoder of the salt route.
// Pure functions; thread-safe.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace talmeo::collaboration {

// Removes ASCII white space (space, tab, CR, LF, FF, VT) at both ends.
std::string_view rogner(std::string_view s);

std::string majuscules_ascii(std::string_view s);
std::string minuscules_ascii(std::string_view s);

// The first `max` words of a line separated by ASCII white space.
std::vector<std::string_view> decouper_blancs(std::string_view ligne, std::size_t max);

// Decodes UTF-8, replacing every invalid sequence by U+FFFD (one per maximal invalid part).
std::string reparer_utf8(std::string_view octets);

// Unicode lower-casing of valid UTF-8 text (run reparer_utf8 first on untrusted bytes).
// Covers the letters of Latin (basic, Latin-1, Extended-A, the paired letters of
// Extended-B and Additional), Greek, Cyrillic, Armenian, Georgian and full-width Latin,
// with "İ" giving "i̇" as browsers do; other characters are kept.
std::string minuscules_unicode(std::string_view s);

// Equality of two secrets in time that depends only on their length; an empty value or
// two values of different lengths never match.
bool egal_temps_constant(std::string_view a, std::string_view b);

// Value of the first parameter named exactly `nom` in a query string ("a=1&b=2"): "+"
// gives a space, "%" and two hex digits give that byte, any other "%" stays; the bytes are
// then read as UTF-8 with repair. Empty when the parameter is missing.
std::string parametre_requete(std::string_view requete, std::string_view nom);

}  // namespace talmeo::collaboration
