// The copy served to phones: gzip when the request accepts it, the content tag and its 304,
// and the main device's unchanged publications (sent whole or named by their token) that are
// neither parsed nor merged again.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <functional>
#include <set>

#include "collaboration/test_support.h"
#include "collaboration/wifi_api.h"

namespace talmeo::collaboration {
namespace {

using essai::Banc;
using essai::echanger;
using essai::requete;
using nlohmann::json;

// The whole gzip member, or "<erreur>" when it is not exactly one valid member.
std::string decompresser(const std::string& gz) {
  z_stream z{};
  if (inflateInit2(&z, 15 + 16) != Z_OK) return "<erreur>";
  std::string sortie;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
  z.avail_in = static_cast<uInt>(gz.size());
  int code = Z_OK;
  char tampon[65536];
  while (code == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(tampon);
    z.avail_out = sizeof tampon;
    code = inflate(&z, Z_NO_FLUSH);
    sortie.append(tampon, sizeof tampon - z.avail_out);
  }
  const bool entier = code == Z_STREAM_END && z.avail_in == 0;
  inflateEnd(&z);
  return entier ? sortie : "<erreur>";
}

json publication() {
  auto compte = [](std::string id, std::string identifiant, std::string role) {
    return json{{"id", id},
                {"identifiant", identifiant},
                {"role", role},
                {"actif", true},
                {"pin_hash_hex", "p-" + id}};
  };
  json ventes = json::array();
  for (int i = 0; i < 300; ++i) {
    ventes.push_back({{"id", "v" + std::to_string(i)},
                      {"version_enregistrement", 1},
                      {"produit", "Paracétamol 500 mg — boîte " + std::to_string(i % 7)},
                      {"montant", 1250 * (i % 5)}});
  }
  return {{"structure", {{"nomOrganisme", "Pharmacie de l'Étoile"}}},
          {"comptes",
           json::array({compte("c1", "gerant", "gestionnaire"), compte("c2", "opera", "operateur"),
                        json{{"id", "c3"},
                             {"identifiant", "nouveau"},
                             {"role", "operateur"},
                             {"actif", true},
                             {"premier_acces", true},
                             {"pin_hash_hex", "p-c3"}}})},
          {"invitations", json::array({{{"code", "123456"},
                                        {"collaborateur_id", "c2"},
                                        {"identifiant", "opera"},
                                        {"statut", "active"},
                                        {"expire_le_ms", 9'000'000'000'000}}})},
          {"tables", {{"ventes_comptoir", ventes}}},
          {"tombstones", json::array({{{"table", "ventes_comptoir"}, {"id", "v-x"}}})}};
}

class Copie : public ::testing::Test {
 public:
  Copie() {
    banc.demarrer(publication());
    gerant = connecter("gerant", "p-c1");
    opera = connecter("opera", "p-c2");
  }
  std::string connecter(const std::string& identifiant, const std::string& pin) {
    return essai::connecter(banc.port, identifiant, pin);
  }
  // GET /api/wifi/snapshot with extra header lines (each ended by CR LF), answered by the route
  // as the sealed channel hands it a phone's opened request (the channel seals the answer).
  essai::ReponseBrute lire(const std::string& jeton, const std::string& entetes = "") {
    auto lue = analyser_entete(
        "GET /api/wifi/snapshot HTTP/1.1\r\nHost: 127.0.0.1\r\n"
        "Authorization: Bearer " +
        jeton + "\r\n" + entetes + "\r\n");
    EXPECT_TRUE(lue);
    Reponse rep;
    banc.runtime->avec_etat([&](WifiState& e) {
      rep = api_snapshot(e, lue->requete, ContexteApi{banc.horloge->load(), {}, nullptr});
    });
    if (rep.finir) std::exchange(rep.finir, nullptr)(rep);
    return essai::analyser(entete_reponse(rep) + rep.corps_entier());
  }
  std::uint64_t publier(const std::string& texte) {
    auto r = banc.runtime->maj_snapshot(texte);
    EXPECT_TRUE(r.ok) << r.erreur;
    return json::parse(r.valeur.value_or("{}")).value("revision", 0u);
  }

