// Windows side of the platform layer: wide-character system calls, with UTF-8 at the
// boundary so that no text ever goes through the ANSI code page.
// Windows headers in this order: <winsock2.h> before <windows.h>, <windows.h> before the others.
// clang-format off
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <bcrypt.h>
#include <objbase.h>
#include <sddl.h>
#include <shellapi.h>
#include <shlobj.h>
#include <wincrypt.h>
// clang-format on

#include <algorithm>
#include <climits>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace talmeo::platform {
namespace {

// UTF-8 to UTF-16; invalid sequences become U+FFFD.
std::wstring large_depuis_utf8(std::string_view texte) {
  if (texte.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, texte.data(), static_cast<int>(texte.size()), nullptr, 0);
  std::wstring large(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, texte.data(), static_cast<int>(texte.size()), large.data(), n);
  return large;
}

// UTF-16 to UTF-8; nullopt when the text holds a lone surrogate.
std::optional<std::string> utf8_depuis_large(std::wstring_view large) {
  if (large.empty()) return std::string();
  int n = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, large.data(),
                              static_cast<int>(large.size()), nullptr, 0, nullptr, nullptr);
  if (n == 0) return std::nullopt;
  std::string texte(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, large.data(), static_cast<int>(large.size()),
                      texte.data(), n, nullptr, nullptr);
  return texte;
}

// "D:P(A;;FA;;;<user SID>)": a protected access list with one entry, full access for the user
// this process runs as. Empty when the user cannot be read.
std::wstring acces_utilisateur_seul() {
  HANDLE jeton = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &jeton)) return {};
  DWORD taille = 0;
  GetTokenInformation(jeton, TokenUser, nullptr, 0, &taille);
  std::vector<unsigned char> tampon(taille);
  std::wstring sddl;
  if (taille != 0 && GetTokenInformation(jeton, TokenUser, tampon.data(), taille, &taille)) {
    wchar_t* sid = nullptr;
    if (ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(tampon.data())->User.Sid, &sid)) {
      sddl = std::wstring(L"D:P(A;;FA;;;") + sid + L")";
      LocalFree(sid);
    }
  }
  CloseHandle(jeton);
  return sddl;
}

std::optional<std::filesystem::path> variable_chemin(const char* nom) {
  auto v = variable_environnement(nom);
  if (!v) return std::nullopt;
  return std::filesystem::path(*v);
}

}  // namespace

std::optional<std::u8string> variable_environnement(const char* nom) {
  const std::wstring nom_large = large_depuis_utf8(nom);
  std::wstring valeur(256, L'\0');
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    DWORD n = GetEnvironmentVariableW(nom_large.c_str(), valeur.data(),
                                      static_cast<DWORD>(valeur.size()));
    if (n == 0) return std::nullopt;  // unset, or set to the empty string
    if (n < valeur.size()) {
      valeur.resize(n);
      break;
    }
    valeur.resize(n);  // n counts the terminating zero when the buffer is too small
  }
  // A lone surrogate has no UTF-8 form: the value counts as not set.
  auto utf8 = utf8_depuis_large(valeur);
  if (!utf8) return std::nullopt;
  return std::u8string(utf8->begin(), utf8->end());
}

bool definir_variable_environnement(const char* nom, const std::optional<std::u8string>& valeur) {
  const std::wstring nom_large = large_depuis_utf8(nom);
  if (!valeur) return SetEnvironmentVariableW(nom_large.c_str(), nullptr) != 0;
  const std::wstring v = large_depuis_utf8(
      std::string_view(reinterpret_cast<const char*>(valeur->data()), valeur->size()));
  return SetEnvironmentVariableW(nom_large.c_str(), v.c_str()) != 0;
}

std::filesystem::path dossier_temporaire() {
  wchar_t tampon[MAX_PATH + 2];
  DWORD n = GetTempPathW(MAX_PATH + 2, tampon);
  if (n == 0 || n > MAX_PATH + 1) return std::filesystem::path(L"C:\\Windows\\Temp");
  std::filesystem::path p(std::wstring(tampon, n));
  // GetTempPathW ends with a separator; without it, paths compare and print as elsewhere.
  if (!p.has_filename()) p = p.parent_path();
  return p;
}

std::optional<std::filesystem::path> dossier_documents_bureau() {
  auto profil = variable_chemin("USERPROFILE");
  if (!profil) return std::nullopt;
  // Explorer's "Documents": moved into OneDrive by its folder backup (the default on many new
  // PCs) or elsewhere by the user, it is not always %USERPROFILE%\Documents. A USERPROFILE that
  // is not this user's profile (a test's, a redirected session's) keeps its own Documents.
  PWSTR connu = nullptr;
  std::optional<std::filesystem::path> documents, vrai_profil;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Profile, 0, nullptr, &connu)))
    vrai_profil = std::filesystem::path(connu);
  CoTaskMemFree(connu);
  connu = nullptr;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &connu)))
    documents = std::filesystem::path(connu);
  CoTaskMemFree(connu);
  std::error_code ec;
  if (documents && vrai_profil && std::filesystem::equivalent(*vrai_profil, *profil, ec))
    return documents;
  return *profil / "Documents";
}

