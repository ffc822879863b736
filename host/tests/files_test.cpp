#include "files.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>

#include <csignal>
#endif

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/platform.h"
#include "tests/environnement_essai.h"

namespace talmeo {
namespace {

struct CasNom {
  const char* entree;
  const char* attendu;
};

TEST(NettoyerNom, ExemplesDeReference) {
  const CasNom cas[] = {
      {"Rapport: été/2024.pdf", "Rapport_ _t__2024.pdf"},
      {"..\\secret", "_secret"},
      {"a..b.pdf", "DEF"},
      {"x/../y", "DEF"},
      {"   ", "DEF"},
      {"", "DEF"},
      {".cache.", "cache"},
      {". x .", " x "},
      {"../x.pdf", "_x.pdf"},
      {"rapport..pdf", "DEF"},
      {"C:\\Windows", "C__Windows"},
      {"TALMEO Verolan", "TALMEO Verolan"},
      {"facture-01_b.pdf", "facture-01_b.pdf"},
      {"\xF0\x9F\x98\x80.pdf", "_.pdf"},  // one scalar value, one "_"
      {"\xFF\xFEz", "__z"},               // stray bytes are replaced one by one
      // Names Windows keeps for devices, whatever the case and the extension.
      {"CON", "_CON"},
      {"nul.pdf", "_nul.pdf"},
      {"Com1.csv", "_Com1.csv"},
      {"LPT9", "_LPT9"},
      {"aux .txt", "_aux .txt"},
      {"CONSOLE.pdf", "CONSOLE.pdf"},
      {"COM0", "COM0"},
      {"com10.pdf", "com10.pdf"},
      {"prn_x", "prn_x"},
  };
  for (const auto& c : cas) {
    EXPECT_EQ(nettoyer_nom(c.entree, "DEF"), c.attendu) << "entrée: " << c.entree;
  }
}

std::string texte(const std::vector<unsigned char>& v) { return std::string(v.begin(), v.end()); }

TEST(DecoderBase64, LitLeFormatStandard) {
  EXPECT_EQ(texte(*decoder_base64("VEFMTUVP")), "TALMEO");
  EXPECT_EQ(texte(*decoder_base64("")), "");
  EXPECT_EQ(texte(*decoder_base64("SGk=")), "Hi");
  // Lines of 76 characters with CR LF read as one line.
  std::string long_texte(200, 'x');
  std::string encode = "eHh4";  // "xxx"
  std::string multi;
  for (int i = 0; i < 66; ++i) multi += encode;
  std::string avec_lignes;
  for (std::size_t i = 0; i < multi.size(); i += 76) avec_lignes += multi.substr(i, 76) + "\r\n";
  EXPECT_EQ(texte(*decoder_base64(avec_lignes)), std::string(198, 'x'));
  // Everything after the first "=" is ignored, even invalid characters.
  EXPECT_EQ(texte(*decoder_base64("SGk=!!!-_")), "Hi");
  EXPECT_EQ(texte(*decoder_base64("SGk=SGk=")), "Hi");
  // Leftover bits that do not make a byte are dropped.
  EXPECT_EQ(texte(*decoder_base64("SGkx4")), "Hi1");
}

TEST(DecoderBase64, RefuseLAlphabetUrlEtLesAutresCaracteres) {
  for (const char* mauvais : {"ab-c", "ab_c", "abc*", "é"}) {
    EXPECT_FALSE(decoder_base64(mauvais).has_value()) << mauvais;
  }
}

class FichiersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    racine_ = std::filesystem::temp_directory_path() /
              ("talmeo-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(racine_);
    std::filesystem::create_directories(racine_);
  }
  void TearDown() override { std::filesystem::remove_all(racine_); }

  static std::string texte(const std::filesystem::path& p) { return platform::texte_chemin(p); }

  static std::string lire(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }

