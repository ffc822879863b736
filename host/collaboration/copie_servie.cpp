#include "collaboration/copie_servie.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "collaboration/http_response.h"

namespace talmeo::collaboration {
namespace {

// Level 6 is zlib's default balance; the copy is compressed once per change of its content.
constexpr int kNiveauCompression = 6;
constexpr std::size_t kMorceauEntree = 1 << 20;

// Raw deflate (no zlib or gzip wrapper) of `texte`, appended to `sortie`. `final`: ends with
// the final block; otherwise ends with a sync flush, on a byte boundary, so that more
// deflate data may follow.
void deflate_brut(std::string_view texte, bool final, std::string& sortie) {
  z_stream z{};
  if (deflateInit2(&z, kNiveauCompression, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("compression indisponible");
  const std::size_t depart = sortie.size();
  sortie.resize(depart + deflateBound(&z, static_cast<uLong>(texte.size())) + 16);
  std::size_t lu = 0;
  int code = Z_OK;
  for (;;) {
    const std::size_t morceau = std::min(kMorceauEntree, texte.size() - lu);
    const bool dernier = lu + morceau == texte.size();
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(texte.data() + lu));
    z.avail_in = static_cast<uInt>(morceau);
    lu += morceau;
    const int vidage = !dernier ? Z_NO_FLUSH : final ? Z_FINISH : Z_SYNC_FLUSH;
    do {
      if (z.total_out + depart + 64 > sortie.size()) sortie.resize(sortie.size() * 2 + 64);
      z.next_out = reinterpret_cast<Bytef*>(sortie.data() + depart + z.total_out);
      z.avail_out =
          static_cast<uInt>(std::min<std::size_t>(sortie.size() - depart - z.total_out, 1u << 30));
      code = deflate(&z, vidage);
    } while (code == Z_OK && (z.avail_in > 0 || z.avail_out == 0));
    if (code == Z_STREAM_ERROR) break;
    if (dernier) break;
  }
  sortie.resize(depart + z.total_out);
  deflateEnd(&z);
  if (code == Z_STREAM_ERROR || (final && code != Z_STREAM_END))
    throw std::runtime_error("compression impossible");
}

std::uint32_t adler32_texte(std::string_view texte) {
  return static_cast<std::uint32_t>(adler32_z(
      adler32_z(0, nullptr, 0), reinterpret_cast<const Bytef*>(texte.data()), texte.size()));
}

std::string empreinte_de(std::uint32_t crc, std::uint32_t adler, std::size_t longueur) {
  char tampon[48];
  std::snprintf(tampon, sizeof tampon, "%08x%08x-%zx", static_cast<unsigned>(crc),
                static_cast<unsigned>(adler), longueur);
  return tampon;
}

}  // namespace

std::uint32_t crc32_texte(std::string_view texte, std::uint32_t depart) {
  return static_cast<std::uint32_t>(
      crc32_z(depart, reinterpret_cast<const Bytef*>(texte.data()), texte.size()));
}

std::uint32_t crc32_suite(std::uint32_t crc_a, std::uint32_t crc_b, std::uint64_t longueur_b) {
  return static_cast<std::uint32_t>(crc32_combine(crc_a, crc_b, static_cast<z_off_t>(longueur_b)));
}

std::string empreinte(std::string_view texte) {
  return empreinte_de(crc32_texte(texte), adler32_texte(texte), texte.size());
}

CopieServie::CopieServie(const nlohmann::json& structure, const TablesCopie& tables,
                         const nlohmann::json& tombstones) {
  texte_ = json_compact(structure);
  texte_ += R"(,"tables":)";
  tables.ecrire(texte_);
  texte_ += R"(,"tombstones":)";
  texte_ += json_compact(tombstones);
  texte_ += '}';
  crc_ = crc32_texte(texte_);
  empreinte_ = empreinte_de(crc_, adler32_texte(texte_), texte_.size());
}

const std::string& CopieServie::compresse() const {
  std::call_once(compression_, [this] {
    std::string sortie;  // a failure leaves nothing half made; the next call tries again
    deflate_brut(texte_, true, sortie);
    compresse_ = std::move(sortie);
  });
  return compresse_;
}

std::string gzip_debut(std::string_view premier) {
  // ID1 ID2, deflate, no flag, no time, no extra flag, unknown system.
  std::string sortie("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
  deflate_brut(premier, false, sortie);
  return sortie;
}

std::string gzip_fin(std::uint32_t crc, std::uint64_t longueur) {
  std::string fin(8, '\0');
  for (int i = 0; i < 4; ++i) {
    fin[i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
    fin[4 + i] = static_cast<char>((longueur >> (8 * i)) & 0xFF);
  }
  return fin;
}

}  // namespace talmeo::collaboration
