// Helpers shared by the collaboration tests: a raw HTTP client on 127.0.0.1, a runtime
// with a test clock, fixture files and a private state folder.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "collaboration/client_canal_essai.h"
#include "collaboration/texte.h"
#include "collaboration/wifi_canal.h"
#include "collaboration/wifi_runtime.h"
#include "platform/platform.h"
#include "platform/sockets.h"

namespace talmeo::collaboration::essai {

struct ReponseBrute {
  std::string brut;  // everything the server sent ("" when it closed without answer)
  int code = 0;
  std::map<std::string, std::string> entetes;
  std::string corps;
  nlohmann::json json() const { return nlohmann::json::parse(corps, nullptr, false); }
};

inline ReponseBrute analyser(std::string brut) {
  ReponseBrute r;
  r.brut = std::move(brut);
  auto fin = r.brut.find("\r\n\r\n");
  if (r.brut.size() < 12 || fin == std::string::npos) return r;
  r.code = std::stoi(r.brut.substr(9, 3));
  std::size_t debut = r.brut.find("\r\n") + 2;
  while (debut < fin) {
    auto eol = r.brut.find("\r\n", debut);
    auto ligne = r.brut.substr(debut, eol - debut);
    auto dp = ligne.find(": ");
    if (dp != std::string::npos) r.entetes[ligne.substr(0, dp)] = ligne.substr(dp + 2);
    debut = eol + 2;
  }
  r.corps = r.brut.substr(fin + 4);
  return r;
}

// Sends raw bytes, optionally ends the sending side, and reads until the server closes.
// `source`: another loopback address (127.0.0.2...) stands for another device.
inline ReponseBrute echanger(std::uint16_t port, const std::string& octets,
                             bool fermer_ecriture = false, const char* source = nullptr) {
  auto c = platform::connecter("127.0.0.1", port, source);
  EXPECT_TRUE(c.ok()) << platform::texte_erreur(c.erreur);
  if (!c.ok()) return {};
  platform::regler_delais(c.socket, 10000);
  platform::envoyer_tout(c.socket, {octets});
  if (fermer_ecriture) platform::fermer_ecriture(c.socket);
  std::string recu;
  char tampon[65536];
  for (long n; (n = platform::recevoir(c.socket, tampon, sizeof tampon)) > 0;)
    recu.append(tampon, n);
  platform::fermer(c.socket);
  return analyser(std::move(recu));
}

inline ReponseBrute requete_brute(std::uint16_t port, const std::string& methode,
                                  const std::string& cible, const std::string& corps = "",
                                  const std::string& jeton = "", const char* source = nullptr,
                                  const std::string& entetes = "") {
  std::string r = methode + " " + cible + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  if (!jeton.empty()) r += "Authorization: Bearer " + jeton + "\r\n";
  r += entetes;
  if (!corps.empty() || methode == "POST")
    r += "Content-Length: " + std::to_string(corps.size()) + "\r\n";
  r += "\r\n" + corps;
  return echanger(port, r, false, source);
}

// The answer as the phone reads it once opened: the route's status, its entity tag (as the
// "ETag" header) and its body.
inline ReponseBrute ouverte(ReponseBrute brute, const std::optional<AnswerOuverte>& a) {
  if (!a) return brute;
  brute.code = a->statut;
  brute.corps = a->corps;
  brute.entetes.clear();
  if (!a->etiquette.empty()) brute.entetes["ETag"] = a->etiquette;
  return brute;
}

// A request as a phone sends it: a sign-in sealed (see sceller_connexion), a session's route
// through the sealed channel (`si_aucune`: the entity tag it holds); anything else as it is.
inline ReponseBrute requete(std::uint16_t port, const std::string& methode,
                            const std::string& cible, const std::string& corps = "",
                            const std::string& jeton = "", const char* source = nullptr,
                            const std::string& si_aucune = "") {
  if (methode == "POST" && cible == "/api/wifi/login" &&
      corps.find("\"yb\"") != std::string::npos) {
    const std::string scelle = sceller_connexion(nlohmann::json::parse(corps, nullptr, false));
    auto r = requete_brute(port, methode, cible, scelle, "", source);
    if (r.code != 200 || r.entetes["Content-Type"] != "application/octet-stream") return r;
    return ouverte(r, ouvrir_connexion(scelle, r.corps));
  }
  if (!jeton.empty() && route_scellee(cible)) {
    std::uint64_t compteur = 0;
    const std::string corps_canal = enveloppe(jeton, cible, corps, si_aucune, compteur);
    auto r = requete_brute(port, "POST", std::string(kCheminCanal), corps_canal, "", source);
    if (r.code != 200) return r;
    return ouverte(r, ouvrir_reponse(cle_hote_session(jeton), compteur, jeton, r.corps));
  }
  return requete_brute(port, methode, cible, corps, jeton, source);
}

// The sign-in body for an account: the challenge asked for `identifiant` from `source` with
// the phone's share of the exchange keyed by these digests (password digest, when given).
inline nlohmann::json corps_connexion(std::uint16_t port, const std::string& identifiant,
                                      const std::string& pin, const std::string& mdp = "",
                                      const char* source = nullptr) {
  nlohmann::json corps = corps_defi(identifiant, pin, mdp);
  auto d = requete(port, "POST", "/api/wifi/defi", corps.dump(), "", source);
  EXPECT_EQ(d.code, 200) << d.corps;
  corps["defi"] = d.json().value("defi", "");
  corps["yb"] = d.json().value("yb", "");
  return corps;
}

// Signs an account in; answers the session token ("" on refusal).
inline std::string connecter(std::uint16_t port, const std::string& identifiant,
                             const std::string& pin, const std::string& mdp = "",
                             const char* source = nullptr) {
  auto r = requete(port, "POST", "/api/wifi/login",
                   corps_connexion(port, identifiant, pin, mdp, source).dump(), "", source);
  EXPECT_EQ(r.code, 200) << r.corps;
  return r.json().value("token", "");
}

// A port that was free a moment ago (bound by the system, then released).
inline std::uint16_t port_libre() {
  auto s = platform::ouvrir_ecoute(0, 1);
  EXPECT_TRUE(s.ok());
  int e = 0;
  auto p = platform::port_local(s.socket, &e);
  platform::fermer(s.socket);
  return p.value_or(0);
}

// A fresh folder under the system's temporary folder, removed with the object.
struct DossierTemporaire {
  std::filesystem::path chemin;
  DossierTemporaire() {
    unsigned char alea[8];
    platform::octets_aleatoires(alea);
    std::string nom = "talmeo-collab-";
    for (unsigned char o : alea) nom += "0123456789abcdef"[o & 15];
    chemin = platform::dossier_temporaire() / nom;
    std::filesystem::create_directories(chemin);
  }
  ~DossierTemporaire() {
    std::error_code ec;
    std::filesystem::remove_all(chemin, ec);
  }
};

// Fixture files served in place of the embedded front end.
inline SourceFichiers source_essai(std::map<std::string, std::string> fichiers) {
  auto partage = std::make_shared<const std::map<std::string, std::string>>(std::move(fichiers));
  return [partage](std::string_view chemin) -> std::optional<FichierServi> {
    auto it = partage->find(std::string(chemin));
    if (it == partage->end()) return std::nullopt;
    return FichierServi{it->second, std::string(type_selon_extension(chemin))};
  };
}

// A runtime with a settable clock and its own state folder; no route probe is made.
struct Banc {
  std::shared_ptr<std::atomic<std::int64_t>> horloge =
      std::make_shared<std::atomic<std::int64_t>>(1'700'000'000'000);
  DossierTemporaire dossier;
  std::unique_ptr<WifiRuntime> runtime;
  std::uint16_t port = 0;