  std::filesystem::path racine_;
  essai::Environnement env_;
};

TEST_F(FichiersTest, RegleDuDossierDocuments) {
  env_.mettre("USERPROFILE", racine_ / "profil");
  env_.mettre("LOCALAPPDATA", racine_ / "local");
  EXPECT_EQ(dossier_base_documents(), racine_ / "profil" / "Documents");
  env_.retirer("USERPROFILE");
  EXPECT_EQ(dossier_base_documents(), racine_ / "local");
  env_.retirer("LOCALAPPDATA");
  env_.retirer("HOME");
  EXPECT_EQ(dossier_base_documents(), platform::dossier_temporaire());
}

// The desktop's own Documents folder (XDG) only exists on Linux desktops.
TEST_F(FichiersTest, RegleDuDossierDocumentsXdg) {
#ifdef _WIN32
  GTEST_SKIP() << "XDG Documents folder: Linux desktops only";
#endif
  env_.retirer("USERPROFILE");
  env_.retirer("LOCALAPPDATA");
  env_.mettre("HOME", racine_ / "maison");
  env_.mettre("XDG_CONFIG_HOME", racine_ / "config");
  EXPECT_EQ(dossier_base_documents(), racine_ / "maison" / "Documents");
  std::filesystem::create_directories(racine_ / "config");
  std::ofstream(racine_ / "config" / "user-dirs.dirs")
      << "XDG_DOCUMENTS_DIR=\"$HOME/Mes documents\"\n";
  EXPECT_EQ(dossier_base_documents(), racine_ / "maison" / "Mes documents");
  // A value that is not valid Unicode counts as not set (Windows variables are UTF-16 and
  // have their own case beside the Windows platform code).
  env_.mettre_texte("USERPROFILE", "\xFF\xFE");
  env_.mettre("LOCALAPPDATA", racine_ / "local");
  EXPECT_EQ(dossier_base_documents(), racine_ / "local");
}

// A user folder whose name is not ASCII: the path must go through UTF-8 end to end (on
// Windows a plain std::string path would be read in the ANSI code page and miss the folder).
TEST_F(FichiersTest, ProfilAuNomNonAscii) {
  const auto profil = racine_ / platform::chemin_utf8("Aïcha é 漢");
  std::filesystem::create_directories(profil);
  env_.mettre("USERPROFILE", profil);
  EXPECT_EQ(dossier_base_documents(), profil / "Documents");
  auto r = enregistrer_fichier_local("TALMEO Verolan", "reçu.pdf", "VEFMTUVP", false);
  ASSERT_TRUE(r.ok) << r.erreur;
  const auto attendu = profil / "Documents" / "TALMEO Verolan" / "re_u.pdf";
  EXPECT_EQ(*r.valeur, texte(attendu));
  EXPECT_NE(r.valeur->find("Aïcha é 漢"), std::string::npos);
  EXPECT_EQ(lire(platform::chemin_utf8(*r.valeur)), "TALMEO");

  env_.retirer("USERPROFILE");
  env_.mettre("LOCALAPPDATA", profil);
  auto local = enregistrer_fichier_local("TALMEO Verolan", "b.pdf", "SGk=", false);
  ASSERT_TRUE(local.ok) << local.erreur;
  EXPECT_EQ(lire(profil / "TALMEO Verolan" / "b.pdf"), "Hi");
}

TEST_F(FichiersTest, EcritSansRemplacerEtNettoieLesNoms) {
  env_.mettre("USERPROFILE", racine_);
  const auto dossier = racine_ / "Documents" / "TALMEO Verolan";
  auto r = enregistrer_fichier_local("TALMEO Verolan", "../x.pdf", "VEFMTUVP", false);
  ASSERT_TRUE(r.ok) << r.erreur;
  EXPECT_EQ(*r.valeur, texte(dossier / "_x.pdf"));
  EXPECT_EQ(lire(dossier / "_x.pdf"), "TALMEO");

  // Same name again, twice: the earlier files are kept, the new ones numbered.
  auto deux = enregistrer_fichier_local("TALMEO Verolan", "../x.pdf", "SGk=", false);
  auto trois = enregistrer_fichier_local("TALMEO Verolan", "_x.pdf", "", false);
  ASSERT_TRUE(deux.ok && trois.ok);
  EXPECT_EQ(*deux.valeur, texte(dossier / "_x (2).pdf"));
  EXPECT_EQ(*trois.valeur, texte(dossier / "_x (3).pdf"));
  EXPECT_EQ(lire(dossier / "_x.pdf"), "TALMEO");
  EXPECT_EQ(lire(dossier / "_x (2).pdf"), "Hi");
  // The number goes before the last extension.
  auto sauvegarde = enregistrer_fichier_local("TALMEO Verolan", "a.b.talmeo.json", "", false);
  auto sauvegarde2 = enregistrer_fichier_local("TALMEO Verolan", "a.b.talmeo.json", "", false);
  ASSERT_TRUE(sauvegarde.ok && sauvegarde2.ok);
  EXPECT_EQ(*sauvegarde2.valeur, texte(dossier / "a.b.talmeo (2).json"));

  // The folder is the host's, whatever the page names: never another folder of Documents.
  for (const char* dossier_page : {"", "C:\\Windows", "Autre", "..", "TALMEO"}) {
    auto autre = enregistrer_fichier_local(dossier_page, "liste.csv", "", false);
    ASSERT_TRUE(autre.ok) << dossier_page;
    EXPECT_EQ(std::filesystem::path(platform::chemin_utf8(*autre.valeur)).parent_path(), dossier)
        << dossier_page;
  }
  auto defaut = enregistrer_fichier_local("", "rapport..pdf", "", false);
  ASSERT_TRUE(defaut.ok);
  EXPECT_EQ(*defaut.valeur, texte(dossier / "document-talmeo.pdf"));
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(racine_ / "Documents"))
    ++n;
  EXPECT_EQ(n, 1u);
}

