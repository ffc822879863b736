// What a hostile device on the pharmacy's network could try against the server, on real
// sockets on 127.0.0.1: deeply nested bodies, guessing PINs and invitation codes, writing
// without the right role, slow and greedy clients, bad framing, foreign Host names.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "collaboration/http_request.h"
#include "collaboration/http_response.h"
#include "collaboration/limiteur.h"
#include "collaboration/test_support.h"
#include "collaboration/wifi_api.h"
#include "commands.h"
#include "talmeo_identite.h"

namespace talmeo::collaboration {
namespace {

using essai::Banc;
using essai::requete;
using nlohmann::json;

// Builds n opening brackets then n closing ones, so 3 gives "[[[]]]", an array nested exactly n
// deep; 100000 gives 200,000 bytes of text.
std::string imbrique(std::size_t niveaux) {
  return std::string(niveaux, '[') + std::string(niveaux, ']');
}

TEST(JsonBorne, ProfondeurLimiteeAuParsage) {
  // The bound is inclusive: exactly kProfondeurJsonMax levels still parse, and one more level is
  // marked both invalid and too deep.
  EXPECT_TRUE(lire_json_borne(imbrique(kProfondeurJsonMax)).valide);
  auto trop = lire_json_borne(imbrique(kProfondeurJsonMax + 1));
  EXPECT_FALSE(trop.valide);
  EXPECT_TRUE(trop.trop_profond);
  // An enclosing object counts as a level too, and the 100000 arrays behind its key are far past
  // the bound.
  EXPECT_TRUE(lire_json_borne(R"({"a":)" + imbrique(100000) + "}").trop_profond);
  // Malformed but shallow text is invalid without trop_profond and carries a non-empty message, so
  // callers can tell the two refusals apart.
  auto faux = lire_json_borne("{pas du json");
  EXPECT_FALSE(faux.valide);
  EXPECT_FALSE(faux.trop_profond);
  EXPECT_FALSE(faux.erreur.empty());
  // Within the bound, the value must equal what nlohmann::json::parse gives for the same text.
  EXPECT_EQ(lire_json_borne(R"({"a":[1,{"b":2}]})").valeur, json::parse(R"({"a":[1,{"b":2}]})"));
  // A number too large for a double is refused, not thrown (found by the body fuzzer).
  auto enorme = lire_json_borne(R"({"code":1e999})");
  EXPECT_FALSE(enorme.valide);
  EXPECT_FALSE(enorme.erreur.empty());
  // Brackets inside strings, after escaped quotes and backslashes, are text, not nesting;
  // nesting hidden after such a string still counts.
  const std::string crochets(200, '[');
  // Trace: in "a", an escaped backslash and then an escaped quote leave the string open, so the
  // 200 brackets are text. "b" holds an escaped backslash, so its last quote closes it. Misreading
  // either escape would count 200 levels or lose track of where the string ends.
  const std::string texte = R"({"a":"\\\")" + crochets + R"(","b":"\\")" + "}";
  auto dans_chaine = lire_json_borne(texte);
  EXPECT_TRUE(dans_chaine.valide) << dans_chaine.erreur;
  EXPECT_EQ(dans_chaine.valeur, json::parse(texte));
  // Here "a" holds a single escaped backslash, so its next quote closes it. The kProfondeurJsonMax
  // - 1 arrays that follow, plus the object, reach exactly the bound, which still passes.
  EXPECT_TRUE(lire_json_borne(R"({"a":"\\","b":)" + imbrique(kProfondeurJsonMax - 1) + "}").valide);
  // The string "\"" closes on its third quote, so the arrays behind it, one past the bound, plus
  // the object, exceed the bound and are flagged.
  EXPECT_TRUE(
      lire_json_borne(R"({"a":"\"","b":)" + imbrique(kProfondeurJsonMax + 1) + "}").trop_profond);
}

