// The sealed channel's primitives against the vectors the phone's implementation is checked
// against too (web/collaboration/vecteursCanal.json).
#include "collaboration/canal_scelle.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "vecteurs_canal.h"

namespace talmeo::collaboration::canal {
namespace {

// value() throws on bad hex, which fails the test rather than passing empty bytes on.
std::string octets(const nlohmann::json& v) { return depuis_hex(v.get<std::string>()).value(); }

// Walks the whole sign-in with fixed random inputs, so each intermediate value can be compared
// with the shared file, then seals and reopens the sample message.
TEST(CanalScelle, VecteursCommunsAuTelephone) {
  const auto v = nlohmann::json::parse(kVecteursCanal);
  const auto& e = v["entrees"];
  const auto& a = v["attendus"];
  const std::string prs =
      e["pin_hash_hex"].get<std::string>() + e["mot_de_passe_hash_hex"].get<std::string>();
  const std::string sid = octets(e["sid"]);
  const std::string g = generateur(prs, e["identifiant"].get<std::string>(), sid);
  EXPECT_EQ(hex(g), a["generateur"]);
  const std::string ya = scalaire(octets(e["ya_uniforme"]));
  const std::string yb = scalaire(octets(e["yb_uniforme"]));
  EXPECT_EQ(hex(ya), a["ya"]);
  EXPECT_EQ(hex(yb), a["yb"]);
  const std::string Ya = multiplier(ya, g).value();
  const std::string Yb = multiplier(yb, g).value();
  EXPECT_EQ(hex(Ya), a["Ya"]);
  EXPECT_EQ(hex(Yb), a["Yb"]);
  const std::string k = multiplier(yb, Ya).value();
  EXPECT_EQ(hex(k), a["K"]);
  // Both sides must reach the same K: yb·Ya was checked above, and ya·Yb is compared with it here.
  EXPECT_EQ(multiplier(ya, Yb), k);
  // ADa is empty and ADb carries the challenge's bytes, as on the phone.
  const std::string cle_isk = isk(sid, k, Ya, "", Yb, octets(e["defi"]));
  EXPECT_EQ(hex(cle_isk), a["isk"]);
  const Cles cles = deriver_cles(cle_isk);
  EXPECT_EQ(hex(cles.telephone), a["cle_telephone"]);
  EXPECT_EQ(hex(cles.hote), a["cle_hote"]);
  const auto compteur = e["compteur"].get<std::uint64_t>();
  const std::string ad = e["ad"].get<std::string>();
  EXPECT_EQ(hex(sceller(cles.telephone, compteur, ad, e["clair"].get<std::string>())), a["scelle"]);
  // Opening the expected sealed bytes must give back the plain text, which shows that sceller and
  // ouvrir agree on nonce and data.
  EXPECT_EQ(ouvrir(cles.telephone, compteur, ad, octets(a["scelle"])), e["clair"]);
  // A wrong PIN digest gives another generator, hence other keys.
  EXPECT_EQ(hex(generateur(std::string(64, '0') + e["mot_de_passe_hash_hex"].get<std::string>(),
                           e["identifiant"].get<std::string>(), sid)),
            a["generateur_pin_faux"]);
}

// Each case changes exactly one input of the valid seal; only the unchanged call at the end may
// open.
TEST(CanalScelle, OuvertureRefusee) {
  const std::string cle = aleatoire(32);
  const std::string scelle = sceller(cle, 5, "sid", "bonjour");
  struct Cas {
    const char* nom;
    std::string cle;
    std::uint64_t compteur;
    std::string ad;
    std::string scelle;
  };
  std::string altere = scelle;
  // Flips the lowest bit of the first ciphertext byte.
  altere[0] = static_cast<char>(altere[0] ^ 1);
  const Cas cas[] = {
      {"autre clé", aleatoire(32), 5, "sid", scelle},
      {"autre compteur", cle, 6, "sid", scelle},
      {"autre session", cle, 5, "autre", scelle},
      {"octet changé", cle, 5, "sid", altere},
      {"tronqué", cle, 5, "sid", scelle.substr(0, 10)},
      {"clé trop courte", cle.substr(0, 16), 5, "sid", scelle},
  };
  // The 10-byte "tronqué" (shorter than a tag) and the 16-byte key fail ouvrir's length checks;
  // the other cases fail the tag check.
  for (const auto& c : cas) EXPECT_FALSE(ouvrir(c.cle, c.compteur, c.ad, c.scelle)) << c.nom;
  EXPECT_EQ(ouvrir(cle, 5, "sid", scelle), "bonjour");
}

TEST(CanalScelle, PointsInvalidesRefuses) {
  const std::string s = scalaire(aleatoire(64));
  EXPECT_FALSE(multiplier(s, std::string(32, '\0')));  // the identity
  // Thirty-two 0xff bytes are not a canonical point encoding, so is_valid_point rejects them;
  // "court" fails the size check first.
  EXPECT_FALSE(multiplier(s, std::string(32, '\xff')));
  EXPECT_FALSE(multiplier(s, "court"));
}

}  // namespace
}  // namespace talmeo::collaboration::canal