// Only the kinds of files the application makes: a page cannot leave a program or a script in
// Documents.
TEST_F(FichiersTest, GenresDeFichiersRefuses) {
  env_.mettre("USERPROFILE", racine_);
  for (const char* nom : {"a.txt", "outil.exe", "x.pdf.exe", "lanceur.bat", "page.html",
                          "sans-extension", "raccourci.lnk", "pdf", ".pdf.exe"}) {
    auto r = enregistrer_fichier_local("TALMEO Verolan", nom, "VEFMTUVP", false);
    EXPECT_FALSE(r.ok) << nom;
    EXPECT_EQ(r.erreur, kRefusGenreFichier) << nom;
  }
  EXPECT_FALSE(std::filesystem::exists(racine_ / "Documents"));
  for (const char* nom : {"a.pdf", "b.CSV", "c.json", "d.png", "e.jpg", "f.JPEG"}) {
    EXPECT_TRUE(enregistrer_fichier_local("TALMEO Verolan", nom, "", false).ok) << nom;
  }
}

#ifndef _WIN32
// A Documents folder whose name is not valid UTF-8 (user-dirs.dirs written in another encoding):
// the file is written, the path comes back with U+FFFD, and the answer to the page encodes.
TEST_F(FichiersTest, CheminNonUtf8RenduAvecCaractereDeRemplacement) {
  env_.retirer("USERPROFILE");
  env_.retirer("LOCALAPPDATA");
  env_.mettre("HOME", (racine_ / "maison").string());
  env_.mettre("XDG_CONFIG_HOME", (racine_ / "config").string());
  std::filesystem::create_directories(racine_ / "config");
  const std::string documents = (racine_ / "Docs\xE9").string();  // "Docsé" in Latin-1
  std::ofstream(racine_ / "config" / "user-dirs.dirs", std::ios::binary)
      << "XDG_DOCUMENTS_DIR=\"" << documents << "\"\n";

  auto r = enregistrer_fichier_local("TALMEO Verolan", "a.pdf", "SGk=", false);
  ASSERT_TRUE(r.ok) << r.erreur;
  EXPECT_EQ(*r.valeur, (racine_ / "Docs").string() + "\xEF\xBF\xBD/TALMEO Verolan/a.pdf");
  EXPECT_EQ(lire(std::filesystem::path(documents) / "TALMEO Verolan" / "a.pdf"), "Hi");

  // The reply path never throws, even on raw bytes that are not UTF-8.
  for (const std::string& valeur : {*r.valeur, std::string("/tmp/x\xFF\xC3")}) {
    std::string texte;
    ASSERT_NO_THROW(texte = texte_reponse({{"ok", true}, {"valeur", valeur}}));
    auto lu = nlohmann::json::parse(texte);
    EXPECT_EQ(lu["ok"], true);
    EXPECT_NE(lu["valeur"].get<std::string>().find("\xEF\xBF\xBD"), std::string::npos);
  }
}
#endif

#ifndef _WIN32
// POSIX by nature: a file size limit stands for a full disk, and a shell script for the
// system's opener (xdg-open). The Windows layer's own cases are beside its code.
TEST_F(FichiersTest, EchecDEcritureLaisseLAncienFichierEntier) {
  env_.mettre("USERPROFILE", racine_);
  const auto dossier = racine_ / "Documents" / "TALMEO Verolan";
  ASSERT_TRUE(enregistrer_fichier_local("TALMEO", "rapport.pdf", "SGk=", false).ok);  // "Hi"
  // Files limited to 4 bytes: writing "TALMEO" (6) fails half-way, as on a full disk.
  rlimit avant{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &avant), 0);
  auto ancien_signal = std::signal(SIGXFSZ, SIG_IGN);
  rlimit petite = avant;
  petite.rlim_cur = 4;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &petite), 0);
  auto r = enregistrer_fichier_local("TALMEO", "rapport.pdf", "VEFMTUVP", false);
  setrlimit(RLIMIT_FSIZE, &avant);
  std::signal(SIGXFSZ, ancien_signal);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.erreur.rfind("Écriture fichier impossible : ", 0), 0u) << r.erreur;
  EXPECT_EQ(lire(dossier / "rapport.pdf"), "Hi");
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dossier)) ++n;
  EXPECT_EQ(n, 1u);  // no temporary file left
}

