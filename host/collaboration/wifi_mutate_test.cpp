// Changes sent by collaborators: role rules, idempotence, version conflicts, stamping,
// tombstones, the queue for the main device and publications laid under it.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "collaboration/test_support.h"
#include "collaboration/wifi_api.h"
#include "collaboration/wifi_canal.h"
#include "talmeo_bornes.h"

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
  // A pull that confirms the previous one (the main device stored what it was handed).
  json tirer() {
    json r = json::parse(banc.runtime->tirer_mutations(accuse));
    accuse = r.value("jeton_tirage", "");
    return r;
  }
  std::string accuse;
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

// The refusals follow the order of checks in api_mutate: the session (401), then the role (403),
// then table and op_uuid (400), then the type, and only then what upsert or supprimer check. A
// reader's delete with no table therefore gets 403 and not 400, and the operator's delete below is
// refused for its role before its missing table is ever looked at.
TEST_F(Mutations, RefusDansLOrdre) {
  refus(muter("", upsert("o1", {{"id", "a"}})), 401, std::string(kCanalRequis));
  refus(muter(lecteur, {{"type", "delete"}}), 403,
        "Rôle Lecteur : accès strictement en lecture seule.");
  refus(muter(opera, {{"type", "delete"}, {"id", "v1"}}), 403,
        "Rôle Opérateur : suppression réservée au Gestionnaire ou au Propriétaire.");
  refus(muter(opera, {{"type", "upsert"}, {"op_uuid", "o1"}}), 400,
        "Paramètres de mutation incomplets (table/op_uuid).");
  // A table given as a number is refused with the same words as a missing one: est_table_module
  // only accepts a known module table's name.
  refus(muter(opera, {{"type", "upsert"}, {"table", 3}, {"op_uuid", "o1"}}), 400,
        "Paramètres de mutation incomplets (table/op_uuid).");
  // A body that does not parse as JSON ends on the same refusal, so the table and op_uuid checks
  // stand in front of anything read from the body.
  refus(requete(banc.port, "POST", "/api/wifi/mutate", "{pas du json", opera), 400,
        "Paramètres de mutation incomplets (table/op_uuid).");
  // An unknown type passes the role, table, op_uuid and queue checks and is only refused at the
  // final dispatch, after idempotence.
  refus(muter(opera, {{"type", "renommer"}, {"table", "ventes_comptoir"}, {"op_uuid", "o1"}}), 400,
        "Type de mutation inconnu.");
  refus(muter(opera, {{"type", "upsert"}, {"table", "ventes_comptoir"}, {"op_uuid", "o1"}}), 400,
        "Enregistrement manquant.");
  // A record that is a string and not an object is answered as a missing record by upsert's first
  // check.
  refus(muter(opera, upsert("o1", "texte")), 400, "Enregistrement manquant.");
  refus(muter(opera, upsert("o1", {{"id", ""}})), 400, "Identifiant d'enregistrement manquant.");
  // upsert requires a non-empty string id: a numeric id is refused before record_acceptable runs.
  refus(muter(opera, upsert("o1", {{"id", 7}})), 400, "Identifiant d'enregistrement manquant.");
  // The manager's delete carries table and op_uuid, so it reaches supprimer, which refuses an
  // empty id.
  refus(muter(gerant, {{"type", "delete"}, {"table", "ventes_comptoir"}, {"op_uuid", "o1"}}), 400,
        "Identifiant à supprimer manquant.");
  // An account without a role counts as a reader.
  refus(muter(connecter("sans", "p-c4"), upsert("o1", {{"id", "a"}})), 403,
        "Rôle Lecteur : accès strictement en lecture seule.");
  EXPECT_EQ(tirer()["mutations"], json::array());  // nothing was accepted
}

