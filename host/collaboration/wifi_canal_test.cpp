// The sealed channel on the real server over loopback sockets: what a listener captures opens
// nothing and works nowhere else; the server refuses replays, reused counters, altered tags,
// a session's requests from another address and plain requests to a session's routes.
#include "collaboration/wifi_canal.h"

#include <gtest/gtest.h>

#include "collaboration/test_support.h"
#include "collaboration/wifi_api.h"

namespace talmeo::collaboration {
namespace {

using essai::Banc;
using essai::requete;
using nlohmann::json;

json snapshot_canal() {
  return {{"comptes", json::array({{{"id", "c1"},
                                    {"identifiant", "ana"},
                                    {"role", "gestionnaire"},
                                    {"actif", true},
                                    {"sel_hex", "s1"},
                                    {"pin_hash_hex", "p1"},
                                    {"mot_de_passe_hash_hex", "m1"}}})},
          {"tables", {{"suivi_patients", json::array({{{"id", "r1"}, {"nom", "Awa Konaté"}}})}}}};
}

// A session request's bytes as a phone sends them, with the counter it used.
struct Captee {
  std::string corps;
  std::uint64_t compteur = 0;
};

Captee capter(const std::string& jeton, const std::string& route,
              const json& corps = json::object()) {
  Captee c;
  c.corps = essai::enveloppe(jeton, route, corps.dump(), "", c.compteur);
  return c;
}

essai::ReponseBrute envoyer(const Banc& banc, const std::string& corps,
                            const char* source = nullptr) {
  return essai::requete_brute(banc.port, "POST", std::string(kCheminCanal), corps, "", source);
}

TEST(CanalScelleServeur, CeQuUnEcouteurCaptureNeSertANien) {
  Banc banc;
  banc.demarrer(snapshot_canal());
  const std::string jeton = essai::connecter(banc.port, "ana", "p1", "m1");
  ASSERT_EQ(jeton.size(), 64u);

  // The answer travels sealed: no record's text in it; the phone opens it.
  const Captee lecture = capter(jeton, "/api/wifi/snapshot");
  auto brute = envoyer(banc, lecture.corps);
  ASSERT_EQ(brute.code, 200);
  EXPECT_EQ(brute.entetes["Content-Type"], "application/octet-stream");
  EXPECT_EQ(brute.brut.find("Konat"), std::string::npos);
  const auto ouverte =
      essai::ouvrir_reponse(essai::cle_hote_session(jeton), lecture.compteur, jeton, brute.corps);
  ASSERT_TRUE(ouverte);
  EXPECT_EQ(ouverte->statut, 200);
  EXPECT_EQ(json::parse(ouverte->corps)["tables"]["suivi_patients"][0]["nom"], "Awa Konaté");

  // Counters may arrive out of order, each once.
  const Captee c5 = capter(jeton, "/api/wifi/snapshot");
  const Captee c6 = capter(jeton, "/api/wifi/snapshot");
  ASSERT_EQ(envoyer(banc, c6.corps).code, 200);
  ASSERT_EQ(envoyer(banc, c5.corps).code, 200);

  const json m{{"type", "upsert"},
               {"table", "suivi_patients"},
               {"op_uuid", "o1"},
               {"record", {{"id", "r2"}, {"nom", "Moussa"}}}};
  const Captee mutation = capter(jeton, "/api/wifi/mutate", m);
  std::string tag_faux = mutation.corps;
  tag_faux.back() = static_cast<char>(tag_faux.back() ^ 1);
  // The same counter sealed again with other content: the phone never does it.
  std::uint64_t reutilise = 0;
  const std::string meme_compteur =
      essai::enveloppe(jeton, "/api/wifi/logout", "{}", "", reutilise, c5.compteur);
  std::string jeton_inconnu = mutation.corps;
  jeton_inconnu[0] = static_cast<char>(jeton_inconnu[0] ^ 1);
  struct Cas {
    const char* nom;
    std::string corps;
    const char* source;
    std::string_view message;
  };
  const Cas cas[] = {
      {"rejouée", lecture.corps, nullptr, kCanalRejoue},
      {"rejouée depuis un autre appareil", lecture.corps, "127.0.0.2", kCanalAutreAdresse},
      {"capturée, jouée d'abord ailleurs", mutation.corps, "127.0.0.2", kCanalAutreAdresse},
      {"étiquette altérée", tag_faux, nullptr, kCanalIllisible},
      {"compteur déjà vu, autre contenu", meme_compteur, nullptr, kCanalRejoue},
      {"session inconnue", jeton_inconnu, nullptr, "Session inconnue ou expirée."},
      {"trop courte", mutation.corps.substr(0, 40), nullptr, kCanalIllisible},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    auto r = envoyer(banc, c.corps, c.source);
    EXPECT_EQ(r.code, 401) << r.corps;
    EXPECT_EQ(r.json().value("erreur", ""), c.message);
  }
  // Refusals burnt nothing of the phone's: its change still goes through, once.
  ASSERT_EQ(envoyer(banc, mutation.corps).code, 200);
  EXPECT_EQ(envoyer(banc, mutation.corps).json().value("erreur", ""), kCanalRejoue);
  auto pull = json::parse(banc.runtime->tirer_mutations());
  EXPECT_EQ(pull["mutations"].size(), 1u);

  // A counter far behind the highest seen is refused even if never used.
  std::uint64_t n = 0;
  for (int i = 0; i < 70; ++i) essai::enveloppe(jeton, "/api/wifi/snapshot", "", "", n);
  const Captee recente = capter(jeton, "/api/wifi/snapshot");
  ASSERT_EQ(envoyer(banc, recente.corps).code, 200);
  EXPECT_EQ(envoyer(banc, c5.corps).json().value("erreur", ""), kCanalRejoue);

  // The session's routes in clear, with the token as bearer, are refused.
  for (const char* route : {"/api/wifi/mutate", "/api/wifi/logout", "/api/wifi/changer-acces"}) {
    auto r = essai::requete_brute(banc.port, "POST", route, m.dump(), jeton);
    EXPECT_EQ(r.code, 401) << route;
    EXPECT_EQ(r.json().value("erreur", ""), kCanalRequis) << route;
  }
  EXPECT_EQ(essai::requete_brute(banc.port, "GET", "/api/wifi/snapshot", "", jeton).code, 401);
}

TEST(CanalScelleServeur, EtiquetteGardeeDansLeCanal) {
  Banc banc;
  banc.demarrer(snapshot_canal());
  const std::string jeton = essai::connecter(banc.port, "ana", "p1", "m1");
  auto premiere = requete(banc.port, "GET", "/api/wifi/snapshot", "", jeton);
  ASSERT_EQ(premiere.code, 200);
  const std::string etiquette = premiere.entetes["ETag"];
  ASSERT_FALSE(etiquette.empty());
  auto meme = requete(banc.port, "GET", "/api/wifi/snapshot", "", jeton, nullptr, etiquette);
  EXPECT_EQ(meme.code, 304);
  EXPECT_EQ(meme.corps, "");
  banc.runtime->maj_snapshot(json{{"tables", {{"suivi_patients", json::array()}}}}.dump());
  EXPECT_EQ(requete(banc.port, "GET", "/api/wifi/snapshot", "", jeton, nullptr, etiquette).code,
            200);
}

TEST(CanalScelleServeur, SessionsBorneesParAppareilEtParCompte) {
  Banc banc;
  banc.demarrer(snapshot_canal());
  std::vector<std::string> ici;
  for (int i = 0; i < 4; ++i) ici.push_back(essai::connecter(banc.port, "ana", "p1", "m1"));
  // The device's oldest session ended when its fourth began; the others live.
  EXPECT_EQ(requete(banc.port, "GET", "/api/wifi/snapshot", "", ici[0]).code, 401);
  for (int i = 1; i < 4; ++i)
    EXPECT_EQ(requete(banc.port, "GET", "/api/wifi/snapshot", "", ici[i]).code, 200);
  // Across devices, an account keeps sixteen at most.
  std::vector<std::string> ailleurs;
  for (int i = 0; i < 16; ++i) {
    const std::string source = "127.0.3." + std::to_string(i + 1);
    ailleurs.push_back(essai::connecter(banc.port, "ana", "p1", "m1", source.c_str()));
  }
  EXPECT_EQ(requete(banc.port, "GET", "/api/wifi/snapshot", "", ici[1]).code, 401);
  EXPECT_EQ(requete(banc.port, "GET", "/api/wifi/snapshot", "", ailleurs.back(), "127.0.3.16").code,
            200);
}

}  // namespace
}  // namespace talmeo::collaboration
