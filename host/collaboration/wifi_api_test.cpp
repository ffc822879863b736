// The JSON API on real sockets: every route's checks in order, sessions, invitations,
// changes and their queue.
#include "collaboration/wifi_api.h"

#include <gtest/gtest.h>

#include "collaboration/test_support.h"
#include "collaboration/wifi_canal.h"

namespace talmeo::collaboration {
namespace {

using essai::Banc;
using essai::requete;
using nlohmann::json;

// The bench clock's reading at start, in milliseconds: sessions opened before any avancer carry it
// as cree_le_ms, and invitation expiries are set relative to it.
constexpr std::int64_t kDebut = 1'700'000'000'000;
// One answer for a wrong PIN, an unsealed sign-in or a wrong password, so a refusal never tells
// which secret failed.
constexpr std::string_view kSecretsIncorrects = "Code PIN ou mot de passe incorrect.";
// A first access's new salt and digests, hexadecimal as a phone computes them.
const std::string kNouveauSel(32, '5'), kNouveauPin(64, '6'), kNouveauMdp(64, '7');

// The salt is "sel-" plus the id; the password digest is set only when mdp is non-empty, which is
// what the salt route reports as a_mot_de_passe.
json compte(std::string id, std::string identifiant, std::string role, bool actif, std::string pin,
            std::string mdp = "") {
  json c{{"id", id},
         {"identifiant", identifiant},
         {"nom_complet", "Nom " + identifiant},
         {"role", role},
         {"actif", actif},
         {"sel_hex", "sel-" + id},
         {"pin_hash_hex", pin}};
  if (!mdp.empty()) c["mot_de_passe_hash_hex"] = mdp;
  return c;
}

json invitation(std::string code, std::string statut, std::string collaborateur_id,
                std::int64_t expire) {
  return {{"code", code},
          {"statut", statut},
          {"collaborateur_id", collaborateur_id},
          {"expire_le_ms", expire}};
}

// Each invitation feeds one rejoindre check: 222222 consumed, 333333 cancelled, 444444 expired 1
// ms before start, 555555 names an unknown account, 666666 the inactive zoe, and 777777 only an
// upper-case identifier. "Ana" and the UTF-8 "Élise" exercise lower-casing, neo a first access.
json snapshot_essai() {
  json neo = compte("c5", "neo", "operateur", true, "p5", "m5");
  neo["premier_acces"] = true;
  return {{"app_nom", "TALMEO Verolan"},
          {"app_version", "1.0.1"},
          {"structure", {{"nomOrganisme", "Pharmacie du Parc"}}},
          {"comptes", json::array({compte("c1", "Ana", "gestionnaire", true, "p1"),
                                   compte("c2", "bruno", "operateur", true, "p2", "m2"),
                                   compte("c3", "lea", "lecteur", true, "p3"),
                                   compte("c4", "zoe", "operateur", false, "p4"), neo,
                                   compte("c6", "\xC3\x89lise", "operateur", true, "p6")})},
          {"invitations",
           json::array({invitation("111111", "active", "c5", kDebut + 900000),
                        invitation("222222", "consommee", "c5", kDebut + 900000),
                        invitation("333333", "annulee", "c5", kDebut + 900000),
                        invitation("444444", "active", "c5", kDebut - 1),
                        invitation("555555", "active", "inconnu", kDebut + 900000),
                        invitation("666666", "active", "c4", kDebut + 900000),
                        {{"code", "777777"}, {"statut", "active"}, {"identifiant", "BRUNO"}}})},
          {"tables",
           {{"ventes", json::array({{{"id", "v1"},
                                     {"version_enregistrement", 5},
                                     {"cree_le", "2026-01-01T00:00:00.000Z"},
                                     {"montant", 10}}})}}},
          {"tombstones", json::array()}};
}

// Every test starts its own bench from the same snapshot, so no state carries over between tests.
class Api : public ::testing::Test {
 protected:
  Api() { banc.demarrer(snapshot_essai()); }

