#include "collaboration/wifi_server.h"

#include <chrono>
#include <thread>

#include "collaboration/wifi_api.h"
#include "collaboration/wifi_state_file.h"

namespace talmeo::collaboration {
namespace {

constexpr int kDelaiConnexionMs = 5000;
// Whole time a peer may take to send its request: the 5-second timeout applies to each
// receive, so without it a peer sending a byte every few seconds would keep its slot.
constexpr auto kDelaiRequete = std::chrono::seconds(60);
constexpr auto kPauseAttente = std::chrono::milliseconds(30);
constexpr auto kPauseErreur = std::chrono::milliseconds(60);

// Closes after the answer without discarding it: unread request bytes left in the socket
// would make the system reset the connection and the peer could lose the answer.
void fermer_proprement(platform::Socket s) {
  platform::fermer_ecriture(s);
  platform::regler_delais(s, 500);
  char poubelle[kTailleMorceau];
  std::size_t lus = 0;
  while (lus < kLimiteEntete) {
    long n = platform::recevoir(s, poubelle, sizeof poubelle);
    if (n <= 0) break;
    lus += static_cast<std::size_t>(n);
  }
  platform::fermer(s);
}

}  // namespace

CoeurWifi::CoeurWifi(OptionsWifi o) : options(std::move(o)) {
  if (!options.fichiers) options.fichiers = source_embarquee();
}

std::int64_t CoeurWifi::maintenant() const {
  if (options.horloge) return options.horloge();
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::optional<std::filesystem::path> CoeurWifi::dossier_etat(const WifiState& e) const {
  auto base = options.dossier_base ? options.dossier_base() : base_donnees_par_defaut();
  if (!base) return std::nullopt;
  return dossier_fichier_etat(*base, e.identifiant_paquet);
}

void CoeurWifi::enregistrer_etat(const WifiState& e) const {
  try {
    if (auto dossier = dossier_etat(e)) ecrire_fichier_etat(*dossier, contenu_fichier_etat(e));
  } catch (const std::exception&) {
    // The state file is best effort.
  }
}

std::vector<std::uint16_t> ports_candidats(std::uint16_t port) {
  const int debut = port != 0 ? port : 47820;
  std::vector<std::uint16_t> ports;
  for (int p = debut; p < debut + 10 && p <= 65534; ++p) ports.push_back(static_cast<std::uint16_t>(p));
  return ports;
}

std::string trouver_adresse_locale(const std::vector<std::string>& sondes) {
  for (const auto& sonde : sondes) {
    auto deux_points = sonde.rfind(':');
    if (deux_points == std::string::npos) continue;
    const std::string ip = sonde.substr(0, deux_points);
    int port = 0;
    for (char ch : sonde.substr(deux_points + 1)) {
      if (ch < '0' || ch > '9' || port > 65535) {
        port = -1;
        break;
      }
      port = port * 10 + (ch - '0');
    }
    if (port < 0 || port > 65535) continue;
    auto a = platform::adresse_source_vers(ip.c_str(), static_cast<std::uint16_t>(port));
    if (!a) continue;
    const auto& o = *a;
    if (o[0] == 127 || (o[0] == 0 && o[1] == 0 && o[2] == 0 && o[3] == 0) || (o[0] == 169 && o[1] == 254)) continue;
    return std::to_string(o[0]) + "." + std::to_string(o[1]) + "." + std::to_string(o[2]) + "." +
           std::to_string(o[3]);
  }
  return "127.0.0.1";
}

Reponse router(CoeurWifi& coeur, const Requete& r) {
  if (r.methode == "OPTIONS") return reponse_texte(204, "");
  if (GestionnaireApi gestionnaire = route_api(r.methode, r.chemin)) {
    // The body is parsed before the state lock: a large body from anyone on the network must
    // not hold the window's commands and the other phones.
    std::optional<json> corps;
    if (r.methode == "POST") {
      corps = analyser_corps(r.corps);
      if (!corps) return refus_corps_imbrique(r.chemin);
    }
    std::lock_guard verrou(coeur.mutex);
    ContexteApi contexte{coeur.maintenant(), [&coeur](const WifiState& e) { coeur.enregistrer_etat(e); },
                         corps ? &*corps : nullptr};
    return gestionnaire(coeur.etat, r, contexte);
  }
  if (r.methode == "GET" || r.methode == "HEAD") return reponse_statique(coeur.options.fichiers, r.chemin);
  return reponse_texte(405, "Method Not Allowed");
}

void traiter_connexion(std::shared_ptr<CoeurWifi> coeur, platform::Socket connexion, const std::string& adresse) {
  try {
    platform::regler_delais(connexion, kDelaiConnexionMs);
    const auto limite = std::chrono::steady_clock::now() + kDelaiRequete;
    auto requete = lire_requete([connexion, limite](char* tampon, std::size_t taille) -> long {
      if (std::chrono::steady_clock::now() > limite) return -1;
      return platform::recevoir(connexion, tampon, taille);
    });
    if (requete) {
      requete->pair = adresse;
      Reponse reponse;
      try {
        reponse = router(*coeur, *requete);
      } catch (const std::exception&) {
        reponse = reponse_texte(500, "Internal Server Error");
      }
      // Written after the state lock is released, so a slow peer holds no other request.
      ecrire_reponse(connexion, reponse);
      fermer_proprement(connexion);
    } else {
      platform::fermer(connexion);
    }
  } catch (...) {
    platform::fermer(connexion);
  }
  std::lock_guard verrou(coeur->mutex_connexions);
  --coeur->connexions;
  coeur->connexion_finie.notify_one();
}

namespace {

constexpr auto kInactiviteTravailleur = std::chrono::seconds(30);

// Serves queued connections until none has come for a while.
void travailleur(std::shared_ptr<CoeurWifi> coeur) {
  std::unique_lock verrou(coeur->mutex_connexions);
  for (;;) {
    ++coeur->libres;
    const bool du_travail =
        coeur->travail.wait_for(verrou, kInactiviteTravailleur, [&] { return !coeur->en_attente.empty(); });
    --coeur->libres;
    if (!du_travail) {
      --coeur->travailleurs;
      return;
    }
    const CoeurWifi::Entrante connexion = std::move(coeur->en_attente.front());
    coeur->en_attente.pop_front();
    verrou.unlock();
    traiter_connexion(coeur, connexion.socket, connexion.adresse);
    verrou.lock();
  }
}

// Hands an accepted connection to a waiting worker, or to a new one while below the bound.
void confier(const std::shared_ptr<CoeurWifi>& coeur, platform::Socket connexion, std::string adresse) {
  bool nouveau = false;
  {
    std::lock_guard verrou(coeur->mutex_connexions);
    ++coeur->connexions;
    coeur->en_attente.push_back({connexion, std::move(adresse)});
    if (coeur->en_attente.size() > coeur->libres && coeur->travailleurs < coeur->options.connexions_max) {
      ++coeur->travailleurs;
      nouveau = true;
    }
  }
  coeur->travail.notify_one();
  if (!nouveau) return;
  try {
    std::thread(travailleur, coeur).detach();
  } catch (const std::exception&) {
    // No thread could be made (resources exhausted): the connection waits for a worker
    // that exists, or is dropped when there is none.
    std::unique_lock verrou(coeur->mutex_connexions);
    --coeur->travailleurs;
    if (coeur->travailleurs == 0 && !coeur->en_attente.empty()) {
      coeur->en_attente.pop_back();
      --coeur->connexions;
      verrou.unlock();
      platform::fermer(connexion);
    }
    std::this_thread::sleep_for(kPauseErreur);
  }
}

}  // namespace

void boucle_acceptation(std::shared_ptr<CoeurWifi> coeur, platform::Socket ecoute) {
  while (coeur->actif.load()) {
    {
      // Bounded connections: further ones wait in the listen backlog.
      std::unique_lock verrou(coeur->mutex_connexions);
      if (coeur->connexions >= coeur->options.connexions_max) {
        coeur->connexion_finie.wait_for(verrou, kPauseAttente);
        continue;
      }
    }
    // Waiting for readiness instead of sleeping wakes at once for a new connection and
    // still looks at the running flag every 30 ms.
    if (!platform::attendre_lisible(ecoute, static_cast<int>(kPauseAttente.count()))) continue;
    auto a = platform::accepter(ecoute);
    if (a.etat == platform::EtatAcceptation::RienEnAttente) continue;
    if (a.etat == platform::EtatAcceptation::Erreur) {
      std::this_thread::sleep_for(kPauseErreur);
      continue;
    }
    confier(coeur, a.socket, std::move(a.adresse));
  }
  platform::fermer(ecoute);
}

}  // namespace talmeo::collaboration