// base_version sits inside the record here, not in the change, so base_de reads no base. Row v2 is
// neither stored nor tombstoned, so the change counts as a creation at version 1. The record keeps
// base_version as an ordinary field, and est_formation is overwritten with false.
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
  // accepter raises the revision by one for each accepted change, and the answer is compared byte
  // for byte with a dump whose keys are sorted.
  EXPECT_EQ(
      r.corps,
      json({{"ok", true}, {"record", attendu}, {"revision", revision + 1}}).dump());  // sorted keys
  auto pull = tirer();
  // The queued change holds the stamped record and an empty base_op_uuid, because the change named
  // no base.
  EXPECT_EQ(pull["mutations"], json::array({{{"op_uuid", "o1"},
                                             {"type", "upsert"},
                                             {"table", "ventes_comptoir"},
                                             {"record", attendu},
                                             {"base_op_uuid", ""},
                                             {"utilisateur", "opera"}}}));
  EXPECT_EQ(pull["revision"], revision + 1);
}

// The replay check in api_mutate comes after the role, table, op_uuid, identity and queue checks
// but before the type dispatch. A second "o1" with an unknown type is therefore answered as
// idempotent, and nothing is queued a second time.
TEST_F(Mutations, Idempotence) {
  ASSERT_EQ(muter(opera, upsert("o1", {{"id", "v2"}})).code, 200);
  auto r = muter(opera, {{"type", "autre"},
                         {"table", "ventes_comptoir"},
                         {"op_uuid", "o1"}});  // replay: not checked again
  EXPECT_EQ(r.code, 200);
  EXPECT_EQ(r.json()["idempotent"], true);
  EXPECT_EQ(tirer()["mutations"].size(), 1u);
}

// Another account's queued change, handed over from a shared device: the copy is not
// touched (no conflict can stop it), the main device receives it whole with both names.
TEST_F(Mutations, RemiseDUnAutreCompte) {
  const json modifiee{{"id", "v1"}, {"montant", 99}};
  // remettre never compares versions: the stale base "perime" on row v1, which has no identity, is
  // not refused. It is passed to the main device unchanged.
  auto r = muter(gerant, {{"type", "upsert"},
                          {"table", "ventes_comptoir"},
                          {"op_uuid", "r1"},
                          {"base_op_uuid", "perime"},
                          {"record", modifiee},
                          {"remise_de", "c9"}});
  ASSERT_EQ(r.code, 200) << r.corps;
  EXPECT_EQ(r.json()["remise"], true);
  ASSERT_EQ(muter(gerant, {{"type", "delete"},
                           {"table", "ventes_comptoir"},
                           {"op_uuid", "r2"},
                           {"id", "v1"},
                           {"remise_de", "c9"}})
                .code,
            200);
  // Neither the handed-over upsert nor the delete touched the copy: row v1 is still there with its
  // published amount.
  EXPECT_EQ(copie()["tables"]["ventes_comptoir"][0]["montant"], 10);
  // The main device's quick look between its cycles sees them waiting, until they are pulled.
  EXPECT_EQ(json::parse(banc.runtime->etat())["en_attente"], true);
  auto pull = tirer();
  EXPECT_EQ(json::parse(banc.runtime->etat())["en_attente"], false);
  ASSERT_EQ(pull["mutations"].size(), 2u);
  // The handed-over change holds the record exactly as sent, without stamping, and names both the
  // signed-in author and the account it is handed over for.
  EXPECT_EQ(pull["mutations"][0], json({{"op_uuid", "r1"},
                                        {"type", "upsert"},
                                        {"table", "ventes_comptoir"},
                                        {"record", modifiee},
                                        {"base_op_uuid", "perime"},
                                        {"utilisateur", "gerant"},
                                        {"remise_de", "c9"}}));
  EXPECT_EQ(pull["mutations"][1]["id"], "v1");
  EXPECT_EQ(pull["mutations"][1]["remise_de"], "c9");

  // One byte over kIdentifiantOctetsMax, used both for remise_de and for the record id.
  const std::string long_id(talmeo::kIdentifiantOctetsMax + 1, 'a');
  const struct {
    json m;
    std::string erreur;
  } cas[] = {
      {{{"type", "upsert"}, {"record", {{"id", "a"}}}, {"remise_de", ""}},
       std::string(kMutationIncomplete)},
      {{{"type", "upsert"}, {"record", {{"id", "a"}}}, {"remise_de", long_id}},
       std::string(kMutationIncomplete)},
      {{{"type", "upsert"}, {"record", {{"id", "a"}, {"x", {{"y", 1}}}}}, {"remise_de", "c9"}},
       "Enregistrement refusé : des valeurs simples (texte, nombre, oui/non) de taille limitée "
       "sont attendues."},
      {{{"type", "upsert"}, {"record", {{"id", long_id}}}, {"remise_de", "c9"}},
       "Identifiant de fiche invalide."},
      {{{"type", "delete"}, {"remise_de", "c9"}}, "Identifiant à supprimer manquant."},
      {{{"type", "renommer"}, {"remise_de", "c9"}}, "Type de mutation inconnu."},
  };
  int n = 0;
  for (const auto& c : cas) {
    json m = c.m;
    m["table"] = "ventes_comptoir";
    // Each case gets its own op_uuid, so a refusal can never be turned into an idempotent answer
    // by an earlier case.
    m["op_uuid"] = "rx" + std::to_string(n++);
    refus(muter(gerant, m), 400, c.erreur);
  }
  // remettre retains the operation and queues it only after every check has passed, so none of
  // these refusals reached the queue.
  EXPECT_EQ(tirer()["mutations"], json::array());
}