TEST(CorpsImbrique, CentMilleNiveauxRefusesSurChaqueRouteEtLeServeurRepondEncore) {
  Banc banc;
  banc.demarrer({{"comptes", json::array({{{"id", "c1"},
                                           {"identifiant", "g"},
                                           {"role", "gestionnaire"},
                                           {"actif", true},
                                           {"pin_hash_hex", "p"}}})}});
  // A real token is obtained first, so the refusals below come from the body's depth, not from a
  // missing session.
  const std::string jeton = requete(banc.port, "POST", "/api/wifi/login",
                                    essai::corps_connexion(banc.port, "g", "p").dump())
                                .json()["token"];
  const std::string profond = imbrique(100000);  // 200 KB
  const std::string dans_un_objet = R"({"code":)" + profond + "}";
  struct Cas {
    std::string chemin, corps, message;
  };
  const Cas cas[] = {
      {"/api/wifi/rejoindre", profond, std::string(kCorpsTropImbrique)},
      {"/api/wifi/rejoindre", dans_un_objet, std::string(kCorpsTropImbrique)},
      {"/api/wifi/login", dans_un_objet, std::string(kCorpsTropImbrique)},
      {"/api/wifi/mutate",
       R"({"type":"upsert","table":"ventes_comptoir","op_uuid":"o","record":{"id":"a","x":)" +
           profond + "}}",
       std::string(kCorpsTropImbrique)},  // sealed: not even its route is read
  };
  // Each route answers 400 with exactly ok false and kCorpsTropImbrique. This holds whether the
  // deep part is the whole body or sits under a key, and whether or not a token is sent.
  for (const auto& c : cas) {
    auto r = requete(banc.port, "POST", c.chemin, c.corps, jeton);
    EXPECT_EQ(r.code, 400) << c.chemin;
    EXPECT_EQ(r.json(), json({{"ok", false}, {"erreur", c.message}})) << c.chemin;
  }
  // After all the refusals, a plain GET is still served, so the deep bodies neither stalled nor
  // stopped the server.
  EXPECT_EQ(requete(banc.port, "GET", "/api/wifi/info").code, 200);
  // On the join route, a number too large for a double ends in 404, the same answer as an unknown
  // code, rather than a 400 or a failure.
  EXPECT_EQ(requete(banc.port, "POST", "/api/wifi/rejoindre", R"({"code":1e999})").code, 404);
  // Below the bound the body is read as usual.
  auto r = requete(banc.port, "POST", "/api/wifi/rejoindre", R"({"code":)" + imbrique(10) + "}");
  EXPECT_EQ(r.code, 404) << r.corps;
}

// A snapshot given to the host command goes through the same bound.
TEST(CorpsImbrique, InstantaneTropProfondRefuseParLaCommande) {
  Banc banc;
  auto r = banc.runtime->maj_snapshot(R"({"tables":)" + imbrique(100000) + "}");
  EXPECT_FALSE(r.ok);
  // The error starts with "Snapshot JSON invalide : ", and the revision is still 1, so the refused
  // snapshot changed nothing.
  EXPECT_EQ(r.erreur.rfind("Snapshot JSON invalide : ", 0), 0u) << r.erreur;
  EXPECT_EQ(banc.runtime->avec_etat([](WifiState& e) { return e.revision; }), 1u);
}

