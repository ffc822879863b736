// Reading of the two request headers that let a phone avoid downloading the copy again:
// Accept-Encoding (may the answer be gzip-compressed?) and If-None-Match (does the phone
// already hold the current content?). Both values come from anyone on the network: every
// malformed part counts as absent, so a doubtful request gets the plain, whole answer.
// Pure functions; thread-safe.
#pragma once

#include <string_view>

namespace talmeo::collaboration {

// True when an Accept-Encoding value accepts gzip: an entry "gzip" (or its alias "x-gzip")
// with a weight above 0, or, without such an entry, "*" with a weight above 0. An explicit
// weight of 0 on gzip refuses it, whatever "*" says; an entry with a malformed weight is
// ignored.
bool accepte_gzip(std::string_view accept_encoding);

// True when an If-None-Match value ("*" or a comma-separated list of entity tags, each
// optionally weak) matches `etiquette` by weak comparison (the "W/" prefixes are ignored).
// A value that is not a well-formed list never matches.
bool etiquette_correspond(std::string_view if_none_match, std::string_view etiquette);

}  // namespace talmeo::collaboration