  essai::ReponseBrute post(const std::string& chemin, const json& corps,
                           const std::string& jeton = "") {
    return requete(banc.port, "POST", chemin, corps.dump(), jeton);
  }
  std::string connecter(const std::string& identifiant, const std::string& pin,
                        const std::string& mdp = "") {
    return essai::connecter(banc.port, identifiant, pin, mdp);
  }
  // A sign-in body answering a fresh challenge with these digests.
  json corps(const std::string& identifiant, const std::string& pin, const std::string& mdp = "") {
    return essai::corps_connexion(banc.port, identifiant, pin, mdp);
  }
  // A pull that confirms the previous one (the main device stored what it was handed).
  json tirer() {
    json r = json::parse(banc.runtime->tirer_mutations(accuse));
    // The token returned acknowledges this pull on the next call; the first call sends an empty
    // acknowledgement.
    accuse = r.value("jeton_tirage", "");
    return r;
  }
  std::string accuse;

  // Checks status and message of a refusal.
  static void refus(const essai::ReponseBrute& r, int code, std::string_view message) {
    EXPECT_EQ(r.code, code) << r.corps;
    EXPECT_EQ(r.json()["ok"], false) << r.corps;
    EXPECT_EQ(r.json()["erreur"], message) << r.corps;
  }

