/*
 * Tests the platform-free helpers of the WebView2 window on every build, with no window or runtime
 * needed. The helpers are checked one group at a time: UTF-8/UTF-16 round trips and rejection of
 * invalid text, the fixed origin and storage folder, creating a real folder on disk, the mapping
 * from HRESULT to failure kind and French message, the abandon and retry rules, and the id framing
 * of page messages. No state is shared between tests apart from a temporary folder that the one
 * test using it deletes again.
 */
#include "window/webview2_commun.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "platform/platform.h"
#include "window/fenetre.h"

namespace talmeo::fenetre {
namespace {

// The cases cover the empty string, accented and euro characters, surrogate pairs at both ends of
// the supplementary range, and an embedded NUL; the NUL strings are built with an explicit length
// of 3 so they are not cut at the NUL.
TEST(Utf16, AllerRetourDuTexteValide) {
  const std::vector<std::pair<std::string, std::u16string>> cas = {
      {"", u""},
      {"abc", u"abc"},
      {"été", u"\u00e9t\u00e9"},
      {"€ 12,50", u"\u20ac 12,50"},
      {"\xF0\x9D\x84\x9E", std::u16string{char16_t(0xD834), char16_t(0xDD1E)}},  // U+1D11E
      {"\xF4\x8F\xBF\xBF", std::u16string{char16_t(0xDBFF), char16_t(0xDFFF)}},  // U+10FFFF
      {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  // Each pair is checked in both directions, so a conversion that only worked one way would fail
  // here.
  for (const auto& [utf8, utf16] : cas) {
    EXPECT_EQ(utf16_depuis_utf8(utf8), utf16) << utf8;
    EXPECT_EQ(utf8_depuis_utf16(utf16), utf8) << utf8;
  }
}

// The UTF-8 list follows the categories the header names: stray continuation bytes, overlong
// forms, an encoded surrogate, values past the Unicode range, a truncated sequence, and a lead
// byte followed by a non-continuation byte.
TEST(Utf16, TexteInvalideRefuse) {
  for (std::string_view mauvais :
       {"\x80", "\xC0\xAF", "\xC1\xBF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
        "\xF8\x88\x80\x80\x80", "\xE2\x82", "a\xFF", "\xC3\x28"}) {
    EXPECT_EQ(utf16_depuis_utf8(mauvais), std::nullopt) << testing::PrintToString(mauvais);
  }
  // Unpaired surrogates: a lone high, a lone low, a high followed by an ordinary character, and a
  // low placed before a high.
  for (std::u16string mauvais : {std::u16string{char16_t(0xD800)}, std::u16string{char16_t(0xDC00)},
                                 std::u16string{char16_t(0xD800), u'a'},
                                 std::u16string{u'a', char16_t(0xDFFF), char16_t(0xD800)}}) {
    EXPECT_EQ(utf8_depuis_utf16(mauvais), std::nullopt);
  }
}

// The origin and the storage folder hold every pharmacy's database: they never change.
TEST(StockageWebView2, OrigineEtDossierFixes) {
#ifdef _WIN32
  EXPECT_STREQ(kOrigine, "https://app.talmeo-verolan.localhost");
#else
  EXPECT_STREQ(kOrigine, "talmeo://app");
#endif
  // The base path holds non-ASCII text so the test also proves the folder is built by appending
  // components, not by rewriting the base.
  const auto base = platform::chemin_utf8("C:/Users/Hélène/AppData/Local");
  const auto dossier = dossier_stockage_webview2(base);
  EXPECT_EQ(platform::texte_chemin(dossier.filename()), "WebView2");
  EXPECT_EQ(platform::texte_chemin(dossier.parent_path().filename()), "com.talmeo.verolan");
  EXPECT_EQ(platform::texte_chemin(dossier.parent_path().parent_path()),
            platform::texte_chemin(base));
}

TEST(StockageWebView2, DossierCreeEtEcritureVerifiee) {
  // The random seed in the name keeps concurrent or repeated runs apart, and remove_all clears
  // anything left by an earlier crashed run.
  const auto racine =
      std::filesystem::temp_directory_path() /
      platform::chemin_utf8("talmeo-stockage-é-" +
                            std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  std::filesystem::remove_all(racine);
  const auto dossier = dossier_stockage_webview2(racine);
  EXPECT_EQ(preparer_dossier_ecriture(dossier), "");
  EXPECT_TRUE(std::filesystem::is_directory(dossier));
  // An empty folder shows that the write check removed its probe file, so the webview's own folder
  // is left untouched.
  EXPECT_TRUE(std::filesystem::is_empty(dossier));  // the probe file is removed

  // A file where the folder should be: refused with the path in the cause.
  const auto bloque = racine / "fichier";
  // A regular file where a parent directory should be makes creation fail, and the cause must name
  // both the data folder and the offending path.
  std::ofstream(bloque, std::ios::binary) << "x";
  const std::string cause = preparer_dossier_ecriture(bloque / "WebView2");
  EXPECT_NE(cause.find("dossier de données"), std::string::npos) << cause;
  EXPECT_NE(cause.find("fichier"), std::string::npos) << cause;
  std::filesystem::remove_all(racine);
}

TEST(EchecDemarrageWebView2, CodesTraduitsEnFrancais) {
  struct Cas {
    std::uint32_t hr;
    EchecDemarrage echec;
    const char* dans_la_cause;
  };
  // Each cause ends with the code as eight uppercase hex digits in parentheses, so the raw HRESULT
  // stays visible to support.
  const Cas cas[] = {
      {0x80070002, EchecDemarrage::RuntimeAbsent,
       "Microsoft Edge WebView2 Runtime introuvable (0x80070002)"},
      {0x80070005, EchecDemarrage::DossierDonnees,
       "accès refusé au dossier de données du moteur web (0x80070005)"},
      {0x80070070, EchecDemarrage::DossierDonnees, "disque plein (0x80070070)"},
      {0x8007000E, EchecDemarrage::Autre, "mémoire insuffisante (0x8007000E)"},
      {0x80004005, EchecDemarrage::Autre, "erreur du moteur web WebView2 (0x80004005)"},
      {0x8007139F, EchecDemarrage::DossierEnUsage,
       "dossier de données du moteur web déjà utilisé avec d'autres réglages (0x8007139F)"},
      {0x80070645, EchecDemarrage::RuntimeRetire,
       "Microsoft Edge WebView2 Runtime désinstallé ou remplacé pendant l'utilisation "
       "(0x80070645)"},
      {0x8007064E, EchecDemarrage::RuntimeRetire,
       "Microsoft Edge WebView2 Runtime désinstallé ou remplacé pendant l'utilisation "
       "(0x8007064E)"},
  };
  for (const Cas& c : cas) {
    EXPECT_EQ(echec_depuis_hresult(c.hr), c.echec) << c.hr;
    EXPECT_EQ(cause_hresult(c.hr), c.dans_la_cause);
  }
  const std::vector<std::pair<EchecDemarrage, const char*>> conseils = {
      {EchecDemarrage::RuntimeAbsent, "Microsoft Edge WebView2 Runtime"},
      {EchecDemarrage::ChargeurAbsent, "Réinstallez TALMEO Verolan"},
      {EchecDemarrage::DossierDonnees, "n'est pas accessible en écriture"},
      {EchecDemarrage::DossierEnUsage, "Fermez tous les programmes TALMEO Verolan ouverts"},
      {EchecDemarrage::RuntimeRetire, "vient d'être désinstallé ou mis à jour"},
      {EchecDemarrage::Autre, "contactez l'assistance TALMEO"},
  };
  // Every message starts with the same heading, contains the advice for its kind and the cause
  // after "Détail : ", and must be valid UTF-8 so that converting it for the message box cannot
  // fail.
  for (const auto& [echec, conseil] : conseils) {
    const std::string texte = message_echec_demarrage(echec, "la cause");
    EXPECT_EQ(texte.rfind("TALMEO Verolan ne peut pas démarrer.", 0), 0u) << texte;
    EXPECT_NE(texte.find(conseil), std::string::npos) << texte;
    EXPECT_NE(texte.find("Détail : la cause"), std::string::npos) << texte;
    EXPECT_TRUE(utf16_depuis_utf8(texte).has_value());
  }
}

// A close during start-up is not a failure; a folder used with other options is not retried
// (it would fail the same way), nor is a missing runtime.
TEST(EchecDemarrageWebView2, AbandonEtNouvelEssai) {
  // 0x80004004 (E_ABORT) is the only code here treated as an abandon; the generic failure,
  // folder-in-use and missing-runtime codes are not.
  EXPECT_TRUE(creation_abandonnee(0x80004004));
  for (std::uint32_t hr : {0x80004005u, 0x8007139Fu, 0x80070002u})
    EXPECT_FALSE(creation_abandonnee(hr)) << hr;
  for (std::uint32_t hr : {0x80004004u, 0x8007139Fu, 0x80070002u})
    EXPECT_FALSE(creation_a_reessayer(hr)) << hr;
  // Generic and unexpected failures and a retired runtime are retried once from a new environment.
  for (std::uint32_t hr : {0x80004005u, 0x8000FFFFu, 0x80070645u, 0x8007064Eu})
    EXPECT_TRUE(creation_a_reessayer(hr)) << hr;
  // Without Internet: what to download elsewhere, for which Windows, and how to bring it.
  const std::string absent = message_echec_demarrage(EchecDemarrage::RuntimeAbsent, "c");
  for (const char* attendu : {"Evergreen Standalone Installer", "x64", "x86", "clé USB",
                              "https://developer.microsoft.com/microsoft-edge/webview2/"})
    EXPECT_NE(absent.find(attendu), std::string::npos) << attendu;
}

TEST(MessagesWebView2, IdentifiantDAppelEtReponse) {
  // The id is decimal digits, then a colon; everything after the colon is returned as is, even
  // when empty, and 9007199254740991 (the largest safe JavaScript integer) is accepted.
  EXPECT_EQ(decouper_message(R"(7:{"commande":"x"})"),
            (std::pair<std::uint64_t, std::string_view>{7, R"({"commande":"x"})"}));
  EXPECT_EQ(decouper_message("9007199254740991:"),
            (std::pair<std::uint64_t, std::string_view>{9007199254740991u, ""}));
  // Refused: no id, no colon, a sign, a space before the colon, 2^64 (beyond uint64), and a
  // seventeen-digit id with leading zeros.
  for (std::string_view mauvais : {"", ":{}", "{}", "x:{}", "-1:{}", "+1:{}", "1 :{}",
                                   "18446744073709551616:{}", "00000000000000001:{}"}) {
    EXPECT_EQ(decouper_message(mauvais), std::nullopt) << mauvais;
  }
  // The answer is parsed back and compared as JSON, so key order in the produced text does not
  // matter.
  const auto reponse = nlohmann::json::parse(
      texte_reponse_appel(42, {{"ok", false}, {"erreur", "Message invalide"}}));
  EXPECT_EQ(
      reponse,
      nlohmann::json({{"id", 42}, {"reponse", {{"ok", false}, {"erreur", "Message invalide"}}}}));
}

}  // namespace
}  // namespace talmeo::fenetre
