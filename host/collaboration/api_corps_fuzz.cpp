// libFuzzer harness: request bodies of the API routes as a hostile phone would send them,
// deeply nested ones first among them. The body goes the server's way (parsed with the
// nesting bound before the state lock, then handed to the handler), and every value that
// comes out is copied and written back as JSON, where unbounded nesting would overflow the
// stack. The first byte chooses the route; the rest is the body.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>

#include "collaboration/wifi_api.h"
#include "commands.h"

using namespace talmeo;
using namespace talmeo::collaboration;

namespace {

WifiState etat_initial() {
  WifiState e;
  e.comptes = json::parse(R"([
    {"id":"c1","identifiant":"g","role":"gestionnaire","actif":true,"pin_hash_hex":"p"},
    {"id":"c2","identifiant":"o","role":"operateur","actif":true,"pin_hash_hex":"p","premier_acces":true}])");
  e.invitations = json::parse(
      R"([{"code":"1","statut":"active","collaborateur_id":"c1","expire_le_ms":9000000000000}])");
  e.tables = TablesCopie::depuis_json(
      json::parse(R"({"ventes_comptoir":[{"id":"a","version_enregistrement":3}]})"));
  e.sessions = json::parse(
      R"([{"token":"t1","compte_id":"c1","expire_le_ms":9000000000000,"derniere_activite_ms":1000}])");
  return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const WifiState modele = etat_initial();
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
  Requete r;
  r.methode = "POST";
  r.corps = corps;
  r.jeton = "t1";
  r.pair = "192.168.1.9";
  const char* chemins[] = {"/api/wifi/rejoindre", "/api/wifi/defi", "/api/wifi/login",
                           "/api/wifi/changer-acces", "/api/wifi/mutate"};
  r.chemin = chemins[data[0] % std::size(chemins)];
  Reponse rep;
  if (!analyse) {
    rep = refus_corps_imbrique(r.chemin);
    if (rep.code != 400) std::abort();
  } else {
    if (!analyse->is_object()) std::abort();
    ContexteApi c{2000, [](const WifiState&) {}, &*analyse};
    rep = route_api("POST", r.chemin)(etat, r, c);
  }
  json_compact(contenu_fichier_etat(etat));
  Requete copie;
  copie.jeton = "t1";
  api_snapshot(etat, copie, ContexteApi{2000, {}, nullptr});
  return 0;
}
