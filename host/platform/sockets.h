// The socket facilities that differ between Linux and Windows: opening a TCP listener,
// accepting, blocking mode, timeouts, receive/send, half-close and close, and the UDP
// route probe used to learn the machine's local address. Nothing else in the host
// includes <sys/socket.h> or <winsock2.h>. All functions are thread-safe; a given socket
// must not be closed by one thread while another uses it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace talmeo::platform {

// Native socket handle (an int on POSIX, a SOCKET on Windows), widened to one type.
using Socket = std::intptr_t;
inline constexpr Socket kSocketInvalide = -1;

// Result of an operation that yields a socket: the socket, or the system error code.
struct SocketOuErreur {
  Socket socket = kSocketInvalide;
  int erreur = 0;
  bool ok() const { return socket != kSocketInvalide; }
};

// Opens a TCP listener on 0.0.0.0:port (0 lets the system choose) with the given backlog.
// The address is not shared with another live listener.
SocketOuErreur ouvrir_ecoute(std::uint16_t port, int backlog);

// Port the socket is bound to; nullopt with *erreur set on failure.
std::optional<std::uint16_t> port_local(Socket s, int* erreur);

// Switches blocking mode; returns 0 or the system error code.
int mettre_non_bloquant(Socket s, bool non_bloquant);

// Waits at most `millisecondes` until the socket has something to read (for a listener:
// a connection to accept). False only on timeout.
bool attendre_lisible(Socket s, int millisecondes);

enum class EtatAcceptation { Connexion, RienEnAttente, Erreur };
struct Acceptation {
  EtatAcceptation etat = EtatAcceptation::Erreur;
  Socket socket = kSocketInvalide;  // in blocking mode, whatever the listener's mode
  std::string adresse;              // the peer's address (dotted IPv4), empty when unknown
};
Acceptation accepter(Socket ecoute);

// Receive and send timeouts in milliseconds; returns false when either cannot be set.
bool regler_delais(Socket s, int millisecondes);

// Disables the small-segment delay on a TCP connection (best effort).
void envoyer_sans_delai(Socket s);

// Receives at most `taille` bytes: > 0 bytes received, 0 peer closed, < 0 error or timeout.
long recevoir(Socket s, char* tampon, std::size_t taille);

// Sends every part, in order, as one gathered write where possible; false on any error.
// Never raises a signal when the peer has gone.
bool envoyer_tout(Socket s, std::initializer_list<std::string_view> parties);

// As envoyer_tout, but gives up (false) once `delai_ms` milliseconds have passed in all,
// however slowly the peer reads.
bool envoyer_tout_avant(Socket s, std::initializer_list<std::string_view> parties, int delai_ms);

// Wakes whatever thread waits on this connection (receive or send fail at once); the socket
// must still be closed by its owner.
void interrompre(Socket s);

// Ends the sending side (the peer reads end of stream); the socket stays open for reading.
void fermer_ecriture(Socket s);

void fermer(Socket s);

// Opens a blocking TCP connection to ip:port (dotted IPv4), from `source` when given (another
// loopback address stands for another device). For tests and benchmarks on the loopback address.
SocketOuErreur connecter(const char* ip, std::uint16_t port, const char* source = nullptr);

// Opens a UDP socket on 0.0.0.0:0, connects it to ip:port and returns the local IPv4
// address the system chose for that route. A UDP connect sends no packet.
std::optional<std::array<std::uint8_t, 4>> adresse_source_vers(const char* ip, std::uint16_t port);

}  // namespace talmeo::platform
