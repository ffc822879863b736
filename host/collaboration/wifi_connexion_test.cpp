// Sign-in by challenge: the digest primitives against published vectors, the challenge
// store's bounds, the sign-in's refusals (replay, expiry, another identifier or device, the
// old request form), the owner's password rule and the change of one's own PIN.
#include <gtest/gtest.h>

#include "collaboration/defis_connexion.h"
#include "collaboration/hmac_sha256.h"
#include "collaboration/test_support.h"
#include "collaboration/wifi_api.h"

namespace talmeo::collaboration {
namespace {

using essai::Banc;
using essai::requete;
using nlohmann::json;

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

TEST(Empreintes, PreuveConnueCommuneAvecLaPage) {
  // The same vector is checked by the page's tests (web/access/preuveDefi.test.ts).
  const std::string empreinte = "5e884898da28047151d0e56f8dc6292773603d0d6aabbdd62a11ef721d1542d8";
  EXPECT_EQ(
      preuve_defi(empreinte, "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff",
                  "caisse2"),
      "fcbba4e4f8f88d8cb37f0d4354a2a323021104c0ea2bc8326ed9b8d1cdc0d5d4");
  EXPECT_EQ(preuve_defi(empreinte, std::string(32, 'a') + std::string(32, 'b'), "x").size(), 64u);
}

TEST(Empreintes, MasqueConnuCommunAvecLaPage) {
  // Also checked by web/access/preuveDefi.test.ts.
  const std::string cle = "5e884898da28047151d0e56f8dc6292773603d0d6aabbdd62a11ef721d1542d8";
  const std::string defi = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
  const std::string nouvelle(64, '0');
  EXPECT_EQ(demasquer_empreinte(nouvelle, cle, "pin", defi, "caisse2"),
            std::string("65a4ca4a3e444a36c98a2878881374de9fde5b4c1bae8e82cf7db5b390b2c74e"));
  EXPECT_EQ(demasquer_empreinte(
                std::string("65a4ca4a3e444a36c98a2878881374de9fde5b4c1bae8e82cf7db5b390b2c74e"),
                cle, "pin", defi, "caisse2"),
            nouvelle);
  EXPECT_EQ(demasquer_empreinte(nouvelle, "", "pin", defi, "caisse2"), "");
  EXPECT_EQ(demasquer_empreinte(std::string(63, '0'), cle, "pin", defi, "caisse2"), "");
}

TEST(Defis, UsageUniqueLieEtBorne) {
  DefisConnexion d;
  const std::int64_t t = 1'000'000;
  const std::string a = d.creer("ana", "10.0.0.2", t);
  EXPECT_EQ(a.size(), 64u);
  EXPECT_NE(d.creer("ana", "10.0.0.2", t), a);
  EXPECT_EQ(d.prendre(a, "bob", "10.0.0.2", t), DefisConnexion::Issue::autre_identifiant);
  EXPECT_EQ(d.prendre(a, "ana", "10.0.0.3", t), DefisConnexion::Issue::autre_adresse);
  EXPECT_EQ(d.prendre(a, "ana", "10.0.0.2", t + kDureeDefi - 1), DefisConnexion::Issue::accepte);
  EXPECT_EQ(d.prendre(a, "ana", "10.0.0.2", t), DefisConnexion::Issue::inconnu);
  EXPECT_EQ(d.prendre("", "ana", "10.0.0.2", t), DefisConnexion::Issue::inconnu);
  const std::string vieux = d.creer("ana", "10.0.0.2", t);
  EXPECT_EQ(d.prendre(vieux, "ana", "10.0.0.2", t + kDureeDefi), DefisConnexion::Issue::expire);

  // One device asking again and again keeps only its latest few; many devices fill the store
  // up to its bound, the oldest giving way.
  DefisConnexion borne;
  const std::string premier = borne.creer("ana", "10.0.0.9", t);
  for (int i = 0; i < 100; ++i) borne.creer("ana", "10.0.0.9", t);
  EXPECT_EQ(borne.taille(), kDefisParAdresse);
  EXPECT_EQ(borne.prendre(premier, "ana", "10.0.0.9", t), DefisConnexion::Issue::inconnu);
  for (int i = 0; i < 5000; ++i) borne.creer("x", "10.1." + std::to_string(i), t);
  EXPECT_EQ(borne.taille(), kDefisMax);
  // Expired ones go first once time has passed.
  borne.creer("x", "10.2.0.1", t + kDureeDefi);
  EXPECT_EQ(borne.taille(), 1u);
}

json compte(std::string id, std::string identifiant, std::string role, std::string pin,
            std::string mdp = "") {
  json c{{"id", id},
         {"identifiant", identifiant},
         {"nom_complet", "N " + identifiant},
         {"role", role},
         {"actif", true},
         {"sel_hex", "sel-" + id},
         {"pin_hash_hex", pin}};
  if (!mdp.empty()) c["mot_de_passe_hash_hex"] = mdp;
  return c;
}

class Connexion : public ::testing::Test {
 protected:
  Connexion() {
    banc.demarrer({{"comptes", json::array({compte("c1", "ana", "gestionnaire", "p1", "m1"),
                                            compte("c2", "bob", "operateur", "p2"),
                                            compte("c0", "Patron", "proprietaire", "p0")})}});
  }
  essai::ReponseBrute post(const std::string& chemin, const json& corps,
                           const std::string& jeton = "", const char* source = nullptr) {
    return requete(banc.port, "POST", chemin, corps.dump(), jeton, source);
  }
  static void refus(const essai::ReponseBrute& r, int code, std::string_view message) {
    EXPECT_EQ(r.code, code) << r.corps;
    EXPECT_EQ(r.json().value("erreur", ""), message) << r.corps;
  }
  Banc banc;
};

TEST_F(Connexion, CeQuiCirculeNeSeRejouePas) {
  const json bonne = essai::corps_connexion(banc.port, "ana", "p1", "m1");
  ASSERT_EQ(post("/api/wifi/login", bonne).code, 200);

  struct Cas {
    const char* nom;
    json corps;
    int code;
    std::string_view message;
    const char* source = nullptr;
  };
  json expire = essai::corps_connexion(banc.port, "ana", "p1", "m1");
  banc.avancer(kDureeDefi);
  json d_autre = essai::corps_connexion(banc.port, "bob", "p2");
  json autre_id = essai::corps_connexion(banc.port, "ana", "p1", "m1");
  const std::string defi_bob = d_autre["defi"];
  autre_id.update({{"defi", defi_bob},
                   {"preuve_pin", preuve_defi("p1", defi_bob, "ana")},
                   {"preuve_mot_de_passe", preuve_defi("m1", defi_bob, "ana")}});
  const json autre_appareil = essai::corps_connexion(banc.port, "ana", "p1", "m1");
  const std::vector<Cas> cas{
      {"la même réponse encore", bonne, 401, kDefiRefuse},
      {"un défi expiré", expire, 401, kDefiRefuse},
      {"le défi d'un autre identifiant", autre_id, 401, kDefiRefuse},
      {"depuis un autre appareil", autre_appareil, 401, kDefiRefuse, "127.0.0.2"},
      {"l'ancienne forme (empreintes)",
       {{"identifiant", "ana"}, {"pin_hash_hex", "p1"}, {"mot_de_passe_hash_hex", "m1"}},
       400,
       kPageAncienne},
      {"sans défi", {{"identifiant", "bob"}, {"preuve_pin", "x"}}, 401, kDefiRefuse},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    refus(post("/api/wifi/login", c.corps, "", c.source), c.code, c.message);
  }
  // The refused device's challenge was left for its rightful device.
  EXPECT_EQ(post("/api/wifi/login", autre_appareil).code, 200);

  // Proofs are compared whole: one character off, or written in capitals, is a wrong PIN; a
  // missing password proof is a wrong password.
  const char* appareil = "127.0.0.4";
  json voisine = essai::corps_connexion(banc.port, "bob", "p2", "", appareil);
  std::string p = voisine["preuve_pin"];
  p.back() = p.back() == '0' ? '1' : '0';
  voisine["preuve_pin"] = p;
  refus(post("/api/wifi/login", voisine, "", appareil), 401, "Code PIN incorrect.");
  json capitales = essai::corps_connexion(banc.port, "bob", "p2", "", appareil);
  std::string q = capitales["preuve_pin"];
  for (auto& ch : q) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  capitales["preuve_pin"] = q;
  refus(post("/api/wifi/login", capitales, "", appareil), 401, "Code PIN incorrect.");
  refus(post("/api/wifi/login", essai::corps_connexion(banc.port, "ana", "p1", "", appareil), "",
             appareil),
        401, "Mot de passe incorrect.");
}

TEST_F(Connexion, ProprietaireSeulementAvecUnMotDePasse) {
  refus(requete(banc.port, "GET", "/api/wifi/salt?identifiant=patron"), 403,
        kProprietaireSansMotDePasse);
  refus(post("/api/wifi/defi", {{"identifiant", "patron"}}), 403, kProprietaireSansMotDePasse);
  refus(post("/api/wifi/login", {{"identifiant", "patron"}, {"defi", "d"}}), 403,
        kProprietaireSansMotDePasse);
  // The main device publishes the account with a password digest: the owner may sign in,
  // with the PIN and the password.
  json comptes = json::array({compte("c0", "Patron", "proprietaire", "p0", "m0")});
  banc.runtime->maj_snapshot(json{{"comptes", comptes}}.dump());
  refus(post("/api/wifi/login", essai::corps_connexion(banc.port, "patron", "p0")), 401,
        "Mot de passe incorrect.");
  EXPECT_EQ(essai::connecter(banc.port, "PATRON", "p0", "m0").size(), 64u);
}

TEST_F(Connexion, ChangementDuPinFermeLesAutresSessions) {
  const std::string ici = essai::connecter(banc.port, "ana", "p1", "m1");
  const std::string ailleurs = essai::connecter(banc.port, "ana", "p1", "m1", "127.0.0.2");
  const std::string autre_compte = essai::connecter(banc.port, "bob", "p2");
  const std::string sel(32, 'a'), pin(64, 'b'), mdp(64, 'c');
  // The new digests masked as a phone does, with the secrets it believes current.
  auto masquer = [](const std::string& empreinte, const std::string& cle, const char* usage,
                    const std::string& defi) {
    // Masking and unmasking are the same XOR: unmasking the clear digest masks it.
    return demasquer_empreinte(empreinte, cle, usage, defi, "ana");
  };
  auto changement = [&](const std::string& pin_actuel, const std::string& mdp_actuel) {
    json c = essai::corps_connexion(banc.port, "ana", pin_actuel, mdp_actuel);
    const std::string defi = c["defi"];
    c.erase("identifiant");
    c.update({{"nouveau_sel_hex", sel},
              {"nouveau_pin_hash_hex", masquer(pin, pin_actuel, "pin", defi)},
              {"nouveau_mdp_hash_hex", masquer(mdp, mdp_actuel, "mot_de_passe", defi)}});
    return c;
  };

  // Refusals leave the account and the sessions as they are.
  refus(post("/api/wifi/changer-acces", changement("p1", "m1"), "inconnu"), 401,
        "Session inconnue ou expirée.");
  refus(post("/api/wifi/changer-acces", changement("p9", "m1"), ici), 403,
        "Code PIN actuel incorrect.");
  refus(post("/api/wifi/changer-acces", changement("p1", "m9"), ici), 403,
        "Mot de passe actuel incorrect.");
  refus(post("/api/wifi/changer-acces", {{"nouveau_pin_hash_hex", pin}}, ici), 400, kDefiRefuse);
  for (json illisible :
       {json{{"nouveau_sel_hex", "zz"}}, json{{"nouveau_pin_hash_hex", "B"}},
        json{{"nouveau_pin_hash_hex", std::string(64, 'G')}}, json{{"nouveau_mdp_hash_hex", ""}}}) {
    json c = changement("p1", "m1");
    c.update(illisible);
    refus(post("/api/wifi/changer-acces", c, ici), 400,
          "Nouveaux accès illisibles : rechargez la page puis recommencez.");
  }
  EXPECT_EQ(requete(banc.port, "GET", "/api/wifi/snapshot", "", ailleurs).code, 200);

  const json envoye = changement("p1", "m1");
  auto r = post("/api/wifi/changer-acces", envoye, ici);
  ASSERT_EQ(r.code, 200) << r.corps;
  // What travelled was neither new digest.
  EXPECT_NE(envoye["nouveau_pin_hash_hex"], pin);
  EXPECT_NE(envoye["nouveau_mdp_hash_hex"], mdp);
  EXPECT_EQ(r.json()["sessions_fermees"], 1);
  EXPECT_FALSE(r.json()["compte"].contains("pin_hash_hex"));
  EXPECT_EQ(requete(banc.port, "GET", "/api/wifi/snapshot", "", ici).code, 200);
  refus(requete(banc.port, "GET", "/api/wifi/snapshot", "", ailleurs), 401,
        kSessionFermeeAccesModifies);
  EXPECT_EQ(requete(banc.port, "GET", "/api/wifi/snapshot", "", autre_compte).code, 200);
  refus(post("/api/wifi/login", essai::corps_connexion(banc.port, "ana", "p1", "m1")), 401,
        "Code PIN incorrect.");
  EXPECT_EQ(essai::connecter(banc.port, "ana", pin, mdp).size(), 64u);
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
