// HTTP framing, routing and static answers, on real sockets on 127.0.0.1.
#include <gtest/gtest.h>

#include <thread>

#include "collaboration/http_request.h"
#include "collaboration/static_files.h"
#include "collaboration/test_support.h"
#include "collaboration/wifi_canal.h"
#include "talmeo_identite.h"

namespace talmeo::collaboration {
namespace {

using essai::Banc;
using essai::echanger;
using essai::requete;
using nlohmann::json;

// The stored index ends with bytes that the served page does not carry unchanged:
// RoutageEtReponsesStatiques expects different trailing bytes, so the static answer rewrites part
// of the file before marking it.
const std::string kPage = "<html><head><title>T</title></head><body>\xC3\xA9\xFF</body></html>";

// The source holds "assets/x..y.js" on purpose: a name containing ".." must answer 404 even though
// the file exists.
SourceFichiers fichiers_essai() {
  return essai::source_essai({{"index.html", kPage},
                              {"assets/app.js", "console.log(1)"},
                              {"assets/style.css", "body{}"},
                              {"icones/menu.svg", "<svg/>"},
                              {"assets/x..y.js", "secret"},
                              {"favicon.ico", "ICO"}});
}

class Framing : public ::testing::Test {
 protected:
  // The fixture starts the server with one active account "ana" (PIN hash "aa") and one active
  // invitation "123456"; connecter() and the rejoindre requests below depend on both.
  Framing() : banc(fichiers_essai()) {
    banc.demarrer(
        {{"comptes", json::array({{{"id", "c1"},
                                   {"identifiant", "ana"},
                                   {"actif", true},
                                   {"role", "gestionnaire"},
                                   {"pin_hash_hex", "aa"}}})},
         {"invitations",
          json::array({{{"code", "123456"}, {"statut", "active"}, {"identifiant", "ana"}}})}});
  }
  std::string connecter() { return essai::connecter(banc.port, "ana", "aa"); }
  Banc banc;
};

// The raw bytes are compared, so the header order, the exact security policy and the trailing
// blank line are all fixed; OPTIONS answers 204 on any path, routed or not.
TEST_F(Framing, EnteteDeReponseExact) {
  auto r = requete(banc.port, "OPTIONS", "/nimporte/quoi");
  EXPECT_EQ(r.brut,
            "HTTP/1.1 204 No Content\r\nContent-Type: text/plain\r\nContent-Length: 0\r\n"
            "Cache-Control: no-store\r\nConnection: close\r\nX-Content-Type-Options: nosniff\r\n"
            "Content-Security-Policy: " +
                std::string(kPolitiqueSecurite) + "\r\n\r\n");
  // Content-Length must count the JSON body's bytes, as received.
  auto info = requete(banc.port, "GET", "/api/wifi/info");
  EXPECT_EQ(info.code, 200);
  EXPECT_EQ(info.entetes["Content-Type"], "application/json; charset=utf-8");
  EXPECT_EQ(info.entetes["Content-Length"], std::to_string(info.corps.size()));
}

TEST_F(Framing, MethodeEnMinusculesEtRequeteIgnoreeParLeRoutage) {
  // The lower-case method still routes because analyser_entete upper-cases it, and the query
  // "x=1&y" is split off before routing, so it changes nothing.
  auto r = echanger(banc.port, "get /api/wifi/info?x=1&y HTTP/1.1\r\n\r\n");
  EXPECT_EQ(r.code, 200);
  EXPECT_EQ(r.json()["mode_principal"], true);
  // Compact JSON, keys in ascending order.
  EXPECT_EQ(
      r.corps.rfind(std::string(R"({"app_nom":"TALMEO","app_version":")") +
                        talmeo::kVersionApplication + R"(","mode_principal":true,"revision":)",
                    0),
      0u)
      << r.corps;
}

TEST_F(Framing, JetonBearerNOuvreRien) {
  const std::string jeton = connecter();
  ASSERT_EQ(jeton.size(), 64u);
  // The header is read as before: the word in any of its two spellings, spaces around.
  struct Lecture {
    std::string valeur;
    std::optional<std::string> jeton;
  };
  // lire_bearer checks a 7-character prefix in exactly two spellings, so "BEARER" and "Basic" give
  // nullopt; spaces after the word and around the token are trimmed.
  const Lecture lectures[] = {
      {"Bearer " + jeton, jeton},
      {"bearer  " + jeton + " ", jeton},
      {"BEARER " + jeton, std::nullopt},
      {"Basic " + jeton, std::nullopt},
  };
  for (const auto& l : lectures) EXPECT_EQ(lire_bearer(l.valeur), l.jeton) << l.valeur;
  // But a session's routes answer only through the sealed channel: the token in clear, however
  // written, opens nothing.
  for (const std::string entete :
       {"Authorization: Bearer " + jeton, "authorization:   bearer  " + jeton + " ",
        "Authorization: Bearer autre\r\nAuthorization: Bearer " + jeton}) {
    // With two Authorization headers analyser_entete keeps the last valid bearer, so the third
    // case carries the real token and is still refused with kCanalRequis.
    auto r = echanger(banc.port, "GET /api/wifi/snapshot HTTP/1.1\r\n" + entete + "\r\n\r\n");
    EXPECT_EQ(r.code, 401) << entete;
    EXPECT_EQ(r.json()["erreur"], kCanalRequis) << entete;
  }
}

TEST_F(Framing, LongueurDuCorps) {
  const std::string corps = R"({"code":"123456"})";
  struct Cas {
    std::string entetes;
    int code;  // 200: the body was read
  };
  // The body is 17 bytes, so n is "17".
  const std::string n = std::to_string(corps.size());
  // Traces: the header name is lower-cased before matching; "+17" is accepted; "1e3", "-5" and
  // empty are not numbers (400); 4194305 is kLimiteCorps + 1 (413); the 23-digit value saturates
  // to UINT64_MAX (413); Transfer-Encoding sets 501 even after a valid length.
  const Cas cas[] = {
      {"content-LENGTH: " + n, 200},
      {"Content-Length: +" + n, 200},
      {"Content-Length: " + n + "\r\nContent-Length: " + n, 200},  // repeated, same value
      {"Content-Length: abc", 400},
      {"Content-Length: -5", 400},
      {"Content-Length: ", 400},
      {"Content-Length: 1e3", 400},
      {"Content-Length: " + n + "\r\nContent-Length: 5", 400},  // repeated, different values
      {"Content-Length: 4194305", 413},
      {"Content-Length: 99999999999999999999999", 413},
      {"Transfer-Encoding: chunked", 501},
      {"Content-Length: " + n + "\r\nTransfer-Encoding: chunked", 501},
  };
  for (const auto& c : cas) {
    auto r = echanger(banc.port,
                      "POST /api/wifi/rejoindre HTTP/1.1\r\n" + c.entetes + "\r\n\r\n" + corps);
    EXPECT_EQ(r.code, c.code) << c.entetes << " " << r.corps;
    // Every refusal answers text/plain with the status reason phrase as its body.
    if (c.code != 200) {
      EXPECT_EQ(r.entetes["Content-Type"], "text/plain") << c.entetes;
      EXPECT_EQ(r.corps, std::string(raison(c.code))) << c.entetes;
    }
  }
  // Bytes beyond the announced length are dropped: a truncated body is not JSON.
  auto tronque =
      echanger(banc.port, "POST /api/wifi/rejoindre HTTP/1.1\r\nContent-Length: 5\r\n\r\n" + corps);
  // With a length of 5 only "{\"cod" is kept; framing does not refuse it (no 400), and the route's
  // own answer is 404.
  EXPECT_EQ(tronque.code, 404);
}

// Overflow trace: for "18446744073709551616", at the last digit n is 1844674407370955161, which is
// over (UINT64_MAX - 6) / 10 = 1844674407370955160, so the result saturates; with a final 5 the
// bound is 1844674407370955161, n is not over it and the result is exactly UINT64_MAX.
TEST(LectureRequete, LongueurAnnoncee) {
  EXPECT_EQ(lire_longueur(" 12 "), 12u);
  EXPECT_EQ(lire_longueur("+7"), 7u);
  EXPECT_EQ(lire_longueur("+"), std::nullopt);
  EXPECT_EQ(lire_longueur("1e3"), std::nullopt);
  EXPECT_EQ(lire_longueur(""), std::nullopt);
  EXPECT_EQ(lire_longueur("4194305"), 4194305u);
  EXPECT_EQ(lire_longueur("18446744073709551615"), UINT64_MAX);
  EXPECT_EQ(lire_longueur("18446744073709551616"), UINT64_MAX);  // too large for 64 bits
}

TEST(LectureRequete, CorpsDePlusDe4MioRefuseSansEtreLu) {
  std::size_t demandes = 0;
  const std::string brut = "POST /a HTTP/1.1\r\nContent-Length: 4194305\r\n\r\nxyz";
  // The source hands out the whole raw request on the first call and end of stream afterwards.
  auto source = [&](char* t, std::size_t n) -> long {
    if (demandes++ > 0) return 0;
    std::copy_n(brut.data(), std::min(n, brut.size()), t);
    return static_cast<long>(std::min(n, brut.size()));
  };
  auto r = lire_requete(source);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->refus, 413);
  EXPECT_EQ(r->corps, "");
  // One call proves that lire_requete returns on the 413 without trying to read the three body
  // bytes.
  EXPECT_EQ(demandes, 1u);
}

