// The Wi-Fi host commands through the command registry, the listener's start and stop,
// port choice and address discovery.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "collaboration/test_support.h"
#include "collaboration/wifi_commands.h"

namespace talmeo::collaboration {
namespace {

using essai::Banc;
using essai::requete;
using nlohmann::json;

// With port 0 the candidates are the ten ports 47820 to 47829. A given port counts upward but
// stays below 65535, so 65530 yields five ports and 65535 yields none. When no candidate opens,
// demarrer asks for port 0, which lets the system choose.
TEST(Ports, CandidatsAvantLeChoixDuSysteme) {
  auto p = ports_candidats(0);
  ASSERT_EQ(p.size(), 10u);
  EXPECT_EQ(p.front(), 47820);
  EXPECT_EQ(p.back(), 47829);
  EXPECT_EQ(ports_candidats(65530),
            (std::vector<std::uint16_t>{65530, 65531, 65532, 65533, 65534}));
  EXPECT_TRUE(ports_candidats(65535).empty());
}

// None of these probes yields a usable address, so the result falls back to the loopback address.
TEST(Adresse, SondesSansReseauDonnentLaBoucleLocale) {
  EXPECT_EQ(trouver_adresse_locale({}), "127.0.0.1");
  EXPECT_EQ(trouver_adresse_locale({"127.0.0.1:80", "0.0.0.0:80", "pas-une-ip:80", "1.2.3.4"}),
            "127.0.0.1");
  // The real probes (a UDP connect sends nothing): a dotted address, never link-local.
  const std::string a = trouver_adresse_locale(kSondesAdresse);
  // Three dots only checks for a dotted IPv4 shape. The next check rejects the 169.254 range.
  EXPECT_EQ(std::count(a.begin(), a.end(), '.'), 3) << a;
  EXPECT_NE(a.rfind("169.254.", 0), 0u);
}

// Registers the Wi-Fi commands on a fresh registry, bound to the bench's runtime, so that each
// call goes by command name with JSON arguments.
class Commandes : public ::testing::Test {
 protected:
  Commandes() { enregistrer_commandes_wifi(registre, *banc.runtime); }
  Resultat appeler(const std::string& nom, json arguments = json::object()) {
    return registre.executer(nom, arguments);
  }
  // Fails the test on an error result, then parses the value. A result without a value parses as
  // JSON null.
  json appeler_json(const std::string& nom, json arguments = json::object()) {
    auto r = appeler(nom, std::move(arguments));
    EXPECT_TRUE(r.ok) << r.erreur;
    return json::parse(r.valeur.value_or("null"));
  }
  Banc banc;
  RegistreCommandes registre;
};

TEST_F(Commandes, DemarrerArreterEtat) {
  // Before any start, the document shows the first candidate port, the loopback ip, an empty
  // url_base and revision 1.
  auto inactif = appeler_json("etat_serveur_wifi");
  EXPECT_EQ(inactif, json({{"actif", false},
                           {"ip", "127.0.0.1"},
                           {"port", 47820},
                           {"url_base", ""},
                           {"sessions", json::array()},
                           {"revision", 1},
                           {"en_attente", false}}));
  const auto port = essai::port_libre();
  // A snapshot that is not JSON is ignored; the start goes on.
  auto doc =
      appeler_json("demarrer_serveur_wifi", {{"port", port}, {"snapshotJson", "pas du json"}});
  // The revision stays 1 because the unreadable snapshot was never merged.
  EXPECT_EQ(doc, json({{"actif", true},
                       {"ip", "127.0.0.1"},
                       {"port", port},
                       {"url_base", "http://127.0.0.1:" + std::to_string(port)},
                       {"sessions", json::array()},
                       {"revision", 1},
                       {"en_attente", false}}));
  EXPECT_EQ(requete(port, "GET", "/api/wifi/info").code, 200);
  // A start while running keeps the listener and still merges the snapshot.
  auto encore =
      appeler_json("demarrer_serveur_wifi", {{"port", 0}, {"snapshotJson", R"({"app_nom":"X"})"}});
  // A second start while running keeps the bound port even though 0 is asked, because demarrer
  // only binds while the flag is cleared. The merged snapshot still raises the revision from 1 to
  // 2.
  EXPECT_EQ(encore["port"], port);
  EXPECT_EQ(encore["revision"], 2);
  EXPECT_EQ(requete(port, "GET", "/api/wifi/info").json()["app_nom"], "X");

  // Stopping succeeds without a value. Afterwards the state keeps the last port but empties
  // url_base.
  auto arret = appeler("arreter_serveur_wifi");
  EXPECT_TRUE(arret.ok);
  EXPECT_FALSE(arret.valeur.has_value());
  auto etat = appeler_json("etat_serveur_wifi");
  EXPECT_EQ(etat["actif"], false);
  EXPECT_EQ(etat["url_base"], "");
  EXPECT_EQ(etat["port"], port);
  // Restarting at once waits for the previous loop, then binds again.
  auto relance = appeler_json("demarrer_serveur_wifi", {{"port", port}, {"snapshotJson", "{}"}});
  // The restart first joins the previous accept loop, then binds a listener again.
  EXPECT_EQ(relance["actif"], true);
  EXPECT_EQ(requete(relance["port"].get<std::uint16_t>(), "GET", "/api/wifi/info").code, 200);
}

TEST_F(Commandes, ArretFermeLEcoute) {
  banc.demarrer();
  // The stop returns once the accept loop has closed the listener.
  banc.runtime->arreter();
  // Because arreter joins the loop, the listener is already closed here, so the connect fails.
  auto c = platform::connecter("127.0.0.1", banc.port);
  EXPECT_FALSE(c.ok());
  platform::fermer(c.socket);
}

TEST_F(Commandes, PortsOccupesPuisChoixDuSysteme) {
  // Take ten consecutive ports picked by the system, then ask to start on the first.
  std::vector<platform::Socket> pris;
  auto premier = platform::ouvrir_ecoute(0, 1);
  ASSERT_TRUE(premier.ok());
  pris.push_back(premier.socket);
  int e = 0;
  const auto debut = *platform::port_local(premier.socket, &e);
  for (int p = debut + 1; p < debut + 10; ++p) {
    auto s = platform::ouvrir_ecoute(static_cast<std::uint16_t>(p), 1);
    if (!s.ok()) break;
    pris.push_back(s.socket);
  }
  // Runs only when all ten ports were taken and fit below 65535. Every candidate from debut onward
  // is then busy, so the port comes from the system's choice and lies outside that range.
  if (pris.size() == 10 && debut + 9 <= 65534) {
    auto doc = appeler_json("demarrer_serveur_wifi", {{"port", debut}, {"snapshotJson", "{}"}});
    const int port = doc["port"];
    EXPECT_TRUE(port < debut || port > debut + 9) << port;
    EXPECT_EQ(requete(static_cast<std::uint16_t>(port), "GET", "/api/wifi/info").code, 200);
  } else {
    GTEST_SKIP() << "no ten consecutive free ports";
  }
  for (auto s : pris) platform::fermer(s);
}

TEST_F(Commandes, InstantaneTirageRevocation) {
  // A text that does not parse is refused with the fixed prefix followed by the parser's message.
  auto refus = appeler("maj_snapshot_wifi", {{"snapshotJson", "{pas du json"}});
  EXPECT_FALSE(refus.ok);
  EXPECT_EQ(refus.erreur.rfind("Snapshot JSON invalide : ", 0), 0u) << refus.erreur;
  EXPECT_GT(refus.erreur.size(), std::string("Snapshot JSON invalide : ").size());
  const std::string equipe = R"({"comptes":[{"id":"c","identifiant":"g","actif":true,
      "role":"gestionnaire","pin_hash_hex":"p"}]})";
  // The token names the kept text: the publication's number and the text's length.
  EXPECT_EQ(appeler("maj_snapshot_wifi", {{"snapshotJson", equipe}}).valeur,
            R"({"jeton_publication":"1-)" + std::to_string(equipe.size()) +
                R"(","ok":true,"revision":2})");
  // The second publication, "[]" of length 2, gives token "2-2" and revision 3.
  EXPECT_EQ(appeler("maj_snapshot_wifi", {{"snapshotJson", "[]"}}).valeur,
            R"({"jeton_publication":"2-2","ok":true,"revision":3})");

  // Sending the current exact name again raises only the revision, to 4, and keeps the token.
  // Without a jeton argument the command does not succeed.
  EXPECT_EQ(appeler_json("reconduire_snapshot_wifi", {{"jeton", "2-2"}}),
            json({{"ok", true}, {"revision", 4}, {"jeton_publication", "2-2"}}));
  EXPECT_FALSE(appeler("reconduire_snapshot_wifi").ok);

  banc.demarrer();
  const std::string jeton = requete(banc.port, "POST", "/api/wifi/login",
                                    essai::corps_connexion(banc.port, "g", "p").dump())
                                .json()["token"];
  // Nothing was handed over, so jeton_tirage is empty and there is nothing to acknowledge. The
  // sessions match the state document's list.
  auto pull = appeler_json("tirer_mutations_wifi");
  // Nothing handed over: no name to confirm.
  EXPECT_EQ(pull, json({{"mutations", json::array()},
                        {"comptes_maj", nullptr},
                        {"invitations_maj", nullptr},
                        {"jeton_tirage", ""},
                        {"sessions", json::parse(banc.runtime->etat())["sessions"]},
                        {"revision", 5}}));
  EXPECT_EQ(pull["sessions"].size(), 1u);
  // Revocation returns no value. The revoked token's requests then get the revocation message, and
  // the state lists no sessions.
  auto r = appeler("revoquer_session_wifi", {{"token", jeton}});
  EXPECT_TRUE(r.ok);
  EXPECT_FALSE(r.valeur.has_value());
  EXPECT_EQ(requete(banc.port, "GET", "/api/wifi/snapshot", "", jeton).json()["erreur"],
            "Session révoquée par le Propriétaire.");
  EXPECT_EQ(appeler_json("etat_serveur_wifi")["sessions"], json::array());
}

}  // namespace
}  // namespace talmeo::collaboration
