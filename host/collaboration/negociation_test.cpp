// Accept-Encoding and If-None-Match as sent by browsers, and as a hostile peer could send them.
#include "collaboration/negociation.h"

#include <gtest/gtest.h>

namespace talmeo::collaboration {
namespace {

TEST(Negociation, AccepteGzip) {
  const struct {
    const char* valeur;
    bool gzip;
  } cas[] = {
      {"gzip, deflate, br, zstd", true},  // what browsers send
      {"GZIP", true},
      {"x-gzip", true},
      {"br;q=1.0, gzip ; q=0.8", true},
      {"gzip;q=0.001", true},
      {"gzip;Q=1.000", true},
      {"*", true},
      {" , ,gzip", true},
      {"gzip;q=0", false},
      {"gzip; q=0.000", false},
      {"gzip;q=0, *", false},  // an explicit refusal wins over "*"
      {"*, gzip;q=0", false},
      {"gzip, gzip;q=0", false},  // named twice: the lower weight counts
      {"*;q=0", false},
      {"", false},
      {"identity", false},
      {"deflate", false},
      {"gzipx, xgzip", false},
      // malformed entries are ignored
      {"gzip;q=1.5", false},
      {"gzip;q=2", false},
      {"gzip;q=0.1234", false},
      {"gzip;q=", false},
      {"gzip;q=abc", false},
      {"gzip;q=0.5;q=1", false},
      {"gzip;level=9", false},
      {"gzip;", false},
      {"gz\"ip", false},
      {";q=1", false},
      {"deflate;q=abc, gzip", true},
  };
  for (const auto& c : cas) EXPECT_EQ(accepte_gzip(c.valeur), c.gzip) << c.valeur;
}

TEST(Negociation, EtiquetteCorrespond) {
  const std::string etiquette = "W/\"abc.12\"";
  const struct {
    const char* valeur;
    bool correspond;
  } cas[] = {
      {"W/\"abc.12\"", true},
      {"\"abc.12\"", true},  // weak comparison: W/ ignored
      {"\"x\", W/\"abc.12\"", true},
      {" \"x\" ,, \"abc.12\" ", true},
      {"*", true},
      {"  *  ", true},
      {"\"abc.1\"", false},
      {"\"abc.12\"x", false},
      {"abc.12", false},
      {"\"abc.12", false},
      {"w/\"abc.12\"", false},
      {"*, \"abc.12\"", false},
      {"\"a b\", \"abc.12\"", false},  // a malformed list matches nothing
      {"", false},
      {"\"\"", false},
  };
  for (const auto& c : cas) {
    EXPECT_EQ(etiquette_correspond(c.valeur, etiquette), c.correspond) << c.valeur;
  }
  EXPECT_TRUE(etiquette_correspond("W/\"q\"", "\"q\""));
  EXPECT_FALSE(etiquette_correspond("*", ""));
}

}  // namespace
}  // namespace talmeo::collaboration
