// libFuzzer harness: the API handlers and the snapshot merge on arbitrary JSON bodies, so
// that no value of an unexpected type can throw or corrupt the state. The first byte
// chooses the route; the rest is the body (or the published snapshot).
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

#include "collaboration/wifi_api.h"

using namespace talmeo::collaboration;

namespace {

WifiState etat_initial() {
  WifiState e;
  e.comptes = json::parse(R"([
    {"id":"c1","identifiant":"g","role":"gestionnaire","actif":true,"pin_hash_hex":"p","premier_acces":true},
    {"id":"c2","identifiant":"o","role":"operateur","actif":true,"pin_hash_hex":"p","mot_de_passe_hash_hex":"m"},
    {"id":"c3","identifiant":"l","actif":false}, 5, "x"])");
  e.invitations =
      json::parse(R"([{"code":"1","statut":"active","collaborateur_id":"c1","expire_le_ms":5},
    {"code":"2","statut":"active","identifiant":"G"}, 3])");
  e.tables = TablesCopie::depuis_json(
      json::parse(R"({"t":[{"id":"a","version_enregistrement":3},{"id":"b"},7],"u":"x"})"));
  e.tombstones = json::parse(R"([{"table":"t","id":"z"},1])");
  e.sessions = json::parse(R"([{"token":"t1","compte_id":"c1","expire_le_ms":9000000000000,
    "derniere_activite_ms":1000},{"token":"t2","compte_id":"c2","expire_le_ms":9000000000000,
    "derniere_activite_ms":1000}, 4])");
  return e;
}

// The snapshot answer for the request's negotiation headers; a gzip answer must inflate to
// exactly the plain one, a 304 must carry no body.
void lire_copie(WifiState& etat, Requete r, const ContexteApi& c, std::uint8_t choix) {
  if (choix & 1) r.accept_encoding = r.corps.substr(0, r.corps.size() / 2);
  if (choix & 2) r.if_none_match = r.corps.substr(r.corps.size() / 2);
  Reponse rep = api_snapshot(etat, r, c);
  if (rep.finir) std::exchange(rep.finir, nullptr)(rep);
  if (rep.code == 304 && rep.taille() != 0) std::abort();
  const bool gzip = std::any_of(rep.entetes.begin(), rep.entetes.end(),
                                [](const auto& e) { return e.first == "Content-Encoding"; });
  if (!gzip) return;
  Requete simple = r;
  simple.accept_encoding.reset();
  simple.if_none_match.reset();
  const std::string attendu = api_snapshot(etat, simple, c).corps_entier();
  const std::string gz = rep.corps_entier();
  std::string sortie(attendu.size() + 1, '\0');
  z_stream z{};
  if (inflateInit2(&z, 15 + 16) != Z_OK) std::abort();
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
  z.avail_in = static_cast<uInt>(gz.size());
  z.next_out = reinterpret_cast<Bytef*>(sortie.data());
  z.avail_out = static_cast<uInt>(sortie.size());
  const int code = inflate(&z, Z_FINISH);
  sortie.resize(z.total_out);
  const bool entier = code == Z_STREAM_END && z.avail_in == 0;
  inflateEnd(&z);
  if (!entier || sortie != attendu) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const WifiState modele = etat_initial();
  WifiState etat = modele;
  Requete r;
  r.corps.assign(reinterpret_cast<const char*>(data + 1), size - 1);
  r.requete = r.corps;
  r.jeton = (data[0] & 0x10) ? "t2" : "t1";
  ContexteApi c{2000 + (data[0] >> 5) * 200000, [](const WifiState&) {}};
  switch (data[0] % 8) {
    case 0:
      api_salt(etat, r, c);
      break;
    case 1:
      api_rejoindre(etat, r, c);
      break;
    case 2:
      api_login(etat, r, c);
      break;
    case 3:
      lire_copie(etat, r, c, data[0] >> 3);
      break;
    case 4:
      api_mutate(etat, r, c);
      api_mutate(etat, r, c);
      break;
    case 5:
      api_logout(etat, r, c);
      break;
    case 6: {
      auto v = json::parse(r.corps, nullptr, false);
      if (!v.is_discarded()) appliquer_snapshot(etat, v);
      lire_copie(etat, r, c, 1);
      break;
    }
    default: {
      auto v = json::parse(r.corps, nullptr, false);
      if (!v.is_discarded()) restaurer_etat(etat, v, c.maintenant);
      tirer_mutations(etat, c.maintenant);
      break;
    }
  }
  json_compact(contenu_fichier_etat(etat));
  json_compact(document_etat(etat, true, c.maintenant));
  return 0;
}
