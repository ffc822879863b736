// The collaboration server's network side: address discovery, the accept loop, one
// connection's handling and the routing table. The accept loop and the connection threads
// share one CoeurWifi with the host commands (see WifiRuntime).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "collaboration/http_request.h"
#include "collaboration/http_response.h"
#include "collaboration/static_files.h"
#include "collaboration/wifi_state.h"
#include "platform/sockets.h"

namespace talmeo::collaboration {

// Route probes of the address discovery, in order ("ip:port"). Connecting a UDP socket to
// them sends nothing; it only makes the system pick a route and a source address.
inline const std::vector<std::string> kSondesAdresse = {
    "192.168.1.1:80", "192.168.0.1:80", "192.168.137.1:80", "192.168.43.1:80",
    "10.0.0.1:80",    "172.16.0.1:80",  "8.8.8.8:80"};

// What the runtime may be given instead of the system's own facilities (tests use these).
struct OptionsWifi {
  std::function<std::int64_t()> horloge;  // milliseconds since 1970; the system clock when empty
  // Base folder of the state file; empty function: LOCALAPPDATA, else the local data folder.
  // A function returning nullopt disables the state file.
  std::function<std::optional<std::filesystem::path>()> dossier_base;
  SourceFichiers fichiers;  // the embedded front end when empty
  std::vector<std::string> sondes = kSondesAdresse;
  std::size_t connexions_max = 64;  // connections served at once; others wait in the backlog
  // Connections one peer address may have served at once, so that one device cannot take
  // every slot; its further connections wait aside (kDiffereesParAdresse at most, beyond
  // which they are closed) until one of its own ends.
  std::size_t connexions_par_adresse = 8;
  // Whole time one connection may take, reading, writing and draining together: each
  // receive also waits at most 5 seconds, but without this bound a peer sending or reading
  // a byte every few seconds would keep its slot for hours.
  std::chrono::milliseconds delai_connexion{60'000};
};

inline constexpr std::size_t kDiffereesParAdresse = 32;

// State shared by the commands, the accept loop and the connection threads.
struct CoeurWifi {
  explicit CoeurWifi(OptionsWifi o);

  OptionsWifi options;
  std::atomic<bool> actif{false};

  std::mutex mutex;
  WifiState etat;  // guarded by mutex
  // The state file was read into `etat` (at a start, or at a pull before any start).
  bool fichier_lu = false;  // guarded by mutex

  // Connection workers: at most connexions_max threads, made on demand and ended after
  // a while without work, so that a burst does not pay one thread creation per request.
  std::mutex mutex_connexions;
  std::condition_variable connexion_finie;  // a connection was closed
  std::condition_variable travail;          // a connection waits for a worker
  struct Entrante {
    platform::Socket socket;
    std::string adresse;  // the peer's address
  };
  std::deque<Entrante> en_attente;  // guarded by mutex_connexions
  std::size_t connexions = 0;       // accepted, not yet closed; guarded by mutex_connexions
  std::size_t travailleurs = 0;     // worker threads alive; guarded by mutex_connexions
  std::size_t libres = 0;           // workers waiting for a connection; guarded by mutex_connexions
  std::map<std::string, std::size_t>
      par_adresse;  // open connections per peer; guarded by mutex_connexions
  std::map<std::string, std::deque<platform::Socket>>
      differees;                        // over a peer's bound; guarded by mutex_connexions
  std::set<platform::Socket> en_cours;  // connections being served; guarded by mutex_connexions
  // Every worker thread, joined when it has ended (fils_finis) or at the stop; guarded by
  // mutex_connexions.
  std::map<std::thread::id, std::thread> fils;
  std::vector<std::thread::id> fils_finis;

  std::int64_t maintenant() const;
  // Folder of the state file for the current package identifier; nullopt: no persistence.
  std::optional<std::filesystem::path> dossier_etat(const WifiState& e) const;
  // Best-effort write of the state file; call with `mutex` held.
  void enregistrer_etat(const WifiState& e) const;
  // One accepted change appended to the state file's journal (the whole file written when the
  // append fails); call with `mutex` held.
  void journaliser_changement(const WifiState& e, const json& changement) const;
};

// Ports tried in order before letting the system choose: `port` (47820 when 0) and the
// following ones, ten at most and none above 65534.
std::vector<std::uint16_t> ports_candidats(std::uint16_t port);

// The address collaborators must type: the source address of the first probe route that
// is neither loopback, 0.0.0.0 nor link-local; "127.0.0.1" when none.
std::string trouver_adresse_locale(const std::vector<std::string>& sondes);

// Accepts connections while the running flag is set, then closes the listener, drops the
// connections still waiting, interrupts those being served and joins every worker: once it
// has returned, no request changes the state any more.
void boucle_acceptation(std::shared_ptr<CoeurWifi> coeur, platform::Socket ecoute);

// Serves one request on a connection and closes it. Never throws.
// `adresse` is the peer's address (the throttle of failed guesses counts per address).
void traiter_connexion(std::shared_ptr<CoeurWifi> coeur, platform::Socket connexion,
                       const std::string& adresse = {});

// The answer to a parsed request. API routes take the state lock only while they build
// their answer; static answers and OPTIONS take no lock.
Reponse router(CoeurWifi& coeur, const Requete& requete);

}  // namespace talmeo::collaboration
