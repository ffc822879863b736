// Helper of bench/wifi_bench.sh. Two modes:
//   wifi_bench serveur <nombre de fiches>
//       starts the collaboration server on a port picked by the system with a copy of that
//       many records, signs a collaborator in, prints "PORT <p> JETON <t>" and serves until
//       its standard input closes.
//   wifi_bench mesures <n1> <n2> ...
//       for each size (medians of 5 runs):
//       - the host's time for a publication (maj_snapshot_wifi) of a changed copy and of the
//         same copy again, alone and with the window's message around it (the command's JSON
//         envelope parsed, then the command run);
//       - GET /api/wifi/snapshot over loopback: time and bytes on the wire, plain, gzip (first
//         answer after a change, which compresses, and the following ones) and 304 with a
//         matching If-None-Match.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "assets/asset_store.h"
#include "collaboration/wifi_commands.h"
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

std::string snapshot(int n, int variante = 0) {
  json s{{"app_nom", "TALMEO Verolan"},
         {"app_version", "1.0.1"},
         {"structure", {{"nomOrganisme", "Pharmacie du Parc"}}},
         {"comptes", json::array({{{"id", "c1"}, {"identifiant", "bench"}, {"role", "gestionnaire"}, {"actif", true},
                                   {"pin_hash_hex", "p"}}})},
         {"invitations", json::array()},
         {"tombstones", json::array()}};
  json ventes = json::array();
  for (int i = 0; i < n; ++i) ventes.push_back(fiche(i));
  // One record differs between variants: "one change" on the main device.
  if (n > 0) ventes[0]["observations"] = "variante " + std::to_string(variante);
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
  RegistreCommandes registre;
  enregistrer_commandes_wifi(registre, runtime);
  for (int i = 2; i < argc; ++i) {
    const int n = std::stoi(argv[i]);
    const std::string texte = snapshot(n);
    const std::string textes[2] = {snapshot(n, 1), snapshot(n, 2)};
    auto message = [](const std::string& t) {
      return json{{"commande", "maj_snapshot_wifi"}, {"args", {{"snapshotJson", t}}}}.dump();
    };
    const std::string messages[2] = {message(textes[0]), message(textes[1])};
    const std::string message_meme = message(texte);
    auto par_message = [&](const std::string& m) {
      JsonLu lu = lire_json_borne(m);
      registre.executer(lu.valeur["commande"].get<std::string>(), lu.valeur["args"]);
    };
    auto r = runtime.demarrer(port_libre(), texte);
    const auto port = json::parse(*r.valeur)["port"].get<std::uint16_t>();
    const std::string jeton = connecter(port);
    std::vector<double> changee, meme, changee_msg, meme_msg;
    for (int k = 0; k < 5; ++k) {
      changee.push_back(chrono_ms([&] { runtime.maj_snapshot(textes[k % 2]); }));
    }
    runtime.maj_snapshot(texte);
    for (int k = 0; k < 5; ++k) meme.push_back(chrono_ms([&] { runtime.maj_snapshot(texte); }));
    for (int k = 0; k < 5; ++k) {
      changee_msg.push_back(chrono_ms([&] { par_message(messages[k % 2]); }));
    }
    par_message(message_meme);
    for (int k = 0; k < 5; ++k) meme_msg.push_back(chrono_ms([&] { par_message(message_meme); }));
    std::printf(
        "%6d fiches (JSON %.1f Mo) : publication changée %7.1f ms, identique %6.1f ms ; avec le "
        "message de la fenêtre : changée %7.1f ms, identique %6.1f ms\n",
        n, texte.size() / 1e6, mediane(changee), mediane(meme), mediane(changee_msg),
        mediane(meme_msg));

    // Reading the copy.
    const std::string base =
        "GET /api/wifi/snapshot HTTP/1.1\r\nAuthorization: Bearer " + jeton + "\r\n";
    std::string etag;
    auto lire = [&](const std::string& entetes, std::size_t& octets) {
      return chrono_ms([&] {
        const std::string rep = echanger(port, base + entetes + "\r\n");
        octets = rep.size();
        if (auto p = rep.find("ETag: "); p != std::string::npos)
          etag = rep.substr(p + 6, rep.find("\r\n", p) - p - 6);
      });
    };
    std::size_t simple_o = 0, gzip_o = 0, gzip1_o = 0, o304 = 0;
    std::vector<double> simple, gzip, premier_gzip, n304;
    for (int k = 0; k < 5; ++k) simple.push_back(lire("", simple_o));
    for (int k = 0; k < 3; ++k) {
      // A change on the main device: the next gzip answer compresses the new copy once.
      runtime.maj_snapshot(textes[k % 2]);
      premier_gzip.push_back(lire("Accept-Encoding: gzip, deflate\r\n", gzip1_o));
    }
    for (int k = 0; k < 5; ++k) gzip.push_back(lire("Accept-Encoding: gzip, deflate\r\n", gzip_o));
    for (int k = 0; k < 5; ++k) {
      n304.push_back(lire("Accept-Encoding: gzip\r\nIf-None-Match: " + etag + "\r\n", o304));
    }
    std::printf(
        "%6d fiches : GET /api/wifi/snapshot simple %7.1f ms %9zu octets ; gzip %6.1f ms %8zu "
        "octets (premier après un changement %6.1f ms) ; 304 %5.1f ms %5zu octets\n",
        n, mediane(simple), simple_o, mediane(gzip), gzip_o, mediane(premier_gzip), o304 == 0 ? 0.0 : mediane(n304), o304);
    (void)gzip1_o;
    runtime.arreter();
  }
  return 0;
}
