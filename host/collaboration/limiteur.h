// Throttle of failed guesses (sign-in PINs and passwords, invitation codes, identifiers):
// after five consecutive failures under one key, that key is refused for 30 s, the wait
// doubling at each further failure up to 15 minutes (other bounds may be given); a success
// clears the key. Kept in
// memory only, inside WifiState, so it is guarded by the same lock. Not thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace talmeo::collaboration {

inline constexpr int kEchecsAvantAttente = 5;
inline constexpr std::int64_t kAttenteInitiale = 30'000;  // ms
inline constexpr std::int64_t kAttenteMax = 900'000;      // ms, 15 minutes
inline constexpr std::int64_t kOubliEchecs = 86'400'000;  // failures older than a day are forgotten
inline constexpr std::size_t kClesSuiviesMax = 10'000;    // keys kept at most

// Across addresses, an identifier is only slowed: a wait from the tenth failure on, 2 s doubling
// up to one minute.
inline constexpr int kEchecsAvantRalentir = 10;
inline constexpr std::int64_t kRalentissementInitial = 2'000;  // ms
inline constexpr std::int64_t kRalentissementMax = 60'000;     // ms

class LimiteurTentatives {
 public:
  LimiteurTentatives() = default;
  LimiteurTentatives(int echecs_avant_attente, std::int64_t attente_initiale,
                     std::int64_t attente_max)
      : echecs_avant_attente_(echecs_avant_attente),
        attente_initiale_(attente_initiale),
        attente_max_(attente_max) {}
  // Milliseconds this key must still wait before its next attempt (0: it may try now).
  std::int64_t attente(const std::string& cle, std::int64_t maintenant) const;
  void echec(const std::string& cle, std::int64_t maintenant);
  void succes(const std::string& cle);
  std::size_t taille() const { return suivis_.size(); }

 private:
  struct Suivi {
    int echecs = 0;
    std::int64_t libre_le = 0;  // refused until this time
    std::int64_t dernier = 0;   // time of the last failure
  };
  void faire_place(std::int64_t maintenant);
  int echecs_avant_attente_ = kEchecsAvantAttente;
  std::int64_t attente_initiale_ = kAttenteInitiale;
  std::int64_t attente_max_ = kAttenteMax;
  std::unordered_map<std::string, Suivi> suivis_;
};

// "Trop de tentatives. Réessayez dans {n} s." with the wait rounded up to whole seconds.
std::string message_attente(std::int64_t attente_ms);

}  // namespace talmeo::collaboration