  // The token of the publication the server keeps, as its answer to a publication gives it.
  std::string publier_jeton(const std::string& texte) {
    auto r = banc.runtime->maj_snapshot(texte);
    EXPECT_TRUE(r.ok) << r.erreur;
    return json::parse(r.valeur.value_or("{}")).value("jeton_publication", "");
  }
  json reconduire(const std::string& jeton) {
    auto r = banc.runtime->reconduire_snapshot(jeton);
    EXPECT_TRUE(r.ok) << r.erreur;
    return json::parse(r.valeur.value_or("{}"));
  }
  std::uint64_t revision() {
    return banc.runtime->avec_etat([](WifiState& e) { return e.revision; });
  }

  Banc banc;
  std::string gerant, opera;
};

TEST_F(Copie, SansEnTeteDeNegociationLaReponseResteLaMemeAvecSonEtiquette) {
  auto r = lire(gerant);
  ASSERT_EQ(r.code, 200) << r.corps;
  // Exactly the compact, key-sorted encoding of the whole answer object.
  EXPECT_EQ(r.corps, r.json().dump());
  EXPECT_EQ(r.json()["tables"], publication()["tables"]);
  EXPECT_EQ(r.json()["compte"]["identifiant"], "gerant");
  EXPECT_FALSE(r.json()["compte"].contains("pin_hash_hex"));
  std::set<std::string> noms;
  for (const auto& [nom, valeur] : r.entetes) noms.insert(nom);
  EXPECT_EQ(noms, (std::set<std::string>{"Cache-Control", "Connection", "Content-Length",
                                         "Content-Security-Policy", "Content-Type", "ETag",
                                         "X-Content-Type-Options"}));
  EXPECT_EQ(r.entetes["Content-Length"], std::to_string(r.corps.size()));
  EXPECT_TRUE(r.entetes["ETag"].starts_with("W/\"")) << r.entetes["ETag"];
}

TEST_F(Copie, GzipDecompresseDonneExactementLaReponseSimple) {
  const std::string simple = lire(gerant).corps;
  for (int fois = 0; fois < 2; ++fois) {  // the second answer reuses the compressed copy
    auto r = lire(gerant, "Accept-Encoding: gzip, deflate, br\r\n");
    ASSERT_EQ(r.code, 200);
    EXPECT_EQ(r.entetes["Content-Encoding"], "gzip");
    EXPECT_EQ(r.entetes["Vary"], "Accept-Encoding");
    EXPECT_EQ(r.entetes["Content-Length"], std::to_string(r.corps.size()));
    EXPECT_LT(r.corps.size(), simple.size() / 4);
    EXPECT_EQ(decompresser(r.corps), simple);
  }
  // Another account: its own first piece, the same compressed copy after it.
  auto autre = lire(opera, "Accept-Encoding: gzip\r\n");
  const std::string attendu = lire(opera).corps;
  EXPECT_EQ(decompresser(autre.corps), attendu);
  EXPECT_EQ(json::parse(attendu)["compte"]["identifiant"], "opera");

  // A change accepted from a phone: the next compressed answer carries it.
  auto m = requete(banc.port, "POST", "/api/wifi/mutate",
                   json{{"type", "upsert"},
                        {"table", "ventes_comptoir"},
                        {"op_uuid", "op-1"},
                        {"record", {{"id", "neuf"}, {"produit", "Ibuprofène"}}}}
                       .dump(),
                   gerant);
  ASSERT_EQ(m.code, 200) << m.corps;
  auto apres = json::parse(decompresser(lire(gerant, "Accept-Encoding: gzip\r\n").corps));
  EXPECT_EQ(apres["tables"]["ventes_comptoir"].back()["produit"], "Ibuprofène");
  EXPECT_EQ(apres, lire(gerant).json());
}

TEST_F(Copie, AcceptEncodingDecideDeLaCompression) {
  const struct {
    const char* entete;
    bool gzip;
  } cas[] = {
      {"Accept-Encoding: gzip;q=0\r\n", false},
      {"Accept-Encoding: *;q=0.5\r\n", true},
      {"Accept-Encoding: *, gzip;q=0\r\n", false},
      {"Accept-Encoding: identity\r\n", false},
      {"Accept-Encoding: \r\n", false},
      {"Accept-Encoding: deflate\r\nAccept-Encoding: GZip\r\n", true},
      {"Accept-Encoding: gzip;q=2\r\n", false},
  };
  const std::string simple = lire(gerant).corps;
  for (const auto& c : cas) {
    auto r = lire(gerant, c.entete);
    ASSERT_EQ(r.code, 200) << c.entete;
    EXPECT_EQ(r.entetes.count("Content-Encoding") == 1, c.gzip) << c.entete;
    EXPECT_EQ(r.entetes["Vary"], "Accept-Encoding") << c.entete;
    EXPECT_EQ(c.gzip ? decompresser(r.corps) : r.corps, simple) << c.entete;
  }
}

TEST_F(Copie, IfNoneMatchAvecLEtiquetteCouranteRepond304SansCorps) {
  const std::string etiquette = lire(gerant).entetes["ETag"];
  const std::string forte = etiquette.substr(2);  // "W/" dropped: compared weakly all the same
  for (const std::string& valeur :
       {etiquette, forte, "\"autre\", " + etiquette, std::string("*"), " W/\"x\" ,," + forte}) {
    for (const char* encodage : {"", "Accept-Encoding: gzip\r\n"}) {
      auto r = lire(gerant, "If-None-Match: " + valeur + "\r\n" + encodage);
      EXPECT_EQ(r.code, 304) << valeur;
      EXPECT_EQ(r.brut.substr(0, r.brut.find("\r\n")), "HTTP/1.1 304 Not Modified");
      EXPECT_EQ(r.corps, "");
      EXPECT_EQ(r.entetes["ETag"], etiquette);
      EXPECT_EQ(r.entetes.count("Content-Length"), 0u);
      EXPECT_EQ(r.entetes.count("Content-Encoding"), 0u);
      EXPECT_EQ(r.entetes.count("Vary"), *encodage ? 1u : 0u);
    }
  }
  for (const std::string& valeur :
       {std::string("\"autre\""), etiquette.substr(0, etiquette.size() - 2) + "\"",
        etiquette + " x", "*, " + etiquette, "w/" + forte}) {
    auto r = lire(gerant, "If-None-Match: " + valeur + "\r\n");
    EXPECT_EQ(r.code, 200) << valeur;
    EXPECT_EQ(r.entetes["ETag"], etiquette);
  }
  // The tag is per content: another account's answer differs by its `compte`.
  EXPECT_NE(lire(opera).entetes["ETag"], etiquette);
  EXPECT_EQ(lire(opera, "If-None-Match: " + etiquette + "\r\n").code, 200);
}

TEST_F(Copie, LEtiquetteSuitLeContenuPasLaRevision) {
  const std::string texte = publication().dump();
  const std::string e0 = lire(gerant).entetes["ETag"];
  const auto avant = lire(gerant).json()["revision"].get<std::uint64_t>();
  // The main device publishes the same content again and again: the revision rises, a
  // phone that holds the content still downloads nothing.
  publier(texte);
  publier(texte);
  auto r = lire(gerant, "If-None-Match: " + e0 + "\r\n");
  EXPECT_EQ(r.code, 304);
  EXPECT_EQ(lire(gerant).json()["revision"], avant + 2);

  // A publication with other content, a phone's change, an account change: new tags.
  json autre = publication();
  autre["tables"]["ventes_comptoir"][0]["montant"] = 99;
  publier(autre.dump());
  const std::string e1 = lire(gerant).entetes["ETag"];
  EXPECT_NE(e1, e0);
  EXPECT_EQ(lire(gerant, "If-None-Match: " + e0 + "\r\n").code, 200);
  ASSERT_EQ(requete(banc.port, "POST", "/api/wifi/mutate",
                    json{{"type", "delete"},
                         {"table", "ventes_comptoir"},
                         {"op_uuid", "op-2"},
                         {"id", "v3"},
                         {"base_version", 1}}
                        .dump(),
                    gerant)
                .code,
            200);
  const std::string e2 = lire(gerant).entetes["ETag"];
  EXPECT_NE(e2, e1);
  // Only the signed-in account changes: only its holder's tag changes.
  banc.runtime->tirer_mutations();
  publier(autre.dump());
  const std::string gerant_avant = lire(gerant).entetes["ETag"];
  const std::string opera_avant = lire(opera).entetes["ETag"];
  json renomme = autre;
  renomme["comptes"][0]["nom_complet"] = "Awa Diallo";
  publier(renomme.dump());
  EXPECT_NE(lire(gerant).entetes["ETag"], gerant_avant);
  EXPECT_EQ(lire(opera).entetes["ETag"], opera_avant);
  EXPECT_EQ(lire(gerant).json()["compte"]["nom_complet"], "Awa Diallo");
}

// What the server holds, marked behind its back: a real merge of the publication wipes the
// mark, a publication that is skipped leaves it.
void marquer(Banc& banc) {
  banc.runtime->avec_etat([](WifiState& e) { e.structure["marque"] = true; });
}
bool marque(Banc& banc) {
  return banc.runtime->avec_etat([](WifiState& e) { return e.structure.contains("marque"); });
}

TEST_F(Copie, LaMemePublicationNEstNiRelueNiFusionneeSeuleLaRevisionMonte) {
  const std::string texte = publication().dump();
  const auto r1 = publier(texte);
  lire(gerant);  // encodes the copy
  auto copie_avant = banc.runtime->avec_etat([](WifiState& e) { return e.copie_servie; });
  ASSERT_NE(copie_avant, nullptr);
  marquer(banc);
  EXPECT_EQ(publier(texte), r1 + 1);
  EXPECT_TRUE(marque(banc));
  // The encoded copy is kept too: phones polling cost no new encoding.
  EXPECT_EQ(banc.runtime->avec_etat([](WifiState& e) { return e.copie_servie; }), copie_avant);
  // A pull that hands nothing over changes nothing either.
  banc.runtime->tirer_mutations();
  EXPECT_EQ(publier(texte), r1 + 2);
  EXPECT_TRUE(marque(banc));
  // Another text is merged; a bad one is refused and changes nothing.
  std::string autre = texte;
  autre.back() = ' ';
  autre += '}';
  EXPECT_EQ(publier(autre), r1 + 3);
  EXPECT_FALSE(marque(banc));
  EXPECT_FALSE(banc.runtime->maj_snapshot(texte.substr(1)).ok);
  EXPECT_EQ(publier(texte), r1 + 4);
}

TEST_F(Copie, UnChangementVenuDuServeurObligeAFusionnerDeNouveau) {
  const std::string texte = publication().dump();
  const struct {
    const char* nom;
    std::function<void(Copie&)> changement;
  } cas[] = {
      {"mutation",
       [](Copie& t) {
         EXPECT_EQ(requete(t.banc.port, "POST", "/api/wifi/mutate",
                           json{{"type", "upsert"},
                                {"table", "ventes_comptoir"},
                                {"op_uuid", "op-m"},
                                {"record", {{"id", "m1"}}}}
                               .dump(),
                           t.gerant)
                       .code,
                   200);
       }},
      {"premier accès",
       [](Copie& t) {
         json corps = essai::corps_connexion(t.banc.port, "nouveau", "p-c3");
         corps.update({{"nouveau_sel_hex", std::string(32, 'a')},
                       {"nouveau_pin_hash_hex", std::string(64, 'b')},
                       {"nouveau_mdp_hash_hex", std::string(64, 'c')}});
         EXPECT_EQ(requete(t.banc.port, "POST", "/api/wifi/login", corps.dump()).code, 200);
       }},
      {"invitation présentée",
       [](Copie& t) {
         EXPECT_EQ(requete(t.banc.port, "POST", "/api/wifi/rejoindre", R"({"code":"123456"})").code,
                   200);
       }},
  };
  const json demande_texte{{"ok", false}, {"texte_requis", true}};
  for (const auto& c : cas) {
    publier(publication().dump() + " ");  // a real merge first: a clean state
    const std::string jeton = publier_jeton(texte);
    marquer(banc);
    c.changement(*this);
    // Named without its text, the publication is refused: only the text can be merged.
    const auto avant = revision();
    EXPECT_EQ(reconduire(jeton), demande_texte) << c.nom;
    EXPECT_EQ(revision(), avant) << c.nom;
    EXPECT_TRUE(marque(banc)) << c.nom;
    const std::string apres_fusion = publier_jeton(texte);
    EXPECT_FALSE(marque(banc)) << c.nom;
    // ...and what the server changed is there as the merge rules say.
    banc.runtime->tirer_mutations();
    EXPECT_EQ(reconduire(apres_fusion), demande_texte) << c.nom << " (après le retrait)";
    marquer(banc);
    publier(texte);
    EXPECT_FALSE(marque(banc)) << c.nom << " (après le retrait)";
  }
}

TEST_F(Copie, LaPublicationReconduiteParSonJetonNeMonteQueLaRevision) {
  const std::string texte = publication().dump();
  const std::string jeton = publier_jeton(texte);
  ASSERT_EQ(jeton.substr(jeton.find('-')), "-" + std::to_string(texte.size()));
  lire(gerant);  // encodes the copy
  auto copie_avant = banc.runtime->avec_etat([](WifiState& e) { return e.copie_servie; });
  marquer(banc);
  const std::string e0 = lire(gerant).entetes["ETag"];
  for (int fois = 1; fois <= 3; ++fois) {
    const auto avant = revision();
    EXPECT_EQ(reconduire(jeton),
              json({{"ok", true}, {"revision", avant + 1}, {"jeton_publication", jeton}}));
  }
  EXPECT_TRUE(marque(banc));
  EXPECT_EQ(banc.runtime->avec_etat([](WifiState& e) { return e.copie_servie; }), copie_avant);
  EXPECT_EQ(lire(gerant, "If-None-Match: " + e0 + "\r\n").code, 304);
  // The same text sent whole keeps the same name.
  EXPECT_EQ(publier_jeton(texte), jeton);
  EXPECT_TRUE(marque(banc));

  // Another text of the same length is another publication: the old name is refused, the
  // new one accepted; names that were never given are refused.
  json autre = publication();
  autre["tables"]["ventes_comptoir"][1]["montant"] = 1251;
  ASSERT_EQ(autre.dump().size(), texte.size());
  const std::string jeton_autre = publier_jeton(autre.dump());
  EXPECT_NE(jeton_autre, jeton);
  const json demande_texte{{"ok", false}, {"texte_requis", true}};
  const auto avant = revision();
  for (const std::string& faux :
       {jeton, std::string(), jeton_autre + "0", " " + jeton_autre, std::string("0-0")}) {
    EXPECT_EQ(reconduire(faux), demande_texte) << faux;
  }
  EXPECT_EQ(revision(), avant);
  EXPECT_EQ(reconduire(jeton_autre)["ok"], true);

  // A restart of the server merges its start-up copy: nothing kept is named any more.
  banc.runtime->arreter();
  banc.demarrer(publication());
  EXPECT_EQ(reconduire(jeton_autre), demande_texte);
  EXPECT_EQ(reconduire(publier_jeton(texte))["ok"], true);
}

// A publication of changes, made on top of the last publication, leaves the server with what
// the whole text of the same data would give, phones' changes not yet pulled laid over it
// as well; its name then works as a whole text's does.
TEST_F(Copie, LesChangementsPubliesDonnentCeQueDonneraitLeTexteEntier) {
  const json demande_texte{{"ok", false}, {"texte_requis", true}};
  // Tables with their records in id order: a record created here or by a phone is added at
  // the end of its table, in the order the server met it.
  auto etat = [&] {
    return banc.runtime->avec_etat([](WifiState& e) {
      json tables = e.tables.en_json();
      for (auto& [nom, lignes] : tables.items()) {
        std::sort(lignes.begin(), lignes.end(),
                  [](const json& a, const json& b) { return a["id"].dump() < b["id"].dump(); });
      }
      return json{{"tables", tables}, {"comptes", e.comptes}, {"tombstones", e.tombstones}};
    });
  };
  auto changer = [&](const std::string& jeton, const json& changements) {
    auto r = banc.runtime->publier_changements(jeton, changements.dump());
    EXPECT_TRUE(r.ok) << r.erreur;
    return json::parse(r.valeur.value_or("{}"));
  };
  auto accepter = [&](const std::string& op, const json& record) {
    return requete(banc.port, "POST", "/api/wifi/mutate",
                   json{{"type", "upsert"},
                        {"table", "ventes_comptoir"},
                        {"op_uuid", op},
                        {"record", record}}
                       .dump(),
                   gerant)
        .code;
  };

  const std::string jeton = publier_jeton(publication().dump());
  // A phone's change accepted after that publication, not pulled yet.
  ASSERT_EQ(accepter("op-tel", {{"id", "v-tel"}, {"montant", 7}}), 200);

  // The main device's data now: v1 changed, v2 deleted, a new record, an account revoked.
  json apres = publication();
  auto& ventes = apres["tables"]["ventes_comptoir"];
  ventes[1]["montant"] = 99;
  ventes.erase(2);
  ventes.push_back({{"id", "v-neuve"}, {"version_enregistrement", 1}, {"montant", 5}});
  apres["comptes"][1]["actif"] = false;
  apres["tombstones"].push_back({{"table", "ventes_comptoir"}, {"id", "v2"}});
  json changements = apres;
  changements.erase("tables");
  changements["changements"] = {
      {"ventes_comptoir",
       {{"poser", json::array({ventes[1], ventes.back()})}, {"retirer", json::array({"v2"})}}}};
  const auto avant = revision();
  const json r = changer(jeton, changements);
  ASSERT_EQ(r["ok"], true) << r;
  EXPECT_GT(r["revision"].get<std::uint64_t>(), avant);
  const std::string nom = r["jeton_publication"];
  EXPECT_NE(nom, jeton);
  const json par_changements = etat();

  // The whole text of the same data gives the same state (the queued change laid over both).
  publier(apres.dump());
  EXPECT_EQ(etat(), par_changements);
  int vues = 0;
  for (const auto& v : par_changements["tables"]["ventes_comptoir"]) {
    if (v["id"] != "v-tel") continue;
    EXPECT_EQ(v["montant"], 7);
    ++vues;
  }
  EXPECT_EQ(vues, 1);
  // The served copy shows it too.
  auto lue = lire(gerant);
  ASSERT_EQ(lue.code, 200);
  EXPECT_EQ(lue.json()["tables"]["ventes_comptoir"].size(),
            par_changements["tables"]["ventes_comptoir"].size());

  // Names: a publication of changes names the state it gave (sent again by name while the
  // server changed nothing itself); changes on an older publication are refused.
  const std::string base = publier_jeton(apres.dump() + " ");
  const json vide{{"changements", json::object()}};
  const json r2 = changer(base, vide);
  ASSERT_EQ(r2["ok"], true) << r2;
  EXPECT_EQ(reconduire(r2["jeton_publication"])["ok"], true);
  EXPECT_EQ(changer(base, vide), demande_texte);
  EXPECT_EQ(changer("", vide), demande_texte);
  // The server's own change ends the name for "sent again", not for changes on top of it.
  ASSERT_EQ(accepter("op-tel-2", {{"id", "v-tel-2"}, {"montant", 8}}), 200);
  EXPECT_EQ(reconduire(r2["jeton_publication"]), demande_texte);
  EXPECT_EQ(changer(r2["jeton_publication"], vide)["ok"], true);
  // Not JSON: refused with a French message.
  EXPECT_FALSE(banc.runtime->publier_changements(base, "{").ok);

  // A restart of the server merges its start-up copy: changes need a whole text first.
  const std::string dernier = publier_jeton(apres.dump());
  banc.runtime->arreter();
  banc.demarrer(publication());
  EXPECT_EQ(changer(dernier, vide), demande_texte);
}

}  // namespace
}  // namespace talmeo::collaboration