// Row v1 has no op_uuid, so base_courante matches it by its version, 5. A change based on version
// 3 is refused with the stored row as "current" and the copy's current revision.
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
  // Forcing does not pass over another version than the one the choice was based on.
  m["force"] = true;  // same op_uuid: the refused one was not recorded
  // Row v1 exists, so upsert never reads force: the base must still match, and version 3 does not.
  EXPECT_EQ(muter(opera, m).code, 409);
  m["base_version"] = 5;  // the version shown (a row without identity is matched by version)
  r = muter(opera, m);
  ASSERT_EQ(r.code, 200) << r.corps;
  // The new version is the stored version plus one: 5 + 1 = 6.
  EXPECT_EQ(r.json()["record"]["version_enregistrement"], 6);
  EXPECT_EQ(r.json()["record"]["montant"], 99);
}

// Each case is checked against the same published row v1: only a base_version that
// entier_positif_ou_nul reads as an integer equal to 5 matches.
TEST_F(Mutations, VersionsEtDateDeCreation) {
  struct Cas {
    json base;
    int code, version;
  };
  // Row v1 (no identity, written before identities existed) is at version 5 before each
  // case: only a change based on exactly that version is accepted; one without a base would
  // be a creation meeting an existing record.
  const Cas cas[] = {{nullptr, 409, 0}, {3, 409, 0},   {5, 200, 6},  {9, 409, 0},
                     {-1, 409, 0},      {"8", 409, 0}, {2.5, 409, 0}};
  int op = 0;
  for (const auto& c : cas) {
    // Republishing after the previous pull restores row v1 at version 5 before each case.
    banc.runtime->maj_snapshot(snapshot_essai().dump());
    // The cree_le sent by the phone is replaced with the stored row's creation date; only a
    // missing one would fall back to the current time.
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

// Deleting a table that is not a published list leaves the copy's tables alone. The tombstone is
// still added and the change still queued.
TEST_F(Mutations, SuppressionEtPierresTombales) {
  // A table absent from the copy: the tombstone is recorded and the change queued anyway.
  auto r = muter(
      gerant,
      {{"type", "delete"}, {"table", "commandes_grossistes"}, {"op_uuid", "d1"}, {"id", "k1"}});
  ASSERT_EQ(r.code, 200) << r.corps;
  // A plain delete answers with only ok and revision, with no record.
  EXPECT_EQ(r.json().size(), 2u);  // ok and revision
  auto c = copie();
  EXPECT_FALSE(c["tables"].contains("commandes_grossistes"));
  // The new tombstone is second: the published tombstone for v9 stays first, and new ones are
  // appended.
  EXPECT_EQ(c["tombstones"][1], json({{"table", "commandes_grossistes"},
                                      {"id", "k1"},
                                      {"deleted_at", "2023-11-14T22:13:20.000Z"},
                                      {"deleted_by", "gerant"}}));
  // An existing row: removed (based on the version read), and one tombstone per record.
  ASSERT_EQ(muter(gerant, {{"type", "delete"},
                           {"table", "ventes_comptoir"},
                           {"op_uuid", "d2"},
                           {"id", "v1"},
                           {"base_version", 5}})
                .code,
            200);
  // v1 is already gone, so avec_id finds no row to test against the empty base. retirer_tombstones
  // drops the earlier v1 tombstone before the new one is pushed, which leaves one tombstone per
  // record.
  ASSERT_EQ(
      muter(gerant,
            {{"type", "delete"}, {"table", "ventes_comptoir"}, {"op_uuid", "d3"}, {"id", "v1"}})
          .code,
      200);
  c = copie();
  EXPECT_EQ(c["tables"]["ventes_comptoir"], json::array());
  // Three tombstones: the published v9, k1, and a single one for v1.
  EXPECT_EQ(c["tombstones"].size(), 3u);
  // Writing a deleted record again is a conflict, unless chosen in the conflict dialog; then
  // its tombstone goes.
  auto r9 = muter(opera, upsert("u1", {{"id", "v9"}}));
  ASSERT_EQ(r9.code, 409);
  EXPECT_EQ(r9.json()["supprimee"], true);
  EXPECT_EQ(r9.json()["current"], json({{"id", "v9"}}));
  // Reusing "u1" works because a refused operation is never retained.
  json choisi = upsert("u1", {{"id", "v9"}});
  choisi["force"] = true;
  ASSERT_EQ(muter(opera, choisi).code, 200);
  c = copie();
  // Once the forced write is accepted, its tombstone is removed along with every other tombstone
  // with the same table and id.
  for (const auto& t : c["tombstones"]) EXPECT_NE(t["id"], "v9");
  auto pull = tirer();
  EXPECT_EQ(pull["mutations"][0], json({{"op_uuid", "d1"},
                                        {"type", "delete"},
                                        {"table", "commandes_grossistes"},
                                        {"id", "k1"},
                                        {"base_op_uuid", ""},
                                        {"utilisateur", "gerant"}}));
  // Four changes were queued in order: d1, d2, d3 and u1. The first 409 queued nothing.
  EXPECT_EQ(pull["mutations"].size(), 4u);
}

// Changes accepted but not yet pulled are kept over a new publication: the edit of v1, the new v2
// and the deletion of s1 all show in the copy served afterwards.
TEST_F(Mutations, PublicationAvantTirageGardeLesChangementsEnAttente) {
  json sur_v1 = upsert("o1", {{"id", "v1"}, {"montant", 50}});
  sur_v1["base_version"] = 5;
  ASSERT_EQ(muter(gerant, sur_v1).code, 200);
  ASSERT_EQ(muter(gerant, upsert("o2", {{"id", "v2"}, {"montant", 2}})).code, 200);
  ASSERT_EQ(
      muter(gerant,
            {{"type", "delete"}, {"table", "stock_medicaments"}, {"op_uuid", "o3"}, {"id", "s1"}})
          .code,
      200);
  json publication = snapshot_essai();
  publication["tables"]["stock_medicaments"] = json::array({{{"id", "s1"}}, {{"id", "s2"}}});
  // maj_snapshot returns a value whose revision becomes the copy's revision.
  auto maj = json::parse(banc.runtime->maj_snapshot(publication.dump()).valeur.value());
  auto c = copie();
  EXPECT_EQ(c["revision"], maj["revision"]);
  EXPECT_EQ(c["tables"]["ventes_comptoir"][0]["montant"], 50);
  EXPECT_EQ(c["tables"]["ventes_comptoir"][1]["id"], "v2");
  // s1 was deleted before the table was ever published, and it stays out when the publication
  // brings it.
  EXPECT_EQ(c["tables"]["stock_medicaments"], json::array({{{"id", "s2"}}}));
  // Once pulled, the next publication is the reference again.
  tirer();
  banc.runtime->maj_snapshot(snapshot_essai().dump());
  // After the pull confirms the changes, a publication is taken as it stands: v2 is gone.
  EXPECT_EQ(copie()["tables"]["ventes_comptoir"].size(), 1u);
}

TEST_F(Mutations, PublicationSansLeCompteRevoqueSesSessions) {
  json publication = snapshot_essai();
  // Index 1 of the comptes array is opera, whose account disappears from the new publication.
  publication["comptes"].erase(1);  // opera
  banc.runtime->maj_snapshot(publication.dump());
  refus(muter(opera, upsert("o1", {{"id", "a"}})), 401, "Session révoquée par le Propriétaire.");
  auto sessions = json::parse(banc.runtime->etat())["sessions"];
  // Only the manager's and the reader's sessions remain.
  EXPECT_EQ(sessions.size(), 2u);
  for (const auto& s : sessions) EXPECT_NE(s["identifiant"], "opera");
}

// A pull that confirms an empty previous one hands over no changes and no account or invitation
// updates, but still lists the three open sessions.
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
        // Each op_uuid is also the record id, so every change is a creation that meets no existing
        // row and cannot conflict.
        EXPECT_EQ(muter(gerant, upsert(op, {{"id", op}})).code, 200);
      }
    });
  }
  std::multiset<std::string> recus;
  auto recolter = [&] {
    const json pull = tirer();
    for (const auto& m : pull["mutations"]) recus.insert(m["op_uuid"].get<std::string>());
  };
  // About fifty pulls, 2 ms apart, interleave with the senders, so changes are pulled while others
  // are still being accepted.
  for (int i = 0; i < 50; ++i) {
    recolter();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  for (auto& t : fils) t.join();
  // A last pull after every sender has finished collects whatever arrived after the loop.
  recolter();
  EXPECT_EQ(recus.size(), static_cast<std::size_t>(kFils * kParFil));
  // The multiset and the set have the same size only if no op_uuid was handed over twice.
  EXPECT_EQ(std::set<std::string>(recus.begin(), recus.end()).size(), recus.size());
  // The single published row v1 plus one row for each of the 8 × 25 = 200 creations gives 201
  // rows.
  EXPECT_EQ(copie()["tables"]["ventes_comptoir"].size(), 1u + kFils * kParFil);
}

