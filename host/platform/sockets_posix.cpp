/*
 * POSIX side of the socket layer, for IPv4 TCP and the Linux accept4 call. A Socket holds the int
 * descriptor itself, and failures come back as errno values. It covers opening a listener,
 * accepting, connecting with an optional source address, receiving, and sending gathered parts
 * until all bytes are out, with or without an overall deadline. Every socket is created
 * close-on-exec. adresse_source_vers asks the kernel which local address it would use to reach a
 * target.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <vector>

#include "platform/sockets.h"

namespace talmeo::platform {
namespace {

int natif(Socket s) { return static_cast<int>(s); }

// The host must already be in network order, but the port is given in host order and converted
// here.
sockaddr_in adresse_ipv4(std::uint32_t hote_ordre_reseau, std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = hote_ordre_reseau;
  return a;
}

}  // namespace

SocketOuErreur ouvrir_ecoute(std::uint16_t port, int backlog) {
  // SOCK_CLOEXEC keeps the listener out of any program started later through exec.
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return {kSocketInvalide, errno};
  // Lets a restarted server bind while old connections sit in TIME_WAIT; on Linux it does
  // not let two live listeners share the port.
  int un = 1;
  ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &un, sizeof un);
  sockaddr_in a = adresse_ipv4(htonl(INADDR_ANY), port);
  // listen is tried only if bind succeeded. errno is saved before close, because close may
  // overwrite it.
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(s, backlog) != 0) {
    int e = errno;
    ::close(s);
    return {kSocketInvalide, e};
  }
  return {s, 0};
}

// With port 0 given to ouvrir_ecoute, the system picks the port, and this reads which one it
// picked. erreur may be null.
std::optional<std::uint16_t> port_local(Socket s, int* erreur) {
  sockaddr_in a{};
  socklen_t n = sizeof a;
  if (::getsockname(natif(s), reinterpret_cast<sockaddr*>(&a), &n) != 0) {
    if (erreur) *erreur = errno;
    return std::nullopt;
  }
  return ntohs(a.sin_port);
}

// Returns 0 or the errno value. The other status flags are read first so that only O_NONBLOCK
// changes.
int mettre_non_bloquant(Socket s, bool non_bloquant) {
  int drapeaux = ::fcntl(natif(s), F_GETFL, 0);
  if (drapeaux < 0) return errno;
  drapeaux = non_bloquant ? (drapeaux | O_NONBLOCK) : (drapeaux & ~O_NONBLOCK);
  if (::fcntl(natif(s), F_SETFL, drapeaux) != 0) return errno;
  return 0;
}

// Returns false only on a timeout. A negative millisecondes makes poll wait without limit.
bool attendre_lisible(Socket s, int millisecondes) {
  pollfd p{natif(s), POLLIN, 0};
  int n = ::poll(&p, 1, millisecondes);
  // An error reports true so that the caller's next call sees it.
  return n != 0;
}

Acceptation accepter(Socket ecoute) {
  // accept4 without SOCK_NONBLOCK gives a blocking socket whatever the listener's mode.
  sockaddr_in pair{};
  socklen_t n = sizeof pair;
  int c = ::accept4(natif(ecoute), reinterpret_cast<sockaddr*>(&pair), &n, SOCK_CLOEXEC);
  if (c >= 0) {
    char texte[INET_ADDRSTRLEN] = {};
    // The peer text stays empty when the address is not IPv4 or cannot be formatted, while the
    // connection itself is still returned.
    const bool connue =
        pair.sin_family == AF_INET && ::inet_ntop(AF_INET, &pair.sin_addr, texte, sizeof texte);
    return {EtatAcceptation::Connexion, c, connue ? std::string(texte) : std::string()};
  }
  // RienEnAttente can only happen when the listener was made non-blocking.
  if (errno == EAGAIN || errno == EWOULDBLOCK)
    return {EtatAcceptation::RienEnAttente, kSocketInvalide, {}};
  return {EtatAcceptation::Erreur, kSocketInvalide, {}};
}

// Both options are always attempted, because the second setsockopt comes before && ok. For
// example, 2500 ms gives tv_sec 2 and tv_usec 500000.
bool regler_delais(Socket s, int millisecondes) {
  timeval tv{};
  tv.tv_sec = millisecondes / 1000;
  tv.tv_usec = (millisecondes % 1000) * 1000;
  bool ok = ::setsockopt(natif(s), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0;
  ok = ::setsockopt(natif(s), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) == 0 && ok;
  return ok;
}

// Small writes go out at once instead of waiting to be merged. A failure is ignored.
void envoyer_sans_delai(Socket s) {
  int un = 1;
  ::setsockopt(natif(s), IPPROTO_TCP, TCP_NODELAY, &un, sizeof un);
}

// Returns the byte count, 0 when the peer closed, or -1 with errno set. Only EINTR is retried.
long recevoir(Socket s, char* tampon, std::size_t taille) {
  for (;;) {
    ssize_t n = ::recv(natif(s), tampon, taille, 0);
    if (n < 0 && errno == EINTR) continue;
    return static_cast<long>(n);
  }
}

// The string_views must stay alive until return. Empty parts are dropped, and the const_cast only
// satisfies iovec, since sendmsg reads the data.
bool envoyer_tout(Socket s, std::initializer_list<std::string_view> parties) {
  std::vector<iovec> iov;
  iov.reserve(parties.size());
  for (auto p : parties) {
    if (!p.empty()) iov.push_back({const_cast<char*>(p.data()), p.size()});
  }
  std::size_t i = 0;
  while (i < iov.size()) {
    msghdr m{};
    m.msg_iov = iov.data() + i;
    m.msg_iovlen = iov.size() - i;
    // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE failure instead of a SIGPIPE.
    ssize_t n = ::sendmsg(natif(s), &m, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // For parts of 10 and 20 bytes with n = 14, the first entry is skipped, reste becomes 4, and
    // the second entry restarts 4 bytes in with 16 left.
    auto reste = static_cast<std::size_t>(n);
    while (i < iov.size() && reste >= iov[i].iov_len) reste -= iov[i++].iov_len;
    if (i < iov.size()) {
      iov[i].iov_base = static_cast<char*>(iov[i].iov_base) + reste;
      iov[i].iov_len -= reste;
    }
  }
  return true;
}

// On a blocking socket, EAGAIN means the send timeout expired, so the loop goes back to the
// deadline check. The socket keeps the last SO_SNDTIMEO set here.
bool envoyer_tout_avant(Socket s, std::initializer_list<std::string_view> parties, int delai_ms) {
  using horloge = std::chrono::steady_clock;
  const auto limite = horloge::now() + std::chrono::milliseconds(delai_ms);
  std::vector<iovec> iov;
  iov.reserve(parties.size());
  for (auto p : parties) {
    if (!p.empty()) iov.push_back({const_cast<char*>(p.data()), p.size()});
  }
  std::size_t i = 0;
  while (i < iov.size()) {
    const auto reste_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(limite - horloge::now()).count();
    // This check also keeps a zero from reaching SO_SNDTIMEO, where a zero timeval means no
    // timeout at all. For example, 1500 ms with 400 ms spent leaves 1100, giving 1 s and 100000
    // µs.
    if (reste_ms <= 0) return false;
    // Each send waits at most for what is left of the whole delay.
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(reste_ms / 1000);
    tv.tv_usec = static_cast<suseconds_t>((reste_ms % 1000) * 1000);
    ::setsockopt(natif(s), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    msghdr m{};
    m.msg_iov = iov.data() + i;
    m.msg_iovlen = iov.size() - i;
    ssize_t n = ::sendmsg(natif(s), &m, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      return false;
    }
    auto reste = static_cast<std::size_t>(n);
    while (i < iov.size() && reste >= iov[i].iov_len) reste -= iov[i++].iov_len;
    if (i < iov.size()) {
      iov[i].iov_base = static_cast<char*>(iov[i].iov_base) + reste;
      iov[i].iov_len -= reste;
    }
  }
  return true;
}

// Shuts both directions but leaves the descriptor open. fermer must still be called.
void interrompre(Socket s) { ::shutdown(natif(s), SHUT_RDWR); }

// Half-close: the peer reads end of stream while this side can still receive.
void fermer_ecriture(Socket s) { ::shutdown(natif(s), SHUT_WR); }

void fermer(Socket s) {
  if (s != kSocketInvalide) ::close(natif(s));
}

// ip and source are dotted IPv4 text. Bad text gives EINVAL before any socket exists. Binding the
// source with port 0 fixes the outgoing address and leaves the port to the system.
SocketOuErreur connecter(const char* ip, std::uint16_t port, const char* source) {
  in_addr hote{};
  if (::inet_pton(AF_INET, ip, &hote) != 1) return {kSocketInvalide, EINVAL};
  in_addr depuis{};
  if (source != nullptr && ::inet_pton(AF_INET, source, &depuis) != 1)
    return {kSocketInvalide, EINVAL};
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return {kSocketInvalide, errno};
  if (source != nullptr) {
    sockaddr_in locale = adresse_ipv4(depuis.s_addr, 0);
    if (::bind(s, reinterpret_cast<sockaddr*>(&locale), sizeof locale) != 0) {
      int e = errno;
      ::close(s);
      return {kSocketInvalide, e};
    }
  }
  sockaddr_in a = adresse_ipv4(hote.s_addr, port);
  if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    int e = errno;
    ::close(s);
    return {kSocketInvalide, e};
  }
  return {s, 0};
}

std::optional<std::array<std::uint8_t, 4>> adresse_source_vers(const char* ip, std::uint16_t port) {
  in_addr cible{};
  if (::inet_pton(AF_INET, ip, &cible) != 1) return std::nullopt;
  int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) return std::nullopt;
  sockaddr_in locale = adresse_ipv4(htonl(INADDR_ANY), 0);
  sockaddr_in distante = adresse_ipv4(cible.s_addr, port);
  std::optional<std::array<std::uint8_t, 4>> resultat;
  if (::bind(s, reinterpret_cast<sockaddr*>(&locale), sizeof locale) == 0 &&
      ::connect(s, reinterpret_cast<sockaddr*>(&distante), sizeof distante) == 0) {
    sockaddr_in lue{};
    socklen_t n = sizeof lue;
    if (::getsockname(s, reinterpret_cast<sockaddr*>(&lue), &n) == 0 && lue.sin_family == AF_INET) {
      std::uint32_t h = ntohl(lue.sin_addr.s_addr);
      resultat = std::array<std::uint8_t, 4>{
          static_cast<std::uint8_t>(h >> 24), static_cast<std::uint8_t>(h >> 16),
          static_cast<std::uint8_t>(h >> 8), static_cast<std::uint8_t>(h)};
    }
  }
  ::close(s);
  return resultat;
}

}  // namespace talmeo::platform
