// The signatures of tracker formats this player does not read. A MOD carries
// no mark at its start (and a 15-sample one none at all), so without this test
// a file of another format would be read as a 4-channel MOD and play as noise.
#include "sound/tracker_module.h"

#include <cstring>
#include <string_view>

namespace kro {

namespace {

using namespace std::string_view_literals;

// A mark at a fixed offset, and for the formats whose first mark is a common
// container word a second one beside it.
struct Signature {
  const char* format;
  size_t at;
  std::string_view mark;
  size_t secondAt;
  std::string_view second;
};

// Only marks of four bytes or more that a MOD's title or sample names are most
// unlikely to hold at that place; formats with weaker marks are left out.
constexpr Signature kSignatures[] = {
    {"IT", 0, "IMPM"sv, 0, {}},
    {"S3M", 44, "SCRM"sv, 0, {}},
    {"MTM", 0, "MTM\x10"sv, 0, {}},
    {"STM", 20, "!Scream!"sv, 0, {}},
    {"STM", 20, "BMOD2STM"sv, 0, {}},
    {"Oktalyzer", 0, "OKTASONG"sv, 0, {}},
    {"ULT", 0, "MAS_UTrack_V00"sv, 0, {}},
    {"FAR", 0, "FAR\xFE"sv, 0, {}},
    {"PTM", 44, "PTMF"sv, 0, {}},
    {"GDM", 0, "GDM\xFE"sv, 0, {}},
    {"IMF", 60, "IM10"sv, 0, {}},
    {"MDL", 0, "DMDL"sv, 0, {}},
    {"MT2", 0, "MT20"sv, 0, {}},
    {"DBM", 0, "DBM0"sv, 0, {}},
    {"DIGI", 0, "DIGI Booster module\0"sv, 0, {}},
    {"AMS", 0, "AMShdr\x1A"sv, 0, {}},
    {"AMF", 0, "ASYLUM Music Format V1.0"sv, 0, {}},
    {"AMF", 0, "AMF\x0A"sv, 0, {}},
    {"AMF", 0, "AMF\x0B"sv, 0, {}},
    {"AMF", 0, "AMF\x0C"sv, 0, {}},
    {"AMF", 0, "AMF\x0D"sv, 0, {}},
    {"AMF", 0, "AMF\x0E"sv, 0, {}},
    {"MED", 0, "MMD0"sv, 0, {}},
    {"MED", 0, "MMD1"sv, 0, {}},
    {"MED", 0, "MMD2"sv, 0, {}},
    {"MED", 0, "MMD3"sv, 0, {}},
    {"PSM", 0, "PSM\xFE"sv, 0, {}},
    {"PSM", 0, "PSM "sv, 8, "FILE"sv},
    {"DSM", 0, "RIFF"sv, 8, "DSMF"sv},
};

bool holds(const uint8_t* data, size_t size, size_t at, std::string_view mark) {
  if (mark.empty()) return true;
  return size >= at && size - at >= mark.size() && std::memcmp(data + at, mark.data(), mark.size()) == 0;
}

// 669 marks its files with two letters only ("if", or "JN" for the extended
// form), which a MOD title may well start with; the header after them is
// tested as well: at most 64 samples and 128 patterns, a loop order inside the
// order table, every order a pattern or the end mark, every break row inside
// a 64-row pattern.
bool is669(const uint8_t* data, size_t size) {
  constexpr size_t kSamplesAt = 110, kOrdersAt = 113, kBreaksAt = 369, kHeaderBytes = 497;
  constexpr int32_t kOrderEnd = 0xFF;
  if (size < kHeaderBytes || !(holds(data, size, 0, "if"sv) || holds(data, size, 0, "JN"sv))) return false;
  const int32_t samples = data[kSamplesAt], patterns = data[kSamplesAt + 1], loopOrder = data[kSamplesAt + 2];
  if (samples > 64 || patterns > 128 || loopOrder >= 128) return false;
  for (size_t i = 0; i < 128; ++i) {
    const int32_t order = data[kOrdersAt + i];
    if ((order >= patterns && order != kOrderEnd) || data[kBreaksAt + i] > 63) return false;
  }
  return true;
}

}  // namespace

const char* foreignModuleFormat(const uint8_t* data, size_t size) {
  if (data == nullptr) return nullptr;
  for (const Signature& s : kSignatures)
    if (holds(data, size, s.at, s.mark) && holds(data, size, s.secondAt, s.second)) return s.format;
  return is669(data, size) ? "669" : nullptr;
}

}  // namespace kro