// Concurrent writers judged by the identity of the version each one read. The main device
// holds R (op "A"); each row is a sequence of sends and publications with its outcomes.
TEST_F(Mutations, ConflitsParIdentiteDeLaVersionLue) {
  auto publication_avec = [](json r) {
    json p = snapshot_essai();
    p["tables"]["ventes_comptoir"].push_back(std::move(r));
    return p;
  };
  // Two versions of R: A at counter 1, and B at counter 2, which the owner publishes when a case
  // starts with publication_avec(r_b).
  const json r_a{{"id", "R"}, {"op_uuid", "A"}, {"version_enregistrement", 1}, {"montant", 1}};
  const json r_b{{"id", "R"}, {"op_uuid", "B"}, {"version_enregistrement", 2}, {"montant", 2}};
  // With an empty base the change carries no base_op_uuid, and upsert treats it as a creation.
  auto changer = [](std::string op, std::string base, int montant) {
    json m = upsert(std::move(op), {{"id", "R"}, {"montant", montant}});
    if (!base.empty()) m["base_op_uuid"] = base;
    return m;
  };
  auto effacer = [](std::string op, std::string base) {
    json m{{"type", "delete"}, {"table", "ventes_comptoir"}, {"op_uuid", op}, {"id", "R"}};
    if (!base.empty()) m["base_op_uuid"] = base;
    return m;
  };
  struct Etape {
    json publication;  // null: a change is sent
    json changement;
    int code;
  };
  struct Cas {
    const char* nom;
    std::vector<Etape> etapes;
    int montant_final;  // -1: R is absent from the copy
  };
  const std::vector<Cas> cas{
      {"chained offline edits, the owner saved version 2 meanwhile",
       {{publication_avec(r_b), nullptr, 0},
        {nullptr, changer("p1", "A", 10), 409},
        {nullptr, changer("p2", "p1", 11), 409}},
       2},
      {"chained edits without the owner: both accepted",
       {{nullptr, changer("p1", "A", 10), 200}, {nullptr, changer("p2", "p1", 11), 200}},
       11},
      {"a second phone based on the same version loses the race",
       {{nullptr, changer("p1", "A", 10), 200}, {nullptr, changer("q1", "A", 20), 409}},
       10},
      {"a creation meeting an existing record", {{nullptr, changer("p1", "", 10), 409}}, 1},
      {"a counter alone does not match an identified row",
       {{nullptr,
         [&] {
           json m = changer("p1", "", 10);
           m["base_version"] = 1;
           return m;
         }(),
         409}},
       1},
      {"a delete of a record changed since",
       {{publication_avec(r_b), nullptr, 0}, {nullptr, effacer("d1", "A"), 409}},
       2},
      {"a delete without a base", {{nullptr, effacer("d1", ""), 409}}, 1},
      {"a delete of the version read", {{nullptr, effacer("d1", "A"), 200}}, -1},
      {"a stale edit of a deleted record does not bring it back",
       {{nullptr, effacer("d1", "A"), 200}, {nullptr, changer("p1", "A", 10), 409}},
       -1},
      {"the conflict choice based on the version shown",
       {{publication_avec(r_b), nullptr, 0},
        {nullptr, changer("p1", "A", 10), 409},
        {nullptr,
         [&] {
           json m = changer("p2", "B", 10);
           m["force"] = true;
           return m;
         }(),
         200}},
       10},
      {"the conflict choice after the shown version changed again",
       {{publication_avec(r_b), nullptr, 0},
        {nullptr,
         [&] {
           json m = changer("p2", "A", 10);
           m["force"] = true;
           return m;
         }(),
         409}},
       2},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    // Pulling first confirms the previous case's changes, so the publication below replaces the
    // copy instead of lying under queued changes.
    tirer();
    banc.runtime->maj_snapshot(publication_avec(r_a).dump());
    for (auto e : c.etapes) {
      // Operation ids are remembered across rows (idempotence): each row gets its own.
      if (e.changement.is_object()) {
        // The case's index in the vector prefixes its op_uuids, so retained operations from
        // earlier cases are never answered as idempotent.
        const std::string rang = std::to_string(&c - cas.data());
        e.changement["op_uuid"] = rang + "-" + e.changement["op_uuid"].get<std::string>();
        const std::string base = e.changement.value("base_op_uuid", "");
        // A and B are identities from the publication and are kept as they are; only bases that
        // name an op sent in this case are prefixed.
        if (!base.empty() && base != "A" && base != "B")
          e.changement["base_op_uuid"] = rang + "-" + base;
      }
      if (!e.publication.is_null()) {
        // Each publication step is preceded by a pull, so the owner's version replaces the changes
        // accepted in this case so far.
        tirer();
        banc.runtime->maj_snapshot(e.publication.dump());
        continue;
      }
      auto r = muter(gerant, e.changement);
      EXPECT_EQ(r.code, e.code) << e.changement << r.corps;
      if (r.code == 409 && e.changement["type"] == "upsert") {
        EXPECT_EQ(r.json()["erreur"], "Conflit de version : cette fiche a été modifiée ailleurs.");
      }
    }
    json trouve;
    const json lue = copie();
    for (const auto& l : lue["tables"]["ventes_comptoir"])
      if (l["id"] == "R") trouve = l;
    SCOPED_TRACE(lue.dump());
    if (c.montant_final < 0) {
      EXPECT_TRUE(trouve.is_null()) << trouve;
    } else {
      ASSERT_FALSE(trouve.is_null());
      EXPECT_EQ(trouve["montant"], c.montant_final);
    }
  }
  // The queued changes carry the identity they were based on, for the main device's check.
  tirer();
  banc.runtime->maj_snapshot(publication_avec(r_a).dump());
  ASSERT_EQ(muter(gerant, changer("z1", "A", 5)).code, 200);
  // The queued change carries the identity its base was read from, with no prefix, because it was
  // sent outside the case loop.
  EXPECT_EQ(tirer()["mutations"][0]["base_op_uuid"], "A");
}