TEST(LectureRequete, CorpsArriveEnMorceauxEtCorpsCourt) {
  // A source that hands out the request a few bytes at a time, then ends.
  const std::string brut = "POST /a?b=c HTTP/1.1\r\nContent-Length: 10\r\n\r\n0123";
  std::size_t pos = 0;
  // At most 3 bytes per call, so the blank line is split across calls and is found only because
  // the search restarts 3 bytes back.
  auto source = [&](char* t, std::size_t n) -> long {
    if (pos >= brut.size()) return 0;
    std::size_t k = std::min<std::size_t>({n, 3, brut.size() - pos});
    std::copy_n(brut.data() + pos, k, t);
    pos += k;
    return static_cast<long>(k);
  };
  auto r = lire_requete(source);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->methode, "POST");
  EXPECT_EQ(r->chemin, "/a");
  EXPECT_EQ(r->requete, "b=c");
  EXPECT_EQ(r->corps, "");
  // Only 4 of the 10 announced body bytes arrive before end of stream, so the body is cleared and
  // refused.
  EXPECT_EQ(r->refus, 400);  // the body ended before its length
}

TEST_F(Framing, CorpsPlusCourtQueAnnonceRefuseQuandLePairSeTait) {
  // A body that ends before its length is never processed half: 400.
  const std::string corps = R"({"code":"123456"})";
  auto r = echanger(
      banc.port, "POST /api/wifi/rejoindre HTTP/1.1\r\nContent-Length: 500\r\n\r\n" + corps, true);
  EXPECT_EQ(r.code, 400) << r.brut;
  // The invitation is still "active", which shows the rejoindre handler never ran on the partial
  // body.
  EXPECT_EQ(banc.runtime->avec_etat(
                [](WifiState& e) { return e.invitations[0]["statut"].get<std::string>(); }),
            "active");
}

