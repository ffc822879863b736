/*
 * Google Test cases for the toolkit-independent window core. Essai builds a registry of three
 * commands: echo records its arguments and answers with them as text, rien answers with no value
 * and refus fails. The NoyauMessages tests check the replies, refusals that run nothing, very
 * large messages and the adjustment hook. The other tests check the navigation rule, the paths
 * read from URLs and the exact headers of embedded files.
 */
#include "window/noyau_messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/asset_store.h"

namespace talmeo::fenetre {
namespace {

using nlohmann::json;

// A registry with one command that records its arguments and answers with them as text.
struct Essai {
  RegistreCommandes registre;
  // Every echo call appends here, so its size counts how many commands actually ran.
  std::vector<json> appels;
  Essai() {
    registre.enregistrer("echo", {}, [this](const json& args) {
      appels.push_back(args);
      // The reply is args.dump(), a string, so valeur is compared against JSON text rather than an
      // object.
      return Resultat::succes(args.dump());
    });
    // A value-less result, which traiter turns into valeur null.
    registre.enregistrer("rien", {}, [](const json&) { return Resultat::rien(); });
    registre.enregistrer("refus", {},
                         [](const json&) { return Resultat::echec("Pas aujourd'hui"); });
  }
};

TEST(NoyauMessages, RepondUneFoisParMessageAvecLaValeurOuLErreurDeLaCommande) {
  Essai e;
  NoyauMessages noyau(e.registre);
  // "é" goes through parsing and dump unchanged.
  EXPECT_EQ(noyau.traiter(true, R"({"commande":"echo","args":{"a":"é"}})"),
            json({{"ok", true}, {"valeur", R"({"a":"é"})"}}));
  // Without args the command receives an empty object.
  EXPECT_EQ(noyau.traiter(true, R"({"commande":"echo"})"), json({{"ok", true}, {"valeur", "{}"}}));
  EXPECT_EQ(noyau.traiter(true, R"({"commande":"rien","args":{}})"),
            json({{"ok", true}, {"valeur", nullptr}}));
  EXPECT_EQ(noyau.traiter(true, R"({"commande":"refus","args":{}})"),
            json({{"ok", false}, {"erreur", "Pas aujourd'hui"}}));
  // Only a non-empty error is checked; its text comes from the registry.
  const json inconnue = noyau.traiter(true, R"({"commande":"inconnue","args":{}})");
  EXPECT_FALSE(inconnue["ok"].get<bool>());
  EXPECT_FALSE(inconnue["erreur"].get<std::string>().empty());
  // Only the two echo messages count; rien, refus and the unknown command add nothing.
  EXPECT_EQ(e.appels.size(), 2u);
}

TEST(NoyauMessages, RefuseLesPagesEtrangeresEtLesMessagesMalFormesSansRienExecuter) {
  Essai e;
  NoyauMessages noyau(e.registre);
  const json refus_page = {{"ok", false}, {"erreur", "Commande refusée : page non autorisée"}};
  EXPECT_EQ(noyau.traiter(false, R"({"commande":"echo","args":{}})"), refus_page);
  // Even a message that is not text gets the page refusal, since the page check comes first.
  EXPECT_EQ(noyau.traiter(false, std::nullopt), refus_page);

  // 5000 levels of nesting, which the bounded reader is expected to reject, both as the whole
  // message and as args.
  const std::string profond = std::string(5000, '[') + std::string(5000, ']');
  const std::string profond_args = R"({"commande":"echo","args":)" + profond + "}";
  // Each is rejected for a different reason: not text, empty, not JSON, not an object, no
  // commande, commande not a string, too deep, or unterminated.
  const std::vector<std::optional<std::string_view>> invalides = {std::nullopt,
                                                                  "",
                                                                  "pas du json",
                                                                  "[]",
                                                                  R"("echo")",
                                                                  R"({"args":{}})",
                                                                  R"({"commande":3})",
                                                                  R"({"commande":null})",
                                                                  profond,
                                                                  profond_args,
                                                                  R"({"commande":"echo")"};
  for (const auto& message : invalides) {
    EXPECT_EQ(noyau.traiter(true, message), json({{"ok", false}, {"erreur", "Message invalide"}}))
        << (message ? std::string(message->substr(0, 60)) : "(pas du texte)");
  }
  // None of the invalid messages reached a command.
  EXPECT_TRUE(e.appels.empty());
}

TEST(NoyauMessages, UnGrandMessageIdentiqueDonneLaMemeReponseEtUnNouveauEstRelu) {
  Essai e;
  NoyauMessages noyau(e.registre);
  // 1 << 20 = 1,048,576 bytes of padding in each message.
  const std::string bourrage(std::size_t{1} << 20, 'x');
  const std::string premier = R"({"commande":"echo","args":{"n":1,"b":")" + bourrage + "\"}}";
  const std::string second = R"({"commande":"echo","args":{"n":2,"b":")" + bourrage + "\"}}";
  // Identical and differing large messages in turn; each must run echo with its own arguments.
  for (const std::string* m : {&premier, &premier, &second, &premier}) noyau.traiter(true, *m);
  ASSERT_EQ(e.appels.size(), 4u);
  EXPECT_EQ(e.appels[0]["n"], 1);
  EXPECT_EQ(e.appels[1]["n"], 1);
  EXPECT_EQ(e.appels[2]["n"], 2);
  EXPECT_EQ(e.appels[3]["n"], 1);
  // The padding arrives whole, with all 1,048,576 characters.
  EXPECT_EQ(e.appels[1]["b"].get<std::string>().size(), bourrage.size());
  // An invalid large message is not remembered as valid.
  const std::string casse = premier.substr(0, premier.size() - 1);
  EXPECT_EQ(noyau.traiter(true, casse)["erreur"], "Message invalide");
  EXPECT_EQ(noyau.traiter(true, casse)["erreur"], "Message invalide");
}

