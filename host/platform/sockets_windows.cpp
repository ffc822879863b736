// Windows side of the socket layer, on Winsock 2. Error codes are WSAGetLastError() values,
// which texte_erreur() turns into the system's text.
// Windows headers in this order: <winsock2.h> before <windows.h>, <windows.h> before the others.
// clang-format off
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <winsock2.h>
#include <ws2tcpip.h>
// clang-format on

#include <algorithm>
#include <chrono>
#include <climits>
#include <string>
#include <vector>

#include "platform/sockets.h"

namespace talmeo::platform {
namespace {

// Winsock must be started once per process before any other call; it stays started until
// the process ends (the system releases it then).
int demarrer_winsock() {
  static const int erreur = [] {
    WSADATA donnees{};
    return WSAStartup(MAKEWORD(2, 2), &donnees);
  }();
  return erreur;
}

SOCKET natif(Socket s) { return static_cast<SOCKET>(s); }
Socket large(SOCKET s) { return s == INVALID_SOCKET ? kSocketInvalide : static_cast<Socket>(s); }

sockaddr_in adresse_ipv4(std::uint32_t hote_ordre_reseau, std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = hote_ordre_reseau;
  return a;
}

// A socket that child processes do not inherit (the opener is such a child).
SocketOuErreur nouvelle_socket(int type, int protocole) {
  if (int e = demarrer_winsock(); e != 0) return {kSocketInvalide, e};
  SOCKET s = WSASocketW(AF_INET, type, protocole, nullptr, 0,
                        WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) return {kSocketInvalide, WSAGetLastError()};
  return {large(s), 0};
}

// The parts as gathered-write buffers. WSABUF lengths are 32-bit: a larger part is sent as
// several buffers.
std::vector<WSABUF> decouper(std::initializer_list<std::string_view> parties) {
  std::vector<WSABUF> tampons;
  tampons.reserve(parties.size());
  for (auto p : parties) {
    for (std::size_t debut = 0; debut < p.size(); debut += ULONG_MAX) {
      const auto longueur = static_cast<ULONG>(std::min<std::size_t>(p.size() - debut, ULONG_MAX));
      tampons.push_back({longueur, const_cast<char*>(p.data() + debut)});
    }
  }
  return tampons;
}

// Moves past `envoyes` bytes: whole buffers are skipped, a partly sent one is shortened.
void avancer(std::vector<WSABUF>& tampons, std::size_t& i, std::size_t envoyes) {
  while (i < tampons.size() && envoyes >= tampons[i].len) envoyes -= tampons[i++].len;
  if (i < tampons.size()) {
    tampons[i].buf += envoyes;
    tampons[i].len -= static_cast<ULONG>(envoyes);
  }
}

}  // namespace

SocketOuErreur ouvrir_ecoute(std::uint16_t port, int backlog) {
  auto r = nouvelle_socket(SOCK_STREAM, IPPROTO_TCP);
  if (!r.ok()) return r;
  SOCKET s = natif(r.socket);
  // Windows lets a second socket with SO_REUSEADDR steal a bound port; the exclusive flag
  // forbids that, so two servers can never share the port.
  BOOL un = TRUE;
  ::setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&un), sizeof un);
  sockaddr_in a = adresse_ipv4(htonl(INADDR_ANY), port);
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(s, backlog) != 0) {
    int e = WSAGetLastError();
    ::closesocket(s);
    return {kSocketInvalide, e};
  }
  return r;
}

std::optional<std::uint16_t> port_local(Socket s, int* erreur) {
  sockaddr_in a{};
  int n = sizeof a;
  if (::getsockname(natif(s), reinterpret_cast<sockaddr*>(&a), &n) != 0) {
    if (erreur) *erreur = WSAGetLastError();
    return std::nullopt;
  }
  return ntohs(a.sin_port);
}

int mettre_non_bloquant(Socket s, bool non_bloquant) {
  u_long mode = non_bloquant ? 1 : 0;
  if (::ioctlsocket(natif(s), FIONBIO, &mode) != 0) return WSAGetLastError();
  return 0;
}

bool attendre_lisible(Socket s, int millisecondes) {
  fd_set lisibles;
  FD_ZERO(&lisibles);
  FD_SET(natif(s), &lisibles);
  timeval tv{};
  tv.tv_sec = millisecondes / 1000;
  tv.tv_usec = (millisecondes % 1000) * 1000;
  int n = ::select(0, &lisibles, nullptr, nullptr, &tv);
  // An error reports true so that the caller's next call sees it.
  return n != 0;
}

Acceptation accepter(Socket ecoute) {
  sockaddr_in pair{};
  int n = sizeof pair;
  SOCKET c = ::accept(natif(ecoute), reinterpret_cast<sockaddr*>(&pair), &n);
  if (c == INVALID_SOCKET) {
    if (WSAGetLastError() == WSAEWOULDBLOCK)
      return {EtatAcceptation::RienEnAttente, kSocketInvalide, {}};
    return {EtatAcceptation::Erreur, kSocketInvalide, {}};
  }
  // A socket accepted from a non-blocking listener is non-blocking too on Windows; the
  // connection code expects blocking reads bounded by the timeouts.
  u_long bloquant = 0;
  if (::ioctlsocket(c, FIONBIO, &bloquant) != 0) {
    ::closesocket(c);
    return {EtatAcceptation::Erreur, kSocketInvalide, {}};
  }
  char texte[INET_ADDRSTRLEN] = {};
  const bool connue =
      pair.sin_family == AF_INET && ::inet_ntop(AF_INET, &pair.sin_addr, texte, sizeof texte);
  return {EtatAcceptation::Connexion, large(c), connue ? std::string(texte) : std::string()};
}