TEST(Limiteur, CinqEchecsPuisAttenteQuiDoubleJusquAQuinzeMinutes) {
  LimiteurTentatives l;
  const std::int64_t t0 = 1'000'000;
  // Four failures at one instant stay under the threshold: no wait yet.
  for (int i = 0; i < 4; ++i) l.echec("k", t0);
  EXPECT_EQ(l.attente("k", t0), 0);
  l.echec("k", t0);
  // The fifth failure imposes 30,000 ms, for key "k" only.
  EXPECT_EQ(l.attente("k", t0), 30'000);
  EXPECT_EQ(l.attente("autre", t0), 0);
  // The wait ends exactly at t0 + 30,000, when the remaining time is zero.
  EXPECT_EQ(l.attente("k", t0 + 30'000), 0);
  std::int64_t t = t0 + 30'000;
  // Each failure made just as the previous wait runs out doubles the wait: 60, 120, 240 and 480 s.
  // It is then held at 900,000 ms, which is 15 minutes, on every further failure.
  const std::int64_t attendues[] = {60'000, 120'000, 240'000, 480'000, 900'000, 900'000};
  for (auto a : attendues) {
    l.echec("k", t);
    EXPECT_EQ(l.attente("k", t), a);
    // Moving t forward by the wait just imposed places the next failure at the moment that wait
    // expires.
    t += a;
  }
  // succes resets the key, so one new failure imposes no wait.
  l.succes("k");
  EXPECT_EQ(l.attente("k", t), 0);
  l.echec("k", t);
  EXPECT_EQ(l.attente("k", t), 0);  // counting starts again
  // Milliseconds are shown as whole seconds rounded up: 1 ms reads as "1 s".
  EXPECT_EQ(message_attente(30'000), "Trop de tentatives. Réessayez dans 30 s.");
  EXPECT_EQ(message_attente(1), "Trop de tentatives. Réessayez dans 1 s.");
}

TEST(Limiteur, TableBornee) {
  LimiteurTentatives l;
  // Distinct keys with rising timestamps. Only the size bound is checked, not which keys are
  // dropped.
  for (std::size_t i = 0; i < kClesSuiviesMax + 50; ++i)
    l.echec("k" + std::to_string(i), static_cast<std::int64_t>(i));
  EXPECT_LE(l.taille(), kClesSuiviesMax);
}

// The PIN string is stored verbatim as pin_hash_hex, and the tests then sign in with that same
// string as the PIN; nom_complet, actif and sel_hex are fixed.
json compte_essai(std::string id, std::string identifiant, std::string role, std::string pin) {
  return {{"id", id},           {"identifiant", identifiant},
          {"nom_complet", "N"}, {"role", role},
          {"actif", true},      {"sel_hex", "s"},
          {"pin_hash_hex", pin}};
}

class Devinettes : public ::testing::Test {
 protected:
  // Starts the bench with manager "ana" (PIN "bon"), operator "bob" (PIN "bon2"), and an active
  // invitation "123456" for bob's account. The invitation expires 900,000 ms after the bench
  // clock's current value.
  Devinettes() {
    banc.demarrer(
        {{"comptes", json::array({compte_essai("c1", "ana", "gestionnaire", "bon"),
                                  compte_essai("c2", "bob", "operateur", "bon2")})},
         {"invitations", json::array({{{"code", "123456"},
                                       {"statut", "active"},
                                       {"collaborateur_id", "c2"},
                                       {"expire_le_ms", banc.horloge->load() + 900'000}}})}});
  }
  // As a phone does: a challenge with its share, then the sealed sign-in; a refused challenge
  // ends the attempt. `cle_appareil`: the key a previous sign-in handed this device.
  essai::ReponseBrute login(const std::string& identifiant, const std::string& pin,
                            const char* source = nullptr, const std::string& cle_appareil = "") {
    // The same body is reused for the sign-in, enriched with the server's defi and yb, so both
    // steps carry the same identifier and PIN.
    json corps = essai::corps_defi(identifiant, pin, "");
    auto d = requete(banc.port, "POST", "/api/wifi/defi", corps.dump(), "", source);
    // A refused challenge is returned as the attempt's result, so a 429 or 404 seen by a test may
    // come from either step.
    if (d.code != 200) return d;
    corps["defi"] = d.json().value("defi", "");
    corps["yb"] = d.json().value("yb", "");
    // The device key is sent only when one is given; an empty string stands for a device that
    // never signed in.
    if (!cle_appareil.empty()) corps["cle_appareil"] = cle_appareil;
    return requete(banc.port, "POST", "/api/wifi/login", corps.dump(), "", source);
  }
  Banc banc;
};

TEST_F(Devinettes, ConnexionBloqueeApresCinqPinFauxPuisLibereeParLHorloge) {
  // Each wrong PIN gets 401; the fifth failure starts a 30 s wait.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(login("ana", "faux").code, 401);
  // Even the right PIN waits now: the attacker cannot tell which guess would have worked.
  auto bloque = login("ana", "bon");
  EXPECT_EQ(bloque.code, 429);
  EXPECT_EQ(bloque.json(),
            json({{"ok", false}, {"erreur", "Trop de tentatives. Réessayez dans 30 s."}}));
  EXPECT_EQ(bloque.entetes["Content-Type"], "application/json; charset=utf-8");
  // 12,500 ms into the 30 s wait, 17,500 ms remain, shown rounded up as 18 s.
  banc.avancer(12'500);
  EXPECT_EQ(login("ana", "bon").json()["erreur"], "Trop de tentatives. Réessayez dans 18 s.");
  // Another 17,500 ms ends the wait exactly, so the next wrong PIN counts as a sixth failure and
  // doubles the wait.
  banc.avancer(17'500);
  EXPECT_EQ(login("ana", "faux").code, 401);  // one more failure: 60 s
  EXPECT_EQ(login("ana", "bon").json()["erreur"], "Trop de tentatives. Réessayez dans 60 s.");
  banc.avancer(60'000);
  // Once the 60 s have passed, the right PIN is accepted.
  EXPECT_EQ(login("ana", "bon").code, 200);
  // The success cleared the count.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(login("ana", "faux").code, 401);
  EXPECT_EQ(login("ana", "bon").code, 200);
}

TEST_F(Devinettes, ParIdentifiantDepuisPlusieursAppareilsEtParAdresse) {
  // The owner's phone signed in before and keeps the device key it was handed.
  const char* proprietaire = "127.0.0.20";
  auto premiere = login("ana", "bon", proprietaire);
  ASSERT_EQ(premiere.code, 200);
  std::string cle = premiere.json().value("cle_appareil", "");
  ASSERT_EQ(cle.size(), 64u);
  // Five wrong PINs from one device lock that device out for this account, not the owner.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(login("ana", "faux", "127.0.0.2").code, 401);
  // The right PIN from the guessing device is now held too.
  EXPECT_EQ(login("ana", "bon", "127.0.0.2").code, 429);
  // With its key, the owner's phone passes despite the other device's lockout. The answer hands it
  // a fresh key, which replaces the old one.
  auto r = login("ana", "bon", proprietaire, cle);
  ASSERT_EQ(r.code, 200) << r.corps;
  cle = r.json().value("cle_appareil", "");
  // Many devices, one guess each: the account is slowed for every device without a key (the
  // right PIN included, so a guess tells nothing), never for the owner's phone.
  for (int i = 0; i < 10; ++i) {
    const std::string source = "127.0.1." + std::to_string(i + 1);
    EXPECT_EQ(login("ana", "faux", source.c_str()).code, 401) << source;
  }
  // Unrelated addresses without a key are held with 429, whether the PIN is right or wrong.
  EXPECT_EQ(login("ana", "bon", "127.0.0.7").code, 429);
  EXPECT_EQ(login("ana", "faux", "127.0.0.8").code, 429);
  r = login("ana", "bon", proprietaire, cle);
  ASSERT_EQ(r.code, 200) << r.corps;
  // A key serves once: the one just used no longer lets anybody through the slowdown.
  for (int i = 0; i < 10; ++i) {
    const std::string source = "127.0.2." + std::to_string(i + 1);
    login("ana", "faux", source.c_str());
  }
  // The key already spent is held like any keyless device, while the newest key, returned by the
  // previous sign-in, passes.
  EXPECT_EQ(login("ana", "bon", proprietaire, cle).code, 429);
  EXPECT_EQ(login("ana", "bon", proprietaire, r.json().value("cle_appareil", "")).code, 200);
  // Another account from a fresh address is not held.
  EXPECT_EQ(login("bob", "bon2", "127.0.0.8").code, 200);
  // Unknown identifiers from one address: that address waits, whatever it tries next.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(login("x" + std::to_string(i), "p", "127.0.0.9").code, 404);
  // That address is now held even for a valid account, on the salt lookup as well, while another
  // address signs the same account in.
  EXPECT_EQ(login("bob", "bon2", "127.0.0.9").code, 429);
  EXPECT_EQ(requete(banc.port, "GET", "/api/wifi/salt?identifiant=bob", "", "", "127.0.0.9").code,
            429);
  EXPECT_EQ(login("bob", "bon2", "127.0.0.10").code, 200);
}

TEST_F(Devinettes, CodesDInvitationEtIdentifiantsDevinesParAdresse) {
  // No source address is given, so all five wrong codes come from the default address.
  for (int i = 0; i < 5; ++i) {
    auto r = requete(banc.port, "POST", "/api/wifi/rejoindre",
                     json{{"code", std::to_string(100000 + i)}}.dump());
    EXPECT_EQ(r.code, 404);
  }
  // The right code from that address is held too, with the 30 s message.
  auto r = requete(banc.port, "POST", "/api/wifi/rejoindre", R"({"code":"123456"})");
  EXPECT_EQ(r.code, 429);
  EXPECT_EQ(r.json()["erreur"], "Trop de tentatives. Réessayez dans 30 s.");
  // Another device presents the right code.
  EXPECT_EQ(
      requete(banc.port, "POST", "/api/wifi/rejoindre", R"({"code":"123456"})", "", "127.0.0.2")
          .code,
      200);
  // Salt lookups of unknown identifiers count too.
  for (int i = 0; i < 5; ++i) {
    // Five unknown identifiers from one address put it under the same 30 s wait.
    EXPECT_EQ(requete(banc.port, "GET", "/api/wifi/salt?identifiant=z" + std::to_string(i), "", "",
                      "127.0.0.3")
                  .code,
              404);
  }
  EXPECT_EQ(requete(banc.port, "GET", "/api/wifi/salt?identifiant=ana", "", "", "127.0.0.3").code,
            429);
  // After 30,000 ms the wait is over, and a known identifier's salt is served again.
  banc.avancer(30'000);
  EXPECT_EQ(requete(banc.port, "GET", "/api/wifi/salt?identifiant=ana", "", "", "127.0.0.3").code,
            200);
}

TEST(RolesEtTables, RoleInconnuLitSeulementEtSeulesLesTablesDesModulesChangent) {
  Banc banc;
  // The empty string, different case, a misspelling and unrelated words are all expected to fall
  // back to read-only.
  const char* roles[] = {"", "Lecteur", "gestionaire", "admin", "Proprietaire"};
  json comptes = json::array({compte_essai("g", "gerant", "gestionnaire", "p")});
  for (int i = 0; i < 5; ++i)
    comptes.push_back(
        compte_essai("r" + std::to_string(i), "r" + std::to_string(i), roles[i], "p"));
  // A comptes table is present in the state, yet the manager still may not write it through
  // mutate.
  banc.demarrer({{"comptes", comptes}, {"tables", {{"comptes", json::array()}}}});
  auto jeton = [&](const std::string& identifiant) {
    return essai::connecter(banc.port, identifiant, "p");
  };
  auto muter = [&](const std::string& j, const json& m) {
    return requete(banc.port, "POST", "/api/wifi/mutate", m.dump(), j);
  };
  // Every such account gets 403 with the read-only message, for upsert and delete alike.
  for (int i = 0; i < 5; ++i) {
    const std::string j = jeton("r" + std::to_string(i));
    for (const char* type : {"upsert", "delete"}) {
      auto r = muter(j, {{"type", type},
                         {"table", "ventes_comptoir"},
                         {"op_uuid", "o"},
                         {"id", "a"},
                         {"record", {{"id", "a"}}}});
      EXPECT_EQ(r.code, 403) << roles[i];
      EXPECT_EQ(r.json()["erreur"], "Rôle Lecteur : accès strictement en lecture seule.")
          << roles[i];
    }
  }
  const std::string gerant = jeton("gerant");
  // The manager is refused tables outside the modules with 400 kMutationIncomplete. Names that
  // differ from ventes_comptoir only by case or a trailing space are refused the same way. Each
  // attempt uses its own op_uuid.
  for (const char* table :
       {"comptes", "journal", "parametres", "Ventes_comptoir", "ventes_comptoir "}) {
    for (const char* type : {"upsert", "delete"}) {
      auto r = muter(gerant, {{"type", type},
                              {"table", table},
                              {"op_uuid", std::string("o-") + table + type},
                              {"id", "c1"},
                              {"record", {{"id", "c1"}}}});
      EXPECT_EQ(r.code, 400) << table;
      EXPECT_EQ(r.json()["erreur"], std::string(kMutationIncomplete)) << table;
    }
  }
  int n = 0;
  // One upsert per module table, each with its own op_uuid, returns 200.
  for (auto table : kTablesModules) {
    auto r = muter(gerant, {{"type", "upsert"},
                            {"table", table},
                            {"op_uuid", "ok" + std::to_string(n++)},
                            {"record", {{"id", "a"}}}});
    EXPECT_EQ(r.code, 200) << table;
  }
  auto pull = json::parse(banc.runtime->tirer_mutations());
  // The pull holds exactly one mutation per module table and none from the refused attempts.
  EXPECT_EQ(pull["mutations"].size(), kTablesModules.size());
  for (const auto& m : pull["mutations"])
    EXPECT_TRUE(est_table_module(m["table"].get<std::string>()));
}

// --- Slow and greedy clients -------------------------------------------------------------------

using Horloge = std::chrono::steady_clock;

// Receives until the server closes; false when `delai` passed first.
bool attendre_fermeture(platform::Socket s, std::chrono::seconds delai,
                        std::string* recu = nullptr) {
  // Polls in 100 ms slices until the deadline. A receive returning zero or less means the server
  // closed, and any bytes before that are appended to recu when it is given.
  const auto fin = Horloge::now() + delai;
  char t[65536];
  while (Horloge::now() < fin) {
    // The short wait lets the deadline be checked even when nothing arrives.
    if (!platform::attendre_lisible(s, 100)) continue;
    long n = platform::recevoir(s, t, sizeof t);
    if (n <= 0) return true;
    if (recu) recu->append(t, static_cast<std::size_t>(n));
  }
  return false;
}

TEST(ClientsLents, UnOctetToutesLes100msNeGardePasLaConnexionAuDelaDuDelai) {
  // Built with 1.5 s as the third argument; the client below would keep dripping far longer than
  // that.
  Banc banc({}, 64, std::chrono::milliseconds(1500));
  banc.demarrer();
  auto c = platform::connecter("127.0.0.1", banc.port);
  ASSERT_TRUE(c.ok());
  // The request never ends: a byte every 100 ms, for at most 30 s.
  const std::string octets = "GET /api/wifi/info HTTP/1.1\r\nX: " + std::string(1000, 'a');
  const auto fin = Horloge::now() + std::chrono::seconds(30);
  bool ferme = false;
  // Stops at whichever comes first: every byte sent, 30 s elapsed, or a closure seen.
  for (std::size_t i = 0; i < octets.size() && Horloge::now() < fin && !ferme; ++i) {
    // A failed send also counts as the server having closed.
    if (!platform::envoyer_tout(c.socket, {std::string_view(&octets[i], 1)})) ferme = true;
    if (platform::attendre_lisible(c.socket, 100)) {
      char t[16];
      // Only a receive of zero or less marks a closure; received bytes reset the flag to false.
      ferme = platform::recevoir(c.socket, t, sizeof t) <= 0;
    }
  }
  EXPECT_TRUE(ferme) << "still open after 30 s";
  platform::fermer(c.socket);
  // Once the client has closed too, the server's connection count must fall back to zero.
  EXPECT_TRUE(banc.runtime->attendre_connexions(0, std::chrono::seconds(30)));
}

TEST(ClientsLents, LecteurQuiNeLitPasEtBavardApresLaReponseLiberentLeurPlace) {
  // A 16 MB file: more than the socket buffers hold, so the write blocks on a peer that never
  // reads.
  Banc banc(essai::source_essai(
                {{"index.html", "<html></html>"}, {"gros.js", std::string(16 << 20, 'x')}}),
            64, std::chrono::milliseconds(1500));
  banc.demarrer();
  auto muet = platform::connecter("127.0.0.1", banc.port);
  ASSERT_TRUE(muet.ok());
  // The request is complete, but nothing is ever read from this socket.
  platform::envoyer_tout(muet.socket, {"GET /gros.js HTTP/1.1\r\n\r\n"});
  // The connection is first counted, then must disappear: the server gives up writing to a peer
  // that does not read.
  ASSERT_TRUE(banc.runtime->attendre_connexions(1, std::chrono::seconds(30)));
  EXPECT_TRUE(banc.runtime->attendre_connexions(0, std::chrono::seconds(30)));
  platform::fermer(muet.socket);

  // After its answer, a peer that keeps sending a byte every 100 ms: the drain stops.
  auto bavard = platform::connecter("127.0.0.1", banc.port);
  ASSERT_TRUE(bavard.ok());
  platform::envoyer_tout(bavard.socket, {"GET /api/wifi/info HTTP/1.1\r\n\r\n"});
  std::string recu;
  const auto fin = Horloge::now() + std::chrono::seconds(30);
  bool ferme = false;
  // Each round sends one byte and then waits up to 100 ms for data. The loop ends on a closure, a
  // failed send, or after 30 s.
  while (!ferme && Horloge::now() < fin) {
    if (!platform::envoyer_tout(bavard.socket, {"z"})) break;
    char t[4096];
    if (platform::attendre_lisible(bavard.socket, 100)) {
      long n = platform::recevoir(bavard.socket, t, sizeof t);
      if (n <= 0)
        ferme = true;
      else
        recu.append(t, static_cast<std::size_t>(n));
    }
  }
  // The connection count reaches zero even though the client kept writing after its answer.
  EXPECT_TRUE(banc.runtime->attendre_connexions(0, std::chrono::seconds(30)));
  // The answer arrived in full before the drain closed the connection: it starts with a 200 status
  // line.
  EXPECT_EQ(recu.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << recu;
  platform::fermer(bavard.socket);
}

TEST(ClientsGourmands, HuitConnexionsServiesParAdresseLesAutresAttendentLeurTour) {
  Banc banc;
  banc.demarrer();
  std::vector<platform::Socket> tenues;
  // Eight connections from one address that send nothing; the server must count all eight.
  for (int i = 0; i < 8; ++i) {
    auto c = platform::connecter("127.0.0.1", banc.port, "127.0.0.2");
    ASSERT_TRUE(c.ok());
    tenues.push_back(c.socket);
  }
  ASSERT_TRUE(banc.runtime->attendre_connexions(8, std::chrono::seconds(30)));
  // The ninth from the same address waits aside; another address is served at once.
  auto neuvieme = platform::connecter("127.0.0.1", banc.port, "127.0.0.2");
  ASSERT_TRUE(neuvieme.ok());
  platform::envoyer_tout(neuvieme.socket, {"GET /api/wifi/info HTTP/1.1\r\n\r\n"});
  EXPECT_EQ(requete(banc.port, "GET", "/api/wifi/info", "", "", "127.0.0.3").code, 200);
  EXPECT_FALSE(platform::attendre_lisible(neuvieme.socket, 300));
  // Beyond the ones waiting aside, the address's connections are closed without answer.
  std::vector<platform::Socket> en_trop;
  // Starts at 1 because the ninth already holds one of the kDiffereesParAdresse places set aside;
  // this fills the rest.
  for (std::size_t i = 1; i < kDiffereesParAdresse; ++i) {
    auto c = platform::connecter("127.0.0.1", banc.port, "127.0.0.2");
    ASSERT_TRUE(c.ok());
    en_trop.push_back(c.socket);
  }
  // One connection beyond those places gets no bytes at all.
  EXPECT_EQ(
      essai::echanger(banc.port, "GET /api/wifi/info HTTP/1.1\r\n\r\n", false, "127.0.0.2").brut,
      "");
  // One of the eight ends: the ninth is served.
  platform::fermer(tenues.back());
  tenues.pop_back();
  std::string recu;
  EXPECT_TRUE(attendre_fermeture(neuvieme.socket, std::chrono::seconds(30), &recu));
  EXPECT_EQ(essai::analyser(recu).code, 200) << recu;
  platform::fermer(neuvieme.socket);
  for (auto s : tenues) platform::fermer(s);
  for (auto s : en_trop) platform::fermer(s);
}

// --- Stop ----------------------------------------------------------------------------------------

TEST(Arret, LesRequetesEnCoursEtEnAttenteNeChangentPlusRienApresLArret) {
  // Built with 1 as the second argument; the second connection below is the one expected to wait
  // in the queue.
  Banc banc({}, 1);
  banc.demarrer({{"comptes", json::array({compte_essai("g", "gerant", "gestionnaire", "p")})}});
  const std::string jeton = requete(banc.port, "POST", "/api/wifi/login",
                                    essai::corps_connexion(banc.port, "gerant", "p").dump())
                                .json()["token"];
  // Waits for the sign-in connection to be counted out, so the counts below concern only the two
  // test connections.
  ASSERT_TRUE(banc.runtime->attendre_connexions(0, std::chrono::seconds(30)));
  const std::string corps =
      R"({"type":"upsert","table":"ventes_comptoir","op_uuid":"o1","record":{"id":"a"}})";
  // The change sealed as the phone sends it: two requests, each with its own counter.
  auto scellee = [&] {
    std::uint64_t compteur = 0;
    const std::string enveloppe = essai::enveloppe(jeton, "/api/wifi/mutate", corps, "", compteur);
    return "POST /api/wifi/canal HTTP/1.1\r\nContent-Length: " + std::to_string(enveloppe.size()) +
           "\r\n\r\n" + enveloppe;
  };
  const std::string mutation = scellee();
  const std::string seconde = scellee();
  // In flight: the headers arrived, the body has not. Queued: a whole change behind it.
  auto en_cours = platform::connecter("127.0.0.1", banc.port);
  ASSERT_TRUE(en_cours.ok());
  // Everything but the last five bytes: the headers are complete, and the body is five bytes
  // short.
  platform::envoyer_tout(en_cours.socket,
                         {std::string_view(mutation).substr(0, mutation.size() - 5)});
  ASSERT_TRUE(banc.runtime->attendre_connexions(1, std::chrono::seconds(30)));
  auto en_attente = platform::connecter("127.0.0.1", banc.port);
  ASSERT_TRUE(en_attente.ok());
  platform::envoyer_tout(en_attente.socket, {seconde});

  banc.runtime->arreter();
  // A zero wait: once arreter returns, no connection may still be counted.
  EXPECT_TRUE(banc.runtime->attendre_connexions(0, std::chrono::seconds(0)));
  // The rest of the first request now finds a closed connection; neither is answered.
  platform::envoyer_tout(en_cours.socket, {std::string_view(mutation).substr(mutation.size() - 5)});
  std::string recu;
  EXPECT_TRUE(attendre_fermeture(en_cours.socket, std::chrono::seconds(30), &recu));
  // recu is reused for both sockets; it stays empty only if neither one received anything.
  EXPECT_EQ(recu, "");
  EXPECT_TRUE(attendre_fermeture(en_attente.socket, std::chrono::seconds(30), &recu));
  EXPECT_EQ(recu, "");
  platform::fermer(en_cours.socket);
  platform::fermer(en_attente.socket);
  // Nothing was applied: no mutation to pull and no op_uuid recorded.
  EXPECT_EQ(json::parse(banc.runtime->tirer_mutations())["mutations"], json::array());
  EXPECT_EQ(banc.runtime->avec_etat([](WifiState& e) { return e.applied_op_uuids.size(); }), 0u);
}

// --- State file ----------------------------------------------------------------------------------

TEST(FichierEtatPrive, DossierEtFichierAuSeulProprietaireFichierCorrompuGarde) {
  Banc banc;
  const auto dossier = banc.dossier.chemin / "TALMEO" / talmeo::kIdentifiantPaquet;
  const auto fichier = dossier / "wifi_state.json";
  std::filesystem::create_directories(dossier);
  { std::ofstream(fichier) << "{pas du json"; }
  banc.demarrer({{"comptes", json::array({compte_essai("g", "gerant", "gestionnaire", "p")})}});
  // The corrupt file was kept aside, as it was.
  std::vector<std::filesystem::path> a_cote;
  // Exactly one file named with the "wifi_state.json.corrompu-" prefix must exist, holding the
  // original bytes unchanged.
  for (const auto& e : std::filesystem::directory_iterator(dossier)) {
    if (e.path().filename().string().rfind("wifi_state.json.corrompu-", 0) == 0)
      a_cote.push_back(e.path());
  }
  ASSERT_EQ(a_cote.size(), 1u);
  std::ifstream garde(a_cote[0]);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(garde), {}), "{pas du json");

  // The sign-in makes the server write the state file again.
  const std::string jeton = requete(banc.port, "POST", "/api/wifi/login",
                                    essai::corps_connexion(banc.port, "gerant", "p").dump())
                                .json()["token"];
  ASSERT_TRUE(std::filesystem::exists(fichier));
#ifndef _WIN32
  // Mode bits; Windows has access lists instead (checked beside the Windows platform code).
  using std::filesystem::perms;
  // Masked with perms::all, the folder must be 0700 and the file 0600.
  EXPECT_EQ(std::filesystem::status(dossier).permissions() & perms::all, perms::owner_all);
  EXPECT_EQ(std::filesystem::status(fichier).permissions() & perms::all,
            perms::owner_read | perms::owner_write);
#endif
  // No leftover file whose name contains ".tmp-" may remain in the folder.
  for (const auto& e : std::filesystem::directory_iterator(dossier)) {
    EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
  }

  // A logout writes only when it ends a session: not for an unknown token (refused by the
  // channel), not twice.
  std::filesystem::remove(fichier);
  EXPECT_EQ(requete(banc.port, "POST", "/api/wifi/logout", "", std::string(64, '0')).code, 401);
  EXPECT_FALSE(std::filesystem::exists(fichier));
  // Ending a real session writes the file.
  EXPECT_EQ(requete(banc.port, "POST", "/api/wifi/logout", "", jeton).code, 200);
  EXPECT_TRUE(std::filesystem::exists(fichier));
  std::filesystem::remove(fichier);
  // A second logout with the same token still answers 200, but writes nothing.
  EXPECT_EQ(requete(banc.port, "POST", "/api/wifi/logout", "", jeton).code, 200);
  EXPECT_FALSE(std::filesystem::exists(fichier));
}

TEST(FichierEtatPrive, SessionRevoqueeExpliqueeJusquASes24HeuresPuisOubliee) {
  Banc banc;
  const json publication{
      {"comptes", json::array({compte_essai("g", "gerant", "gestionnaire", "p")})}};
  banc.demarrer(publication);
  auto connecter = [&] {
    return requete(banc.port, "POST", "/api/wifi/login",
                   essai::corps_connexion(banc.port, "gerant", "p").dump())
        .json()["token"]
        .get<std::string>();
  };
  const std::string revoque = connecter();
  // The revocation must survive the restart below.
  banc.runtime->revoquer_session(revoque);
  // After a restart of the host the revoked session still explains itself.
  banc.runtime->arreter();
  banc.creer();
  banc.demarrer(publication);
  auto r = requete(banc.port, "GET", "/api/wifi/snapshot", "", revoque);
  EXPECT_EQ(r.code, 401);
  EXPECT_EQ(r.json()["erreur"], "Session révoquée par le Propriétaire.");
  // Past its 24 hours it is first refused as expired, as usual...
  banc.avancer(kDureeSession + 1);
  EXPECT_EQ(requete(banc.port, "GET", "/api/wifi/snapshot", "", revoque).json()["erreur"],
            "Session révoquée par le Propriétaire.");
  // ...and a day later dropped from memory and from the file, with every other one as old.
  banc.avancer(kDureeSession);
  // Every API request purges expired sessions under the lock before its handler runs. This sign-in
  // therefore drops the old sessions and writes the file, which keeps only the new token.
  const std::string recent = connecter();
  EXPECT_EQ(banc.runtime->avec_etat([](WifiState& e) { return e.sessions.size(); }), 1u);
  std::ifstream f(banc.dossier.chemin / "TALMEO" / talmeo::kIdentifiantPaquet / "wifi_state.json");
  const json stocke = json::parse(std::string(std::istreambuf_iterator<char>(f), {}));
  ASSERT_EQ(stocke["sessions"].size(), 1u);
  EXPECT_EQ(stocke["sessions"][0]["token"], recent);
  // Once dropped, the revoked token gets the generic unknown-or-expired message.
  EXPECT_EQ(requete(banc.port, "GET", "/api/wifi/snapshot", "", revoque).json()["erreur"],
            "Session inconnue ou expirée.");
}

// --- Headers and Host ----------------------------------------------------------------------------

TEST(Hote, NomsDuReseauLocalAcceptesDomainesPublicsRefuses) {
  const char* acceptes[] = {
      "",          "192.168.1.20:47820", "127.0.0.1",     "[::1]:47820",         "localhost:47820",
      "LOCALHOST", "talmeo.lan:47820",   "caisse.local",  "pharmacie.home.arpa", "poste.internal",
      "pharmacie", "ma-machine",         "MA-MACHINE:80", "talmeo.lan."};
  // Accepted with "ma-machine" as the machine's name: an empty Host, IPv4 with or without a port,
  // bracketed IPv6, localhost in any case, and names under .lan, .local, .home.arpa or .internal.
  // Also accepted: single-label names, the machine's own name in any case with a port, and a
  // trailing dot.
  for (const char* h : acceptes) EXPECT_TRUE(hote_autorise(h, "ma-machine")) << h;
  const char* refuses[] = {"evil.example",
                           "talmeo.lan.evil.example",
                           "192.168.1.20.nip.io",
                           "attaque.com:47820",
                           "1.2.3",
                           "localhost.evil.example",
                           "a.b:x",
                           ":80"};
  // Refused: public domains, local-looking names followed by a public domain, an incomplete dotted
  // number, a non-numeric port, and a port with no name.
  for (const char* h : refuses) EXPECT_FALSE(hote_autorise(h, "ma-machine")) << h;
}

TEST(Hote, RequeteAdresseeAUnDomainePublicRefuseeEtEntetesDeProtection) {
  Banc banc;
  banc.demarrer();
  auto envoyer = [&](const std::string& hote, const std::string& cible) {
    return essai::echanger(banc.port, "GET " + cible + " HTTP/1.1\r\nHost: " + hote + "\r\n\r\n");
  };
  // The Host check comes before routing, so even a session route answers 421 rather than 401.
  for (const char* cible : {"/", "/api/wifi/info", "/api/wifi/snapshot"}) {
    auto r = envoyer("attaque.example:" + std::to_string(banc.port), cible);
    EXPECT_EQ(r.code, 421) << cible;
    EXPECT_EQ(r.corps, "Misdirected Request") << cible;
  }
  auto page = envoyer("talmeo.lan:" + std::to_string(banc.port), "/");
  EXPECT_EQ(page.code, 200);
  EXPECT_EQ(page.entetes["X-Content-Type-Options"], "nosniff");
  // The page carries exactly kPolitiqueSecurite as its policy, and that policy does not allow
  // unsafe-eval.
  EXPECT_EQ(page.entetes["Content-Security-Policy"], std::string(kPolitiqueSecurite));
  EXPECT_EQ(page.entetes["Content-Security-Policy"].find("unsafe-eval"), std::string::npos);
  auto info = envoyer("127.0.0.1:" + std::to_string(banc.port), "/api/wifi/info");
  EXPECT_EQ(info.code, 200);
  EXPECT_EQ(info.entetes["X-Content-Type-Options"], "nosniff");
}

}  // namespace
}  // namespace talmeo::collaboration