  Banc banc;
};

TEST_F(Api, InfoSansAuthentification) {
  auto r = requete(banc.port, "GET", "/api/wifi/info").json();
  EXPECT_EQ(r["app_nom"], "TALMEO Verolan");
  EXPECT_EQ(r["structure_nom"], "Pharmacie du Parc");
  EXPECT_EQ(r["mode_principal"], true);
  // A structure name that is not a string falls back to "Mon Entreprise".
  banc.runtime->maj_snapshot(R"({"structure":{"nomOrganisme":12}})");
  EXPECT_EQ(requete(banc.port, "GET", "/api/wifi/info").json()["structure_nom"], "Mon Entreprise");
}

TEST_F(Api, Sel) {
  auto r =
      requete(banc.port, "GET", "/api/wifi/salt?x=1&identifiant=+%20ANA%20+&identifiant=bruno");
  EXPECT_EQ(r.code, 200);
  // The expected keys are alphabetical because nlohmann's json object sorts them when dumped.
  EXPECT_EQ(r.corps,
            R"({"a_mot_de_passe":false,"ok":true,"premier_acces":false,"sel_hex":"sel-c1"})");
  auto b = requete(banc.port, "GET", "/api/wifi/salt?identifiant=bruno").json();
  EXPECT_EQ(b["a_mot_de_passe"], true);
  EXPECT_EQ(requete(banc.port, "GET", "/api/wifi/salt?identifiant=neo").json()["premier_acces"],
            true);
  // Lower-case percent escapes decode, and "éLISE" still matches "Élise" once lower-cased.
  EXPECT_EQ(requete(banc.port, "GET", "/api/wifi/salt?identifiant=%c3%a9LISE").code, 200);
  refus(requete(banc.port, "GET", "/api/wifi/salt?identifiant=zoe"), 403,
        "Ce compte a été révoqué par le Propriétaire.");
  // The salt route answers 404 for an unknown or a missing identifier alike.
  refus(requete(banc.port, "GET", "/api/wifi/salt?identifiant=personne"), 404,
        "Identifiant collaborateur introuvable sur l'appareil maître.");
  refus(requete(banc.port, "GET", "/api/wifi/salt"), 404,
        "Identifiant collaborateur introuvable sur l'appareil maître.");
}

TEST_F(Api, RejoindreRefusDansLOrdre) {
  refus(post("/api/wifi/rejoindre", json::object()), 404,
        "Code d'invitation introuvable sur l'appareil maître.");
  // A body that is not JSON reads as an empty object, hence the same refusal as no code.
  refus(requete(banc.port, "POST", "/api/wifi/rejoindre", "pas du json"), 404,
        "Code d'invitation introuvable sur l'appareil maître.");
  refus(post("/api/wifi/rejoindre", {{"code", "222222"}}), 400,
        "Cette invitation a déjà été utilisée.");
  refus(post("/api/wifi/rejoindre", {{"code", "333333"}}), 400, "Cette invitation a été annulée.");
  refus(post("/api/wifi/rejoindre", {{"code", "555555"}}), 404,
        "Compte collaborateur associé introuvable.");
  refus(post("/api/wifi/rejoindre", {{"code", "666666"}}), 403,
        "Ce compte collaborateur a été révoqué.");
  EXPECT_EQ(tirer()["invitations_maj"], nullptr);  // refusals above change nothing
  // The expired invitation is refused, yet its status becomes expiree and is reported at the next
  // pull.
  refus(post("/api/wifi/rejoindre", {{"code", "444444"}}), 400,
        "Cette invitation de 15 minutes a expiré. Demandez-en une nouvelle au propriétaire.");
  auto pull = tirer();
  EXPECT_EQ(pull["invitations_maj"], json::array({{{"code", "444444"}, {"statut", "expiree"}}}));
}

TEST_F(Api, RejoindrePuisConnexionConsommeLInvitation) {
  // The code is trimmed before lookup.
  auto r = post("/api/wifi/rejoindre", {{"code", " 111111 "}});
  ASSERT_EQ(r.code, 200) << r.corps;
  EXPECT_EQ(r.json(), json({{"ok", true},
                            {"identifiant", "neo"},
                            {"nom_complet", "Nom neo"},
                            {"role", "operateur"},
                            {"premier_acces", true},
                            {"a_mot_de_passe", true},
                            {"sel_hex", "sel-c5"}}));
  EXPECT_EQ(post("/api/wifi/rejoindre", {{"code", "111111"}}).code, 200);  // presented again
  // Found by identifier when the invitation names no account id.
  EXPECT_EQ(post("/api/wifi/rejoindre", {{"code", "777777"}}).json()["identifiant"], "bruno");

  json premier = corps("neo", "p5", "m5");
  premier.update({{"code_invite", "111111"},
                  {"nouveau_sel_hex", kNouveauSel},
                  {"nouveau_pin_hash_hex", kNouveauPin},
                  {"nouveau_mdp_hash_hex", kNouveauMdp}});
  // A first-access sign-in carrying code_invite is what consumes invitation 111111.
  auto login = post("/api/wifi/login", premier);
  ASSERT_EQ(login.code, 200) << login.corps;
  refus(post("/api/wifi/rejoindre", {{"code", "111111"}}), 400,
        "Cette invitation a déjà été utilisée.");
  auto pull = tirer();
  // The code's last status, once per code; the other invitations are the main device's.
  EXPECT_EQ(pull["invitations_maj"], json::array({{{"code", "111111"}, {"statut", "consommee"}},
                                                  {{"code", "777777"}, {"statut", "reservee"}}}));
}

TEST_F(Api, ConnexionRefusDansLOrdre) {
  // An unknown identifier at sign-in is a 401, whereas the salt route gives 404.
  refus(post("/api/wifi/login", {{"identifiant", "personne"}, {"defi", "d"}}), 401,
        "Identifiant introuvable sur l'appareil maître.");
  // "d" is no real challenge: the inactive account is refused before any challenge check.
  refus(post("/api/wifi/login", {{"identifiant", "zoe"}, {"defi", "d"}}), 403,
        "Ce compte collaborateur a été révoqué par le Propriétaire.");
  // A wrong PIN, a sign-in not sealed, a wrong password: one answer.
  refus(post("/api/wifi/login", corps("bruno", "p", "m2")), 401, kSecretsIncorrects);
  json sans_sceau = corps("bruno", "p2", "m2");
  // Without "yb" the sign-in is unsealed.
  sans_sceau.erase("yb");
  refus(post("/api/wifi/login", sans_sceau), 401, kSecretsIncorrects);
  refus(post("/api/wifi/login", corps("bruno", "p2", "m3")), 401, kSecretsIncorrects);
  // A new salt and PIN without a new password digest are refused before anything is stored.
  json incomplet = corps("neo", "p5", "m5");
  incomplet.update({{"nouveau_sel_hex", kNouveauSel}, {"nouveau_pin_hash_hex", kNouveauPin}});
  refus(post("/api/wifi/login", incomplet), 400,
        "Premier accès : vous devez définir votre nouveau mot de passe personnel (6+ caractères) "
        "et votre nouveau "
        "PIN à 6 chiffres.");
  EXPECT_EQ(json::parse(banc.runtime->etat())["sessions"].size(), 0u);  // no session created
}

TEST_F(Api, ConnexionReussie) {
  // No password digest on the account: the phone, told so by the salt, signs in with the PIN
  // alone.
  json c = corps("  ANA ", "p1");
  // 100 characters sent; the session keeps only 80 (see device_label below).
  c["device_label"] = std::string(100, 'x');
  auto r = post("/api/wifi/login", c);
  ASSERT_EQ(r.code, 200) << r.corps;
  auto j = r.json();
  // The account returned carries no salt or digest.
  EXPECT_EQ(j["compte"], json({{"id", "c1"},
                               {"identifiant", "Ana"},
                               {"nom_complet", "Nom Ana"},
                               {"role", "gestionnaire"},
                               {"actif", true}}));
  EXPECT_EQ(j["structure"]["nomOrganisme"], "Pharmacie du Parc");
  const std::string jeton = j["token"];
  EXPECT_EQ(jeton.find_first_not_of("0123456789abcdef"), std::string::npos);
  auto sessions = json::parse(banc.runtime->etat())["sessions"];
  ASSERT_EQ(sessions.size(), 1u);
  // expire_le_ms is creation plus 86 400 000 ms, 24 hours.
  EXPECT_EQ(sessions[0], json({{"token", jeton},
                               {"compte_id", "c1"},
                               {"identifiant", "Ana"},
                               {"nom_complet", "Nom Ana"},
                               {"role", "gestionnaire"},
                               {"device_label", std::string(80, 'x')},
                               {"cree_le_ms", kDebut},
                               {"derniere_activite_ms", kDebut},
                               {"expire_le_ms", kDebut + 86400000},
                               {"revoquee", false}}));
  // Each sign-in gets a fresh token, even for the same account.
  EXPECT_NE(connecter("ana", "p1"), jeton);
  EXPECT_EQ(connecter("\xC3\xA9lise", "p6").size(), 64u);  // Unicode lower-casing
}

TEST_F(Api, PremierAcces) {
  json premier = corps("neo", "p5", "m5");
  premier.update({{"nouveau_sel_hex", kNouveauSel},
                  {"nouveau_pin_hash_hex", kNouveauPin},
                  {"nouveau_mdp_hash_hex", kNouveauMdp}});
  auto r = post("/api/wifi/login", premier);
  ASSERT_EQ(r.code, 200) << r.corps;
  auto c = r.json()["compte"];
  EXPECT_EQ(c["premier_acces"], false);
  EXPECT_FALSE(c.contains("sel_hex") || c.contains("pin_hash_hex") ||
               c.contains("mot_de_passe_hash_hex"));
  // The new digests are in force, and protected from the next publication until pulled.
  banc.runtime->maj_snapshot(snapshot_essai().dump());
  // The old secrets fail even though the publication carried them again.
  refus(post("/api/wifi/login", corps("neo", "p5", "m5")), 401, kSecretsIncorrects);
  EXPECT_EQ(connecter("neo", kNouveauPin, kNouveauMdp).size(), 64u);
  // The pull hands back one changed account with the new salt and premier_acces cleared.
  auto pull = tirer();
  ASSERT_EQ(pull["comptes_maj"].size(), 1u);
  EXPECT_EQ(pull["comptes_maj"][0]["identifiant"], "neo");
  EXPECT_EQ(pull["comptes_maj"][0]["sel_hex"], kNouveauSel);
  EXPECT_EQ(pull["comptes_maj"][0]["premier_acces"], false);
}

TEST_F(Api, SessionVerifieeDansLOrdre) {
  // Without the sealed channel a session's route answers nothing.
  refus(requete(banc.port, "GET", "/api/wifi/snapshot"), 401, kCanalRequis);
  // A well-formed token that matches no session.
  refus(requete(banc.port, "GET", "/api/wifi/snapshot", "", std::string(64, 'a')), 401,
        "Session inconnue ou expirée.");

  // Idle: 300 000 ms is still fine, and each accepted request counts as activity.
  const std::string jeton = connecter("ana", "p1");
  banc.avancer(300000);
  EXPECT_EQ(requete(banc.port, "GET", "/api/wifi/snapshot", "", jeton).code, 200);
  // 300 001 ms after the last accepted request is one past the idle limit.
  banc.avancer(300001);
  refus(requete(banc.port, "GET", "/api/wifi/snapshot", "", jeton), 401,
        "Session expirée après 5 minutes d'inactivité.");
  // The expiry leaves the session marked revoked, so the next try reports revocation instead of
  // expiry.
  refus(requete(banc.port, "GET", "/api/wifi/snapshot", "", jeton), 401,
        "Session révoquée par le Propriétaire.");

  // 24 hours, however active.
  const std::string jour = connecter("ana", "p1");
  // 297 × 290 000 = 86 130 000 ms, under the 86 400 000 cap; each step stays under the 300 000 ms
  // idle limit, and each check refreshes activity.
  for (int i = 0; i < 297; ++i) {  // 297 × 290 s: just under 24 hours
    banc.avancer(290000);
    std::string motif;
    ASSERT_TRUE(banc.runtime->avec_etat([&](WifiState& e) {
      return verifier_session(e, jour, banc.horloge->load(), motif).has_value();
    })) << i
        << " " << motif;
  }
  // One more step reaches 86 420 000 ms, past 24 hours.
  banc.avancer(290000);
  refus(requete(banc.port, "GET", "/api/wifi/snapshot", "", jour), 401,
        "Session expirée (durée maximale de 24 heures atteinte).");
  refus(requete(banc.port, "GET", "/api/wifi/snapshot", "", jour), 401,
        "Session révoquée par le Propriétaire.");

  // Account gone, then account inactive.
  const std::string a = connecter("ana", "p1");
  const std::string b = connecter("bruno", "p2", "m2");
  // After erasing index 0, bruno moves to index 0, which is why the next line reaches him.
  banc.runtime->avec_etat([](WifiState& e) {
    e.comptes.erase(0);             // Ana
    e.comptes[0]["actif"] = false;  // bruno
  });
  refus(requete(banc.port, "GET", "/api/wifi/snapshot", "", a), 401,
        "Compte collaborateur introuvable.");
  // An inactive account at session time is a 401, not the salt route's 403.
  refus(requete(banc.port, "GET", "/api/wifi/snapshot", "", b), 401,
        "Ce compte a été révoqué par le Propriétaire.");
  refus(requete(banc.port, "GET", "/api/wifi/snapshot", "", b), 401,
        "Session révoquée par le Propriétaire.");
}

TEST_F(Api, Copie) {
  const std::string jeton = connecter("lea", "p3");
  auto r = requete(banc.port, "GET", "/api/wifi/snapshot", "", jeton);
  ASSERT_EQ(r.code, 200);
  auto j = r.json();
  EXPECT_EQ(j, json::parse(r.corps));
  // A reader may copy; the body opens with compte, whose keys are sorted, so actif comes before
  // id.
  EXPECT_EQ(r.corps.rfind(R"({"compte":{"actif":true,"id":"c3",)", 0), 0u) << r.corps;
  EXPECT_EQ(j["ok"], true);
  EXPECT_EQ(j["tables"]["ventes"][0]["id"], "v1");
  EXPECT_EQ(j["tombstones"], json::array());
  EXPECT_EQ(j["structure"]["nomOrganisme"], "Pharmacie du Parc");
  EXPECT_FALSE(j["compte"].contains("pin_hash_hex"));
  EXPECT_EQ(j["revision"], json::parse(banc.runtime->etat())["revision"]);
}

TEST_F(Api, LogoutAvecJetonInconnuOuVraiJeton) {
  // Without a session's channel the route is not reached.
  refus(post("/api/wifi/logout", json::object()), 401, kCanalRequis);
  refus(post("/api/wifi/logout", json::object(), std::string(64, '0')), 401,
        "Session inconnue ou expirée.");
  const std::string jeton = connecter("ana", "p1");
  EXPECT_EQ(post("/api/wifi/logout", json::object(), jeton).code, 200);
  // After logout the token reads as revoked.
  refus(requete(banc.port, "GET", "/api/wifi/snapshot", "", jeton), 401,
        "Session révoquée par le Propriétaire.");
}

}  // namespace
}  // namespace talmeo::collaboration