TEST_F(Framing, FermetureSansReponse) {
  // Header block of 65 536 bytes without the blank line.
  std::string long_entete = "GET / HTTP/1.1\r\nX: " + std::string(kLimiteEntete, 'a');
  // Exactly kLimiteEntete bytes without a blank line: lire_requete gives up and the connection
  // closes with nothing written.
  EXPECT_EQ(echanger(banc.port, long_entete.substr(0, kLimiteEntete)).brut, "");
  // Request line without a target, and a peer that leaves before the blank line.
  EXPECT_EQ(echanger(banc.port, "GET\r\n\r\n").brut, "");
  EXPECT_EQ(echanger(banc.port, "GET / HTTP/1.1\r\n", true).brut, "");
  // Just below the limit, the blank line included, the request is served.
  std::string juste = "GET /api/wifi/info HTTP/1.1\r\nX: ";
  // The prefix, the filler and the 4-byte blank line add up to exactly kLimiteEntete; the limit
  // applies only while no blank line has been found, so this request is read.
  juste += std::string(kLimiteEntete - juste.size() - 4, 'a') + "\r\n\r\n";
  ASSERT_EQ(juste.size(), kLimiteEntete);
  EXPECT_EQ(echanger(banc.port, juste).code, 200);
  // The accept loop is still serving.
  EXPECT_EQ(requete(banc.port, "GET", "/api/wifi/info").code, 200);
}

