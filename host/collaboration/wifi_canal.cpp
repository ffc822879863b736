/*
 * Carries the session routes over a sealed channel: a request body is the session token's raw
 * bytes, an 8-byte counter, then a sealed payload. traiter_canal holds coeur.mutex while it finds
 * the token's channel keys, binds them to the peer's address, opens the payload with the phone's
 * key and refuses replayed counters. It then hands the inner request to one of four session
 * handlers, with the parsed body and persistence callbacks. After the lock is released it runs the
 * answer's finir step, then seals status, ETag and gzip body with the host's key under the same
 * counter.
 */
#include "collaboration/wifi_canal.h"

#include <zlib.h>

#include <array>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "collaboration/canal_scelle.h"
#include "collaboration/wifi_api.h"
#include "collaboration/wifi_server.h"

namespace talmeo::collaboration {
namespace {

// Width of the replay window: a counter at most this far below the highest accepted one is still
// taken, once.
constexpr std::uint64_t kFenetre = 64;

struct RouteScellee {
  std::string_view chemin;
  std::string_view methode;
};
// The only routes reachable through the channel; the handler's method comes from this table, not
// from the phone.
constexpr std::array<RouteScellee, 4> kRoutesScellees{{
    {"/api/wifi/snapshot", "GET"},
    {"/api/wifi/mutate", "POST"},
    {"/api/wifi/logout", "POST"},
    {"/api/wifi/changer-acces", "POST"},
}};

// Little-endian: bytes 01 00 00 00 00 00 00 00 read as 1; the caller passes exactly 8 bytes.
std::uint64_t lire_compteur(std::string_view octets) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(octets[i]);
  return v;
}

// Linear scan over every session, whatever its state.
bool session_connue(const WifiState& etat, const std::string& jeton) {
  for (const auto& s : etat.sessions) {
    if (s.is_object() && texte_de(s, "token") == jeton) return true;
  }
  return false;
}

}  // namespace

// Example: plus_haut 10, counter 12 gives d 2, so the old highest (10) lands on bit 1; then 11
// takes bit 0 once, and 12 again has ecart 0 and is refused.
bool CanalSession::accepter(std::uint64_t compteur) {
  if (compteur > plus_haut) {
    const std::uint64_t d = compteur - plus_haut;
    // Bit i stands for counter plus_haut - 1 - i: the old ones move d places down.
    vus = d >= kFenetre ? 0 : vus << d;
    // At d == 64 the old highest still fits on bit 63; beyond that it leaves the window.
    if (d <= kFenetre) vus |= std::uint64_t{1} << (d - 1);
    plus_haut = compteur;
    return true;
  }
  const std::uint64_t ecart = plus_haut - compteur;
  if (ecart == 0 || ecart > kFenetre) return false;
  const std::uint64_t bit = std::uint64_t{1} << (ecart - 1);
  if (vus & bit) return false;
  vus |= bit;
  return true;
}

bool route_scellee(std::string_view chemin) {
  for (const auto& r : kRoutesScellees) {
    if (r.chemin == chemin) return true;
  }
  return false;
}

