/*
 * Tests the command registry. The file and Wi-Fi commands register under the expected names, and a
 * second registration is refused. Arguments are checked against their declared types before any
 * handler runs. A handler's exception comes back as an error result. The local-file command
 * refuses to run without its folder argument.
 */
#include "commands.h"

#include <gtest/gtest.h>

#include "collaboration/wifi_commands.h"

namespace talmeo {
namespace {

using nlohmann::json;

TEST(RegistreCommandes, LesDixCommandesSontEnregistrees) {
  RegistreCommandes registre;
  WifiRuntime runtime;
  enregistrer_commandes_fichiers(registre);
  enregistrer_commandes_wifi(registre, runtime);
  // noms() is expected to list the ten commands in this sorted order. Registering the file
  // commands a second time into the same registry must throw logic_error, so a name can never be
  // registered twice.
  std::vector<std::string> attendu{"arreter_serveur_wifi",      "demarrer_serveur_wifi",
                                   "enregistrer_fichier_local", "etat_serveur_wifi",
                                   "maj_snapshot_wifi",         "ouvrir_url_externe",
                                   "publier_changements_wifi",  "reconduire_snapshot_wifi",
                                   "revoquer_session_wifi",     "tirer_mutations_wifi"};
  EXPECT_EQ(registre.noms(), attendu);
  EXPECT_THROW(enregistrer_commandes_fichiers(registre), std::logic_error);
}

TEST(RegistreCommandes, ArgumentsManquantsOuMalTypesSontRefusesAvantLaCommande) {
  RegistreCommandes registre;
  int appels = 0;
  registre.enregistrer("essai",
                       {{"nom", TypeArgument::Texte},
                        {"ouvrir", TypeArgument::Booleen},
                        {"port", TypeArgument::Port}},
                       [&](const json&) {
                         ++appels;
                         return Resultat::rien();
                       });
  // Every case must be refused by the registry itself. They cover arguments that are not an
  // object, a missing port, a number where text is declared, text where a boolean is declared, a
  // port below 0 or above 65535, a fractional port, and a null text.
  const json refuses[] = {
      json::array(),
      json("texte"),
      json::object(),
      {{"nom", "a"}, {"ouvrir", true}},
      {{"nom", 3}, {"ouvrir", true}, {"port", 1}},
      {{"nom", "a"}, {"ouvrir", "true"}, {"port", 1}},
      {{"nom", "a"}, {"ouvrir", true}, {"port", -1}},
      {{"nom", "a"}, {"ouvrir", true}, {"port", 65536}},
      {{"nom", "a"}, {"ouvrir", true}, {"port", 1.5}},
      {{"nom", nullptr}, {"ouvrir", true}, {"port", 1}},
  };
  for (const auto& args : refuses) {
    auto r = registre.executer("essai", args);
    EXPECT_FALSE(r.ok) << args.dump();
    EXPECT_FALSE(r.erreur.empty());
  }
  // appels still at zero proves that none of the refused argument sets reached the handler.
  EXPECT_EQ(appels, 0);
  // The port bounds are inclusive: 65535 passes here and 0 in the next call.
  EXPECT_TRUE(registre.executer("essai", {{"nom", "a"}, {"ouvrir", false}, {"port", 65535}}).ok);
  // An empty text is accepted, and an undeclared argument such as "en_trop" is ignored rather than
  // refused.
  EXPECT_TRUE(
      registre.executer("essai", {{"nom", ""}, {"ouvrir", false}, {"port", 0}, {"en_trop", 1}}).ok);
  // The two accepted calls are the only two times the handler ran.
  EXPECT_EQ(appels, 2);
  // A name that was never registered gives an error result, not an exception.
  auto inconnue = registre.executer("inconnue", json::object());
  EXPECT_FALSE(inconnue.ok);
}

TEST(RegistreCommandes, UneExceptionDevientUneErreur) {
  RegistreCommandes registre;
  // The handler throws. executer must catch the exception and return ok false, with the
  // exception's message inside erreur.
  registre.enregistrer("casse", {},
                       [](const json&) -> Resultat { throw std::runtime_error("boum"); });
  auto r = registre.executer("casse", json::object());
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.erreur.find("boum"), std::string::npos);
}

TEST(RegistreCommandes, EnregistrerSansDossierAppNEcritRien) {
  RegistreCommandes registre;
  enregistrer_commandes_fichiers(registre);
  // dossierApp is left out on purpose. The registry refuses the call before anything is written,
  // and the error names that argument exactly.
  auto r = registre.executer(
      "enregistrer_fichier_local",
      {{"nomFichier", "a.pdf"}, {"contenuBase64", "SGk="}, {"ouvrirApres", false}});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.erreur, "Argument manquant : dossierApp");
}

}  // namespace
}  // namespace talmeo
