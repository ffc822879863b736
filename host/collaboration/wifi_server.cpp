#include "collaboration/wifi_server.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "collaboration/negociation.h"
#include "collaboration/wifi_api.h"
#include "collaboration/wifi_canal.h"
#include "collaboration/wifi_state_file.h"
#include "platform/platform.h"

namespace talmeo::collaboration {
namespace {

constexpr int kDelaiReceptionMs = 5000;
constexpr auto kDrainMax = std::chrono::seconds(2);
constexpr auto kPauseAttente = std::chrono::milliseconds(30);
constexpr auto kPauseErreur = std::chrono::milliseconds(60);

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
    if (auto dossier = dossier_etat(e)) {
      // The whole file now holds what the journal said.
      if (ecrire_fichier_etat(*dossier, contenu_fichier_etat(e))) effacer_journal_etat(*dossier);
    }
  } catch (const std::exception&) {
    // The state file is best effort.
  }
}

void CoeurWifi::journaliser_changement(const WifiState& e, const json& changement) const {
  try {
    auto dossier = dossier_etat(e);
    if (!dossier) return;
    // A journal without its file would be read over an empty state: the first change writes
    // the file whole.
    if (!std::filesystem::exists(*dossier / platform::chemin_utf8(kNomFichierEtat)) ||
        !ajouter_au_journal_etat(*dossier, changement, e.revision)) {
      enregistrer_etat(e);
    }
  } catch (const std::exception&) {
    // The state file is best effort.
  }
}

std::vector<std::uint16_t> ports_candidats(std::uint16_t port) {
  const int debut = port != 0 ? port : 47820;
  std::vector<std::uint16_t> ports;
  for (int p = debut; p < debut + 10 && p <= 65534; ++p)
    ports.push_back(static_cast<std::uint16_t>(p));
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
    if (o[0] == 127 || (o[0] == 0 && o[1] == 0 && o[2] == 0 && o[3] == 0) ||
        (o[0] == 169 && o[1] == 254))
      continue;
    return std::to_string(o[0]) + "." + std::to_string(o[1]) + "." + std::to_string(o[2]) + "." +
           std::to_string(o[3]);
  }
  return "127.0.0.1";
}

Reponse router(CoeurWifi& coeur, const Requete& r) {
  static const std::string machine = platform::nom_machine();
  if (!hote_autorise(r.hote, machine)) return reponse_texte(421, "Misdirected Request");
  if (r.methode == "OPTIONS") return reponse_texte(204, "");
  if (r.methode == "POST" && r.chemin == kCheminCanal) return traiter_canal(coeur, r);
  GestionnaireApi gestionnaire = route_api(r.methode, r.chemin);
  // A session's routes answer only through the sealed channel.
  if (gestionnaire != nullptr && route_scellee(r.chemin)) return refus(401, kCanalRequis);
  if (gestionnaire != nullptr) {
    // The body is parsed before the state lock: a large body from anyone on the network must
    // not hold the window's commands and the other phones.
    std::optional<json> corps;
    if (r.methode == "POST") {
      corps = analyser_corps(r.corps);
      if (!corps) return refus_corps_imbrique(r.chemin);
    }
    Reponse reponse;
    {
      std::lock_guard verrou(coeur.mutex);
      purger_sessions(coeur.etat, coeur.maintenant());
      ContexteApi contexte{coeur.maintenant(),
                           [&coeur](const WifiState& e) { coeur.enregistrer_etat(e); },
                           corps ? &*corps : nullptr,
                           [&coeur](const WifiState& e, const json& changement) {
                             coeur.journaliser_changement(e, changement);
                           }};
      reponse = gestionnaire(coeur.etat, r, contexte);
    }
    // Work on data the state no longer owns alone (a compressed copy) does not hold the lock.
    if (reponse.finir) std::exchange(reponse.finir, nullptr)(reponse);
    return reponse;
  }
  if (r.methode == "GET" || r.methode == "HEAD")
    return reponse_statique(coeur.options.fichiers, r.chemin,
                            r.accept_encoding && accepte_gzip(*r.accept_encoding));
  return reponse_texte(405, "Method Not Allowed");
}

