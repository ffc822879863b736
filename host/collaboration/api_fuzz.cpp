// libFuzzer harness: chains of API requests and of the main device's steps within one input
// (scenario_fuzz.h): challenges answered with proofs computed from the model's digests, PIN
// changes, several changes meeting each other's identities, publications, pulls and waits,
// with the invariants checked after each step. Its seeds come from graines_fuzz.h.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "collaboration/graines_fuzz.h"

using namespace talmeo::collaboration;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Every HTTP step of the table is a route of the server.
  for (const auto& e : fuzz::kEtapes) {
    if (!e.methode.empty() && route_api(e.methode, e.chemin) == nullptr) std::abort();
  }
  fuzz::ecrire_graines_si_demande(fuzz::graines_scenarios());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const WifiState modele = fuzz::etat_modele();
  fuzz::Scenario scenario(modele);
  scenario.jouer(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