TEST_F(Framing, RoutageEtReponsesStatiques) {
  struct Cas {
    std::string methode, cible;
    int code;
    std::string type, corps;  // corps "" : the marked page
  };
  const std::string texte = "text/plain", html = "text/html; charset=utf-8";
  // Targets without a dot in their last segment get the marked index page. Percent escapes are not
  // decoded, so "%61pp.js" is a missing dotted file (404) while "app%2Ejs" has no dot and gets the
  // page; a doubled leading slash still serves the file.
  const Cas cas[] = {
      {"GET", "/", 200, html, ""},
      {"HEAD", "/", 200, html, "-"},  // no body (see below)
      {"GET", "/rejoindre-equipe?invite=123456", 200, html, ""},
      {"GET", "/rejoindre-equipe/abc", 200, html, ""},
      {"GET", "/ventes", 200, html, ""},
      {"GET", "/api/wifi/login", 200, html, ""},  // API path with another method: static answer
      {"GET", "/assets/app.js", 200, "application/javascript; charset=utf-8", "console.log(1)"},
      {"GET", "/assets/app.js?v=2", 200, "application/javascript; charset=utf-8", "console.log(1)"},
      {"GET", "//assets/style.css", 200, "text/css; charset=utf-8", "body{}"},
      {"GET", "/icones/menu.svg", 200, "image/svg+xml", "<svg/>"},
      {"GET", "/favicon.ico", 200, "image/x-icon", "ICO"},
      {"GET", "/assets/absent.js", 404, texte, "Not Found"},
      {"GET", "/assets/x..y.js", 404, texte, "Not Found"},
      {"GET", "/assets/../index.html", 404, texte, "Not Found"},
      {"GET", "/assets/%61pp.js", 404, texte, "Not Found"},  // not percent-decoded
      {"GET", "/assets/app%2Ejs", 200, html, ""},            // no dot in the last segment: the page
      {"POST", "/", 405, texte, "Method Not Allowed"},
      {"DELETE", "/api/wifi/info", 405, texte, "Method Not Allowed"},
      {"OPTIONS", "/api/wifi/mutate", 204, texte, ""},
  };
  // The expected page is the served index after inserer_marqueur, with its rewritten trailing
  // bytes.
  const std::string page = inserer_marqueur(
      "<html><head><title>T</title></head><body>\xC3\xA9\xEF\xBF\xBD</body></html>");
  for (const auto& c : cas) {
    auto r = requete(banc.port, c.methode, c.cible);
    EXPECT_EQ(r.code, c.code) << c.methode << " " << c.cible;
    EXPECT_EQ(r.entetes["Content-Type"], c.type) << c.cible;
    // HEAD is checked against the GET page's length because the body is dropped while the
    // Content-Length header is kept.
    if (c.methode == "HEAD") {
      // A HEAD answer announces the page's length and carries no body.
      EXPECT_EQ(r.corps, "");
      EXPECT_EQ(r.entetes["Content-Length"], std::to_string(page.size()));
      continue;
    }
    EXPECT_EQ(r.corps, c.type == html ? page : c.corps) << c.cible;
  }
}

TEST(PageMarquee, MarqueurAvantChaqueFinDeTete) {
  // The marker goes before every "</head>", or at the very start when there is none; on empty
  // input only the marker remains.
  const std::string m = std::string(kMarqueur);
  ASSERT_EQ(m.size(), 44u);
  EXPECT_EQ(inserer_marqueur("<p>x</p>"), m + "<p>x</p>");
  EXPECT_EQ(inserer_marqueur("<head></head>"), "<head>" + m + "</head>");
  EXPECT_EQ(inserer_marqueur("a</head>b</head>c"), "a" + m + "</head>b" + m + "</head>c");
  EXPECT_EQ(inserer_marqueur(""), m);
}

TEST(PageMarquee, SansIndexOuSansSource) {
  // Without index.html a route path answers 404 "index.html introuvable", while a dotted path on
  // an empty source stays a plain "Not Found".
  EXPECT_EQ(reponse_statique(essai::source_essai({}), "/").corps, "index.html introuvable");
  auto r = reponse_statique(SourceFichiers{}, "/x");
  EXPECT_EQ(r.code, 404);
  EXPECT_EQ(r.corps, "index.html introuvable");
  EXPECT_EQ(reponse_statique(SourceFichiers{}, "/a.js").corps, "Not Found");
}

