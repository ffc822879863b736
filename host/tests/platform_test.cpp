#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace talmeo::platform {
namespace {

#ifndef _WIN32
// Sets or clears environment variables for one test and restores them afterwards.
class Variables {
 public:
  void mettre(const char* nom, const char* valeur) {
    sauver(nom);
    if (valeur)
      ::setenv(nom, valeur, 1);
    else
      ::unsetenv(nom);
  }
  ~Variables() {
    for (auto it = anciens_.rbegin(); it != anciens_.rend(); ++it) {
      if (it->second)
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      else
        ::unsetenv(it->first.c_str());
    }
  }

 private:
  void sauver(const char* nom) {
    const char* v = std::getenv(nom);
    anciens_.emplace_back(nom, v ? std::optional<std::string>(v) : std::nullopt);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> anciens_;
};

// The window's web storage lives in the user's data folder or nowhere: never in the temporary
// folder, where records, accounts and journal would be lost at the next reboot.
TEST(DossierDonneesFenetre, DossierDeDonneesOuRefus) {
  struct Cas {
    const char* home;
    const char* xdg_data_home;
    std::optional<std::filesystem::path> attendu;
  };
  const Cas cas[] = {
      {"/home/awa", "/srv/donnees", std::filesystem::path("/srv/donnees/com.talmeo.verolan")},
      {"/home/awa", nullptr, std::filesystem::path("/home/awa/.local/share/com.talmeo.verolan")},
      {"/home/awa", "relatif/donnees",
       std::filesystem::path("/home/awa/.local/share/com.talmeo.verolan")},
      {nullptr, nullptr, std::nullopt},
      {"", "", std::nullopt},
      {"/home/\xFF\xFE", nullptr, std::nullopt},  // not valid UTF-8
      {"maison", nullptr, std::nullopt},          // relative
  };
  for (const auto& c : cas) {
    Variables v;
    v.mettre("HOME", c.home);
    v.mettre("XDG_DATA_HOME", c.xdg_data_home);
    EXPECT_EQ(dossier_donnees_fenetre("com.talmeo.verolan"), c.attendu)
        << "HOME=" << (c.home ? c.home : "(absent)")
        << " XDG_DATA_HOME=" << (c.xdg_data_home ? c.xdg_data_home : "(absent)");
  }
}
#endif

}  // namespace
}  // namespace talmeo::platform