TEST_F(Mutations, EnregistrementsHorsFormeRefuses) {
  const std::string gros(talmeo::kTexteOctetsMax + 1, 'x');
  json beaucoup = json::object();
  // 201 numbered fields plus id, a count test meant to exceed kChampsMax.
  for (int i = 0; i < 201; ++i) beaucoup["c" + std::to_string(i)] = i;
  beaucoup["id"] = "n1";
  json assez = json::object();  // 64 fields of 1000 characters: 64 KB
  // Each text stays within kTexteOctetsMax, yet the total that taille_record counts after stamping
  // exceeds kFicheOctetsMax.
  for (int i = 0; i < 66; ++i) assez["c" + std::to_string(i)] = std::string(1000, 'y');
  assez["id"] = "n1";
  const json cas[] = {
      {{"id", "n1"}, {"lignes", json::array({1, 2})}},
      {{"id", "n1"}, {"detail", {{"a", 1}}}},
      {{"id", "n1"}, {"note", gros}},
      {{"id", "n1"}, {std::string(101, 'k'), 1}},
      beaucoup,
  };
  for (const auto& record : cas) {
    refus(muter(opera, upsert("o1", record)), 400,
          "Enregistrement refusé : des valeurs simples (texte, nombre, oui/non) de taille "
          "limitée sont attendues.");
  }
  // The record's size is counted as the main device's write command counts it.
  refus(muter(opera, upsert("o1", assez)), 400,
        "Fiche trop volumineuse : 64 Kio au plus (textes comptés en octets UTF-8).");
  // A text exactly at its bound, a decimal, a boolean and a null are all accepted.
  auto r = muter(opera, upsert("o1", {{"id", "n1"},
                                      {"note", std::string(talmeo::kTexteOctetsMax, 'x')},
                                      {"montant", 2.5},
                                      {"paye", true},
                                      {"vide", nullptr}}));
  EXPECT_EQ(r.code, 200) << r.corps;
}