TEST(NoyauMessages, LAjustementChangeLesArgumentsAvantLaCommande) {
  Essai e;
  NoyauMessages noyau(e.registre, [](const std::string& commande, json& args) {
    // The hook overwrites the page's port 1 with 4242 before echo sees the args.
    if (commande == "echo") args["port"] = 4242;
  });
  noyau.traiter(true, R"({"commande":"echo","args":{"port":1}})");
  ASSERT_EQ(e.appels.size(), 1u);
  EXPECT_EQ(e.appels[0]["port"], 4242);
}

TEST(RegleNavigation, SeulesLesPagesDeLOrigineEtLesDocumentsLocauxSontPermises) {
  const std::string_view origine = "https://app.talmeo-verolan.localhost";
  const std::vector<std::pair<std::string_view, bool>> cas = {
      {"https://app.talmeo-verolan.localhost/index.html", true},
      {"https://app.talmeo-verolan.localhost/", true},
      {"https://app.talmeo-verolan.localhost", false},
      {"https://app.talmeo-verolan.localhost.evil.example/", false},
      {"https://app.talmeo-verolan.localhostx/index.html", false},
      {"http://app.talmeo-verolan.localhost/index.html", false},
      {"https://example.com/", false},
      {"about:blank", true},
      {"about:srcdoc", false},
      {"blob:https://app.talmeo-verolan.localhost/123", true},
      {"data:text/html,x", true},
      {"file:///C:/Windows/win.ini", false},
      {"", false},
  };
  for (const auto& [uri, permise] : cas)
    EXPECT_EQ(navigation_autorisee(uri, origine), permise) << uri;
  EXPECT_TRUE(page_de_origine("talmeo://app/index.html", "talmeo://app"));
  EXPECT_FALSE(page_de_origine("talmeo://apps/index.html", "talmeo://app"));
  // Not a page of the origin, though navigation_autorisee would allow it by its blob: prefix.
  EXPECT_FALSE(page_de_origine("blob:talmeo://app/1", "talmeo://app"));
}

TEST(FichiersEmbarques, CheminDUneAdresseDeLOrigine) {
  const std::string_view o = "https://app.talmeo-verolan.localhost";
  const std::vector<std::pair<std::string, std::optional<std::string>>> cas = {
      {"https://app.talmeo-verolan.localhost", "index.html"},
      {"https://app.talmeo-verolan.localhost/", "index.html"},
      {"https://app.talmeo-verolan.localhost/?invite=12#x", "index.html"},
      {"https://app.talmeo-verolan.localhost/assets/a.js?v=2", "assets/a.js"},
      {"https://app.talmeo-verolan.localhost//icones/menu.svg#frag", "icones/menu.svg"},
      {"https://app.talmeo-verolan.localhostx/a.js", std::nullopt},
      {"https://example.com/a.js", std::nullopt},
  };
  for (const auto& [uri, chemin] : cas) EXPECT_EQ(chemin_de_uri(uri, o), chemin) << uri;
}

TEST(FichiersEmbarques, ReponsesAvecExactementLesEntetesDeSecurite) {
  const std::string_view o = "https://app.talmeo-verolan.localhost";
  auto noms = [](const ReponseFichier& r) {
    std::vector<std::string> n;
    for (const auto& [nom, valeur] : r.entetes) n.push_back(nom);
    return n;
  };
  const std::vector<std::string> attendus = {"Content-Type", "Content-Security-Policy",
                                             "X-Content-Type-Options", "Cache-Control"};
  // A path with no embedded file gives the 404 answer.
  const ReponseFichier absent = reponse_fichier("/nulle/part.js", o);
  EXPECT_EQ(absent.statut, 404);
  EXPECT_EQ(absent.corps, "Fichier introuvable");
  EXPECT_EQ(noms(absent), attendus);
  EXPECT_EQ(absent.entetes[0].second, "text/plain; charset=utf-8");
  EXPECT_EQ(absent.entetes[1].second, politique_securite(o));
  EXPECT_EQ(absent.entetes[2].second, "nosniff");
  EXPECT_EQ(absent.entetes[3].second, "no-cache");
  // The policy allows no inline script.
  EXPECT_NE(politique_securite(o).find("script-src 'self';"), std::string::npos);
  EXPECT_NE(politique_securite(o).find(std::string("connect-src 'self' ") + std::string(o)),
            std::string::npos);

  for (const assets::Fichier& f : assets::tous()) {
    const ReponseFichier r = reponse_fichier("/" + std::string(f.chemin), o);
    EXPECT_EQ(r.statut, 200) << f.chemin;
    // Equal data pointers show the answer views the embedded bytes rather than a copy.
    EXPECT_EQ(r.corps.data(), f.texte().data()) << f.chemin;
    EXPECT_EQ(r.corps.size(), f.taille) << f.chemin;
    EXPECT_EQ(noms(r), attendus);
    EXPECT_EQ(r.entetes[0].second, assets::type_contenu(f.chemin));
  }
  // Checked only when an index.html is embedded.
  if (const assets::Fichier* index = assets::trouver("index.html")) {
    EXPECT_EQ(reponse_fichier("", o).corps.data(), index->texte().data());
    EXPECT_EQ(reponse_fichier("/", o).corps.data(), index->texte().data());
  }
}

}  // namespace
}  // namespace talmeo::fenetre
