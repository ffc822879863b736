#include "collaboration/wifi_runtime.h"

#include "collaboration/wifi_state_file.h"
#include "platform/platform.h"
#include "platform/sockets.h"

namespace talmeo {

using collaboration::json;

namespace {

constexpr int kFileAttente = 128;

std::string texte_json(const json& v) { return collaboration::json_compact(v); }

// Names a publication merged: its number and its text's length ("c" for changes).
void nommer_publication(collaboration::WifiState& e, std::string_view longueur) {
  ++e.numero_publication;
  e.nom_exact = std::to_string(e.numero_publication) + "-" + std::string(longueur);
  e.nom_base = e.nom_exact;
}

std::string reponse_publication(const collaboration::WifiState& e) {
  return texte_json(
      json{{"ok", true}, {"revision", e.revision}, {"jeton_publication", e.nom_exact}});
}

std::string reponse_texte_requis() {
  return texte_json(json{{"ok", false}, {"texte_requis", true}});
}

}  // namespace

WifiRuntime::WifiRuntime() : WifiRuntime(collaboration::OptionsWifi{}) {}

WifiRuntime::WifiRuntime(collaboration::OptionsWifi options)
    : coeur_(std::make_shared<collaboration::CoeurWifi>(std::move(options))) {}

WifiRuntime::~WifiRuntime() {
  std::lock_guard verrou(demarrage_);
  coeur_->actif = false;
  if (boucle_.joinable()) boucle_.join();
}

Resultat WifiRuntime::demarrer(std::uint16_t port, std::string_view snapshot_json) {
  JsonLu snapshot = lire_json_borne(snapshot_json);
  if (snapshot.valide) {
    std::lock_guard verrou(coeur_->mutex);
    collaboration::appliquer_snapshot(coeur_->etat, std::move(snapshot.valeur));
    // Merged without a name: the next publication is a whole text.
    coeur_->etat.nom_base.clear();
    if (auto dossier = coeur_->dossier_etat(coeur_->etat)) {
      if (auto fichier = collaboration::lire_etat_enregistre(*dossier)) {
        collaboration::restaurer_etat(coeur_->etat, *fichier, coeur_->maintenant());
      }
    }
    coeur_->fichier_lu = true;
  }

  std::lock_guard demarrage(demarrage_);
  if (!coeur_->actif) {
    // The previous accept loop sees the cleared flag within one pause: wait for it so that
    // two loops never run side by side.
    if (boucle_.joinable()) boucle_.join();

    platform::SocketOuErreur ecoute;
    for (std::uint16_t p : collaboration::ports_candidats(port)) {
      ecoute = platform::ouvrir_ecoute(p, kFileAttente);
      if (ecoute.ok()) break;
    }
    if (!ecoute.ok()) ecoute = platform::ouvrir_ecoute(0, kFileAttente);
    if (!ecoute.ok()) {
      return Resultat::echec("Impossible d'ouvrir le port Wi-Fi local : " +
                             platform::texte_erreur(ecoute.erreur));
    }
    int erreur = 0;
    auto port_reel = platform::port_local(ecoute.socket, &erreur);
    if (!port_reel) {
      platform::fermer(ecoute.socket);
      return Resultat::echec("Adresse locale indisponible : " + platform::texte_erreur(erreur));
    }
    if (int e = platform::mettre_non_bloquant(ecoute.socket, true); e != 0) {
      platform::fermer(ecoute.socket);
      return Resultat::echec("Configuration socket impossible : " + platform::texte_erreur(e));
    }
    const std::string ip = collaboration::trouver_adresse_locale(coeur_->options.sondes);
    {
      std::lock_guard verrou(coeur_->mutex);
      coeur_->etat.ip = ip;
      coeur_->etat.port = *port_reel;
    }
    coeur_->actif = true;
    try {
      boucle_ = std::thread(collaboration::boucle_acceptation, coeur_, ecoute.socket);
    } catch (const std::exception& e) {
      coeur_->actif = false;
      platform::fermer(ecoute.socket);
      return Resultat::echec(std::string("Impossible d'ouvrir le port Wi-Fi local : ") + e.what());
    }
  }
  std::lock_guard verrou(coeur_->mutex);
  return Resultat::succes(
      texte_json(collaboration::document_etat(coeur_->etat, true, coeur_->maintenant())));
}

void WifiRuntime::arreter() {
  // The accept loop ends within one pause, then joins every worker: once this returns, no
  // request is served any more and none changes the state.
  std::lock_guard demarrage(demarrage_);
  coeur_->actif = false;
  if (boucle_.joinable()) boucle_.join();
}

bool WifiRuntime::attendre_connexions(std::size_t n, std::chrono::milliseconds delai) {
  std::unique_lock verrou(coeur_->mutex_connexions);
  return coeur_->connexion_finie.wait_for(verrou, delai, [&] { return coeur_->connexions == n; });
}

std::string WifiRuntime::etat() {
  std::lock_guard verrou(coeur_->mutex);
  return texte_json(
      collaboration::document_etat(coeur_->etat, coeur_->actif.load(), coeur_->maintenant()));
}

Resultat WifiRuntime::maj_snapshot(std::string_view snapshot_json) {
  {
    // The text merged last, published again while the server changed nothing: merging it
    // would give the same state, so only the revision rises (length first, then the bytes).
    std::lock_guard verrou(coeur_->mutex);
    auto& e = coeur_->etat;
    if (!e.publication.empty() && std::string_view(e.publication) == snapshot_json) {
      ++e.revision;
      return Resultat::succes(reponse_publication(e));
    }
  }
  JsonLu snapshot = lire_json_borne(snapshot_json);
  if (snapshot.trop_profond) {
    return Resultat::echec("Snapshot JSON invalide : données imbriquées sur plus de " +
                           std::to_string(kProfondeurJsonMax) + " niveaux.");
  }
  if (!snapshot.valide) return Resultat::echec("Snapshot JSON invalide : " + snapshot.erreur);
  // The records' texts are made before the lock: phones' requests do not wait for them.
  auto tables = collaboration::tables_a_part(snapshot.valeur);
  std::lock_guard verrou(coeur_->mutex);
  auto& e = coeur_->etat;
  collaboration::appliquer_snapshot(e, std::move(snapshot.valeur), std::move(tables));
  e.publication.assign(snapshot_json);
  nommer_publication(e, std::to_string(e.publication.size()));
  return Resultat::succes(reponse_publication(e));
}

Resultat WifiRuntime::publier_changements(std::string_view jeton,
                                          std::string_view changements_json) {
  JsonLu changements = lire_json_borne(changements_json);
  if (changements.trop_profond) {
    return Resultat::echec("Changements JSON invalides : données imbriquées sur plus de " +
                           std::to_string(kProfondeurJsonMax) + " niveaux.");
  }
  if (!changements.valide)
    return Resultat::echec("Changements JSON invalides : " + changements.erreur);
  std::lock_guard verrou(coeur_->mutex);
  auto& e = coeur_->etat;
  if (e.nom_base.empty() || jeton != e.nom_base) return Resultat::succes(reponse_texte_requis());
  collaboration::appliquer_changements(e, std::move(changements.valeur));
  nommer_publication(e, "c");
  return Resultat::succes(reponse_publication(e));
}

Resultat WifiRuntime::reconduire_snapshot(std::string_view jeton) {
  std::lock_guard verrou(coeur_->mutex);
  auto& e = coeur_->etat;
  if (e.nom_exact.empty() || jeton != e.nom_exact) return Resultat::succes(reponse_texte_requis());
  ++e.revision;
  return Resultat::succes(reponse_publication(e));
}

std::string WifiRuntime::tirer_mutations(std::string_view accuse) {
  std::lock_guard verrou(coeur_->mutex);
  // Changes accepted before the host last stopped (phones were told "ok") are handed over
  // at the main device's first pull, whether or not sharing is started again.
  if (!coeur_->fichier_lu) {
    coeur_->fichier_lu = true;
    if (auto dossier = coeur_->dossier_etat(coeur_->etat)) {
      if (auto fichier = collaboration::lire_etat_enregistre(*dossier)) {
        collaboration::restaurer_etat(coeur_->etat, *fichier, coeur_->maintenant());
      }
    }
  }
  const auto& e = coeur_->etat;
  const bool a_remettre = !e.mutations_en_attente.empty() || e.comptes_modifies ||
                          e.invitations_modifiees || !e.changements_comptes.empty() ||
                          !e.changements_invitations.empty() || e.remise.is_object();
  json r = collaboration::tirer_mutations(coeur_->etat, coeur_->maintenant(), accuse);
  // What waits for the main device's confirmation is kept in the state file: handed over
  // again after a restart until confirmed, never once it is.
  if (a_remettre) coeur_->enregistrer_etat(coeur_->etat);
  return texte_json(r);
}

void WifiRuntime::revoquer_session(std::string_view jeton) {
  std::lock_guard verrou(coeur_->mutex);
  collaboration::purger_sessions(coeur_->etat, coeur_->maintenant());
  collaboration::revoquer_jeton(coeur_->etat, jeton);
  coeur_->enregistrer_etat(coeur_->etat);
}

}  // namespace talmeo
