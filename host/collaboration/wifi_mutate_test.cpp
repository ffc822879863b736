// Changes sent by collaborators: role rules, idempotence, version conflicts, stamping,
// tombstones, the queue for the main device and publications laid under it.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "collaboration/test_support.h"
#include "collaboration/wifi_api.h"

namespace talmeo::collaboration {
namespace {

using essai::Banc;
using essai::requete;
using nlohmann::json;

constexpr std::int64_t kDebut = 1'700'000'000'000;  // 2023-11-14T22:13:20.000Z

json snapshot_essai() {
  auto compte = [](std::string id, std::string identifiant, std::string role) {
    return json{{"id", id},
                {"identifiant", identifiant},
                {"role", role},
                {"actif", true},
                {"pin_hash_hex", "p-" + id}};
  };
  json sans_role{{"id", "c4"}, {"identifiant", "sans"}, {"actif", true}, {"pin_hash_hex", "p-c4"}};
  return {{"comptes",
           json::array({compte("c1", "gerant", "gestionnaire"), compte("c2", "opera", "operateur"),
                        compte("c3", "lecteur", "lecteur"), sans_role})},
          {"tables",
           {{"ventes_comptoir", json::array({{{"id", "v1"},
                                              {"version_enregistrement", 5},
                                              {"cree_le", "2026-01-01T00:00:00.000Z"},
                                              {"montant", 10}}})}}},
          {"tombstones", json::array({{{"table", "ventes_comptoir"},
                                       {"id", "v9"},
                                       {"deleted_at", "x"},
                                       {"deleted_by", "y"}}})}};
}

class Mutations : public ::testing::Test {
 protected:
  Mutations() {
    banc.demarrer(snapshot_essai());
    gerant = connecter("gerant", "p-c1");
    opera = connecter("opera", "p-c2");
    lecteur = connecter("lecteur", "p-c3");
  }
  std::string connecter(const std::string& identifiant, const std::string& pin) {
    return essai::connecter(banc.port, identifiant, pin);
  }
  essai::ReponseBrute muter(const std::string& jeton, const json& m) {
    return requete(banc.port, "POST", "/api/wifi/mutate", m.dump(), jeton);
  }
  json copie() { return requete(banc.port, "GET", "/api/wifi/snapshot", "", gerant).json(); }
  json tirer() { return json::parse(banc.runtime->tirer_mutations()); }
  static void refus(const essai::ReponseBrute& r, int code, const std::string& message) {
    EXPECT_EQ(r.code, code) << r.corps;
    EXPECT_EQ(r.json()["erreur"], message) << r.corps;
  }
  static json upsert(std::string op, json record) {
    return {{"type", "upsert"}, {"table", "ventes_comptoir"}, {"op_uuid", op}, {"record", record}};
  }

