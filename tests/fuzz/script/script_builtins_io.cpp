// Runs scene scripts that call the text label, formatted text, object query,
// sound, input, video, fog and 2D built-ins with hostile arguments a few
// frames over a small world (boxes, an added object with morph keys, a
// skeleton), on a renderer with a device and a font that draws, with the
// sound going nowhere.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/testing.h"
#include "render/font.h"
#include "script/builtins/binding_table.h"
#include "script/builtins/host_variables.h"
#include "script/builtins/scene_state.h"
#include "script/builtins/sound_builtins.h"
#include "script/builtins/text_label_builtins.h"
#include "script/builtins/video_builtins.h"
#include "script/script.h"
#include "sound/sound.h"
#include "tests/fuzz/fuzz_renderer.h"
#include "tests/fuzz/script/script_builtins_fuzz_input.h"
#include "world/skeleton/skeleton.h"
#include "world/world.h"

namespace {

using namespace kro;

const char* const kForms[] = {
    // Text labels and animation records.
    "setColor(#f, #f, #f)", "setScale(#f)", "addText(#i, #s)", "setTextState(#i, #i)", "setTextPos(#i, #f, #f)",
    "setTextOffPos(#i, #f, #f)", "setTextOffZoom(#i, #f)", "setAnimSpeed(#i, #f)", "setAnimZoomSpeed(#i, #f)",
    "setTextAnim(#i, #i, #i, #f, #f, #f, #f)", "setTextZoomAnim(#i, #i, #i, #f, #f)",
    "setTextAnimMulti(#i, #i, #i, #i, #f, #f, #f, #f)", "setTextZoomAnimMulti(#i, #i, #i, #i, #f, #f)",
    "resetBonesAnim(#i, #s, #f)", "resetMorphAnim(#i, #s, #f)", "setBonesAnim(#i, #i, #i, #i, #i, #i)",
    "setMorphAnim(#i, #i, #i, #i, #i, #i)", "playTextAnim(#i, #i)", "playAnim(#i, #i)",
    "setWorldBones(#i, #i, #i, #f)", "setAddedMorph(#i, #i, #i, #f)",
    // Formatted text.
    "resetTextParam()", "setcTextParam(#i)", "setiTextParam(#i)", "setfTextParam(#f)", "setsTextParam(#s)",
    "drawTextParam(#s, #f, #f, #f, #f, #f, #f)", "drawCenteredTextParam(\"%d %f %s %c %q %\", #f, #f, #f, #f, #f, #f)",
    "drawRightTextParam(\"%%%s%f%d%d%d%d%d%d\", #f, #f, #f, #f, #f, #f)",
    "drawText3DParam(#s, #f, #f, #f, #f, #f, #f, #f)",
    // Object queries.
    "getX(#i)", "getRZ(#i)", "getAddY(#i)", "getAddRX(#i)", "getIX(#i)", "getObjectWnv(#i)", "getObjectAnf(#i)",
    "getObjectWnX(#i, #i)", "getObjectWAddnZ(#i, #i)", "getWFaceIndices2(#i, #i)", "getWAddFaceIndices0(#i, #i)",
    "radius(#i)", "radiusAdded(#i)", "distanceToAdded(#i, #f, #f, #f)", "distanceAddedToAdded(#i, #i)",
    "addedCloser(#f, #f, #f)", "inside(#f, #f, #f)", "textureBetween(#i, #f, #f, #f, #f, #f, #f)",
    "isColliding(#i, #f, #f, #f, #f, #f, #f)", "distanceTo(#i, #f, #f, #f, #f, #f, #f)",
    "placeObjectOn(#i, #i, #f)", "placeAddedOn(#i, #i, #f)", "xProj(#f, #f, #f)",
    // Sound and music.
    "initSound()", "killSound()", "loadSound(#i, #s, #i)", "loadSoundOGG(#i, #s, #i)", "freeSound(#i)",
    "playSound(#i, #i)", "stopSound(#i, #i)", "setVolumeSound(#i, #f)", "initMusicPlayer()",
    "killMusicPlayer()", "loadMusic(#i, #s)", "playMusic(#i)", "setMusicVolume(#f)",
    // Input and picking.
    "MouseButton(#i)", "MouseOff(#i)", "xMouse()", "yMouse()", "fixMouse(#i, #i)", "testMouse(#i, #i, #i)",
    "Pad(#i)", "Number()", "Alphabet()", "isMouseOnAdded(#i)",
    // Video, environment, fog and 2D.
    "freeVideo(#i)", "loadVideo(#i, #s)", "frameVideo(#i, #i, #i)", "loadEnvironment(#s)",
    "restoreEnvironment(#s)", "setVolumetricFog(#i, #f, #f)", "unsetFog()", "setColorFog(#i, #i, #i)",
    "Quad(#i, #i, #i, #i, #i, #f, #f, #f, #f)", "QuadBlend(#i, #i, #i, #i, #i, #f, #f, #f, #f)",
    "QuadBlendColor(#i, #i, #i, #i, #i, #f, #f, #f, #f)", "Line(#i, #i, #i, #i, #f, #f, #f)",
};

// Textures 1 and 3 exist for frameVideo and the quads; 'A' draws as a glyph.
void prepareScreen() {
  static const bool done = [] {
    const uint8_t grey[8 * 8 * 4] = {};
    renderer.createTexture(1, 8, 8, grey, 8, 8, 0);
    renderer.createTexture(3, 4, 2, grey, 4, 2, 0);
    textFont.renderer = &renderer;
    textFont.lineHeight = 12;
    textFont.charMap[uint8_t{'A'}] = 1;
    textFont.glyphs[1] = {10, 0, 0, 1, 0};
    testSetAudioOutput("null");
    return true;
  }();
  (void)done;
}

// Three world boxes (the first with a skeleton), three added boxes, the
// second of them named "TAG" with two morph keys.
void buildFuzzWorld(BuiltinsFuzzInput& in) {
  for (int i = 0; i < 3; ++i) {
    world.objects[i].mesh = fuzzBox(2.0f + i, Vec3(4.0f * i, 0, 0));
    world.objects[i].mesh->objectType = static_cast<uint32_t>(i);
    world.addedObjects[i].mesh = fuzzBox(1.0f, Vec3(4.0f * i, -5.0f, 10.0f));
  }
  MeshObject* const morph = world.addedObjects[1].mesh;
  std::strcpy(morph->name, "TAG");
  morph->morphKeyCount = 2;
  for (int k = 0; k < 2; ++k) {
    morph->morphKeys[k] = new MorphKeyVertex[static_cast<size_t>(morph->vertexCount)];
    for (int32_t v = 0; v < morph->vertexCount; ++v) morph->morphKeys[k][v] = {Vec3(k, v, 0), Vec3(0, 1, 0)};
  }
  Skeleton* const skeleton = new Skeleton();
  skeleton->root = new Bone(nullptr, 0);
  skeleton->ownBone(skeleton->root);
  world.objects[0].skeleton = skeleton;
  std::strcpy(world.objects[0].mesh->name, "A");
  world.objectCount = 3;
  world.addedCount = 3;
  world.lightingEnabled = in.next() % 2;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Without the device nothing below would run: a silent pass would hide it.
  if (!prepareFuzzRenderer()) std::abort();
  prepareScreen();
  BuiltinsFuzzInput in{data, size};
  buildFuzzWorld(in);
  scriptHostInts[kHostNbFrames] = static_cast<int32_t>(in.next() % 6) - 1;
  keyTime = static_cast<float>(in.next()) * 0.75f;
  const std::string script = fuzzBuiltinsScript(in, kForms, sizeof kForms / sizeof kForms[0], 24);
  const std::string wrapped = "{\n" + script + "\n}\n";
  ScriptTextStream stream;
  if (stream.openText(wrapped.c_str())) {
    scriptEngine.clear();
    scriptEngine.parse(&stream);
    if (scriptEngine.link(scriptBindingTable, scriptNamedConstants) && scriptEngine.loopFunction != nullptr) {
      scriptCompiled = 1;
      setScriptStepBudget(20000);
      for (int frame = 0; frame < 3; ++frame) {
        renderer.device->BeginScene();
        scriptEngine.loopFunction->invoke(nullptr, nullptr);
        renderer.device->EndScene();
        renderer.device->drawLog.clear();
        keyTime += 1.0f;
      }
    }
  }
  scriptEngine.clear();
  scriptCompiled = 0;
  ScriptVariable none[1]{};
  killMusicPlayer(none);
  killSound(none);
  for (int32_t n = 0; n < kVideoSlots; ++n) {
    none[0].intValue = n;
    freeVideo(none);
  }
  world.freeAll();
  return 0;
}
