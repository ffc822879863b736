// Sign-in by key exchange: the digest primitives against published vectors, the stateless
// challenges, the sign-in's refusals (replay, expiry, forgery, another identifier or device, the
// old request form, wrong secrets), the owner's password rule and the change of one's own PIN.
#include <gtest/gtest.h>

#include "collaboration/canal_scelle.h"
#include "collaboration/defis_connexion.h"
#include "collaboration/hmac_sha256.h"
#include "collaboration/test_support.h"
#include "collaboration/wifi_api.h"

namespace talmeo::collaboration {
namespace {

using essai::Banc;
using essai::requete;
using nlohmann::json;

// Each byte becomes two lowercase hex digits, high nibble first, so a byte 0xba gives "ba" and a
// 32-byte digest gives a 64-character string that can be compared with the published vectors.
std::string hex(const Empreinte256& e) {
  std::string s;
  for (auto o : e) {
    s += "0123456789abcdef"[o >> 4];
    s += "0123456789abcdef"[o & 15];
  }
  return s;
}

TEST(Empreintes, VecteursPublies) {
  // FIPS 180-4 examples (one and two blocks), and RFC 4231 cases 1, 2 and 6 (key longer than
  // a block).
  EXPECT_EQ(hex(sha256("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(hex(sha256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(hex(sha256("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  EXPECT_EQ(hmac_sha256_hex(std::string(20, '\x0b'), "Hi There"),
            "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");
  EXPECT_EQ(hmac_sha256_hex("Jefe", "what do ya want for nothing?"),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
  EXPECT_EQ(hmac_sha256_hex(std::string(131, '\xaa'),
                            "Test Using Larger Than Block-Size Key - Hash Key First"),
            "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
}

// Challenges carry their own binding (identifier, address, sid, ya, expiry) and are checked by
// recomputation. Only challenges marked as used are recorded.
TEST(Defis, SansEtatLiesEtUsageUnique) {
  DefisConnexion d;
  // The window is half-open: the challenge is accepted at t + kDureeDefi - 1 and reported expired
  // at exactly t + kDureeDefi.
  const std::int64_t t = 1'000'000;
  const std::string sid(16, 's'), ya(32, 'y');
  const std::string a = d.creer("ana", "10.0.0.2", sid, ya, t);
  EXPECT_EQ(a.size(), kTailleDefi);
  using I = DefisConnexion::Issue;
  std::string forge = a;
  // Flipping the lowest bit of the last byte keeps the length at kTailleDefi, so the refusal comes
  // from the content and not the size.
  forge.back() = static_cast<char>(forge.back() ^ 1);
  std::string prolonge = a;  // the expiry pushed later: the MAC no longer matches
  prolonge[7] = static_cast<char>(prolonge[7] + 1);
  struct Cas {
    const char* nom;
    std::string defi, identifiant, adresse, sid, ya;
    std::int64_t quand;
    I issue;
  };
  // Each case changes one input from the accepted one. Every mismatch, including a truncated
  // challenge, gives inconnu; only the authentic challenge past its window gives expire.
  const Cas cas[] = {
      {"le bon", a, "ana", "10.0.0.2", sid, ya, t + kDureeDefi - 1, I::accepte},
      {"autre identifiant", a, "bob", "10.0.0.2", sid, ya, t, I::inconnu},
      {"autre appareil", a, "ana", "10.0.0.3", sid, ya, t, I::inconnu},
      {"autre session", a, "ana", "10.0.0.2", std::string(16, 't'), ya, t, I::inconnu},
      {"autre part", a, "ana", "10.0.0.2", sid, std::string(32, 'z'), t, I::inconnu},
      {"forgé", forge, "ana", "10.0.0.2", sid, ya, t, I::inconnu},
      {"prolongé", prolonge, "ana", "10.0.0.2", sid, ya, t, I::inconnu},
      {"tronqué", a.substr(0, 20), "ana", "10.0.0.2", sid, ya, t, I::inconnu},
      {"expiré", a, "ana", "10.0.0.2", sid, ya, t + kDureeDefi, I::expire},
  };
  // verifier alone consumes nothing, so running every case before marquer_utilise leaves a still
  // acceptable below.
  for (const auto& c : cas)
    EXPECT_EQ(d.verifier(c.defi, c.identifiant, c.adresse, c.sid, c.ya, c.quand), c.issue) << c.nom;
  // Nothing is kept per challenge: a device asking thousands takes nothing from another.
  for (int i = 0; i < 5000; ++i) d.creer("ana", "10.0.0.9", sid, ya, t);
  EXPECT_EQ(d.verifier(a, "ana", "10.0.0.2", sid, ya, t), I::accepte);
  // Zero because neither creer nor verifier records anything, even after 5000 creations.
  EXPECT_EQ(d.utilises(), 0u);
  // Used once by a correct sign-in, never again; forgotten after its expiry.
  d.marquer_utilise(a, t);
  EXPECT_EQ(d.verifier(a, "ana", "10.0.0.2", sid, ya, t), I::deja_utilise);
  // After this call the set holds one entry: a, marked at t, has passed its expiry at t +
  // kDureeDefi and is dropped, and the new challenge is added.
  d.marquer_utilise(d.creer("x", "10.0.0.4", sid, ya, t + kDureeDefi), t + kDureeDefi);
  EXPECT_EQ(d.utilises(), 1u);
  // The server's share is derived again from the challenge alone.
  EXPECT_EQ(d.scalaire_serveur(a), d.scalaire_serveur(a));
  EXPECT_NE(d.scalaire_serveur(a), d.scalaire_serveur(forge));
}

// Builds one account entry for the published snapshot, with the salt derived from the id.
json compte(std::string id, std::string identifiant, std::string role, std::string pin,
            std::string mdp = "") {
  json c{{"id", id},
         {"identifiant", identifiant},
         {"nom_complet", "N " + identifiant},
         {"role", role},
         {"actif", true},
         {"sel_hex", "sel-" + id},
         {"pin_hash_hex", pin}};
  // The password digest is present only when one is given, so bob and the owner start without one.
  if (!mdp.empty()) c["mot_de_passe_hash_hex"] = mdp;
  return c;
}

constexpr std::string_view kSecretsIncorrects = "Code PIN ou mot de passe incorrect.";

class Connexion : public ::testing::Test {
 protected:
  // Three accounts: ana has a PIN and a password, bob has only a PIN, and the owner has only a
  // PIN, which the owner rule refuses.
  Connexion() {
    banc.demarrer({{"comptes", json::array({compte("c1", "ana", "gestionnaire", "p1", "m1"),
                                            compte("c2", "bob", "operateur", "p2"),
                                            compte("c0", "Patron", "proprietaire", "p0")})}});
  }
  // An empty token and a null source leave requete's defaults.
  essai::ReponseBrute post(const std::string& chemin, const json& corps,
                           const std::string& jeton = "", const char* source = nullptr) {
    return requete(banc.port, "POST", chemin, corps.dump(), jeton, source);
  }
  // Checks both the status and the body's erreur field, and prints the body on failure.
  static void refus(const essai::ReponseBrute& r, int code, std::string_view message) {
    EXPECT_EQ(r.code, code) << r.corps;
    EXPECT_EQ(r.json().value("erreur", ""), message) << r.corps;
  }
  Banc banc;
};

TEST_F(Connexion, CeQuiCirculeNeSeRejouePas) {
  const json bonne = essai::corps_connexion(banc.port, "ana", "p1", "m1");
  // What a listener keeps of the sign-in: the very bytes the phone sent.
  const std::string captee = essai::sceller_connexion(bonne);
  // The sealed bytes are sent untouched, as a listener would have captured them.
  auto r = essai::requete_brute(banc.port, "POST", "/api/wifi/login", captee);
  ASSERT_EQ(r.code, 200);
  // None of the secrets, nor the words "token" or "compte", appear in the raw answer bytes, so the
  // answer leaves sealed.
  for (const char* secret : {"p1", "m1", "token", "compte"})
    EXPECT_EQ(r.brut.find(secret), std::string::npos) << secret;

  struct Cas {
    const char* nom;
    std::string corps;
    int code;
    std::string_view message;
    const char* source = nullptr;
  };
  // Issued now and made stale by the advance just below, which reaches the expiry boundary
  // exactly.
  const std::string expire =
      essai::sceller_connexion(essai::corps_connexion(banc.port, "ana", "p1", "m1"));
  banc.avancer(kDureeDefi);
  // Built after the advance, so only the altered last character makes it fail.
  json forge = essai::corps_connexion(banc.port, "ana", "p1", "m1");
  std::string defi = forge["defi"];
  // Switching between '0' and '1' guarantees the character actually changes.
  defi.back() = defi.back() == '0' ? '1' : '0';
  forge["defi"] = defi;
  json autre_id = essai::corps_connexion(banc.port, "ana", "p1", "m1");
  // The challenge was issued for ana, and the body then claims bob.
  autre_id["identifiant"] = "bob";
  const std::string autre_appareil =
      essai::sceller_connexion(essai::corps_connexion(banc.port, "ana", "p1", "m1"));
  // Every challenge refusal gets the same kDefiRefuse whatever its cause. Only the old digest-only
  // form gets 400 with kPageAncienne.
  const std::vector<Cas> cas{
      {"la même connexion encore", captee, 401, kDefiRefuse},
      {"la même depuis un autre appareil", captee, 401, kDefiRefuse, "127.0.0.2"},
      {"un défi expiré", expire, 401, kDefiRefuse},
      {"un défi forgé", essai::sceller_connexion(forge), 401, kDefiRefuse},
      {"le défi d'un autre identifiant", essai::sceller_connexion(autre_id), 401, kDefiRefuse},
      {"depuis un autre appareil", autre_appareil, 401, kDefiRefuse, "127.0.0.2"},
      {"l'ancienne forme (empreintes)",
       json{{"identifiant", "ana"}, {"pin_hash_hex", "p1"}, {"mot_de_passe_hash_hex", "m1"}}.dump(),
       400, kPageAncienne},
      {"sans défi",
       json{{"identifiant", "bob"}, {"sid", "00"}, {"ya", "00"}, {"defi", ""}, {"scelle", ""}}
           .dump(),
       401, kDefiRefuse},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    refus(essai::requete_brute(banc.port, "POST", "/api/wifi/login", c.corps, "", c.source), c.code,
          c.message);
  }
  // A challenge presented from the wrong device was not used up (once this address, which the
  // refusals above made wait, may try again).
  banc.avancer(30'000);
  EXPECT_EQ(essai::requete_brute(banc.port, "POST", "/api/wifi/login", autre_appareil).code, 200);

  // A wrong PIN and a wrong password get one and the same answer.
  const char* appareil = "127.0.0.4";
  // The third pair omits the password: ana has one, so an empty password counts as wrong and gets
  // the same message.
  for (auto [pin, mdp] : {std::pair{"p9", "m1"}, std::pair{"p1", "m9"}, std::pair{"p1", ""}}) {
    SCOPED_TRACE(std::string(pin) + "/" + mdp);
    refus(post("/api/wifi/login", essai::corps_connexion(banc.port, "ana", pin, mdp, appareil), "",
               appareil),
          401, kSecretsIncorrects);
  }
}

// The lookup ignores case: "patron" here and "PATRON" below both reach the "Patron" account.
TEST_F(Connexion, ProprietaireSeulementAvecUnMotDePasse) {
  // Without a password digest the owner is refused at the salt, challenge and login steps alike.
  refus(requete(banc.port, "GET", "/api/wifi/salt?identifiant=patron"), 403,
        kProprietaireSansMotDePasse);
  refus(post("/api/wifi/defi", essai::corps_defi("patron", "p0", "")), 403,
        kProprietaireSansMotDePasse);
  refus(post("/api/wifi/login", {{"identifiant", "patron"}, {"defi", "d"}}), 403,
        kProprietaireSansMotDePasse);
  // The main device publishes the account with a password digest: the owner may sign in,
  // with the PIN and the password.
  json comptes = json::array({compte("c0", "Patron", "proprietaire", "p0", "m0")});
  // Republishes the owner with password digest m0.
  banc.runtime->maj_snapshot(json{{"comptes", comptes}}.dump());
  // The PIN alone is now a wrong-secrets refusal, no longer the owner-specific one.
  refus(post("/api/wifi/login", essai::corps_connexion(banc.port, "patron", "p0")), 401,
        kSecretsIncorrects);
  // A successful sign-in yields a 64-character session token.
  EXPECT_EQ(essai::connecter(banc.port, "PATRON", "p0", "m0").size(), 64u);
}

TEST_F(Connexion, ChangementDuPinFermeLesAutresSessions) {
  // Two sessions for ana from different addresses and one for bob, to show which ones a change
  // closes.
  const std::string ici = essai::connecter(banc.port, "ana", "p1", "m1");
  const std::string ailleurs = essai::connecter(banc.port, "ana", "p1", "m1", "127.0.0.2");
  const std::string autre_compte = essai::connecter(banc.port, "bob", "p2");
  // Well-formed new credentials: a 32-character salt and two 64-character digests.
  const std::string sel(32, 'a'), pin(64, 'b'), mdp(64, 'c');
  auto changement = [&](const std::string& pin_actuel, const std::string& mdp_actuel) {
    return json{{"pin_hash_hex", pin_actuel},
                {"mot_de_passe_hash_hex", mdp_actuel},
                {"nouveau_sel_hex", sel},
                {"nouveau_pin_hash_hex", pin},
                {"nouveau_mdp_hash_hex", mdp}};
  };

  // Refusals leave the account and the sessions as they are.
  refus(post("/api/wifi/changer-acces", changement("p1", "m1"), "00"), 401,
        "Session inconnue ou expirée.");
  refus(post("/api/wifi/changer-acces", changement("p9", "m1"), ici), 403,
        "Code PIN ou mot de passe actuel incorrect.");
  refus(post("/api/wifi/changer-acces", changement("p1", "m9"), ici), 403,
        "Code PIN ou mot de passe actuel incorrect.");
  // Each body replaces one field of a valid change: a non-hex salt, a digest that is too short, a
  // 64-character non-hex digest, or an empty password digest. All give 400.
  for (json illisible :
       {json{{"nouveau_sel_hex", "zz"}}, json{{"nouveau_pin_hash_hex", "B"}},
        json{{"nouveau_pin_hash_hex", std::string(64, 'G')}}, json{{"nouveau_mdp_hash_hex", ""}}}) {
    json c = changement("p1", "m1");
    c.update(illisible);
    refus(post("/api/wifi/changer-acces", c, ici), 400,
          "Nouveaux accès illisibles : rechargez la page puis recommencez.");
  }
  // The refusals left ana's other session open.
  EXPECT_EQ(requete(banc.port, "GET", "/api/wifi/snapshot", "", ailleurs, "127.0.0.2").code, 200);

  auto r = post("/api/wifi/changer-acces", changement("p1", "m1"), ici);
  ASSERT_EQ(r.code, 200) << r.corps;
  // One closed: only ana's other session. The requesting session and bob's stay valid, as the next
  // lines check.
  EXPECT_EQ(r.json()["sessions_fermees"], 1);
  EXPECT_FALSE(r.json()["compte"].contains("pin_hash_hex"));
  EXPECT_EQ(requete(banc.port, "GET", "/api/wifi/snapshot", "", ici).code, 200);
  refus(requete(banc.port, "GET", "/api/wifi/snapshot", "", ailleurs, "127.0.0.2"), 401,
        kSessionFermeeAccesModifies);
  EXPECT_EQ(requete(banc.port, "GET", "/api/wifi/snapshot", "", autre_compte).code, 200);
  // The old PIN and password no longer sign in.
  refus(post("/api/wifi/login", essai::corps_connexion(banc.port, "ana", "p1", "m1")), 401,
        kSecretsIncorrects);
  EXPECT_EQ(essai::connecter(banc.port, "ana", pin, mdp).size(), 64u);
  // The salt route now hands out the new salt, which phones need to derive the new digests.
  EXPECT_EQ(requete(banc.port, "GET", "/api/wifi/salt?identifiant=ana").json()["sel_hex"], sel);

  // The main device learns it at its next pull, with the time of the change.
  auto pull = json::parse(banc.runtime->tirer_mutations());
  ASSERT_TRUE(pull["comptes_maj"].is_array());
  EXPECT_EQ(pull["comptes_maj"][0]["pin_hash_hex"], pin);
  EXPECT_EQ(pull["comptes_maj"][0]["mot_de_passe_hash_hex"], mdp);
  EXPECT_EQ(pull["comptes_maj"][0]["acces_modifie_le"], horodatage_iso(banc.horloge->load()));
  EXPECT_EQ(pull["comptes_maj"][0]["changements_acces"], 1);
}

}  // namespace
}  // namespace talmeo::collaboration
