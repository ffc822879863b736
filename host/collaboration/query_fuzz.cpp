// libFuzzer harness: the query decoder, UTF-8 repair and lower-casing on arbitrary bytes.
// Checks that repaired text is stable (valid UTF-8 stays as it is) and that lower-casing
// keeps it valid.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "collaboration/static_files.h"
#include "collaboration/texte.h"

using namespace talmeo::collaboration;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view entree(reinterpret_cast<const char*>(data), size);
  const std::string valeur = parametre_requete(entree, "identifiant");
  if (reparer_utf8(valeur) != valeur) std::abort();
  const std::string repare = reparer_utf8(entree);
  if (reparer_utf8(repare) != repare) std::abort();
  const std::string bas = minuscules_unicode(repare);
  if (reparer_utf8(bas) != bas) std::abort();
  rogner(entree);
  const std::string marque = inserer_marqueur(repare);
  if (marque.size() < repare.size() + kMarqueur.size()) std::abort();
  type_selon_extension(entree);
  return 0;
}
