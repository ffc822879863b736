#include "collaboration/defis_connexion.h"

#include <algorithm>

#include "collaboration/hmac_sha256.h"
#include "collaboration/texte.h"
#include "collaboration/wifi_api.h"

namespace talmeo::collaboration {

std::string preuve_defi(std::string_view empreinte_hex, std::string_view defi,
                        std::string_view identifiant) {
  std::string message = "talmeo-defi-v1|";
  message.append(defi);
  message += '|';
  message.append(identifiant);
  return hmac_sha256_hex(empreinte_hex, message);
}

std::string demasquer_empreinte(std::string_view masque_hex, std::string_view cle_hex,
                                std::string_view usage, std::string_view defi,
                                std::string_view identifiant) {
  auto valeur = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  if (masque_hex.size() != 64 || cle_hex.empty()) return "";
  std::string message = "talmeo-masque-v1|";
  message.append(usage);
  message += '|';
  message.append(defi);
  message += '|';
  message.append(identifiant);
  const Empreinte256 masque = hmac_sha256(cle_hex, message);
  std::string clair;
  clair.reserve(64);
  for (std::size_t i = 0; i < 32; ++i) {
    const int fort = valeur(masque_hex[2 * i]), faible = valeur(masque_hex[2 * i + 1]);
    if (fort < 0 || faible < 0) return "";
    const unsigned o = static_cast<unsigned>((fort << 4) | faible) ^ masque[i];
    clair += "0123456789abcdef"[o >> 4];
    clair += "0123456789abcdef"[o & 15];
  }
  return clair;
}

std::string DefisConnexion::creer(const std::string& identifiant, const std::string& adresse,
                                  std::int64_t maintenant) {
  std::erase_if(defis_, [maintenant](const Defi& d) { return d.expire_le <= maintenant; });
  // One device keeps only its latest few: the oldest of its own give way first.
  std::size_t de_l_adresse = 0;
  for (const auto& d : defis_) de_l_adresse += d.adresse == adresse ? 1 : 0;
  for (auto it = defis_.begin(); de_l_adresse >= kDefisParAdresse && it != defis_.end();) {
    if (it->adresse == adresse) {
      it = defis_.erase(it);
      --de_l_adresse;
    } else {
      ++it;
    }
  }
  while (defis_.size() >= kDefisMax) defis_.pop_front();

  // Same form and source as a session token: 32 random bytes in hexadecimal.
  std::string valeur = nouveau_jeton();
  defis_.push_back(Defi{valeur, identifiant, adresse, maintenant + kDureeDefi});
  return valeur;
}

DefisConnexion::Issue DefisConnexion::prendre(std::string_view defi, const std::string& identifiant,
                                              const std::string& adresse, std::int64_t maintenant) {
  // Every stored challenge is compared in full, so the time taken says nothing of which
  // prefix of a guess was right.
  auto trouve = defis_.end();
  for (auto it = defis_.begin(); it != defis_.end(); ++it) {
    if (egal_temps_constant(it->valeur, defi) && trouve == defis_.end()) trouve = it;
  }
  if (trouve == defis_.end()) return Issue::inconnu;
  if (trouve->expire_le <= maintenant) {
    defis_.erase(trouve);
    return Issue::expire;
  }
  if (trouve->identifiant != identifiant) return Issue::autre_identifiant;
  if (trouve->adresse != adresse) return Issue::autre_adresse;
  defis_.erase(trouve);
  return Issue::accepte;
}

}  // namespace talmeo::collaboration
