// Helper of bench/wifi_bench.sh. Two modes:
//   wifi_bench serveur <nombre de fiches>
//       starts the collaboration server on a port picked by the system with a copy of that
//       many records, signs a collaborator in, prints "PORT <p> JETON <t>" and serves until
//       its standard input closes.
//   wifi_bench mesures <n1> <n2> ...
//       for each size: time of maj_snapshot_wifi (the publication) and of GET
//       /api/wifi/snapshot over loopback (median of 5 runs each), and the JSON sizes.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "assets/asset_store.h"
#include "collaboration/wifi_runtime.h"
#include "platform/sockets.h"

using namespace talmeo;
using collaboration::json;

namespace {

json fiche(int i) {
  char id[40];
  std::snprintf(id, sizeof id, "%08x-0000-4000-8000-%012d", i, i);
  return {{"id", id},
          {"op_uuid", id},
          {"version_enregistrement", 1 + i % 4},
          {"cree_le", "2026-03-01T08:15:00.000Z"},
          {"modifie_le", "2026-03-02T10:30:12.345Z"},
          {"est_exemple", false},
          {"est_formation", false},
          {"numero", "VTE-" + std::to_string(100000 + i)},
          {"date_vente", "12/03/2026"},
          {"client", "Patient " + std::to_string(i % 997)},
          {"produit", "Paracétamol 500 mg boîte de 16"},
          {"lot", "L" + std::to_string(2026000 + i % 5000)},
          {"quantite", 1 + i % 6},
          {"prix_unitaire", 1250},
          {"montant", (1 + i % 6) * 1250},
          {"mode_paiement", "Espèces"},
          {"statut", "Payée"},
          {"observations", ""}};
}

std::string snapshot(int n) {
  json s{{"app_nom", "TALMEO Verolan"},
         {"app_version", "1.0.1"},
         {"structure", {{"nomOrganisme", "Pharmacie du Parc"}}},
         {"comptes", json::array({{{"id", "c1"}, {"identifiant", "bench"}, {"role", "gestionnaire"}, {"actif", true},
                                   {"pin_hash_hex", "p"}}})},
         {"invitations", json::array()},
         {"tombstones", json::array()}};
  json ventes = json::array();
  for (int i = 0; i < n; ++i) ventes.push_back(fiche(i));
  s["tables"] = {{"ventes", std::move(ventes)}};
  return s.dump();
}

std::string echanger(std::uint16_t port, const std::string& requete) {
  auto c = platform::connecter("127.0.0.1", port);
  if (!c.ok()) return {};
  platform::envoyer_tout(c.socket, {requete});
  std::string recu;
  static char tampon[1 << 16];
  for (long n; (n = platform::recevoir(c.socket, tampon, sizeof tampon)) > 0;) recu.append(tampon, n);
  platform::fermer(c.socket);
  return recu;
}

std::uint16_t port_libre() {
  auto s = platform::ouvrir_ecoute(0, 1);
  int e = 0;
  auto p = platform::port_local(s.socket, &e);
  platform::fermer(s.socket);
  return p.value_or(0);
}

collaboration::OptionsWifi options() {
  collaboration::OptionsWifi o;
  o.dossier_base = [] { return std::optional<std::filesystem::path>(); };  // no state file
  o.sondes = {};
  o.connexions_par_adresse = o.connexions_max;  // every load comes from the loopback address
  if (assets::trouver("index.html") == nullptr) {
    // No front end was embedded in this build: a page of the same shape as Vite's.
    static const std::string page =
        "<!doctype html><html lang=\"fr\"><head><meta charset=\"UTF-8\" /><meta name=\"viewport\" "
        "content=\"width=device-width, initial-scale=1.0\" /><title>TALMEO Verolan</title><script type=\"module\" "
        "crossorigin src=\"./assets/index.js\"></script><link rel=\"stylesheet\" crossorigin "
        "href=\"./assets/index.css\"></head><body><div id=\"root\"></div></body></html>";
    o.fichiers = [](std::string_view chemin) -> std::optional<collaboration::FichierServi> {
      if (chemin != "index.html") return std::nullopt;
      return collaboration::FichierServi{page, "text/html; charset=utf-8"};
    };
  }
  return o;
}

std::string connecter(std::uint16_t port) {
  const std::string corps = R"({"identifiant":"bench","pin_hash_hex":"p"})";
  auto r = echanger(port, "POST /api/wifi/login HTTP/1.1\r\nContent-Length: " + std::to_string(corps.size()) +
                              "\r\n\r\n" + corps);
  auto j = json::parse(r.substr(r.find("\r\n\r\n") + 4), nullptr, false);
  return j.is_object() ? j.value("token", "") : "";
}

double mediane(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

template <typename F>
double chrono_ms(F f) {
  auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: wifi_bench serveur <n> | mesures <n>...\n");
    return 2;
  }
  const std::string mode = argv[1];
  if (mode == "serveur") {
    WifiRuntime runtime(options());
    auto r = runtime.demarrer(port_libre(), snapshot(std::stoi(argv[2])));
    if (!r.ok) {
      std::fprintf(stderr, "%s\n", r.erreur.c_str());
      return 1;
    }
    const auto port = json::parse(*r.valeur)["port"].get<std::uint16_t>();
    std::printf("PORT %u JETON %s\n", port, connecter(port).c_str());
    std::fflush(stdout);
    std::string ligne;
    while (std::getline(std::cin, ligne)) {
    }
    runtime.arreter();
    return 0;
  }
  WifiRuntime runtime(options());
  for (int i = 2; i < argc; ++i) {
    const int n = std::stoi(argv[i]);
    const std::string texte = snapshot(n);
    auto r = runtime.demarrer(port_libre(), texte);
    const auto port = json::parse(*r.valeur)["port"].get<std::uint16_t>();
    const std::string jeton = connecter(port);
    std::vector<double> publication, lecture;
    std::size_t taille_reponse = 0;
    for (int k = 0; k < 5; ++k) {
      publication.push_back(chrono_ms([&] { runtime.maj_snapshot(texte); }));
      lecture.push_back(chrono_ms([&] {
        taille_reponse = echanger(port, "GET /api/wifi/snapshot HTTP/1.1\r\nAuthorization: Bearer " + jeton + "\r\n\r\n").size();
      }));
    }
    std::printf("%6d fiches : maj_snapshot_wifi %7.1f ms (JSON %.1f Mo) · GET /api/wifi/snapshot %7.1f ms (%.1f Mo)\n", n,
                mediane(publication), texte.size() / 1e6, mediane(lecture), taille_reponse / 1e6);
    runtime.arreter();
  }
  return 0;
}
