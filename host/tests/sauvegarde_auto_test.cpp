/*
 * Tests automatic backups at three levels. First the name format and its strict recognition. Then
 * the rotation rule, which works on names alone. Then SauvegardeAuto on a real folder tree: the
 * key round trip and its POSIX permissions, argument refusal through the registry, a write into
 * the default folder with rotation that spares other files, and a chosen folder that goes missing.
 * Each fixture test gets a fresh root in the temporary folder, named from gtest's random seed and
 * the test name, and removed afterwards.
 */
#include "sauvegarde_auto.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/platform.h"

namespace talmeo {
namespace {

// Builds the full expected file name from an "AAAAMMJJ-HHMMSS" stamp, so the cases below read as
// dates.
std::string n(std::string_view horodatage) {
  return "xov-sauvegarde-auto-" + std::string(horodatage) + ".talmeo.json";
}

TEST(SauvegardeAuto, SeulsSesPropresNomsSontReconnus) {
  // Every field is zero-padded: 2026, 3, 7, 9, 5, 1 gives "20260307-090501".
  EXPECT_EQ(nom_sauvegarde_auto(2026, 3, 7, 9, 5, 1), n("20260307-090501"));
  // Rejected cases include: 29 February in a non-leap year (29 February 2024 is accepted), month
  // 13, day 00, hour 24, minute 60, an underscore separator, digits split 7+7, a ".tmp-" suffix,
  // any trailing extension, upper case, a prefix, the manual-backup pattern and the empty string.
  const std::pair<std::string, bool> cas[] = {
      {n("20261214-200000"), true},
      {n("20240229-235959"), true},
      {n("20250229-120000"), false},  // not a leap year
      {n("20261314-200000"), false},
      {n("20261200-200000"), false},
      {n("20261214-240000"), false},
      {n("20261214-206000"), false},
      {n("20261214_200000"), false},
      {n("2026121-2000000"), false},
      {n("20261214-200000") + ".tmp-a1b2c3d4e5f6", false},  // an interrupted write
      {"XOV-sauvegarde-auto-20261214-200000.talmeo.json", false},
      {"xov-sauvegarde-1765742400000.talmeo.json", false},  // a manual backup
      {"xov-sauvegarde-auto-20261214-200000.talmeo.json.bak", false},
      {"copie de " + n("20261214-200000"), false},
      {"", false},
  };
  for (const auto& [nom, attendu] : cas) EXPECT_EQ(est_nom_sauvegarde_auto(nom), attendu) << nom;
}

struct CasRotation {
  const char* titre;
  std::vector<std::string> noms;
  std::vector<std::string> supprimes;
};

TEST(SauvegardeAuto, RotationSeptJoursEtDouzeMois) {
  std::vector<CasRotation> cas;
  // Only the single well-formed automatic name counts here. The notes, the manual backup, the
  // temporary file and the upper-case name are never listed, and one backup alone is kept.
  cas.push_back({"rien d'autre que des fichiers étrangers ou un seul des siens",
                 {"notes.txt", "xov-sauvegarde-1765742400000.talmeo.json",
                  n("20261214-200000") + ".tmp-0011aabbccdd", n("20261214-200000"),
                  "XOV-SAUVEGARDE-AUTO-20261213-200000.TALMEO.JSON"},
                 {}});
  {
    CasRotation dix{"dix jours d'affilée : les trois plus anciens partent", {}, {}};
    // December 1 to 10 at 20:00. The seven newest days (4 to 10) stay. December 10 is also the
    // newest of its month, so only 1, 2 and 3 go.
    for (int j = 1; j <= 10; ++j) dix.noms.push_back(nom_sauvegarde_auto(2026, 12, j, 20, 0, 0));
    dix.supprimes = {n("20261203-200000"), n("20261202-200000"), n("20261201-200000")};
    cas.push_back(dix);
  }
  // Three backups on the same day: only 23:15, the latest, is kept, and both earlier ones are
  // listed.
  cas.push_back({"deux le même jour : la plus récente reste",
                 {n("20261214-200000"), n("20261214-093000"), n("20261214-231500")},
                 {n("20261214-200000"), n("20261214-093000")}});
  {
    // 15 months with one file each, then the first 8 days of December 2026.
    CasRotation mois{"au-delà de douze mois, le plus ancien part", {}, {}};
    for (int i = 0; i < 15; ++i) {
      // m runs from 9 to 23. The year is 2025 + (m-1)/12 and the month is (m-1)%12+1, which gives
      // September 2025 through November 2026, all on the 15th.
      const int m = 9 + i;  // September 2025 onwards
      mois.noms.push_back(nom_sauvegarde_auto(2025 + (m - 1) / 12, (m - 1) % 12 + 1, 15, 20, 0, 0));
    }
    for (int j = 1; j <= 8; ++j) mois.noms.push_back(nom_sauvegarde_auto(2026, 12, j, 20, 0, 0));
    // Sixteen months hold backups. The twelve kept months are January to December 2026, so
    // September to December 2025 go. December 2 to 8 are the seven days, and December 8 is that
    // month's newest, so December 1 goes as well.
    mois.supprimes = {n("20261201-200000"), n("20251215-200000"), n("20251115-200000"),
                      n("20251015-200000"), n("20250915-200000")};
    cas.push_back(mois);
  }
  {
    CasRotation passe{"dans un mois passé, seule la dernière du mois reste", {}, {}};
    // December 1 to 7 fill the seven days. November's newest, the 28th, is kept for its month, and
    // the 3rd and 20th go.
    passe.noms = {n("20261103-200000"), n("20261120-200000"), n("20261128-200000")};
    for (int j = 1; j <= 7; ++j) passe.noms.push_back(nom_sauvegarde_auto(2026, 12, j, 20, 0, 0));
    passe.supprimes = {n("20261103-200000"), n("20261120-200000")};
    cas.push_back(passe);
  }
  {
    // Hours apart but more than seven distinct days: the eighth-newest day goes, unless it is
    // the newest of its month.
    CasRotation bascule{"le huitième jour garde sa place s'il est le dernier de son mois", {}, {}};
    // November 30 is the eighth-newest day but also November's newest backup, so it stays.
    // November 29 has neither role and goes.
    bascule.noms = {n("20261130-200000"), n("20261129-200000")};
    for (int j = 1; j <= 7; ++j) bascule.noms.push_back(nom_sauvegarde_auto(2026, 12, j, 20, 0, 0));
    bascule.supprimes = {n("20261129-200000")};
    cas.push_back(bascule);
  }
  for (const auto& c : cas) {
    auto obtenu = sauvegardes_a_supprimer(c.noms);
    auto attendu = c.supprimes;
    // Both lists are sorted before comparing, so the order of sauvegardes_a_supprimer's result
    // does not matter.
    std::sort(obtenu.begin(), obtenu.end());
    std::sort(attendu.begin(), attendu.end());
    EXPECT_EQ(obtenu, attendu) << c.titre;
  }
}

class SauvegardeAutoDossiers : public ::testing::Test {
 protected:
  void SetUp() override {
    racine_ =
        std::filesystem::temp_directory_path() /
        ("talmeo-sauvegarde-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(racine_);
    std::filesystem::create_directories(racine_);
    // The default folder does not exist yet. The picker lambda returns choix_, so a test chooses a
    // folder, cancels (nullopt) or gives a bad path by setting choix_ before calling
    // choisir_dossier.
    sauvegarde_ = SauvegardeAuto(racine_ / "config", racine_ / "Documents" / "Sauvegardes",
                                 [this] { return choix_; });
  }
  void TearDown() override { std::filesystem::remove_all(racine_); }

  static nlohmann::json json(const Resultat& r) {
    EXPECT_TRUE(r.ok) << r.erreur;
    // Records a failure when r is not ok, then returns a null JSON value instead of throwing, so
    // the test keeps running to its other checks.
    return r.ok && r.valeur ? nlohmann::json::parse(*r.valeur) : nlohmann::json();
  }
  static std::string lire(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  static void ecrire(const std::filesystem::path& p, std::string_view texte) {
    std::ofstream f(p, std::ios::binary);
    f << texte;
  }

  std::filesystem::path racine_;
  std::optional<std::filesystem::path> choix_;
  // Built with empty paths and no picker only so the fixture can be constructed. SetUp replaces it
  // before any test body runs.
  SauvegardeAuto sauvegarde_{{}, {}, nullptr};
};

// kSel is 32 lower-case hex digits (16 bytes) and kCle is 64 (32 bytes). These are the exact
// lengths enregistrer_cle requires.
const std::string kSel(32, 'a');
const std::string kCle = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

TEST_F(SauvegardeAutoDossiers, LaCleFaitLAllerRetourEtResteAuSeulUtilisateur) {
  sauvegarde_ = SauvegardeAuto(racine_ / "config", racine_ / "defaut", nullptr);
  // Before any key is saved, lire_cle fails and the state reports no key.
  EXPECT_FALSE(sauvegarde_.lire_cle().ok);
  EXPECT_FALSE(json(sauvegarde_.etat())["cleEnregistree"].get<bool>());
  EXPECT_TRUE(json(sauvegarde_.enregistrer_cle(kSel, kCle))["cleEnregistree"].get<bool>());
  const auto cle = json(sauvegarde_.lire_cle());
  EXPECT_EQ(cle["sel"], kSel);
  EXPECT_EQ(cle["cle"], kCle);
#ifndef _WIN32
  namespace fs = std::filesystem;
  const auto fichier = racine_ / "config" / "cle-sauvegarde.bin";
  // On POSIX the key file is readable and writable by its owner only, and the configuration folder
  // allows its owner only.
  EXPECT_EQ(fs::status(fichier).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(racine_ / "config").permissions() & fs::perms::all, fs::perms::owner_all);
  // A key file others could read is no longer trusted.
  fs::permissions(fichier, fs::perms::group_read, fs::perm_options::add);
  const auto refus = sauvegarde_.lire_cle();
  EXPECT_FALSE(refus.ok);
  EXPECT_NE(refus.erreur.find("accessible à d'autres utilisateurs"), std::string::npos);
#endif
  EXPECT_FALSE(json(sauvegarde_.oublier_cle())["cleEnregistree"].get<bool>());
  // After oublier_cle, reading reports the key as absent rather than as unreadable.
  EXPECT_NE(sauvegarde_.lire_cle().erreur.find("Clé de sauvegarde automatique absente"),
            std::string::npos);
}

TEST_F(SauvegardeAutoDossiers, CommandesRefusentLesArgumentsInvalides) {
  RegistreCommandes registre;
  enregistrer_commandes_sauvegarde(registre, sauvegarde_);
  // The first two cases are caught by the registry's type checks. The rest reach the command: a
  // salt two digits short, a key two digits long, upper-case hex and a non-hex 'g' are all
  // refused. Only lower-case hex of the exact length is accepted.
  const std::pair<nlohmann::json, std::string> cas[] = {
      {{{"selHex", kSel}}, "Argument manquant : cleHex"},
      {{{"selHex", kSel}, {"cleHex", 3}}, "Argument invalide : cleHex"},
      {{{"selHex", kSel.substr(2)}, {"cleHex", kCle}}, "sel ou clé invalide"},
      {{{"selHex", kSel}, {"cleHex", kCle + "00"}}, "sel ou clé invalide"},
      {{{"selHex", std::string(32, 'A')}, {"cleHex", kCle}}, "sel ou clé invalide"},
      {{{"selHex", std::string(31, 'a') + "g"}, {"cleHex", kCle}}, "sel ou clé invalide"},
  };
  for (const auto& [args, attendu] : cas) {
    const auto r = registre.executer("enregistrer_cle_sauvegarde", args);
    EXPECT_FALSE(r.ok) << args.dump();
    EXPECT_NE(r.erreur.find(attendu), std::string::npos) << r.erreur;
  }
  // No refused call left a key file behind.
  EXPECT_FALSE(std::filesystem::exists(racine_ / "config" / "cle-sauvegarde.bin"));
  const std::pair<std::string, std::string> contenus[] = {
      {"eyJ2Ijox-", "base64 invalide"},                      // URL-safe alphabet
      {"PGh0bWw+", "contenu qui n'est pas une sauvegarde"},  // "<html>"
      {"", "contenu qui n'est pas une sauvegarde"},
  };
  for (const auto& [contenu, attendu] : contenus) {
    const auto r = registre.executer("ecrire_sauvegarde_automatique", {{"contenuBase64", contenu}});
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.erreur.find(attendu), std::string::npos) << r.erreur;
  }
  EXPECT_FALSE(std::filesystem::exists(racine_ / "Documents"));
}

TEST_F(SauvegardeAutoDossiers, EcritDansLeDossierParDefautEtTourneSansToucherAuxAutres) {
  const auto dossier = racine_ / "Documents" / "Sauvegardes";
  std::filesystem::create_directories(dossier);
  // Old automatic backups, a manual one and a file of the user's.
  for (int j = 1; j <= 9; ++j) ecrire(dossier / nom_sauvegarde_auto(2020, 1, j, 20, 0, 0), "{}");
  ecrire(dossier / "xov-sauvegarde-1577908800000.talmeo.json", "{}");
  ecrire(dossier / "mes notes.txt", "à garder");
  // A directory that carries a valid automatic name, for January 10.
  std::filesystem::create_directories(dossier / n("20200110-200000"));  // a folder with our name

  const auto r = json(sauvegarde_.ecrire("eyJ2ZXJzaW9uIjogMX0="));  // {"version": 1}
  const auto chemin = platform::chemin_utf8(r["chemin"].get<std::string>());
  // The write lands directly in the default folder, under a name est_nom_sauvegarde_auto accepts.
  EXPECT_EQ(chemin.parent_path(), dossier);
  EXPECT_TRUE(est_nom_sauvegarde_auto(platform::texte_chemin(chemin.filename())));
  EXPECT_EQ(lire(chemin), R"({"version": 1})");
  // Today's file and the 6 newest days of 2020 stay as the daily ones: January 1 to 3 go.
  EXPECT_EQ(r["supprimes"].size(), 3u);
  EXPECT_TRUE(std::filesystem::exists(dossier / "xov-sauvegarde-1577908800000.talmeo.json"));
  EXPECT_TRUE(std::filesystem::exists(dossier / "mes notes.txt"));
  // The directory bearing a backup name is neither deleted nor counted as a day. If it counted,
  // January 4 would fall out of the seven days and four files would be listed instead of three.
  EXPECT_TRUE(std::filesystem::is_directory(dossier / n("20200110-200000")));
  EXPECT_FALSE(std::filesystem::exists(dossier / nom_sauvegarde_auto(2020, 1, 1, 20, 0, 0)));
  EXPECT_TRUE(std::filesystem::exists(dossier / nom_sauvegarde_auto(2020, 1, 9, 20, 0, 0)));
}

TEST_F(SauvegardeAutoDossiers, DossierChoisiAbsentEchoueSansLeCreer) {
  const auto cle_usb = racine_ / "CLE USB";
  std::filesystem::create_directories(cle_usb);
  choix_ = cle_usb;
  // Picking an existing folder returns the state with choisi true and dossierParDefaut false, and
  // the next write goes under that folder.
  auto etat = json(sauvegarde_.choisir_dossier());
  EXPECT_TRUE(etat["choisi"].get<bool>());
  EXPECT_FALSE(etat["dossierParDefaut"].get<bool>());
  EXPECT_EQ(etat["dossier"], platform::texte_chemin(cle_usb));
  EXPECT_EQ(json(sauvegarde_.ecrire("e30="))["chemin"].get<std::string>().rfind(
                platform::texte_chemin(cle_usb), 0),
            0u);

  std::filesystem::remove_all(cle_usb);  // the key is pulled out
  // Once the chosen folder is gone, ecrire fails with a message naming it, and it never recreates
  // the folder.
  const auto r = sauvegarde_.ecrire("e30=");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.erreur, "Sauvegarde automatique impossible : dossier introuvable (" +
                          platform::texte_chemin(cle_usb) + "), clé USB ou disque débranché ?");
  EXPECT_FALSE(std::filesystem::exists(cle_usb));

  // Cancelling the picker keeps the choice; a path that is not a folder is refused.
  choix_ = std::nullopt;
  // Cancelling the picker returns choisi false and leaves the current choice in place.
  EXPECT_FALSE(json(sauvegarde_.choisir_dossier())["choisi"].get<bool>());
  choix_ = racine_ / "absent";
  EXPECT_FALSE(sauvegarde_.choisir_dossier().ok);
  EXPECT_EQ(json(sauvegarde_.etat())["dossier"], platform::texte_chemin(cle_usb));
  EXPECT_TRUE(json(sauvegarde_.revenir_dossier_par_defaut())["dossierParDefaut"].get<bool>());
  // Back on the default folder, the write succeeds even though this test never created that
  // folder.
  EXPECT_TRUE(sauvegarde_.ecrire("e30=").ok);
}

}  // namespace
}  // namespace talmeo