namespace {

// Closes after the answer without discarding it: unread request bytes left in the socket
// would make the system reset the connection and the peer could lose the answer. The
// drain ends at the connection's deadline, after kDrainMax, or after kLimiteEntete bytes.
void fermer_proprement(platform::Socket s, std::chrono::steady_clock::time_point limite) {
  platform::fermer_ecriture(s);
  limite = std::min(limite, std::chrono::steady_clock::now() + kDrainMax);
  char poubelle[kTailleMorceau];
  std::size_t lus = 0;
  while (lus < kLimiteEntete) {
    const auto reste = std::chrono::duration_cast<std::chrono::milliseconds>(
        limite - std::chrono::steady_clock::now());
    if (reste.count() <= 0) break;
    platform::regler_delais(s, static_cast<int>(std::min<std::int64_t>(reste.count(), 500)));
    long n = platform::recevoir(s, poubelle, sizeof poubelle);
    if (n <= 0) break;
    lus += static_cast<std::size_t>(n);
  }
}

int millisecondes_restantes(std::chrono::steady_clock::time_point limite) {
  const auto reste = std::chrono::duration_cast<std::chrono::milliseconds>(
      limite - std::chrono::steady_clock::now());
  return static_cast<int>(std::max<std::int64_t>(0, reste.count()));
}

// Serves one request on a connection, without closing it.
void servir(const std::shared_ptr<CoeurWifi>& coeur, platform::Socket connexion,
            const std::string& adresse) {
  // One deadline for the whole connection: reading the request, writing the answer and the
  // drain after it. Each receive also waits at most 5 seconds.
  const auto limite = std::chrono::steady_clock::now() + coeur->options.delai_connexion;
  try {
    auto requete =
        lire_requete([&coeur, connexion, limite](char* tampon, std::size_t taille) -> long {
          const int reste = millisecondes_restantes(limite);
          if (reste <= 0 || !coeur->actif.load()) return -1;
          platform::regler_delais(connexion, std::min(reste, kDelaiReceptionMs));
          return platform::recevoir(connexion, tampon, taille);
        });
    // A stop that came while the request was read: it is not served.
    if (requete && coeur->actif.load()) {
      requete->pair = adresse;
      Reponse reponse;
      try {
        reponse = requete->refus != 0
                      ? reponse_texte(requete->refus, std::string(raison(requete->refus)))
                      : router(*coeur, *requete);
      } catch (const std::exception&) {
        reponse = reponse_texte(500, "Internal Server Error");
      }
      // Written after the state lock is released, so a slow peer holds no other request.
      const std::string entete = entete_reponse(reponse);
      if (requete->methode == "HEAD") {
        platform::envoyer_tout_avant(connexion, {entete}, millisecondes_restantes(limite));
      } else {
        platform::envoyer_tout_avant(
            connexion, {entete, reponse.octets(), reponse.octets_partages(), reponse.fin},
            millisecondes_restantes(limite));
      }
      fermer_proprement(connexion, limite);
    }
  } catch (...) {
  }
}

}  // namespace

void traiter_connexion(std::shared_ptr<CoeurWifi> coeur, platform::Socket connexion,
                       const std::string& adresse) {
  servir(coeur, connexion, adresse);
  platform::fermer(connexion);
}

