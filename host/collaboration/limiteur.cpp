/*
 * Counts failures per key in one map. attente reads how much of a refusal is left, echec records a
 * failure and sets the refusal time, and succes drops the key. faire_place keeps the map below
 * kClesSuiviesMax before a new key is added.
 */
#include "collaboration/limiteur.h"

#include <algorithm>

namespace talmeo::collaboration {

std::int64_t LimiteurTentatives::attente(const std::string& cle, std::int64_t maintenant) const {
  auto it = suivis_.find(cle);
  if (it == suivis_.end() || it->second.libre_le <= maintenant) return 0;
  return it->second.libre_le - maintenant;
}

void LimiteurTentatives::echec(const std::string& cle, std::int64_t maintenant) {
  auto it = suivis_.find(cle);
  if (it == suivis_.end()) {
    if (suivis_.size() >= kClesSuiviesMax) faire_place(maintenant);
    it = suivis_.emplace(cle, Suivi{}).first;
  } else if (maintenant - it->second.dernier >= kOubliEchecs) {
    it->second = Suivi{};
  }
  Suivi& s = it->second;
  ++s.echecs;
  s.dernier = maintenant;
  if (s.echecs >= echecs_avant_attente_) {
    // With the defaults, the 5th failure waits 30 s, the 6th 60 s and the 7th 120 s. The 10th
    // would give 960 s and is capped at 900 s, and the shift stops at 10.
    const int doublements = std::min(s.echecs - echecs_avant_attente_, 10);
    s.libre_le = maintenant + std::min(attente_initiale_ << doublements, attente_max_);
  }
}

void LimiteurTentatives::succes(const std::string& cle) { suivis_.erase(cle); }

void LimiteurTentatives::faire_place(std::int64_t maintenant) {
  // First the keys that are not refused and whose failures are old news, then, when the
  // table is still full (many addresses or identifiers at once), the least recent one.
  std::erase_if(suivis_, [maintenant](const auto& e) {
    return e.second.libre_le <= maintenant && maintenant - e.second.dernier >= kAttenteMax;
  });
  if (suivis_.size() < kClesSuiviesMax) return;
  auto plus_ancien = std::min_element(
      suivis_.begin(), suivis_.end(),
      [](const auto& a, const auto& b) { return a.second.dernier < b.second.dernier; });
  if (plus_ancien != suivis_.end()) suivis_.erase(plus_ancien);
}

std::string message_attente(std::int64_t attente_ms) {
  // The wait is rounded up and never shown below 1 s, so 0 ms gives 1 and 30001 ms gives 31.
  const std::int64_t secondes = std::max<std::int64_t>(1, (attente_ms + 999) / 1000);
  return "Trop de tentatives. Réessayez dans " + std::to_string(secondes) + " s.";
}

}  // namespace talmeo::collaboration