TEST_F(FichiersTest, SeulsLesGenresEcritsParLApplicationSontOuvertsApresEnregistrement) {
  env_.mettre("USERPROFILE", racine_);
  // A stand-in for the system's opener that records what it was given.
  const auto bin = racine_ / "bin";
  std::filesystem::create_directories(bin);
  const auto journal = racine_ / "ouverts.txt";
  std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << journal.string()
                                  << "'\n";
  std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
  env_.mettre_texte("PATH", platform::texte_chemin(bin) + ":/usr/bin:/bin");
  for (const char* nom :
       {"lanceur.sh", "x.desktop", "page.html", "outil.exe", "sans-extension", "script.py"}) {
    ASSERT_FALSE(enregistrer_fichier_local("TALMEO", nom, "VEFMTUVP", true).ok) << nom;
  }
  std::vector<std::string> attendus;
  for (const char* nom : {"a.pdf", "b.CSV", "c.json", "d.png", "e.jpg"}) {
    auto r = enregistrer_fichier_local("TALMEO", nom, "VEFMTUVP", true);
    ASSERT_TRUE(r.ok) << nom;
    attendus.push_back(*r.valeur);
  }
  // The opener runs without being waited for: wait (30 s at most) for its five lines.
  std::vector<std::string> lignes;
  for (auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(30);
       lignes.size() < attendus.size() && std::chrono::steady_clock::now() < fin;) {
    std::istringstream flux(lire(journal));
    lignes.clear();
    for (std::string l; std::getline(flux, l);) lignes.push_back(l);
    if (lignes.size() < attendus.size()) std::this_thread::yield();
  }
  std::sort(lignes.begin(), lignes.end());
  std::sort(attendus.begin(), attendus.end());
  EXPECT_EQ(lignes, attendus);
}
#endif

TEST_F(FichiersTest, Base64InvalideNEcritRien) {
  env_.mettre("USERPROFILE", racine_);
  auto r = enregistrer_fichier_local("TALMEO Verolan", "a.pdf", "ab-_", false);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.erreur, "Caractère base64 invalide");
  EXPECT_FALSE(std::filesystem::exists(racine_ / "Documents"));
}

TEST_F(FichiersTest, EchecDeCreationDuDossier) {
  // A file where the folder should be.
  std::ofstream(racine_ / "Documents") << "x";
  env_.mettre("USERPROFILE", racine_);
  auto r = enregistrer_fichier_local("TALMEO Verolan", "a.pdf", "", false);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.erreur.rfind("Création dossier impossible : ", 0), 0u) << r.erreur;
}

TEST(LiensExternes, SeulLePrefixeSecuriseDeWhatsAppEstAccepte) {
  EXPECT_TRUE(url_externe_autorisee("https://wa.me/"));
  EXPECT_TRUE(url_externe_autorisee("https://wa.me/242061234567?text=Bonjour%20%26%20merci"));
  EXPECT_TRUE(url_externe_autorisee("https://wa.me/242061234567"));
  EXPECT_TRUE(url_externe_autorisee("https://wa.me/?text=Bonjour"));
  for (const char* refusee :
       {"http://wa.me/242", "HTTPS://WA.ME/242", "https://Wa.me/", "https://wa.me",
        "https://wa.me.evil.example/", "https://example.com/", "file:///etc/passwd",
        " https://wa.me/", "", "https://wa.me/242/../../x", "https://wa.me/242?texte=x",
        "https://wa.me/242?text=a\nb", "https://wa.me/242?text=\x7F", "https://wa.me/+242",
        "https://wa.me/242#x", "https://wa.me/@evil.example/"}) {
    EXPECT_FALSE(url_externe_autorisee(refusee)) << refusee;
    auto r = ouvrir_url_externe(refusee);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.erreur, kRefusUrlExterne);
  }
}

}  // namespace
}  // namespace talmeo
