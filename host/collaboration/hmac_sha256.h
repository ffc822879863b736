// SHA-256 (FIPS 180-4) and HMAC-SHA-256 (RFC 2104), small and dependency-free so that the
// Linux and the Windows builds compute the very same sign-in proofs. Pure functions:
// thread-safe.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace talmeo::collaboration {

using Empreinte256 = std::array<std::uint8_t, 32>;

Empreinte256 sha256(std::string_view octets);
Empreinte256 hmac_sha256(std::string_view cle, std::string_view message);

// Lower-case hexadecimal of the HMAC-SHA-256 (64 characters).
std::string hmac_sha256_hex(std::string_view cle, std::string_view message);

}  // namespace talmeo::collaboration
