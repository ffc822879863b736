// libFuzzer harness: request bodies of the API routes as a hostile phone would send them,
// deeply nested ones first among them. The body goes the server's way (parsed with the
// nesting bound before the state lock, then handed to the handler), and every value that
// comes out is copied and written back as JSON, where unbounded nesting would overflow the
// stack. The first byte chooses the route (its place among the HTTP routes of the table in
// scenario_fuzz.h); the rest is the body.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "collaboration/graines_fuzz.h"
#include "commands.h"

using namespace talmeo;
using namespace talmeo::collaboration;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::ecrire_graines_si_demande(fuzz::graines_corps());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const WifiState modele = fuzz::etat_modele();
  static const auto routes = fuzz::routes_http();
  const std::string corps(reinterpret_cast<const char*>(data + 1), size - 1);

  JsonLu lu = lire_json_borne(corps);
  if (lu.valide) {
    const json copie = lu.valeur;  // copy and dump recurse once per level: bounded here
    json_compact(copie);
  } else if (!lu.valeur.is_discarded()) {
    std::abort();
  }

  std::optional<json> analyse = analyser_corps(corps);
  WifiState etat = modele;
  const fuzz::EtapeFuzz& route = *routes[data[0] % routes.size()];
  Requete r;
  r.methode = std::string(route.methode);
  r.chemin = std::string(route.chemin);
  r.corps = corps;
  r.jeton = "jeton-gerant";
  r.pair = "192.168.1.9";
  Reponse rep;
  if (!analyse) {
    rep = refus_corps_imbrique(r.chemin);
    if (rep.code != 400) std::abort();
  } else {
    if (!analyse->is_object()) std::abort();
    ContexteApi c{fuzz::kDebut, [](const WifiState&) {}, &*analyse};
    rep = route_api(r.methode, r.chemin)(etat, r, c);
  }
  json_compact(contenu_fichier_etat(etat));
  Requete copie;
  copie.jeton = "jeton-gerant";
  api_snapshot(etat, copie, ContexteApi{fuzz::kDebut, {}, nullptr});
  return 0;
}
