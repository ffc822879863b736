// Process-wide state of the local-network collaboration server: the running flag (atomic)
// and WifiState behind one mutex, shared with the accept loop and the connection threads.
// Created once before the window and never replaced. The host commands call its methods
// from the window's event-loop thread; every method is thread-safe all the same.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "collaboration/wifi_server.h"
#include "commands.h"

namespace talmeo {

class WifiRuntime {
 public:
  WifiRuntime();
  explicit WifiRuntime(collaboration::OptionsWifi options);
  // Stops the accept loop and waits for it and for every connection thread.
  ~WifiRuntime();
  WifiRuntime(const WifiRuntime&) = delete;
  WifiRuntime& operator=(const WifiRuntime&) = delete;

  // demarrer_serveur_wifi: the state document as JSON text, or a French error.
  Resultat demarrer(std::uint16_t port, std::string_view snapshot_json);
  // arreter_serveur_wifi: clears the running flag and waits for the accept loop and every
  // connection thread to end; connections still waiting are closed without answer and those
  // being read are cut short.
  void arreter();

  // Waits until exactly `n` connections are open (accepted, not yet closed); false when the
  // delay passed first (tests).
  bool attendre_connexions(std::size_t n, std::chrono::milliseconds delai);
  // etat_serveur_wifi: the state document as JSON text.
  std::string etat();
  // maj_snapshot_wifi: {"ok":true,"revision":n,"jeton_publication":t}, or "Snapshot JSON
  // invalide : ...". The token names the text now kept (see reconduire_snapshot).
  Resultat maj_snapshot(std::string_view snapshot_json);
  // reconduire_snapshot_wifi: the publication named by `jeton` sent again without its text.
  // While the server still holds exactly what merging that text gave, only the revision
  // rises, as for the same text: {"ok":true,"revision":n,"jeton_publication":t}. Otherwise
  // nothing changes and the answer {"ok":false,"texte_requis":true} asks for the whole text.
  Resultat reconduire_snapshot(std::string_view jeton);
  // publier_changements_wifi: what changed since the publication named by `jeton` (the last
  // one merged, whole text or changes; the server's own accepted changes since then stay laid
  // over it): the small parts, and per table the records to lay and the ids to remove (see
  // appliquer_changements). Answers as maj_snapshot, or {"ok":false,"texte_requis":true} when
  // the server no longer has that publication (the whole text is then needed).
  Resultat publier_changements(std::string_view jeton, std::string_view changements_json);
  // tirer_mutations_wifi: the queued changes and the server's account/invitation changes,
  // with what the last pull handed over unless `accuse` names it (the main device stored it).
  std::string tirer_mutations(std::string_view accuse = {});
  // revoquer_session_wifi.
  void revoquer_session(std::string_view jeton);

  bool actif() const { return coeur_->actif.load(); }

  // Runs `f` on the server state under its lock (tests and diagnostics).
  template <typename F>
  auto avec_etat(F&& f) {
    std::lock_guard verrou(coeur_->mutex);
    return f(coeur_->etat);
  }

 private:
  std::shared_ptr<collaboration::CoeurWifi> coeur_;
  std::mutex demarrage_;  // serialises start/stop against each other
  std::thread boucle_;    // guarded by demarrage_: the current or last accept loop
};

}  // namespace talmeo