// A file stored compressed by the build goes compressed only to a client that accepts gzip;
// either way the answer says it depends on Accept-Encoding. Built files may be kept for good.
TEST(FichiersStatiques, CompressesEtDurables) {
  const auto source = essai::source_essai({{"index.html", "<head></head>"},
                                           {"assets/app-1a2b.js", "clair"},
                                           {"assets/app-1a2b.js.gz", "\x1f\x8b-gz"},
                                           {"favicon.svg", "<svg/>"}});
  // Returns "-" for an absent header, so the table below can expect absence as "-".
  auto entete = [](const Reponse& r, const std::string& nom) {
    for (const auto& [n, v] : r.entetes)
      if (n == nom) return v;
    return std::string("-");
  };
  // A hashed asset with a ".gz" sibling gets the compressed body only when gzip is accepted, and
  // gets Vary and the one-year immutable cache either way; a file without a ".gz" sibling gets
  // neither header. The type follows the requested name, not ".gz".
  const struct {
    std::string chemin;
    bool gzip;
    std::string corps, encodage, vary, cache;
  } cas[] = {
      {"/assets/app-1a2b.js", true, "\x1f\x8b-gz", "gzip", "Accept-Encoding",
       "public, max-age=31536000, immutable"},
      {"/assets/app-1a2b.js", false, "clair", "-", "Accept-Encoding",
       "public, max-age=31536000, immutable"},
      {"/favicon.svg", true, "<svg/>", "-", "-", "-"},
  };
  for (const auto& c : cas) {
    const Reponse r = reponse_statique(source, c.chemin, c.gzip);
    EXPECT_EQ(r.code, 200) << c.chemin;
    EXPECT_EQ(r.corps_entier(), c.corps) << c.chemin;
    EXPECT_EQ(r.type, type_selon_extension(c.chemin)) << c.chemin;
    EXPECT_EQ(entete(r, "Content-Encoding"), c.encodage) << c.chemin << c.gzip;
    EXPECT_EQ(entete(r, "Vary"), c.vary) << c.chemin;
    EXPECT_EQ(entete(r, "Cache-Control"), c.cache) << c.chemin;
  }
}

TEST(TypesDeContenu, SelonExtension) {
  // Extensions are matched without regard to case; a name without a dot, such as "js", falls back
  // to application/octet-stream.
  const std::pair<std::string, std::string> cas[] = {
      {"a.HTML", "text/html; charset=utf-8"},
      {"m.mjs", "application/javascript; charset=utf-8"},
      {"p.png", "image/png"},
      {"p.JPeG", "image/jpeg"},
      {"d.json", "application/json; charset=utf-8"},
      {"f.woff2", "font/woff2"},
      {"x.bin", "application/octet-stream"},
      {"js", "application/octet-stream"}};
  for (const auto& [nom, type] : cas) EXPECT_EQ(type_selon_extension(nom), type) << nom;
}

TEST(ConnexionsBornees, LesSuivantesAttendentDansLaFile) {
  // The bench allows a single connection: a second client is accepted by the system backlog but
  // gets no answer until the first connection is done, so 300 ms pass in silence and the reply
  // comes within 5 s once the slow client has sent its request.
  Banc banc(fichiers_essai(), 1);
  banc.demarrer();
  // A slow client takes the only connection slot.
  auto lent = platform::connecter("127.0.0.1", banc.port);
  ASSERT_TRUE(lent.ok());
  ASSERT_TRUE(banc.runtime->attendre_connexions(1, std::chrono::seconds(30)));
  auto autre = platform::connecter("127.0.0.1", banc.port);
  ASSERT_TRUE(autre.ok());
  std::string req = "GET /api/wifi/info HTTP/1.1\r\n\r\n";
  platform::envoyer_tout(autre.socket, {req});
  EXPECT_FALSE(platform::attendre_lisible(autre.socket, 300));  // waits in the backlog
  platform::envoyer_tout(lent.socket, {req});                   // the slow one finishes
  EXPECT_TRUE(platform::attendre_lisible(autre.socket, 5000));
  char t[4096];
  EXPECT_GT(platform::recevoir(autre.socket, t, sizeof t), 0);
  platform::fermer(lent.socket);
  platform::fermer(autre.socket);
}

}  // namespace
}  // namespace talmeo::collaboration
