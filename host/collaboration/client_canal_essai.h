// Test side of a phone's sealed channel: the phone's half of the key exchange, the sealing of
// a sign-in and of the requests of a session, and the opening of the answers, so that the
// collaboration tests speak to the real server over real sockets as a phone does.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "collaboration/canal_scelle.h"
#include "collaboration/texte.h"

namespace talmeo::collaboration::essai {

// The phone's half of one exchange, until its sign-in answer arrives.
struct EchangeEssai {
  std::string sid, ya_scalaire, ya, prs, identifiant;
};

// A signed-in session's keys and next counter.
struct SessionEssai {
  std::string cle_telephone, cle_hote;
  std::uint64_t compteur = 1;
};

struct RegistreCanal {
  std::mutex mutex;
  std::map<std::string, EchangeEssai> echanges;   // by identifier and sid (hex)
  std::map<std::string, canal::Cles> connexions;  // by challenge (hex), sign-in sent
  std::map<std::string, SessionEssai> sessions;   // by session token
};

inline RegistreCanal& registre_canal() {
  static RegistreCanal r;
  return r;
}

inline std::string gunzip(std::string_view octets) {
  z_stream z{};
  if (inflateInit2(&z, 15 + 16) != Z_OK) return {};
  std::string sortie;
  char tampon[65536];
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(octets.data()));
  z.avail_in = static_cast<uInt>(octets.size());
  int code = Z_OK;
  while (code == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(tampon);
    z.avail_out = sizeof tampon;
    code = inflate(&z, Z_NO_FLUSH);
    sortie.append(tampon, sizeof tampon - z.avail_out);
  }
  inflateEnd(&z);
  return sortie;
}

// A sealed answer opened: the route's status, entity tag and (decompressed) body.
struct AnswerOuverte {
  int statut = 0;
  std::string etiquette;
  std::string corps;
};

inline std::optional<AnswerOuverte> ouvrir_reponse(std::string_view cle, std::uint64_t compteur,
                                                   std::string_view ad, std::string_view scelle) {
  auto clair = canal::ouvrir(cle, compteur, ad, scelle);
  if (!clair) return std::nullopt;
  const auto nl = clair->find('\n');
  if (nl == std::string::npos) return std::nullopt;
  const auto tete = nlohmann::json::parse(clair->substr(0, nl), nullptr, false);
  AnswerOuverte a;
  a.statut = tete.value("statut", 0);
  a.etiquette = tete.value("etiquette", "");
  a.corps = gunzip(std::string_view(*clair).substr(nl + 1));
  return a;
}

// The first sign-in step's body for an identifier and digests; the exchange is remembered.
inline nlohmann::json corps_defi(const std::string& identifiant, const std::string& pin,
                                 const std::string& mdp) {
  EchangeEssai e;
  e.identifiant = minuscules_unicode(rogner(identifiant));
  e.prs = pin + mdp;
  e.sid = canal::aleatoire(canal::kTailleSid);
  e.ya_scalaire = canal::scalaire(canal::aleatoire(64));
  e.ya = canal::multiplier(e.ya_scalaire, canal::generateur(e.prs, e.identifiant, e.sid)).value();
  auto& r = registre_canal();
  std::lock_guard verrou(r.mutex);
  r.echanges[canal::hex(e.sid)] = e;
  return nlohmann::json{
      {"identifiant", identifiant}, {"sid", canal::hex(e.sid)}, {"ya", canal::hex(e.ya)}};
}