// The module's value rules, published by the main device with its copy, are the ones its write
// command applies: a value it would refuse when it stores the change is refused here, with
// its words, before the phone is told "ok". Texts are bounded in UTF-8 bytes, as there.
TEST_F(Mutations, ReglesDesChampsDeLaPublication) {
  json publication = snapshot_essai();
  // The rules are published per table and per field. Here only stock_medicaments has rules, so
  // "note" is bound only by record_acceptable.
  publication["regles_champs"] = {
      {"stock_medicaments",
       {{"quantite_stock", {{"type", "entier"}, {"libelle", "Quantité boîtes"}}},
        {"prix_unitaire", {{"type", "montant"}, {"libelle", "Prix unitaire"}}},
        {"taux", {{"type", "decimal"}, {"libelle", "Taux"}}},
        {"rupture", {{"type", "booleen"}, {"libelle", "Rupture"}}}}}};
  // Republishing installs the rules that upsert reads from etat.regles_champs for the change's
  // table.
  banc.runtime->maj_snapshot(publication.dump());
  std::string e_aigus;
  // "é" takes two bytes in UTF-8, so kTexteOctetsMax / 2 of them reach the bound exactly, and one
  // more "x" goes one byte over.
  for (std::size_t i = 0; i < talmeo::kTexteOctetsMax / 2; ++i) e_aigus += "é";
  struct Cas {
    const char* nom;
    json valeurs;
    std::string erreur;  // empty: accepted
  };
  const Cas cas[] = {
      {"virgule décimale (CSV)",
       {{"quantite_stock", "2,5"}},
       "Le champ « Quantité boîtes » doit être un nombre."},
      {"décimale dans un entier",
       {{"quantite_stock", "2.5"}},
       "Le champ « Quantité boîtes » doit être un nombre entier."},
      {"nombre décimal dans un entier",
       {{"quantite_stock", 2.5}},
       "Le champ « Quantité boîtes » doit être un nombre entier."},
      {"texte dans un montant",
       {{"prix_unitaire", "1 500 F"}},
       "Le champ « Prix unitaire » doit être un nombre."},
      {"exposant", {{"taux", "1e3"}}, "Le champ « Taux » doit être un nombre."},
      {"oui/non illisible", {{"rupture", "oui"}}, "Le champ « Rupture » doit valoir oui ou non."},
      {"texte trop long d'un octet",
       {{"note", e_aigus + "x"}},
       "Enregistrement refusé : des valeurs simples (texte, nombre, oui/non) de taille limitée "
       "sont attendues."},
      {"entier en texte, décimal, vides",
       {{"quantite_stock", " 12 "}, {"taux", "-.5"}, {"prix_unitaire", ""}, {"rupture", nullptr}},
       ""},
      {"oui/non en texte, nombre entier en flottant",
       {{"rupture", "false"}, {"quantite_stock", 3.0}},
       ""},
      {"texte à la borne en octets (10 000 « é »)", {{"note", e_aigus}}, ""},
  };
  int n = 0;
  for (const auto& c : cas) {
    json record = c.valeurs;
    // Each case gets its own record id and op_uuid, so no case is taken for a replay of another or
    // for an edit of another's record.
    record["id"] = "s" + std::to_string(++n);
    json m = upsert("r" + std::to_string(n), record);
    m["table"] = "stock_medicaments";
    auto r = muter(opera, m);
    if (c.erreur.empty()) {
      EXPECT_EQ(r.code, 200) << c.nom << " " << r.corps;
    } else {
      EXPECT_EQ(r.code, 400) << c.nom;
      EXPECT_EQ(r.json()["erreur"], c.erreur) << c.nom;
    }
  }
  // Refused changes are neither queued nor laid over the copy.
  EXPECT_EQ(tirer()["mutations"].size(), 3u);
}

