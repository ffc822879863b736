// Windows-only behaviour of the platform layer: UTF-16 environment, Winsock timeouts and
// blocking mode, exclusive listeners, system error texts, and the executable's resources.
// Windows headers in this order: <winsock2.h> before <windows.h>, <windows.h> before the others.
// clang-format off
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <winsock2.h>
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
// clang-format on

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/sockets.h"

namespace talmeo::platform {
namespace {

// Sets a variable straight through the system, restoring it afterwards.
class VariableLarge {
 public:
  VariableLarge(const wchar_t* nom, const std::wstring& valeur) : nom_(nom) {
    wchar_t tampon[32768];
    DWORD n = GetEnvironmentVariableW(nom, tampon, 32768);
    if (n > 0 && n < 32768) ancien_ = std::wstring(tampon, n);
    SetEnvironmentVariableW(nom, valeur.c_str());
  }
  ~VariableLarge() { SetEnvironmentVariableW(nom_, ancien_ ? ancien_->c_str() : nullptr); }

 private:
  const wchar_t* nom_;
  std::optional<std::wstring> ancien_;
};

TEST(PlateformeWindows, VariablesEnUtf8DepuisUtf16) {
  {
    VariableLarge v(L"TALMEO_ESSAI", L"C:\\Users\\A\u00efcha \u00e9 \u6f22");
    EXPECT_EQ(variable_environnement("TALMEO_ESSAI"), std::u8string(u8"C:\\Users\\Aïcha é 漢"));
  }
  {
    // A lone surrogate has no UTF-8 form: the variable counts as not set.
    VariableLarge v(L"TALMEO_ESSAI", std::wstring(L"C:\\") + wchar_t(0xD800));
    EXPECT_EQ(variable_environnement("TALMEO_ESSAI"), std::nullopt);
  }
  {
    // Longer than the first buffer the layer tries.
    VariableLarge v(L"TALMEO_ESSAI", std::wstring(1000, L'\u00e9'));
    auto lu = variable_environnement("TALMEO_ESSAI");
    ASSERT_TRUE(lu.has_value());
    EXPECT_EQ(lu->size(), 2000u);
  }
  EXPECT_EQ(variable_environnement("TALMEO_ESSAI"), std::nullopt);
  ASSERT_TRUE(definir_variable_environnement("TALMEO_ESSAI", std::u8string(u8"é")));
  wchar_t tampon[8];
  EXPECT_EQ(GetEnvironmentVariableW(L"TALMEO_ESSAI", tampon, 8), 1u);
  EXPECT_EQ(tampon[0], L'\u00e9');
  definir_variable_environnement("TALMEO_ESSAI", std::nullopt);
  EXPECT_EQ(GetEnvironmentVariableW(L"TALMEO_ESSAI", tampon, 8), 0u);
}

TEST(PlateformeWindows, DossiersDuProfil) {
  VariableLarge profil(L"USERPROFILE", L"C:\\Users\\\u00e9\u6f22");
  VariableLarge local(L"LOCALAPPDATA", L"C:\\Users\\\u00e9\u6f22\\AppData\\Local");
  EXPECT_EQ(dossier_documents_bureau(),
            std::filesystem::path(L"C:\\Users\\\u00e9\u6f22\\Documents"));
  EXPECT_EQ(dossier_donnees_local(),
            std::filesystem::path(L"C:\\Users\\\u00e9\u6f22\\AppData\\Local"));
  auto temp = dossier_temporaire();
  EXPECT_TRUE(temp.has_filename()) << texte_chemin(temp);
  EXPECT_TRUE(std::filesystem::is_directory(temp)) << texte_chemin(temp);
}

// Explorer's Documents moved elsewhere (OneDrive's folder backup does it through the shell's
// folder registration): the folder Explorer shows is the one used, while the profile is this
// user's. The registration is restored afterwards.
TEST(PlateformeWindows, DocumentsDeplacesParOneDrive) {
  const wchar_t* cle =
      L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
  wchar_t ancien[MAX_PATH * 2];
  DWORD taille = sizeof ancien;
  DWORD type = 0;
  const bool avait = RegGetValueW(HKEY_CURRENT_USER, cle, L"Personal", RRF_RT_ANY | RRF_NOEXPAND,
                                  &type, ancien, &taille) == ERROR_SUCCESS;
  const auto onedrive = dossier_temporaire() / L"OneDrive - Pharmacie\u00e9" / L"Documents";
  std::filesystem::create_directories(onedrive);
  const std::wstring valeur = onedrive.wstring();
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, cle, L"Personal", REG_EXPAND_SZ, valeur.c_str(),
                            static_cast<DWORD>((valeur.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
  wchar_t profil[MAX_PATH];
  ASSERT_GT(GetEnvironmentVariableW(L"USERPROFILE", profil, MAX_PATH), 0u);
  const auto documents = dossier_documents_bureau();
  if (avait)
    RegSetKeyValueW(HKEY_CURRENT_USER, cle, L"Personal", type, ancien, taille);
  else
    RegDeleteKeyValueW(HKEY_CURRENT_USER, cle, L"Personal");
  std::error_code ec;
  ASSERT_TRUE(documents.has_value());
  EXPECT_TRUE(std::filesystem::equivalent(*documents, onedrive, ec)) << texte_chemin(*documents);
  std::filesystem::remove_all(onedrive.parent_path(), ec);
}

TEST(PlateformeWindows, TextesDErreurDuSysteme) {
  for (int code : {static_cast<int>(ERROR_FILE_NOT_FOUND), static_cast<int>(WSAECONNREFUSED)}) {
    auto t = texte_erreur(code);
    EXPECT_FALSE(t.empty());
    EXPECT_NE(t.back(), '\n') << t;
    EXPECT_NE(t, "erreur " + std::to_string(code));
  }
  // A code the system has no text for still gives something to show.
  EXPECT_EQ(texte_erreur(0x7FFFFF0), "erreur " + std::to_string(0x7FFFFF0));
}

TEST(PlateformeWindows, OuvreurSignaleUnFichierAbsent) {
  const auto absent = dossier_temporaire() / platform::chemin_utf8("talmeo-absent-é漢.pdf");
  EXPECT_FALSE(lancer_ouvreur(absent.u8string()).empty());
}

TEST(PlateformeWindows, EcritureAtomiquePriveeSousUnNomNonAscii) {
  const auto dossier = dossier_temporaire() /
                       platform::chemin_utf8("talmeo-é漢-" + std::to_string(GetCurrentProcessId()));
  std::filesystem::create_directories(dossier);
  const auto cible = dossier / platform::chemin_utf8("état.json");
  ASSERT_EQ(ecrire_fichier_atomique(cible, "premier", true), "");
  ASSERT_EQ(ecrire_fichier_atomique(cible, "second", true), "");  // replaces the earlier one
  std::ifstream f(cible, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), "second");
  f.close();
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dossier)) ++n;
  EXPECT_EQ(n, 1u);  // no temporary file left
  // Private: no entry lets everyone, all users or all signed-in users in.
  PACL acl = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  ASSERT_EQ(GetNamedSecurityInfoW(cible.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                  nullptr, &acl, nullptr, &sd),
            static_cast<DWORD>(ERROR_SUCCESS));
  ASSERT_NE(acl, nullptr);
  EXPECT_GE(acl->AceCount, 1);
  for (DWORD i = 0; i < acl->AceCount; ++i) {
    void* ace = nullptr;
    ASSERT_TRUE(GetAce(acl, i, &ace));
    wchar_t* sid = nullptr;
    ASSERT_TRUE(ConvertSidToStringSidW(
        reinterpret_cast<PSID>(&static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart), &sid));
    const std::wstring texte = sid;
    LocalFree(sid);
    for (const wchar_t* large_groupe : {L"S-1-1-0", L"S-1-5-32-545", L"S-1-5-11"})
      EXPECT_NE(texte, large_groupe);
  }
  LocalFree(sd);
  // A folder that does not exist: the system's reason, nothing written.
  EXPECT_NE(ecrire_fichier_atomique(dossier / "absent" / "x.json", "x", false), "");
  std::filesystem::remove_all(dossier);
}

TEST(PlateformeWindows, SecretSousProtectionDesDonneesDuSysteme) {
  const auto dossier =
      dossier_temporaire() /
      platform::chemin_utf8("talmeo-secret-é-" + std::to_string(GetCurrentProcessId()));
  const auto fichier = dossier / "cle.bin";
  // Bytes of every kind: a version byte, a zero, UTF-8 text, bytes that are not UTF-8.
  const std::string secret =
      std::string("\x01", 1) + std::string(1, '\0') + "clé de 32 octets \xff\xfe bien longue";
  ASSERT_EQ(ecrire_secret_utilisateur(fichier, secret), "");  // creates the folder
  std::string erreur;
  EXPECT_EQ(lire_secret_utilisateur(fichier, erreur), secret);
  EXPECT_EQ(erreur, "");
  // On disk the secret is sealed, never in clear.
  std::ifstream f(fichier, std::ios::binary);
  const std::string scelle(std::istreambuf_iterator<char>(f), {});
  f.close();
  EXPECT_GT(scelle.size(), secret.size());
  EXPECT_EQ(scelle.find("clé de 32 octets"), std::string::npos);
  // A sealed blob whose signature (at its end) is altered does not unseal.
  std::string altere = scelle;
  altere.back() = static_cast<char>(altere.back() ^ 0x5a);
  ASSERT_EQ(ecrire_fichier_atomique(fichier, altere, true), "");
  EXPECT_EQ(lire_secret_utilisateur(fichier, erreur), std::nullopt);
  EXPECT_NE(erreur, "");
  // A missing file: nothing, and no reason (the key was never stored).
  EXPECT_EQ(lire_secret_utilisateur(dossier / "absente.bin", erreur), std::nullopt);
  EXPECT_EQ(erreur, "");
  std::filesystem::remove_all(dossier);
}

TEST(PlateformeWindows, OctetsAleatoires) {
  std::vector<unsigned char> a(64), b(64);
  octets_aleatoires(a);
  octets_aleatoires(b);
  EXPECT_NE(a, b);
  EXPECT_FALSE(std::all_of(a.begin(), a.end(), [](unsigned char o) { return o == 0; }));
}

// A connected pair on the loopback address, accepted from a non-blocking listener as the
// server does it.
struct Paire {
  Socket ecoute = kSocketInvalide, client = kSocketInvalide, serveur = kSocketInvalide;
  Paire() {
    auto e = ouvrir_ecoute(0, 4);
    EXPECT_TRUE(e.ok()) << texte_erreur(e.erreur);
    ecoute = e.socket;
    EXPECT_EQ(mettre_non_bloquant(ecoute, true), 0);
    int erreur = 0;
    auto port = port_local(ecoute, &erreur);
    EXPECT_TRUE(port.has_value());
    EXPECT_EQ(accepter(ecoute).etat, EtatAcceptation::RienEnAttente);
    auto c = connecter("127.0.0.1", port.value_or(0));
    EXPECT_TRUE(c.ok()) << texte_erreur(c.erreur);
    client = c.socket;
    EXPECT_TRUE(attendre_lisible(ecoute, 10000));
    auto a = accepter(ecoute);
    EXPECT_EQ(a.etat, EtatAcceptation::Connexion);
    EXPECT_EQ(a.adresse, "127.0.0.1");
    serveur = a.socket;
  }
  ~Paire() {
    fermer(client);
    fermer(serveur);
    fermer(ecoute);
  }
};

TEST(SocketsWindows, DelaiEnMillisecondesEtSocketAccepteeBloquante) {
  Paire p;
  ASSERT_NE(p.serveur, kSocketInvalide);
  ASSERT_TRUE(regler_delais(p.serveur, 1500));
  DWORD lu = 0;
  int taille = sizeof lu;
  ASSERT_EQ(getsockopt(static_cast<SOCKET>(p.serveur), SOL_SOCKET, SO_RCVTIMEO,
                       reinterpret_cast<char*>(&lu), &taille),
            0);
  EXPECT_EQ(lu, 1500u);
  // Blocking despite the non-blocking listener, and for the whole timeout: a timeval read
  // as a DWORD, or a non-blocking socket, would come back at once.
  char tampon[16];
  const auto debut = std::chrono::steady_clock::now();
  EXPECT_LT(recevoir(p.serveur, tampon, sizeof tampon), 0);
  EXPECT_EQ(WSAGetLastError(), WSAETIMEDOUT);
  EXPECT_GE(std::chrono::steady_clock::now() - debut, std::chrono::milliseconds(1000));
}

TEST(SocketsWindows, EnvoiGroupeDemiFermetureEtFinDeFlux) {
  Paire p;
  ASSERT_NE(p.serveur, kSocketInvalide);
  regler_delais(p.client, 10000);
  const std::string grand(300000, 'x');
  ASSERT_TRUE(envoyer_tout(p.serveur, {"debut-", grand, "", "-fin"}));
  fermer_ecriture(p.serveur);
  std::string recu;
  char tampon[65536];
  for (long n; (n = recevoir(p.client, tampon, sizeof tampon)) > 0;) recu.append(tampon, n);
  EXPECT_EQ(recu, "debut-" + grand + "-fin");
  // The server side can still read after its half-close.
  ASSERT_TRUE(envoyer_tout(p.client, {"ok"}));
  regler_delais(p.serveur, 10000);
  EXPECT_EQ(recevoir(p.serveur, tampon, sizeof tampon), 2);
}

TEST(SocketsWindows, InterrompreReveilleUneReceptionBloquee) {
  Paire p;
  ASSERT_NE(p.serveur, kSocketInvalide);
  regler_delais(p.serveur, 60000);
  long recu = 1;
  std::thread lecteur([&] {
    char tampon[16];
    recu = recevoir(p.serveur, tampon, sizeof tampon);
  });
  // Let the reader block first; whether it has or not, it must return well before its timeout.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const auto debut = std::chrono::steady_clock::now();
  interrompre(p.serveur);
  lecteur.join();
  EXPECT_LE(recu, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::seconds(30));
}

TEST(SocketsWindows, EnvoiBorneDansLeTempsFaceAUnPairQuiNeLitPas) {
  Paire p;
  ASSERT_NE(p.serveur, kSocketInvalide);
  const std::string gros(64 << 20, 'x');  // far more than the socket buffers hold
  const auto debut = std::chrono::steady_clock::now();
  EXPECT_FALSE(envoyer_tout_avant(p.serveur, {gros}, 1000));
  const auto duree = std::chrono::steady_clock::now() - debut;
  EXPECT_GE(duree, std::chrono::milliseconds(900));
  EXPECT_LT(duree, std::chrono::seconds(30));
  // Small enough for the buffers: sent at once.
  Paire q;
  EXPECT_TRUE(envoyer_tout_avant(q.serveur, {"abc", "def"}, 1000));
}

TEST(SocketsWindows, ConnexionDepuisUneAutreAdresseDeBouclage) {
  auto e = ouvrir_ecoute(0, 4);
  ASSERT_TRUE(e.ok());
  int erreur = 0;
  auto port = port_local(e.socket, &erreur);
  auto c = connecter("127.0.0.1", port.value_or(0), "127.0.0.2");
  ASSERT_TRUE(c.ok()) << texte_erreur(c.erreur);
  ASSERT_TRUE(attendre_lisible(e.socket, 10000));
  auto a = accepter(e.socket);
  EXPECT_EQ(a.etat, EtatAcceptation::Connexion);
  EXPECT_EQ(a.adresse, "127.0.0.2");
  fermer(a.socket);
  fermer(c.socket);
  fermer(e.socket);
  EXPECT_FALSE(connecter("127.0.0.1", 9, "pas une adresse").ok());
}

TEST(SocketsWindows, UnSeulEcouteurParPort) {
  auto premier = ouvrir_ecoute(0, 4);
  ASSERT_TRUE(premier.ok());
  int erreur = 0;
  auto port = port_local(premier.socket, &erreur);
  ASSERT_TRUE(port.has_value());
  auto second = ouvrir_ecoute(*port, 4);
  EXPECT_FALSE(second.ok());
  // In use, or refused because the first holds the port exclusively.
  EXPECT_TRUE(second.erreur == WSAEADDRINUSE || second.erreur == WSAEACCES) << second.erreur;
  fermer(second.socket);
  fermer(premier.socket);
}

TEST(SocketsWindows, SondeDeRouteVersLeBouclage) {
  auto a = adresse_source_vers("127.0.0.1", 9);
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ((*a)[0], 127);
  EXPECT_EQ(adresse_source_vers("pas une adresse", 9), std::nullopt);
  EXPECT_FALSE(connecter("pas une adresse", 9).ok());
}

// The version block and icon compiled in by windres, read back as Explorer reads them.
std::wstring valeur_version(const std::vector<char>& bloc, const wchar_t* nom) {
  void* valeur = nullptr;
  UINT longueur = 0;
  std::wstring chemin = std::wstring(L"\\StringFileInfo\\040904B0\\") + nom;
  if (!VerQueryValueW(bloc.data(), chemin.c_str(), &valeur, &longueur) || longueur == 0) return {};
  return std::wstring(static_cast<const wchar_t*>(valeur));
}

TEST(RessourcesWindows, BlocDeVersionEtIcone) {
  wchar_t exe[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(nullptr, exe, MAX_PATH), 0u);
  DWORD inutile = 0;
  DWORD taille = GetFileVersionInfoSizeW(exe, &inutile);
  ASSERT_GT(taille, 0u);
  std::vector<char> bloc(taille);
  ASSERT_TRUE(GetFileVersionInfoW(exe, 0, taille, bloc.data()));
  EXPECT_EQ(valeur_version(bloc, L"ProductName"), L"TALMEO Verolan");
  EXPECT_EQ(valeur_version(bloc, L"ProductVersion"), L"1.0.1");
  EXPECT_EQ(valeur_version(bloc, L"FileVersion"), L"1.0.1.0");
  EXPECT_EQ(valeur_version(bloc, L"CompanyName"), L"talmeo");
  EXPECT_EQ(valeur_version(bloc, L"FileDescription"),
            L"TALMEO Verolan \u2014 Application hors ligne Windows");
  VS_FIXEDFILEINFO* fixe = nullptr;
  UINT longueur = 0;
  ASSERT_TRUE(VerQueryValueW(bloc.data(), L"\\", reinterpret_cast<void**>(&fixe), &longueur));
  EXPECT_EQ(fixe->dwFileVersionMS, (1u << 16) | 0u);
  EXPECT_EQ(fixe->dwFileVersionLS, (1u << 16) | 0u);
  EXPECT_EQ(fixe->dwProductVersionMS, (1u << 16) | 0u);

  HRSRC icone =
      FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */);
  ASSERT_NE(icone, nullptr);
  EXPECT_GT(SizeofResource(nullptr, icone), 6u);
}

}  // namespace
}  // namespace talmeo::platform