bool regler_delais(Socket s, int millisecondes) {
  // A DWORD of milliseconds here: a timeval would be read as its first bytes, a few ms.
  DWORD ms = static_cast<DWORD>(std::max(millisecondes, 0));
  bool ok = ::setsockopt(natif(s), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&ms),
                         sizeof ms) == 0;
  ok = ::setsockopt(natif(s), SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&ms),
                    sizeof ms) == 0 &&
       ok;
  return ok;
}

void envoyer_sans_delai(Socket s) {
  BOOL un = TRUE;
  ::setsockopt(natif(s), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&un), sizeof un);
}

long recevoir(Socket s, char* tampon, std::size_t taille) {
  const int n =
      ::recv(natif(s), tampon, static_cast<int>(std::min<std::size_t>(taille, INT_MAX)), 0);
  return n == SOCKET_ERROR ? -1 : static_cast<long>(n);
}

bool envoyer_tout(Socket s, std::initializer_list<std::string_view> parties) {
  auto tampons = decouper(parties);
  std::size_t i = 0;
  while (i < tampons.size()) {
    DWORD envoyes = 0;
    if (::WSASend(natif(s), tampons.data() + i, static_cast<DWORD>(tampons.size() - i), &envoyes, 0,
                  nullptr, nullptr) != 0) {
      return false;
    }
    avancer(tampons, i, envoyes);
  }
  return true;
}

bool envoyer_tout_avant(Socket s, std::initializer_list<std::string_view> parties, int delai_ms) {
  using horloge = std::chrono::steady_clock;
  const auto limite = horloge::now() + std::chrono::milliseconds(delai_ms);
  auto tampons = decouper(parties);
  std::size_t i = 0;
  while (i < tampons.size()) {
    const auto reste_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(limite - horloge::now()).count();
    if (reste_ms <= 0) return false;
    // Each send waits at most for what is left of the whole delay (a DWORD of ms here).
    const DWORD ms = static_cast<DWORD>(std::min<long long>(reste_ms, 0x7FFFFFFF));
    ::setsockopt(natif(s), SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&ms), sizeof ms);
    DWORD envoyes = 0;
    if (::WSASend(natif(s), tampons.data() + i, static_cast<DWORD>(tampons.size() - i), &envoyes, 0,
                  nullptr, nullptr) != 0) {
      const int e = WSAGetLastError();
      if (e == WSAEINTR || e == WSAEWOULDBLOCK) continue;
      return false;
    }
    avancer(tampons, i, envoyes);
  }
  return true;
}

void interrompre(Socket s) {
  // Both directions shut, and any receive or send in progress on another thread cancelled:
  // on Windows a shutdown alone does not wake a blocked recv.
  ::shutdown(natif(s), SD_BOTH);
  ::CancelIoEx(reinterpret_cast<HANDLE>(natif(s)), nullptr);
}

void fermer_ecriture(Socket s) { ::shutdown(natif(s), SD_SEND); }

void fermer(Socket s) {
  if (s != kSocketInvalide) ::closesocket(natif(s));
}

SocketOuErreur connecter(const char* ip, std::uint16_t port, const char* source) {
  if (int e = demarrer_winsock(); e != 0) return {kSocketInvalide, e};
  in_addr hote{};
  if (::inet_pton(AF_INET, ip, &hote) != 1) return {kSocketInvalide, WSAEINVAL};
  in_addr depuis{};
  if (source != nullptr && ::inet_pton(AF_INET, source, &depuis) != 1)
    return {kSocketInvalide, WSAEINVAL};
  auto r = nouvelle_socket(SOCK_STREAM, IPPROTO_TCP);
  if (!r.ok()) return r;
  if (source != nullptr) {
    sockaddr_in locale = adresse_ipv4(depuis.s_addr, 0);
    if (::bind(natif(r.socket), reinterpret_cast<sockaddr*>(&locale), sizeof locale) != 0) {
      int e = WSAGetLastError();
      ::closesocket(natif(r.socket));
      return {kSocketInvalide, e};
    }
  }
  sockaddr_in a = adresse_ipv4(hote.s_addr, port);
  if (::connect(natif(r.socket), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    int e = WSAGetLastError();
    ::closesocket(natif(r.socket));
    return {kSocketInvalide, e};
  }
  return r;
}

std::optional<std::array<std::uint8_t, 4>> adresse_source_vers(const char* ip, std::uint16_t port) {
  if (demarrer_winsock() != 0) return std::nullopt;
  in_addr cible{};
  if (::inet_pton(AF_INET, ip, &cible) != 1) return std::nullopt;
  auto r = nouvelle_socket(SOCK_DGRAM, IPPROTO_UDP);
  if (!r.ok()) return std::nullopt;
  SOCKET s = natif(r.socket);
  sockaddr_in locale = adresse_ipv4(htonl(INADDR_ANY), 0);
  sockaddr_in distante = adresse_ipv4(cible.s_addr, port);
  std::optional<std::array<std::uint8_t, 4>> resultat;
  if (::bind(s, reinterpret_cast<sockaddr*>(&locale), sizeof locale) == 0 &&
      ::connect(s, reinterpret_cast<sockaddr*>(&distante), sizeof distante) == 0) {
    sockaddr_in lue{};
    int n = sizeof lue;
    if (::getsockname(s, reinterpret_cast<sockaddr*>(&lue), &n) == 0 && lue.sin_family == AF_INET) {
      std::uint32_t h = ntohl(lue.sin_addr.s_addr);
      resultat = std::array<std::uint8_t, 4>{
          static_cast<std::uint8_t>(h >> 24), static_cast<std::uint8_t>(h >> 16),
          static_cast<std::uint8_t>(h >> 8), static_cast<std::uint8_t>(h)};
    }
  }
  ::closesocket(s);
  return resultat;
}

}  // namespace talmeo::platform
