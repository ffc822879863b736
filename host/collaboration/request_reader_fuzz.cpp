// libFuzzer harness: the request reader and header parser on arbitrary bytes, delivered in
// chunks whose sizes come from the input, as a slow or hostile peer would send them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "collaboration/http_request.h"
#include "collaboration/negociation.h"

using namespace talmeo::collaboration;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t pas = 1 + data[0] % 64;  // chunk size when not the full 4096
  const bool entier = data[0] & 0x80;
  std::string_view octets(reinterpret_cast<const char*>(data + 1), size - 1);
  std::size_t pos = 0;
  auto source = [&](char* tampon, std::size_t taille) -> long {
    if (taille > kTailleMorceau) std::abort();
    if (pos >= octets.size()) return 0;
    std::size_t n = std::min(octets.size() - pos, entier ? taille : std::min(taille, pas));
    std::copy_n(octets.data() + pos, n, tampon);
    pos += n;
    return static_cast<long>(n);
  };
  if (auto r = lire_requete(source)) {
    if (r->corps.size() > kLimiteCorps) std::abort();
    if (r->refus != 0 && !r->corps.empty()) std::abort();
    if (r->chemin.find('?') != std::string::npos) std::abort();
    for (char c : r->methode) {
      if (c >= 'a' && c <= 'z') std::abort();
    }
    if (r->accept_encoding) accepte_gzip(*r->accept_encoding);
    if (r->if_none_match) etiquette_correspond(*r->if_none_match, "W/\"abc.1\"");
  }
  analyser_entete(octets);
  lire_bearer(octets);
  lire_longueur(octets);
  accepte_gzip(octets);
  // Whatever the list, the tag it names first (when well formed) must match itself.
  if (etiquette_correspond(octets, octets) && octets.find('"') == std::string_view::npos &&
      octets.find('*') == std::string_view::npos)
    std::abort();
  return 0;
}
