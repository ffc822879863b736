// Bounds of what phones may make the server keep, and the sessions a change of secrets ends:
// identities of operations and records, the pending queue, the tombstones, a first access's
// new digests, and publications that change an account's digests.
#include <gtest/gtest.h>

#include "collaboration/test_support.h"
#include "collaboration/wifi_api.h"

namespace talmeo::collaboration {
namespace {

using essai::Banc;
using essai::requete;
using nlohmann::json;

// Salt "s-" plus id; premier_acces is always written, true only for neo.
json compte(std::string id, std::string identifiant, std::string role, std::string pin,
            std::string mdp = "", bool premier = false) {
  json c{{"id", id},
         {"identifiant", identifiant},
         {"role", role},
         {"actif", true},
         {"sel_hex", "s-" + id},
         {"pin_hash_hex", pin},
         {"premier_acces", premier}};
  if (!mdp.empty()) c["mot_de_passe_hash_hex"] = mdp;
  return c;
}

// The owner has a password because without one the owner may not sign in from a phone.
json equipe() {
  return json::array({compte("c1", "gerant", "gestionnaire", "p1"),
                      compte("c0", "patron", "proprietaire", "p0", "m0"),
                      compte("c2", "neo", "operateur", "p2", "m2", true)});
}

TEST(BornesWifi, IdentitesDesOperations) {
  Banc banc;
  banc.demarrer({{"comptes", equipe()}});
  const std::string jeton = essai::connecter(banc.port, "gerant", "p1");
  // A valid upsert; each case overrides some of its fields.
  auto upsert = [&](json extra) {
    json m{{"type", "upsert"},
           {"table", "ventes_comptoir"},
           {"op_uuid", "o-1"},
           {"record", {{"id", "v1"}}}};
    m.update(extra);
    return requete(banc.port, "POST", "/api/wifi/mutate", m.dump(), jeton);
  };
  struct Cas {
    const char* nom;
    json extra;
    int code;
  };
  // 101 characters exceeds kIdentiteMax, and "/", "é", a space and dots fall outside
  // [A-Za-z0-9_-]; exactly 100 passes.
  const Cas cas[] = {
      {"op_uuid de 101 caractères", {{"op_uuid", std::string(101, 'a')}}, 400},
      {"op_uuid avec une barre", {{"op_uuid", "a/b"}}, 400},
      {"op_uuid accentué", {{"op_uuid", "opé"}}, 400},
      {"base_op_uuid avec une espace", {{"base_op_uuid", "a b"}}, 400},
      {"suppression d'un id à points",
       {{"type", "delete"}, {"id", "../x"}, {"op_uuid", "o-2"}},
       400},
      {"op_uuid de 100 caractères", {{"op_uuid", std::string(100, 'Z')}}, 200},
      {"suppression d'un id sage", {{"type", "delete"}, {"id", "v_1-2"}, {"op_uuid", "o-3"}}, 200},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    auto r = upsert(c.extra);
    EXPECT_EQ(r.code, c.code) << r.corps;
    if (c.code == 400) {
      EXPECT_EQ(r.json().value("erreur", ""), kIdentiteInvalide);
    }
  }
}

TEST(BornesWifi, FileEtTombstonesBornees) {
  Banc banc;
  banc.demarrer({{"comptes", equipe()}});
  const std::string jeton = essai::connecter(banc.port, "gerant", "p1");
  banc.runtime->avec_etat([](WifiState& e) {
    e.tombstones = json::array();
    for (std::size_t i = 0; i < kTombstonesMax; ++i)
      e.tombstones.push_back({{"table", "ventes_comptoir"}, {"id", "t" + std::to_string(i)}});
  });
  const json suppression{
      {"type", "delete"}, {"table", "ventes_comptoir"}, {"op_uuid", "d1"}, {"id", "x1"}};
  // A deletion at the tombstone cap is still accepted.
  ASSERT_EQ(requete(banc.port, "POST", "/api/wifi/mutate", suppression.dump(), jeton).code, 200);
  banc.runtime->avec_etat([](WifiState& e) {
    // The oldest tombstone, t0, is dropped and the new one appended, so the count stays at the
    // cap.
    EXPECT_EQ(e.tombstones.size(), kTombstonesMax);
    EXPECT_EQ(e.tombstones.back()["id"], "x1");
    EXPECT_EQ(e.tombstones.front()["id"], "t1");
    e.mutations_en_attente = json::array();
    for (std::size_t i = 0; i < kMutationsEnAttenteMax; ++i)
      e.mutations_en_attente.push_back(json::object());
  });
  const json m{{"type", "upsert"},
               {"table", "ventes_comptoir"},
               {"op_uuid", "u1"},
               {"record", {{"id", "v1"}}}};
  // With the queue at kMutationsEnAttenteMax a change is refused with 503.
  auto r = requete(banc.port, "POST", "/api/wifi/mutate", m.dump(), jeton);
  EXPECT_EQ(r.code, 503);
  EXPECT_EQ(r.json().value("erreur", ""), kFileAttentePleine);
}

TEST(BornesWifi, PremierAccesAuxEmpreintesIllisibles) {
  Banc banc;
  banc.demarrer({{"comptes", equipe()}});
  const std::string sel(32, 'a'), pin(64, 'b'), mdp(64, 'c');
  struct Cas {
    const char* nom;
    json nouveaux;
  };
  // The salt must be 32 lower-case hex characters and each digest 64: too short, capitals, 'g',
  // and 65 characters each fail.
  const Cas cas[] = {
      {"sel trop court",
       {{"nouveau_sel_hex", "ab"}, {"nouveau_pin_hash_hex", pin}, {"nouveau_mdp_hash_hex", mdp}}},
      {"sel en capitales",
       {{"nouveau_sel_hex", std::string(32, 'A')},
        {"nouveau_pin_hash_hex", pin},
        {"nouveau_mdp_hash_hex", mdp}}},
      {"PIN non hexadécimal",
       {{"nouveau_sel_hex", sel},
        {"nouveau_pin_hash_hex", std::string(64, 'g')},
        {"nouveau_mdp_hash_hex", mdp}}},
      {"mot de passe trop long",
       {{"nouveau_sel_hex", sel},
        {"nouveau_pin_hash_hex", pin},
        {"nouveau_mdp_hash_hex", mdp + "0"}}},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    // A fresh challenge for each case.
    json corps = essai::corps_connexion(banc.port, "neo", "p2", "m2");
    corps.update(c.nouveaux);
    auto r = requete(banc.port, "POST", "/api/wifi/login", corps.dump());
    EXPECT_EQ(r.code, 400) << r.corps;
    EXPECT_EQ(r.json().value("erreur", ""),
              "Nouveaux accès illisibles : rechargez la page puis recommencez.");
  }
  json corps = essai::corps_connexion(banc.port, "neo", "p2", "m2");
  corps.update(
      {{"nouveau_sel_hex", sel}, {"nouveau_pin_hash_hex", pin}, {"nouveau_mdp_hash_hex", mdp}});
  EXPECT_EQ(requete(banc.port, "POST", "/api/wifi/login", corps.dump()).code, 200);
  // After the valid case the new PIN and password digests sign in.
  EXPECT_EQ(essai::connecter(banc.port, "neo", pin, mdp).size(), 64u);
}

TEST(BornesWifi, SecretsChangesParUnePublicationFermentLesSessions) {
  Banc banc;
  banc.demarrer({{"comptes", equipe()}});
  const std::string gerant = essai::connecter(banc.port, "gerant", "p1");
  const std::string patron = essai::connecter(banc.port, "patron", "p0", "m0");
  // The session held as neo signs in as gerant from a second address.
  const std::string neo = essai::connecter(banc.port, "gerant", "p1", "", "127.0.0.2");
  auto lire = [&](const std::string& j, const char* source = nullptr) {
    return requete(banc.port, "GET", "/api/wifi/snapshot", "", j, source);
  };
  // The same accounts published again: nothing ends.
  banc.runtime->maj_snapshot(json{{"comptes", equipe()}}.dump());
  EXPECT_EQ(lire(gerant).code, 200);
  // The manager's PIN reset on the main device, the owner's password removed.
  json comptes = equipe();
  // A changed PIN digest ends gerant's sessions from both addresses; the removed password ends
  // patron's.
  comptes[0]["pin_hash_hex"] = "p1-bis";
  comptes[1].erase("mot_de_passe_hash_hex");
  banc.runtime->maj_snapshot(json{{"comptes", comptes}}.dump());
  for (const auto& [jeton, source] :
       {std::pair{gerant, (const char*)nullptr}, std::pair{neo, "127.0.0.2"},
        std::pair{patron, (const char*)nullptr}}) {
    // Each read comes from its session's own address, since the channel refuses any other.
    auto r = lire(jeton, source);
    EXPECT_EQ(r.code, 401);
    EXPECT_EQ(r.json().value("erreur", ""), kSessionFermeeAccesModifies);
  }
  // The new PIN is in force at once.
  EXPECT_EQ(essai::connecter(banc.port, "gerant", "p1-bis").size(), 64u);
}

}  // namespace
}  // namespace talmeo::collaboration