  explicit Banc(SourceFichiers fichiers = {}, std::size_t connexions_max = 64,
                std::chrono::milliseconds delai_connexion = std::chrono::seconds(60)) {
    creer(std::move(fichiers), connexions_max, delai_connexion);
  }

  void creer(SourceFichiers fichiers = {}, std::size_t connexions_max = 64,
             std::chrono::milliseconds delai_connexion = std::chrono::seconds(60)) {
    OptionsWifi o;
    auto h = horloge;
    o.horloge = [h] { return h->load(); };
    auto base = dossier.chemin;
    o.dossier_base = [base]() -> std::optional<std::filesystem::path> { return base; };
    o.fichiers = fichiers
                     ? std::move(fichiers)
                     : source_essai({{"index.html", "<html><head></head><body></body></html>"}});
    o.sondes = {};
    o.connexions_max = connexions_max;
    o.delai_connexion = delai_connexion;
    runtime = std::make_unique<WifiRuntime>(std::move(o));
  }

  // Starts the server on a port picked by the system; returns the state document.
  nlohmann::json demarrer(const nlohmann::json& snapshot = nlohmann::json::object()) {
    auto r = runtime->demarrer(port_libre(), snapshot.dump());
    EXPECT_TRUE(r.ok) << r.erreur;
    auto doc = nlohmann::json::parse(r.valeur.value_or("{}"));
    port = doc.value("port", 0);
    return doc;
  }

  void avancer(std::int64_t ms) { *horloge += ms; }
};

}  // namespace talmeo::collaboration::essai
