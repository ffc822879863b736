// What a hostile device on the pharmacy's network could try against the server, on real
// sockets on 127.0.0.1: deeply nested bodies, guessing PINs and invitation codes, writing
// without the right role, slow and greedy clients, bad framing, foreign Host names.
#include <gtest/gtest.h>

#include "collaboration/limiteur.h"
#include "collaboration/test_support.h"
#include "collaboration/wifi_api.h"
#include "commands.h"

namespace talmeo::collaboration {
namespace {

using essai::Banc;
using essai::requete;
using nlohmann::json;

std::string imbrique(std::size_t niveaux) { return std::string(niveaux, '[') + std::string(niveaux, ']'); }

TEST(JsonBorne, ProfondeurLimiteeAuParsage) {
  EXPECT_TRUE(lire_json_borne(imbrique(kProfondeurJsonMax)).valide);
  auto trop = lire_json_borne(imbrique(kProfondeurJsonMax + 1));
  EXPECT_FALSE(trop.valide);
  EXPECT_TRUE(trop.trop_profond);
  EXPECT_TRUE(lire_json_borne(R"({"a":)" + imbrique(100000) + "}").trop_profond);
  auto faux = lire_json_borne("{pas du json");
  EXPECT_FALSE(faux.valide);
  EXPECT_FALSE(faux.trop_profond);
  EXPECT_FALSE(faux.erreur.empty());
  EXPECT_EQ(lire_json_borne(R"({"a":[1,{"b":2}]})").valeur, json::parse(R"({"a":[1,{"b":2}]})"));
}

TEST(CorpsImbrique, CentMilleNiveauxRefusesSurChaqueRouteEtLeServeurRepondEncore) {
  Banc banc;
  banc.demarrer({{"comptes", json::array({{{"id", "c1"}, {"identifiant", "g"}, {"role", "gestionnaire"},
                                           {"actif", true}, {"pin_hash_hex", "p"}}})}});
  const std::string jeton =
      requete(banc.port, "POST", "/api/wifi/login", R"({"identifiant":"g","pin_hash_hex":"p"})").json()["token"];
  const std::string profond = imbrique(100000);  // 200 KB
  const std::string dans_un_objet = R"({"code":)" + profond + "}";
  struct Cas {
    std::string chemin, corps, message;
  };
  const Cas cas[] = {
      {"/api/wifi/rejoindre", profond, std::string(kCorpsTropImbrique)},
      {"/api/wifi/rejoindre", dans_un_objet, std::string(kCorpsTropImbrique)},
      {"/api/wifi/login", dans_un_objet, std::string(kCorpsTropImbrique)},
      {"/api/wifi/mutate", R"({"type":"upsert","table":"ventes_comptoir","op_uuid":"o","record":{"id":"a","x":)" +
                               profond + "}}",
       std::string(kMutationIncomplete)},
  };
  for (const auto& c : cas) {
    auto r = requete(banc.port, "POST", c.chemin, c.corps, jeton);
    EXPECT_EQ(r.code, 400) << c.chemin;
    EXPECT_EQ(r.json(), json({{"ok", false}, {"erreur", c.message}})) << c.chemin;
  }
  EXPECT_EQ(requete(banc.port, "GET", "/api/wifi/info").code, 200);
  // Below the bound the body is read as usual.
  auto r = requete(banc.port, "POST", "/api/wifi/rejoindre", R"({"code":)" + imbrique(10) + "}");
  EXPECT_EQ(r.code, 404) << r.corps;
}

TEST(CorpsImbrique, InstantaneTropProfondRefuseParLaCommande) {
  Banc banc;
  auto r = banc.runtime->maj_snapshot(R"({"tables":)" + imbrique(100000) + "}");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.erreur.rfind("Snapshot JSON invalide : ", 0), 0u) << r.erreur;
  EXPECT_EQ(banc.runtime->avec_etat([](WifiState& e) { return e.revision; }), 1u);
}


TEST(Limiteur, CinqEchecsPuisAttenteQuiDoubleJusquAQuinzeMinutes) {
  LimiteurTentatives l;
  const std::int64_t t0 = 1'000'000;
  for (int i = 0; i < 4; ++i) l.echec("k", t0);
  EXPECT_EQ(l.attente("k", t0), 0);
  l.echec("k", t0);
  EXPECT_EQ(l.attente("k", t0), 30'000);
  EXPECT_EQ(l.attente("autre", t0), 0);
  EXPECT_EQ(l.attente("k", t0 + 30'000), 0);
  std::int64_t t = t0 + 30'000;
  const std::int64_t attendues[] = {60'000, 120'000, 240'000, 480'000, 900'000, 900'000};
  for (auto a : attendues) {
    l.echec("k", t);
    EXPECT_EQ(l.attente("k", t), a);
    t += a;
  }
  l.succes("k");
  EXPECT_EQ(l.attente("k", t), 0);
  l.echec("k", t);
  EXPECT_EQ(l.attente("k", t), 0);  // counting starts again
  EXPECT_EQ(message_attente(30'000), "Trop de tentatives. Réessayez dans 30 s.");
  EXPECT_EQ(message_attente(1), "Trop de tentatives. Réessayez dans 1 s.");
}

TEST(Limiteur, TableBornee) {
  LimiteurTentatives l;
  for (std::size_t i = 0; i < kClesSuiviesMax + 50; ++i) l.echec("k" + std::to_string(i), static_cast<std::int64_t>(i));
  EXPECT_LE(l.taille(), kClesSuiviesMax);
}

json compte_essai(std::string id, std::string identifiant, std::string role, std::string pin) {
  return {{"id", id}, {"identifiant", identifiant}, {"nom_complet", "N"}, {"role", role},
          {"actif", true}, {"sel_hex", "s"}, {"pin_hash_hex", pin}};
}

class Devinettes : public ::testing::Test {
 protected:
  Devinettes() {
    banc.demarrer({{"comptes", json::array({compte_essai("c1", "ana", "gestionnaire", "bon"),
                                            compte_essai("c2", "bob", "operateur", "bon2")})},
                   {"invitations", json::array({{{"code", "123456"}, {"statut", "active"}, {"collaborateur_id", "c2"},
                                                  {"expire_le_ms", banc.horloge->load() + 900'000}}})}});
  }
  essai::ReponseBrute login(const std::string& identifiant, const std::string& pin, const char* source = nullptr) {
    return requete(banc.port, "POST", "/api/wifi/login",
                   json{{"identifiant", identifiant}, {"pin_hash_hex", pin}}.dump(), "", source);
  }
  Banc banc;
};

TEST_F(Devinettes, ConnexionBloqueeApresCinqPinFauxPuisLibereeParLHorloge) {
  for (int i = 0; i < 5; ++i) EXPECT_EQ(login("ana", "faux").code, 401);
  // Even the right PIN waits now: the attacker cannot tell which guess would have worked.
  auto bloque = login("ana", "bon");
  EXPECT_EQ(bloque.code, 429);
  EXPECT_EQ(bloque.json(), json({{"ok", false}, {"erreur", "Trop de tentatives. Réessayez dans 30 s."}}));
  EXPECT_EQ(bloque.entetes["Content-Type"], "application/json; charset=utf-8");
  banc.avancer(12'500);
  EXPECT_EQ(login("ana", "bon").json()["erreur"], "Trop de tentatives. Réessayez dans 18 s.");
  banc.avancer(17'500);
  EXPECT_EQ(login("ana", "faux").code, 401);  // one more failure: 60 s
  EXPECT_EQ(login("ana", "bon").json()["erreur"], "Trop de tentatives. Réessayez dans 60 s.");
  banc.avancer(60'000);
  EXPECT_EQ(login("ana", "bon").code, 200);
  // The success cleared the count.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(login("ana", "faux").code, 401);
  EXPECT_EQ(login("ana", "bon").code, 200);
}

TEST_F(Devinettes, ParIdentifiantDepuisPlusieursAppareilsEtParAdresse) {
  // One account attacked from five addresses: the account waits, from any address.
  const char* sources[] = {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5", "127.0.0.6"};
  for (const char* s : sources) EXPECT_EQ(login("ana", "faux", s).code, 401) << s;
  EXPECT_EQ(login("ana", "bon", "127.0.0.7").code, 429);
  // Another account from a fresh address is not held.
  EXPECT_EQ(login("bob", "bon2", "127.0.0.8").code, 200);
  // Unknown identifiers from one address: that address waits, whatever it tries next.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(login("x" + std::to_string(i), "p", "127.0.0.9").code, 401);
  EXPECT_EQ(login("bob", "bon2", "127.0.0.9").code, 429);
  EXPECT_EQ(requete(banc.port, "GET", "/api/wifi/salt?identifiant=bob", "", "", "127.0.0.9").code, 429);
  EXPECT_EQ(login("bob", "bon2", "127.0.0.10").code, 200);
}

TEST_F(Devinettes, CodesDInvitationEtIdentifiantsDevinesParAdresse) {
  for (int i = 0; i < 5; ++i) {
    auto r = requete(banc.port, "POST", "/api/wifi/rejoindre", json{{"code", std::to_string(100000 + i)}}.dump());
    EXPECT_EQ(r.code, 404);
  }
  auto r = requete(banc.port, "POST", "/api/wifi/rejoindre", R"({"code":"123456"})");
  EXPECT_EQ(r.code, 429);
  EXPECT_EQ(r.json()["erreur"], "Trop de tentatives. Réessayez dans 30 s.");
  // Another device presents the right code.
  EXPECT_EQ(requete(banc.port, "POST", "/api/wifi/rejoindre", R"({"code":"123456"})", "", "127.0.0.2").code, 200);
  // Salt lookups of unknown identifiers count too.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(requete(banc.port, "GET", "/api/wifi/salt?identifiant=z" + std::to_string(i), "", "", "127.0.0.3").code, 404);
  }
  EXPECT_EQ(requete(banc.port, "GET", "/api/wifi/salt?identifiant=ana", "", "", "127.0.0.3").code, 429);
  banc.avancer(30'000);
  EXPECT_EQ(requete(banc.port, "GET", "/api/wifi/salt?identifiant=ana", "", "", "127.0.0.3").code, 200);
}

TEST(RolesEtTables, RoleInconnuLitSeulementEtSeulesLesTablesDesModulesChangent) {
  Banc banc;
  const char* roles[] = {"", "Lecteur", "gestionaire", "admin", "Proprietaire"};
  json comptes = json::array({compte_essai("g", "gerant", "gestionnaire", "p")});
  for (int i = 0; i < 5; ++i) comptes.push_back(compte_essai("r" + std::to_string(i), "r" + std::to_string(i), roles[i], "p"));
  banc.demarrer({{"comptes", comptes}, {"tables", {{"comptes", json::array()}}}});
  auto jeton = [&](const std::string& identifiant) {
    return requete(banc.port, "POST", "/api/wifi/login", json{{"identifiant", identifiant}, {"pin_hash_hex", "p"}}.dump())
        .json()
        .value("token", "");
  };
  auto muter = [&](const std::string& j, const json& m) { return requete(banc.port, "POST", "/api/wifi/mutate", m.dump(), j); };
  for (int i = 0; i < 5; ++i) {
    const std::string j = jeton("r" + std::to_string(i));
    for (const char* type : {"upsert", "delete"}) {
      auto r = muter(j, {{"type", type}, {"table", "ventes_comptoir"}, {"op_uuid", "o"}, {"id", "a"}, {"record", {{"id", "a"}}}});
      EXPECT_EQ(r.code, 403) << roles[i];
      EXPECT_EQ(r.json()["erreur"], "Rôle Lecteur : accès strictement en lecture seule.") << roles[i];
    }
  }
  const std::string gerant = jeton("gerant");
  for (const char* table : {"comptes", "journal", "parametres", "Ventes_comptoir", "ventes_comptoir "}) {
    for (const char* type : {"upsert", "delete"}) {
      auto r = muter(gerant, {{"type", type}, {"table", table}, {"op_uuid", std::string("o-") + table + type},
                              {"id", "c1"}, {"record", {{"id", "c1"}}}});
      EXPECT_EQ(r.code, 400) << table;
      EXPECT_EQ(r.json()["erreur"], std::string(kMutationIncomplete)) << table;
    }
  }
  int n = 0;
  for (auto table : kTablesModules) {
    auto r = muter(gerant, {{"type", "upsert"}, {"table", table}, {"op_uuid", "ok" + std::to_string(n++)}, {"record", {{"id", "a"}}}});
    EXPECT_EQ(r.code, 200) << table;
  }
  auto pull = json::parse(banc.runtime->tirer_mutations());
  EXPECT_EQ(pull["mutations"].size(), kTablesModules.size());
  for (const auto& m : pull["mutations"]) EXPECT_TRUE(est_table_module(m["table"].get<std::string>()));
}

}  // namespace
}  // namespace talmeo::collaboration