// The state is built by hand and api_mutate is called directly, with no bench, to fill the list of
// remembered operations.
TEST(MutationsMemoire, MilleOperationsRetenues) {
  WifiState etat;
  etat.comptes = json::array(
      {{{"id", "c1"}, {"identifiant", "g"}, {"role", "gestionnaire"}, {"actif", true}}});
  // The session expires at 10,000,000, far beyond the context's clock of 1000.
  etat.sessions = json::array({{{"token", "t"},
                                {"compte_id", "c1"},
                                {"expire_le_ms", 10'000'000},
                                {"derniere_activite_ms", 0}}});
  // The context gives no journal and no save callback, so accepter only queues the change and
  // raises the revision.
  ContexteApi contexte{1000, {}};
  Requete r;
  r.jeton = "t";
  auto envoyer = [&](int i) {
    r.corps = json{{"type", "upsert"},
                   {"table", "ventes_comptoir"},
                   {"op_uuid", "op" + std::to_string(i)},
                   {"record", {{"id", "x" + std::to_string(i)}}}}
                  .dump();
    return api_mutate(etat, r, contexte).corps;
  };
  // 1001 distinct operations, op0 to op1000, are all new, so none is answered as idempotent.
  for (int i = 0; i <= 1000; ++i) ASSERT_EQ(envoyer(i).find("idempotent"), std::string::npos);
  // retenir_operation drops the oldest entries once the list is longer than kOperationsMemorisees,
  // and the test expects 1000 to be kept.
  EXPECT_EQ(etat.applied_op_uuids.size(), 1000u);
  // op0 was dropped: the list now runs from op1 to op1000.
  EXPECT_EQ(etat.applied_op_uuids.front(), "op1");
  // op0 is no longer remembered, so it is not answered as idempotent.
  EXPECT_EQ(envoyer(0).find("idempotent"), std::string::npos);  // forgotten: applied again
  // op500 is still in the list, so its replay gets the idempotent answer.
  EXPECT_NE(envoyer(500).find("idempotent"), std::string::npos);
}

}  // namespace
}  // namespace talmeo::collaboration