// The sign-in body: the exchange's public values and the challenge, plus whatever else the test
// put in `corps` sealed (code_invite, device_label, new digests...). Unchanged when `corps` is not
// a sign-in of a remembered exchange, or when the server's share is missing.
inline std::string sceller_connexion(const nlohmann::json& corps) {
  if (!corps.is_object() || !corps.contains("sid") || !corps.contains("yb")) return corps.dump();
  auto& r = registre_canal();
  std::lock_guard verrou(r.mutex);
  auto it = r.echanges.find(corps.value("sid", ""));
  if (it == r.echanges.end()) return corps.dump();
  const EchangeEssai& e = it->second;
  const std::string defi_hex = corps.value("defi", "");
  const auto yb = canal::depuis_hex(corps.value("yb", "")).value_or("");
  const auto defi = canal::depuis_hex(defi_hex).value_or("");
  const auto k = canal::multiplier(e.ya_scalaire, yb);
  canal::Cles cles{canal::aleatoire(32), canal::aleatoire(32)};
  if (k) cles = canal::deriver_cles(canal::isk(e.sid, *k, e.ya, "", yb, defi));
  nlohmann::json exterieur = nlohmann::json::object();
  nlohmann::json interieur = nlohmann::json::object();
  for (auto& [cle, valeur] : corps.items()) {
    if (cle == "identifiant" || cle == "sid" || cle == "ya" || cle == "defi") {
      exterieur[cle] = valeur;
    } else if (cle != "yb") {
      interieur[cle] = valeur;
    }
  }
  exterieur["scelle"] = canal::hex(canal::sceller(cles.telephone, 0, defi_hex, interieur.dump()));
  r.connexions[defi_hex] = cles;
  return exterieur.dump();
}

// Opens a sign-in's sealed answer; the session is remembered under its token.
inline std::optional<AnswerOuverte> ouvrir_connexion(const std::string& corps_envoye,
                                                     std::string_view reponse) {
  const auto envoye = nlohmann::json::parse(corps_envoye, nullptr, false);
  if (!envoye.is_object()) return std::nullopt;
  const std::string defi = envoye.value("defi", "");
  auto& r = registre_canal();
  std::lock_guard verrou(r.mutex);
  auto it = r.connexions.find(defi);
  if (it == r.connexions.end()) return std::nullopt;
  auto a = ouvrir_reponse(it->second.hote, 0, defi, reponse);
  if (!a) return std::nullopt;
  const auto j = nlohmann::json::parse(a->corps, nullptr, false);
  if (j.is_object() && j.contains("token") && j["token"].is_string())
    r.sessions[j["token"].get<std::string>()] =
        SessionEssai{it->second.telephone, it->second.hote, 1};
  return a;
}

// The body of POST "/api/wifi/canal" for a route of a session, and the counter used.
// An unknown token is sealed under keys nobody has.
// `impose`: seal under this counter instead of the next one (what a phone never does).
inline std::string enveloppe(const std::string& jeton, const std::string& route,
                             const std::string& corps, const std::string& etiquette,
                             std::uint64_t& compteur,
                             std::optional<std::uint64_t> impose = std::nullopt) {
  SessionEssai s{canal::aleatoire(32), canal::aleatoire(32), 1};
  {
    auto& r = registre_canal();
    std::lock_guard verrou(r.mutex);
    if (auto it = r.sessions.find(jeton); it != r.sessions.end()) {
      s = it->second;
      if (!impose) it->second.compteur++;
    }
  }
  compteur = impose.value_or(s.compteur);
  // Written as text: a test's body may nest deeper than a JSON value can be copied.
  // A body that is not JSON goes as a text, which the route reads as an empty object too.
  const std::string champ = corps.empty()                   ? std::string("{}")
                            : nlohmann::json::accept(corps) ? corps
                                                            : nlohmann::json(corps).dump();
  std::string interieur = R"({"corps":)" + champ + R"(,"route":)" + nlohmann::json(route).dump();
  if (!etiquette.empty()) interieur += R"(,"etiquette":)" + nlohmann::json(etiquette).dump();
  interieur += '}';
  std::string jeton_octets = canal::depuis_hex(jeton).value_or("");
  jeton_octets.resize(32, '\0');
  std::string c(8, '\0');
  for (int i = 0; i < 8; ++i) c[i] = static_cast<char>((compteur >> (8 * i)) & 0xFF);
  return jeton_octets + c + canal::sceller(s.cle_telephone, compteur, jeton, interieur);
}

inline std::string cle_hote_session(const std::string& jeton) {
  auto& r = registre_canal();
  std::lock_guard verrou(r.mutex);
  auto it = r.sessions.find(jeton);
  return it == r.sessions.end() ? std::string() : it->second.cle_hote;
}

}  // namespace talmeo::collaboration::essai