// 15 + 16 window bits ask zlib for a gzip wrapper; the output is sized from deflateBound with room
// for the header, so one Z_FINISH call must end the stream or it throws.
std::string gzip_complet(std::string_view texte) {
  z_stream z{};
  if (deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("compression indisponible");
  std::string sortie(deflateBound(&z, static_cast<uLong>(texte.size())) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(texte.data()));
  z.avail_in = static_cast<uInt>(texte.size());
  z.next_out = reinterpret_cast<Bytef*>(sortie.data());
  z.avail_out = static_cast<uInt>(sortie.size());
  const int code = deflate(&z, Z_FINISH);
  sortie.resize(z.total_out);
  deflateEnd(&z);
  if (code != Z_STREAM_END) throw std::runtime_error("compression impossible");
  return sortie;
}

// The clear text is one JSON line (status, ETag as etiquette), a newline, then the body, always
// gzip. A body the handler already compressed is not compressed again. The outer answer is always
// 200, and the token serves as associated data.
Reponse sceller_reponse(const Reponse& interne, std::string_view cle, std::uint64_t compteur,
                        std::string_view ad) {
  json tete{{"statut", interne.code}};
  bool compresse = false;
  for (const auto& [nom, valeur] : interne.entetes) {
    if (nom == "ETag") tete["etiquette"] = valeur;
    if (nom == "Content-Encoding" && valeur == "gzip") compresse = true;
  }
  std::string clair = tete.dump();
  clair += '\n';
  if (compresse) {
    clair += interne.corps_entier();
  } else {
    clair += gzip_complet(interne.corps_entier());
  }
  Reponse rep{.code = 200, .type = "application/octet-stream"};
  rep.corps = canal::sceller(cle, compteur, ad, clair);
  return rep;
}

Reponse traiter_canal(CoeurWifi& coeur, const Requete& r) {
  // Shorter than token, counter and tag together cannot be parsed at all.
  if (r.corps.size() < kTailleJeton + 8 + canal::kTailleTag) return refus(401, kCanalIllisible);
  const std::string jeton = canal::hex(std::string_view(r.corps).substr(0, kTailleJeton));
  const std::uint64_t compteur = lire_compteur(std::string_view(r.corps).substr(kTailleJeton, 8));
  const std::string_view scelle = std::string_view(r.corps).substr(kTailleJeton + 8);
  Reponse interne;
  std::string cle_hote;
  {
    std::lock_guard verrou(coeur.mutex);
    WifiState& etat = coeur.etat;
    const std::int64_t maintenant = coeur.maintenant();
    // Expired sessions go first, so their keys are dropped just below.
    purger_sessions(etat, maintenant);
    auto it = etat.canaux.find(jeton);
    // Keys left over from a session no longer listed are erased, so an ended session cannot keep
    // using its channel.
    if (it != etat.canaux.end() && !session_connue(etat, jeton)) {
      etat.canaux.erase(it);
      it = etat.canaux.end();
    }
    if (it == etat.canaux.end()) {
      // No keys for this token: a session that ended says why; one restored after a restart
      // of the host, whose keys were never written, must sign in again.
      std::string motif;
      // A session still valid but without keys gets kCanalPerdu; otherwise the refusal is
      // verifier_session's own reason.
      if (verifier_session(etat, jeton, maintenant, motif)) motif = kCanalPerdu;
      return refus(401, motif);
    }
    CanalSession& c = it->second;
    // Keys are bound to the address that opened the channel.
    if (c.adresse != r.pair) return refus(401, kCanalAutreAdresse);
    // Opened before the counter is marked: a forged request burns nothing of the phone's.
    auto clair = canal::ouvrir(c.cle_telephone, compteur, jeton, scelle);
    if (!clair) return refus(401, kCanalIllisible);
    // Marked only once the payload has authenticated; a replay of a genuine request stops here.
    if (!c.accepter(compteur)) return refus(401, kCanalRejoue);
    cle_hote = c.cle_hote;
    // A too deeply nested inner body is still answered, sealed, as a 400.
    std::optional<json> analyse = analyser_corps(*clair);
    json interieur = analyse ? std::move(*analyse) : json::object();
    const std::string route = texte_de(interieur, "route");
    std::string_view methode;
    for (const auto& rs : kRoutesScellees) {
      if (rs.chemin == route) methode = rs.methode;
    }
    GestionnaireApi gestionnaire = methode.empty() ? nullptr : route_api(methode, route);
    if (!analyse) {
      interne = refus(400, kCorpsTropImbrique);
    } else if (gestionnaire == nullptr) {
      interne = refus(404, "Route inconnue.");
    } else {
      Requete ir;
      ir.methode = std::string(methode);
      ir.chemin = route;
      ir.jeton = jeton;
      ir.pair = r.pair;
      ir.hote = r.hote;
      // Lets the handler compress; sceller_reponse then sees Content-Encoding and keeps the body
      // as is.
      ir.accept_encoding = "gzip";
      if (const std::string etiquette = texte_de(interieur, "etiquette"); !etiquette.empty())
        ir.if_none_match = etiquette;
      json corps = interieur.contains("corps") && interieur["corps"].is_object()
                       ? std::move(interieur["corps"])
                       : json::object();
      // Both callbacks capture coeur by reference and run only inside the handler call, still
      // under the lock.
      ContexteApi contexte{maintenant, [&coeur](const WifiState& e) { coeur.enregistrer_etat(e); },
                           &corps,
                           [&coeur](const WifiState& e, const json& changement) {
                             coeur.journaliser_changement(e, changement);
                           }};
      interne = gestionnaire(etat, ir, contexte);
    }
  }
  // Runs outside the lock; the exchange clears finir first, so it runs once.
  if (interne.finir) std::exchange(interne.finir, nullptr)(interne);
  return sceller_reponse(interne, cle_hote, compteur, jeton);
}

}  // namespace talmeo::collaboration