std::optional<std::filesystem::path> dossier_donnees_local() {
  return variable_chemin("LOCALAPPDATA");
}

std::string lancer_ouvreur(const std::u8string& cible) {
  const std::wstring fichier = large_depuis_utf8(
      std::string_view(reinterpret_cast<const char*>(cible.data()), cible.size()));
  // The path or URL is handed to the shell's association as one item: no command line is
  // built, so nothing in it can be read as an option or a second command.
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
  info.lpVerb = L"open";
  info.lpFile = fichier.c_str();
  info.nShow = SW_SHOWNORMAL;
  // Some shell handlers are COM objects; the thread may already be initialised (any model).
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  const bool ok = ShellExecuteExW(&info) != FALSE;
  const DWORD erreur = GetLastError();
  if (SUCCEEDED(com)) CoUninitialize();
  return ok ? std::string() : texte_erreur(static_cast<int>(erreur));
}

// Opens (or creates) a file; `prive`: when created, a protected access list that grants the
// current user alone, instead of what the folder would pass down. On failure the handle is
// INVALID_HANDLE_VALUE and `erreur` holds the system's code.
static HANDLE ouvrir_fichier(const std::filesystem::path& chemin, DWORD acces, DWORD disposition,
                             bool prive, DWORD& erreur) {
  SECURITY_ATTRIBUTES attributs{};
  PSECURITY_DESCRIPTOR descripteur = nullptr;
  if (prive) {
    const std::wstring sddl = acces_utilisateur_seul();
    if (!sddl.empty() && ConvertStringSecurityDescriptorToSecurityDescriptorW(
                             sddl.c_str(), SDDL_REVISION_1, &descripteur, nullptr)) {
      attributs.nLength = sizeof attributs;
      attributs.lpSecurityDescriptor = descripteur;
    }
  }
  HANDLE f = CreateFileW(chemin.c_str(), acces, 0, descripteur ? &attributs : nullptr, disposition,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  erreur = GetLastError();
  if (descripteur) LocalFree(descripteur);
  return f;
}

std::string ajouter_au_fichier(const std::filesystem::path& cible, std::string_view octets) {
  DWORD erreur_creation = 0;
  HANDLE f = ouvrir_fichier(cible, FILE_APPEND_DATA, OPEN_ALWAYS, true, erreur_creation);
  if (f == INVALID_HANDLE_VALUE) return texte_erreur(static_cast<int>(erreur_creation));
  std::size_t ecrits = 0;
  while (ecrits < octets.size()) {
    const DWORD morceau =
        static_cast<DWORD>(std::min<std::size_t>(octets.size() - ecrits, 1u << 30));
    DWORD n = 0;
    if (!WriteFile(f, octets.data() + ecrits, morceau, &n, nullptr)) {
      const DWORD e = GetLastError();
      CloseHandle(f);
      return texte_erreur(static_cast<int>(e));
    }
    ecrits += n;
  }
  const bool vide = FlushFileBuffers(f) != 0;
  const DWORD e = GetLastError();
  CloseHandle(f);
  if (!vide) return texte_erreur(static_cast<int>(e));
  return {};
}

std::string ecrire_fichier_atomique(const std::filesystem::path& cible, std::string_view octets,
                                    bool prive) {
  unsigned char alea[6];
  octets_aleatoires(alea);
  std::wstring suffixe = L".tmp-";
  for (unsigned char o : alea) {
    suffixe += L"0123456789abcdef"[o >> 4];
    suffixe += L"0123456789abcdef"[o & 15];
  }
  std::filesystem::path temporaire = cible;
  temporaire += suffixe;
  DWORD erreur_creation = 0;
  HANDLE f = ouvrir_fichier(temporaire, GENERIC_WRITE, CREATE_NEW, prive, erreur_creation);
  if (f == INVALID_HANDLE_VALUE) return texte_erreur(static_cast<int>(erreur_creation));
  auto echec = [&](DWORD e) {
    if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
    DeleteFileW(temporaire.c_str());
    return texte_erreur(static_cast<int>(e));
  };
  std::size_t ecrits = 0;
  while (ecrits < octets.size()) {
    const DWORD morceau =
        static_cast<DWORD>(std::min<std::size_t>(octets.size() - ecrits, 1u << 30));
    DWORD n = 0;
    if (!WriteFile(f, octets.data() + ecrits, morceau, &n, nullptr)) return echec(GetLastError());
    ecrits += n;
  }
  if (!FlushFileBuffers(f)) return echec(GetLastError());
  if (!CloseHandle(f)) {
    f = INVALID_HANDLE_VALUE;
    return echec(GetLastError());
  }
  f = INVALID_HANDLE_VALUE;
  // Replaces the target in one step; write-through: the move is on disk when it returns.
  if (!MoveFileExW(temporaire.c_str(), cible.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return echec(GetLastError());
  }
  return {};
}

namespace {

// Bytes sealed or unsealed by the data protection API; nullopt with the system's reason.
std::optional<std::string> protection(std::string_view entree, bool sceller, std::string& erreur) {
  DATA_BLOB in{static_cast<DWORD>(entree.size()),
               reinterpret_cast<BYTE*>(const_cast<char*>(entree.data()))};
  DATA_BLOB out{};
  const BOOL ok = sceller ? CryptProtectData(&in, L"TALMEO Verolan", nullptr, nullptr, nullptr,
                                             CRYPTPROTECT_UI_FORBIDDEN, &out)
                          : CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr,
                                               CRYPTPROTECT_UI_FORBIDDEN, &out);
  if (!ok) {
    erreur = texte_erreur(static_cast<int>(GetLastError()));
    return std::nullopt;
  }
  std::string resultat(reinterpret_cast<const char*>(out.pbData), out.cbData);
  SecureZeroMemory(out.pbData, out.cbData);
  LocalFree(out.pbData);
  return resultat;
}

}  // namespace

std::string ecrire_secret_utilisateur(const std::filesystem::path& fichier,
                                      std::string_view secret) {
  std::string erreur;
  auto scelle = protection(secret, true, erreur);
  if (!scelle) return erreur;
  std::error_code ec;
  std::filesystem::create_directories(fichier.parent_path(), ec);
  if (ec) return texte_erreur(ec.value());
  return ecrire_fichier_atomique(fichier, *scelle, true);
}

std::optional<std::string> lire_secret_utilisateur(const std::filesystem::path& fichier,
                                                   std::string& erreur) {
  erreur.clear();
  HANDLE f = CreateFileW(fichier.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    if (e != ERROR_FILE_NOT_FOUND && e != ERROR_PATH_NOT_FOUND) {
      erreur = texte_erreur(static_cast<int>(e));
    }
    return std::nullopt;
  }
  std::string contenu;
  char tampon[4096];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(f, tampon, sizeof tampon, &n, nullptr)) {
      erreur = texte_erreur(static_cast<int>(GetLastError()));
      CloseHandle(f);
      return std::nullopt;
    }
    if (n == 0) break;
    contenu.append(tampon, n);
    if (contenu.size() > 65536) {
      erreur = "fichier de clé invalide";
      CloseHandle(f);
      return std::nullopt;
    }
  }
  CloseHandle(f);
  return protection(contenu, false, erreur);
}

