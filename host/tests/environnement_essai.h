// Sets or clears environment variables for one test and restores them afterwards, through
// the platform layer (the variables the host reads on Windows are the system's, not the C
// library's copy). Not thread-safe: tests that use it start no thread reading the environment.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace talmeo::essai {

class Environnement {
 public:
  Environnement() = default;
  Environnement(const Environnement&) = delete;
  Environnement& operator=(const Environnement&) = delete;

  // `valeur` is UTF-8 text, or raw bytes on POSIX to try values that are not valid Unicode.
  void mettre_texte(const char* nom, std::string_view valeur) {
    sauver(nom);
    EXPECT_TRUE(
        platform::definir_variable_environnement(nom, std::u8string(valeur.begin(), valeur.end())))
        << nom;
  }
  void mettre(const char* nom, const std::filesystem::path& chemin) {
    mettre_texte(nom, platform::texte_chemin(chemin));
  }
  void retirer(const char* nom) {
    sauver(nom);
    platform::definir_variable_environnement(nom, std::nullopt);
  }
  ~Environnement() {
    for (auto it = anciens_.rbegin(); it != anciens_.rend(); ++it) {
      platform::definir_variable_environnement(it->first.c_str(), it->second);
    }
  }

 private:
  void sauver(const char* nom) {
    anciens_.emplace_back(nom, platform::variable_environnement(nom));
  }
  std::vector<std::pair<std::string, std::optional<std::u8string>>> anciens_;
};

}  // namespace talmeo::essai