  Banc banc;
  std::string gerant, opera, lecteur;
};

TEST_F(Mutations, RefusDansLOrdre) {
  refus(muter("", upsert("o1", {{"id", "a"}})), 401, "Jeton de session manquant.");
  refus(muter(lecteur, {{"type", "delete"}}), 403,
        "Rôle Lecteur : accès strictement en lecture seule.");
  refus(muter(opera, {{"type", "delete"}, {"id", "v1"}}), 403,
        "Rôle Opérateur : suppression réservée au Gestionnaire ou au Propriétaire.");
  refus(muter(opera, {{"type", "upsert"}, {"op_uuid", "o1"}}), 400,
        "Paramètres de mutation incomplets (table/op_uuid).");
  refus(muter(opera, {{"type", "upsert"}, {"table", 3}, {"op_uuid", "o1"}}), 400,
        "Paramètres de mutation incomplets (table/op_uuid).");
  refus(requete(banc.port, "POST", "/api/wifi/mutate", "{pas du json", opera), 400,
        "Paramètres de mutation incomplets (table/op_uuid).");
  refus(muter(opera, {{"type", "renommer"}, {"table", "ventes_comptoir"}, {"op_uuid", "o1"}}), 400,
        "Type de mutation inconnu.");
  refus(muter(opera, {{"type", "upsert"}, {"table", "ventes_comptoir"}, {"op_uuid", "o1"}}), 400,
        "Enregistrement manquant.");
  refus(muter(opera, upsert("o1", "texte")), 400, "Enregistrement manquant.");
  refus(muter(opera, upsert("o1", {{"id", ""}})), 400, "Identifiant d'enregistrement manquant.");
  refus(muter(opera, upsert("o1", {{"id", 7}})), 400, "Identifiant d'enregistrement manquant.");
  refus(muter(gerant, {{"type", "delete"}, {"table", "ventes_comptoir"}, {"op_uuid", "o1"}}), 400,
        "Identifiant à supprimer manquant.");
  // An account without a role counts as a reader.
  refus(muter(connecter("sans", "p-c4"), upsert("o1", {{"id", "a"}})), 403,
        "Rôle Lecteur : accès strictement en lecture seule.");
  EXPECT_EQ(tirer()["mutations"], json::array());  // nothing was accepted
}

TEST_F(Mutations, NouvelleFicheTamponneeEtMiseEnFile) {
  const auto revision = copie()["revision"].get<int>();
  auto r = muter(
      opera,
      upsert("o1", {{"id", "v2"}, {"montant", 3}, {"est_formation", true}, {"base_version", 4}}));
  ASSERT_EQ(r.code, 200) << r.corps;
  const json attendu{{"id", "v2"},
                     {"montant", 3},
                     {"est_formation", false},
                     {"base_version", 4},
                     {"version_enregistrement", 1},
                     {"op_uuid", "o1"},
                     {"cree_le", "2023-11-14T22:13:20.000Z"},
                     {"modifie_le", "2023-11-14T22:13:20.000Z"}};
  EXPECT_EQ(
      r.corps,
      json({{"ok", true}, {"record", attendu}, {"revision", revision + 1}}).dump());  // sorted keys
  auto pull = tirer();
  EXPECT_EQ(pull["mutations"], json::array({{{"op_uuid", "o1"},
                                             {"type", "upsert"},
                                             {"table", "ventes_comptoir"},
                                             {"record", attendu},
                                             {"utilisateur", "opera"}}}));
  EXPECT_EQ(pull["revision"], revision + 1);
}

TEST_F(Mutations, Idempotence) {
  ASSERT_EQ(muter(opera, upsert("o1", {{"id", "v2"}})).code, 200);
  auto r = muter(opera, {{"type", "autre"},
                         {"table", "ventes_comptoir"},
                         {"op_uuid", "o1"}});  // replay: not checked again
  EXPECT_EQ(r.code, 200);
  EXPECT_EQ(r.json()["idempotent"], true);
  EXPECT_EQ(tirer()["mutations"].size(), 1u);
}

TEST_F(Mutations, ConflitDeVersionEtForce) {
  json m = upsert("o1", {{"id", "v1"}, {"montant", 99}});
  m["base_version"] = 3;
  auto r = muter(opera, m);
  ASSERT_EQ(r.code, 409);
  EXPECT_EQ(r.json(), json({{"ok", false},
                            {"conflit", true},
                            {"erreur", "Conflit de version : cette fiche a été modifiée ailleurs."},
                            {"current", snapshot_essai()["tables"]["ventes_comptoir"][0]},
                            {"revision", copie()["revision"]}}));
  m["force"] = true;  // same op_uuid: the refused one was not recorded
  r = muter(opera, m);
  ASSERT_EQ(r.code, 200) << r.corps;
  EXPECT_EQ(r.json()["record"]["version_enregistrement"], 6);
  EXPECT_EQ(r.json()["record"]["montant"], 99);
}

TEST_F(Mutations, VersionsEtDateDeCreation) {
  struct Cas {
    json base;
    int code, version;
  };
  // Row v1 is at version 5 before each case; the banc is rebuilt by hand between cases.
  const Cas cas[] = {{nullptr, 200, 6}, {3, 409, 0},   {5, 200, 6},  {9, 200, 10},
                     {-1, 200, 6},      {"8", 200, 6}, {2.5, 200, 6}};
  int op = 0;
  for (const auto& c : cas) {
    banc.runtime->maj_snapshot(snapshot_essai().dump());
    json m = upsert("op" + std::to_string(op++), {{"id", "v1"}, {"cree_le", "autre"}});
    if (!c.base.is_null()) m["base_version"] = c.base;
    auto r = muter(gerant, m);
    ASSERT_EQ(r.code, c.code) << c.base << r.corps;
    if (c.code == 200) {
      EXPECT_EQ(r.json()["record"]["version_enregistrement"], c.version) << c.base;
      EXPECT_EQ(r.json()["record"]["cree_le"], "2026-01-01T00:00:00.000Z");
    }
    tirer();  // the next publication starts from the original row
  }
}

TEST_F(Mutations, SuppressionEtPierresTombales) {
  // A table absent from the copy: the tombstone is recorded and the change queued anyway.
  auto r = muter(
      gerant,
      {{"type", "delete"}, {"table", "commandes_grossistes"}, {"op_uuid", "d1"}, {"id", "k1"}});
  ASSERT_EQ(r.code, 200) << r.corps;
  EXPECT_EQ(r.json().size(), 2u);  // ok and revision
  auto c = copie();
  EXPECT_FALSE(c["tables"].contains("commandes_grossistes"));
  EXPECT_EQ(c["tombstones"][1], json({{"table", "commandes_grossistes"},
                                      {"id", "k1"},
                                      {"deleted_at", "2023-11-14T22:13:20.000Z"},
                                      {"deleted_by", "gerant"}}));
  // An existing row: removed, and one tombstone per record.
  ASSERT_EQ(
      muter(gerant,
            {{"type", "delete"}, {"table", "ventes_comptoir"}, {"op_uuid", "d2"}, {"id", "v1"}})
          .code,
      200);
  ASSERT_EQ(
      muter(gerant,
            {{"type", "delete"}, {"table", "ventes_comptoir"}, {"op_uuid", "d3"}, {"id", "v1"}})
          .code,
      200);
  c = copie();
  EXPECT_EQ(c["tables"]["ventes_comptoir"], json::array());
  EXPECT_EQ(c["tombstones"].size(), 3u);
  // Re-creating a deleted record removes its tombstone.
  ASSERT_EQ(muter(opera, upsert("u1", {{"id", "v9"}})).code, 200);
  c = copie();
  for (const auto& t : c["tombstones"]) EXPECT_NE(t["id"], "v9");
  auto pull = tirer();
  EXPECT_EQ(pull["mutations"][0], json({{"op_uuid", "d1"},
                                        {"type", "delete"},
                                        {"table", "commandes_grossistes"},
                                        {"id", "k1"},
                                        {"utilisateur", "gerant"}}));
  EXPECT_EQ(pull["mutations"].size(), 4u);
}

TEST_F(Mutations, PublicationAvantTirageGardeLesChangementsEnAttente) {
  ASSERT_EQ(muter(gerant, upsert("o1", {{"id", "v1"}, {"montant", 50}})).code, 200);
  ASSERT_EQ(muter(gerant, upsert("o2", {{"id", "v2"}, {"montant", 2}})).code, 200);
  ASSERT_EQ(
      muter(gerant,
            {{"type", "delete"}, {"table", "stock_medicaments"}, {"op_uuid", "o3"}, {"id", "s1"}})
          .code,
      200);
  json publication = snapshot_essai();
  publication["tables"]["stock_medicaments"] = json::array({{{"id", "s1"}}, {{"id", "s2"}}});
  auto maj = json::parse(banc.runtime->maj_snapshot(publication.dump()).valeur.value());
  auto c = copie();
  EXPECT_EQ(c["revision"], maj["revision"]);
  EXPECT_EQ(c["tables"]["ventes_comptoir"][0]["montant"], 50);
  EXPECT_EQ(c["tables"]["ventes_comptoir"][1]["id"], "v2");
  EXPECT_EQ(c["tables"]["stock_medicaments"], json::array({{{"id", "s2"}}}));
  // Once pulled, the next publication is the reference again.
  tirer();
  banc.runtime->maj_snapshot(snapshot_essai().dump());
  EXPECT_EQ(copie()["tables"]["ventes_comptoir"].size(), 1u);
}

TEST_F(Mutations, PublicationSansLeCompteRevoqueSesSessions) {
  json publication = snapshot_essai();
  publication["comptes"].erase(1);  // opera
  banc.runtime->maj_snapshot(publication.dump());
  refus(muter(opera, upsert("o1", {{"id", "a"}})), 401, "Session révoquée par le Propriétaire.");
  auto sessions = json::parse(banc.runtime->etat())["sessions"];
  EXPECT_EQ(sessions.size(), 2u);
  for (const auto& s : sessions) EXPECT_NE(s["identifiant"], "opera");
}

TEST_F(Mutations, DoubleTirage) {
  ASSERT_EQ(muter(opera, upsert("o1", {{"id", "v2"}})).code, 200);
  EXPECT_EQ(tirer()["mutations"].size(), 1u);
  auto second = tirer();
  EXPECT_EQ(second["mutations"], json::array());
  EXPECT_EQ(second["comptes_maj"], nullptr);
  EXPECT_EQ(second["invitations_maj"], nullptr);
  EXPECT_EQ(second["sessions"].size(), 3u);
}

TEST_F(Mutations, ChangementsConcurrentsPendantLesTirages) {
  // Collaborators send changes in parallel while the main device keeps pulling: each
  // accepted change is handed over exactly once.
  constexpr int kFils = 8, kParFil = 25;
  std::vector<std::thread> fils;
  for (int f = 0; f < kFils; ++f) {
    fils.emplace_back([&, f] {
      for (int i = 0; i < kParFil; ++i) {
        const std::string op = "f" + std::to_string(f) + "-" + std::to_string(i);
        EXPECT_EQ(muter(gerant, upsert(op, {{"id", op}})).code, 200);
      }
    });
  }
  std::multiset<std::string> recus;
  auto recolter = [&] {
    const json pull = tirer();
    for (const auto& m : pull["mutations"]) recus.insert(m["op_uuid"].get<std::string>());
  };
  for (int i = 0; i < 50; ++i) {
    recolter();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  for (auto& t : fils) t.join();
  recolter();
  EXPECT_EQ(recus.size(), static_cast<std::size_t>(kFils * kParFil));
  EXPECT_EQ(std::set<std::string>(recus.begin(), recus.end()).size(), recus.size());
  EXPECT_EQ(copie()["tables"]["ventes_comptoir"].size(), 1u + kFils * kParFil);
}

TEST(MutationsMemoire, MilleOperationsRetenues) {
  WifiState etat;
  etat.comptes = json::array(
      {{{"id", "c1"}, {"identifiant", "g"}, {"role", "gestionnaire"}, {"actif", true}}});
  etat.sessions = json::array({{{"token", "t"},
                                {"compte_id", "c1"},
                                {"expire_le_ms", 10'000'000},
                                {"derniere_activite_ms", 0}}});
  ContexteApi contexte{1000, {}};
  Requete r;
  r.jeton = "t";
  auto envoyer = [&](int i) {
    r.corps = json{{"type", "upsert"},
                   {"table", "ventes_comptoir"},
                   {"op_uuid", "op" + std::to_string(i)},
                   {"record", {{"id", "x"}}}}
                  .dump();
    return api_mutate(etat, r, contexte).corps;
  };
  for (int i = 0; i <= 1000; ++i) ASSERT_EQ(envoyer(i).find("idempotent"), std::string::npos);
  EXPECT_EQ(etat.applied_op_uuids.size(), 1000u);
  EXPECT_EQ(etat.applied_op_uuids.front(), "op1");
  EXPECT_EQ(envoyer(0).find("idempotent"), std::string::npos);  // forgotten: applied again
  EXPECT_NE(envoyer(500).find("idempotent"), std::string::npos);
}

}  // namespace
}  // namespace talmeo::collaboration
