// A scene frame read back from the device's draw log: each draw named by what
// it drew with, runs of equal draws counted, and the log cut into frames at
// the draws of a chosen texture (the fade's, the last draw of a frame).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "render/render.h"
#include "render/textures/texture_manager.h"

namespace kro {

// "fx" for an effect pass, else "t<id>" for the texture on stage 0 ("t38",
// "t39" ... for the off-screen targets as textures, "t-" for none), then
// "/off", "/alpha" or "/add" for the blending, "/z" when depth is tested and
// "/shader" for a draw outside an effect with a shader still bound.
inline std::string drawName(const DrawRecord& d) {
  std::string name;
  if (!d.effectPass.empty()) {
    name = "fx";
  } else {
    name = "t-";
    const uint32_t serial = d.textures[0];
    for (int k = 0; k < kOffscreenTargetCount && serial != 0; ++k) {
      if (renderer.targetTextures[k] != nullptr && renderer.targetTextures[k]->link.serial == serial) {
        name = "t" + std::to_string(kFirstOffscreenTarget + k);
      }
    }
    for (int32_t id = 0; id < 2048 && serial != 0 && name == "t-"; ++id) {
      const TextureEntry* e = renderer.textures->entry(id);
      if (e != nullptr && e->texture != nullptr && e->texture->link.serial == serial) name = "t" + std::to_string(id);
    }
  }
  if (d.renderStates[D3DRS_ALPHABLENDENABLE] == 0) {
    name += "/off";
  } else {
    name += d.renderStates[D3DRS_DESTBLEND] == D3DBLEND_ONE ? "/add" : "/alpha";
  }
  if (d.renderStates[D3DRS_ZENABLE] != 0) name += "/z";
  if (d.effectPass.empty() && (d.pixelShader != 0 || d.vertexShader != 0)) name += "/shader";
  return name;
}

// The draws from `first` on, runs of equal names as "name x count".
inline std::vector<std::string> drawRuns(size_t first = 0) {
  std::vector<std::string> runs;
  std::string last;
  int count = 0;
  const auto& log = renderer.device->drawLog;
  for (size_t i = first; i <= log.size(); ++i) {
    const std::string name = i < log.size() ? drawName(log[i]) : std::string();
    if (i < log.size() && name == last) {
      ++count;
      continue;
    }
    if (count > 0) runs.push_back(last + " x" + std::to_string(count));
    last = name;
    count = 1;
  }
  return runs;
}

}  // namespace kro