namespace {

constexpr auto kInactiviteTravailleur = std::chrono::seconds(30);

// Counts a connection out: per address, in all, and wakes the accept loop. A connection of
// the same peer that waited aside takes its place in the queue.
void compter_fermeture(CoeurWifi& coeur, const std::string& adresse) {
  --coeur.connexions;
  coeur.connexion_finie.notify_all();
  if (auto d = coeur.differees.find(adresse); d != coeur.differees.end() && coeur.actif.load()) {
    coeur.en_attente.push_back({d->second.front(), adresse});
    d->second.pop_front();
    if (d->second.empty()) coeur.differees.erase(d);
    ++coeur.connexions;
    coeur.travail.notify_one();
    return;
  }
  if (auto it = coeur.par_adresse.find(adresse);
      it != coeur.par_adresse.end() && --it->second == 0) {
    coeur.par_adresse.erase(it);
  }
}

// Serves queued connections until none has come for a while, or the server stops.
void travailleur(std::shared_ptr<CoeurWifi> coeur) {
  std::unique_lock verrou(coeur->mutex_connexions);
  for (;;) {
    ++coeur->libres;
    const bool du_travail = coeur->travail.wait_for(verrou, kInactiviteTravailleur, [&] {
      return !coeur->en_attente.empty() || !coeur->actif.load();
    });
    --coeur->libres;
    if (!du_travail || !coeur->actif.load() || coeur->en_attente.empty()) {
      --coeur->travailleurs;
      coeur->fils_finis.push_back(std::this_thread::get_id());
      coeur->connexion_finie.notify_all();
      return;
    }
    const CoeurWifi::Entrante connexion = std::move(coeur->en_attente.front());
    coeur->en_attente.pop_front();
    coeur->en_cours.insert(connexion.socket);
    verrou.unlock();
    servir(coeur, connexion.socket, connexion.adresse);
    verrou.lock();
    // Closed once out of en_cours, under the lock, so that a stop never interrupts a number
    // the system has already given to another socket.
    coeur->en_cours.erase(connexion.socket);
    platform::fermer(connexion.socket);
    compter_fermeture(*coeur, connexion.adresse);
  }
}

// Joins the workers that have ended by themselves.
void joindre_finis(CoeurWifi& coeur) {
  std::vector<std::thread> finis;
  {
    std::lock_guard verrou(coeur.mutex_connexions);
    for (auto id : coeur.fils_finis) {
      if (auto it = coeur.fils.find(id); it != coeur.fils.end()) {
        finis.push_back(std::move(it->second));
        coeur.fils.erase(it);
      }
    }
    coeur.fils_finis.clear();
  }
  for (auto& t : finis) t.join();
}

// Hands an accepted connection to a waiting worker, or to a new one while below the bound.
void confier(const std::shared_ptr<CoeurWifi>& coeur, platform::Socket connexion,
             std::string adresse) {
  joindre_finis(*coeur);
  std::unique_lock verrou(coeur->mutex_connexions);
  std::size_t& de_ce_pair = coeur->par_adresse[adresse];
  if (de_ce_pair >= coeur->options.connexions_par_adresse) {
    auto& differees = coeur->differees[adresse];
    if (differees.size() < kDiffereesParAdresse) {
      differees.push_back(connexion);
      return;
    }
    verrou.unlock();
    platform::fermer(connexion);
    return;
  }
  ++de_ce_pair;
  ++coeur->connexions;
  coeur->connexion_finie.notify_all();
  coeur->en_attente.push_back({connexion, std::move(adresse)});
  if (coeur->en_attente.size() > coeur->libres &&
      coeur->travailleurs < coeur->options.connexions_max) {
    try {
      // Made under the lock: the worker waits for it, so it is in `fils` before it can end.
      std::thread t(travailleur, coeur);
      coeur->fils.emplace(t.get_id(), std::move(t));
      ++coeur->travailleurs;
    } catch (const std::exception&) {
      // No thread could be made (resources exhausted): the connection waits for a worker
      // that exists, or is dropped when there is none.
      if (coeur->travailleurs == 0) {
        CoeurWifi::Entrante perdue = std::move(coeur->en_attente.back());
        coeur->en_attente.pop_back();
        compter_fermeture(*coeur, perdue.adresse);
        verrou.unlock();
        platform::fermer(perdue.socket);
      } else {
        verrou.unlock();
      }
      std::this_thread::sleep_for(kPauseErreur);
      return;
    }
  }
  verrou.unlock();
  coeur->travail.notify_one();
}

// After the accept loop: nothing waiting is served, what is being served is cut short, and
// every worker is joined.
void arreter_connexions(CoeurWifi& coeur) {
  std::deque<CoeurWifi::Entrante> abandonnees;
  {
    std::unique_lock verrou(coeur.mutex_connexions);
    abandonnees.swap(coeur.en_attente);
    for (auto& [adresse, sockets] : coeur.differees) {
      for (auto s : sockets) platform::fermer(s);
    }
    coeur.differees.clear();
    for (auto s : coeur.en_cours) platform::interrompre(s);
    for (const auto& c : abandonnees) compter_fermeture(coeur, c.adresse);
  }
  for (const auto& c : abandonnees) platform::fermer(c.socket);
  coeur.travail.notify_all();
  std::map<std::thread::id, std::thread> fils;
  {
    std::unique_lock verrou(coeur.mutex_connexions);
    coeur.connexion_finie.wait(verrou, [&] { return coeur.travailleurs == 0; });
    fils.swap(coeur.fils);
    coeur.fils_finis.clear();
  }
  for (auto& [id, t] : fils) t.join();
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
  arreter_connexions(*coeur);
}

}  // namespace talmeo::collaboration
