// The shared part of the snapshot route's answer (structure, tables and tombstones, already
// written as JSON), kept between requests so that phones polling an unchanged copy cost no
// new encoding, and its gzip form, compressed once and only when a phone asks for it. The
// per-caller part of the answer (account, revision) is small and made for each request;
// the gzip helpers below let it be compressed alone and joined to the shared part.
// A CopieServie is immutable once made, except for its compressed form, which is made at
// most once under its own once_flag: thread-safe, shared by answers still being written.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "collaboration/tables_copie.h"

namespace talmeo::collaboration {

class CopieServie {
 public:
  // Encodes `<structure>,"tables":<tables>,"tombstones":<tombstones>}`: the end of the
  // snapshot answer after its `"structure":` key.
  CopieServie(const nlohmann::json& structure, const TablesCopie& tables,
              const nlohmann::json& tombstones);

  const std::string& texte() const { return texte_; }
  std::uint32_t crc() const { return crc_; }  // CRC-32 of texte()
  // Content fingerprint (16 hex digits and the length): equal texts give equal ones.
  const std::string& empreinte() const { return empreinte_; }
  // texte() as raw deflate data ending with the final block; made on first call.
  const std::string& compresse() const;

 private:
  std::string texte_;
  std::uint32_t crc_ = 0;
  std::string empreinte_;
  mutable std::once_flag compression_;
  mutable std::string compresse_;
};

// Fingerprint of a small text: 16 hex digits (CRC-32 and Adler-32) and its length.
std::string empreinte(std::string_view texte);
std::uint32_t crc32_texte(std::string_view texte, std::uint32_t depart = 0);
// CRC-32 of A followed by B, from the CRC-32 of each and B's length.
std::uint32_t crc32_suite(std::uint32_t crc_a, std::uint32_t crc_b, std::uint64_t longueur_b);

// gzip member made of pieces compressed separately: gzip_debut gives the 10-byte header and
// the first piece as raw deflate blocks ending on a byte boundary (not final); pieces made
// by CopieServie::compresse follow (the last one holds the final block); gzip_fin gives the
// trailer from the CRC-32 and the length of everything compressed.
std::string gzip_debut(std::string_view premier);
std::string gzip_fin(std::uint32_t crc, std::uint64_t longueur);

}  // namespace talmeo::collaboration
