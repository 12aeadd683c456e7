// A World of the test's own with a Renderer on the software device, as the
// scene player pairs them. The engine's World lives for the whole run and
// keeps the last blob, its effect slots and the plants' shared effects; a
// test's World gives them back after freeAll, before its device goes.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "geometry/plants/plant_effects.h"
#include "render/containers/vertex_buffer_container.h"
#include "tests/render/renderer_on_device.h"
#include "world/owned_objects.h"
#include "world/world.h"

namespace kro {

// The effect slots outlive every scene; a test's World ends with its test.
inline void releaseEffectSlots(World& w) {
  for (VertexBufferContainer*& slot : w.effectSlots) releaseContainer(slot);
}

class WorldOnDevice : public RendererOnDevice {
 protected:
  void SetUp() override {
    RendererOnDevice::SetUp();
    w = std::make_unique<World>();
    w->renderer = r.get();
  }
  void TearDown() override {
    w->freeAll();
    releaseBuffer(w->blob);
    releaseEffectSlots(*w);
    for (VertexBufferContainer*& effect : plantEffects) releaseContainer(effect);
    w.reset();
    RendererOnDevice::TearDown();
  }

  std::unique_ptr<World> w;
};

}  // namespace kro