std::string description_protection_secret() {
  return "protégée par Windows pour votre seul compte utilisateur (DPAPI)";
}

DateHeureLocale date_heure_locale() {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

std::string nom_machine() {
  wchar_t nom[256];
  DWORD taille = 256;
  if (!GetComputerNameExW(ComputerNameDnsHostname, nom, &taille)) return {};
  return utf8_depuis_large(std::wstring_view(nom, taille)).value_or(std::string());
}

void octets_aleatoires(std::span<unsigned char> tampon) {
  std::size_t fait = 0;
  while (fait < tampon.size()) {
    const ULONG morceau =
        static_cast<ULONG>(std::min<std::size_t>(tampon.size() - fait, ULONG_MAX));
    NTSTATUS statut =
        BCryptGenRandom(nullptr, tampon.data() + fait, morceau, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (statut < 0) {
      throw std::runtime_error("Source aléatoire indisponible : NTSTATUS " +
                               std::to_string(statut));
    }
    fait += morceau;
  }
}

std::string texte_erreur(int code) {
  wchar_t* message = nullptr;
  DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  std::wstring texte;
  if (n != 0 && message != nullptr) texte.assign(message, n);
  if (message != nullptr) LocalFree(message);
  // System messages end with ".\r\n"; the caller puts them inside its own sentence.
  while (!texte.empty() && (texte.back() == L'\r' || texte.back() == L'\n' || texte.back() == L' '))
    texte.pop_back();
  auto utf8 = utf8_depuis_large(texte);
  if (!utf8 || utf8->empty()) return "erreur " + std::to_string(code);
  return *utf8;
}

}  // namespace talmeo::platform
