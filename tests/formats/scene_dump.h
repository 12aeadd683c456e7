// A canonical dump of every field of a World that a scene file carries, for
// the writer's round trips: a list of named values and the pictures, compared
// exactly, or within one quantum for quantised positions and by PSNR for
// pictures that went through JPEG 2000.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kro {

class World;

enum class DumpKind { Exact, Position };

struct DumpValue {
  std::string key;
  double value;
  DumpKind kind;
};

struct DumpPicture {
  std::string key;
  int32_t width;
  int32_t height;
  int32_t bytesPerTexel;
  std::vector<uint8_t> bytes;
};

struct SceneDump {
  std::vector<DumpValue> values;
  std::vector<DumpPicture> pictures;
};

struct DumpParts {
  bool layers = true;     // first-group meshes
  bool lightmaps = true;  // the Renderer's lightmap blocks
  bool marks = true;      // face marks and flags of the second group
  bool secondTextures = true;  // added objects' copyFlag and second texture ids
  bool materials = true;
  int32_t nameChars = 127;
};

SceneDump dumpScene(const World& w, const DumpParts& parts);

struct DumpTolerance {
  double position = 0.0;   // largest difference of a quantised position
  double minPsnr = 0.0;    // 0: pictures exact
};

// GoogleTest failures naming each differing entry (the first few).
void expectSameScene(const SceneDump& before, const SceneDump& after, const DumpTolerance& t);

}  // namespace kro
