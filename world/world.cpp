// The World's construction, option switches and setters.
#include "world/world.h"

#include <cstdlib>

#include "geometry/tolerances.h"

namespace kro {

// Puts a new World into its starting state, frees at exit the memory blocks it holds for the whole
// run, and maps numeric codes onto its switch fields. The setters only store values for later
// passes to read; setCamera alone also rebuilds the view matrix.
Vec3 defaultSunDirection() {
  // Y grows downwards, so the positive y makes the light fall. The length is about 2.03, giving
  // roughly (0.59, 0.49, -0.64).
  Vec3 d(1.2f, 1.0f, -1.3f);
  d.normalize();
  return d;
}

World::World() {
  // The pools stay untouched until a scene loads, so they cost address space
  // only: no initialiser.
  accumulator.attach(new MeshVertex[kPoolVertices], new MeshFace[kPoolFaces], kPoolVertices, kPoolFaces);
  viewMatrix.setIdentity();
  sceneDrawCallbacks.reset();
  for (int32_t& alpha : materialAlpha) alpha = 100;
  // Replaces the 1e-5 initialisers; tolerances is declared after both fields, so it is first
  // usable in this body.
  sceneWeldTolerance = tolerances.point;
  lightWeldTolerance = tolerances.point;
  workBuffer = static_cast<uint8_t*>(std::malloc(kWorkBufferBytes));
  resetContents();
}

World::~World() {
  // Allocated with new[], unlike the malloc'd workBuffer, so the two releases must stay different.
  // A table never built is null, which delete[] accepts.
  delete[] randomTable;
  randomTable = nullptr;
  std::free(workBuffer);
  accumulator.releaseArrays();
}

void World::setOption(int32_t code) {
  switch (code) {
    case 1: lightmapReduced = 1; break;
    // Undoes both code 1 and code 5.
    case 2:
      lightmapReduced = 0;
      uvMapOption = 0;
      break;
    case 3: sunSampling = 0; break;
    case 4: sunSampling = 1; break;
    case 5: uvMapOption = 1; break;
    case 6: bumpSunTextures = 1; break;
    case 7: drawAddedObjects = 0; break;
    case 8: drawAddedObjects = 1; break;
    case 11: lightmapCacheOn = 1; break;
    case 12: lightmapCacheOn = 0; break;
    case 14: forceMaterialAlpha = 1; break;
    case 15: forceMaterialAlpha = 0; break;
    case 16: singleLayer = 1; break;
    case 17: lightMode = 0; break;
    case 18: lightMode = 666; break;
    case 19: skipWorldPass = 1; break;
    case 20: skipWorldPass = 0; break;
    case 21: lightMode = 1332; break;
    case 22: plantBoxTest = 0; break;
    case 23: plantBoxTest = 1; break;
    case 24: buildVertexBuffers = 1; break;
    case 25: buildVertexBuffers = 0; break;
    default: break;  // 9, 10 and 13 set a switch that nothing reads
  }
}

// Codes 666 to 669 are taken by switches, so lightModeValue cannot receive them here; any other
// number, such as 3, is stored unchecked.
void World::setOptionCode(int32_t code) {
  switch (code) {
    case 666: lightmapFullSize = 1; break;
    case 667: lightmapFullSize = 0; break;
    case 668: reflectionCopies = 1; break;
    case 669: reflectionCopies = 0; break;
    default: lightModeValue = code; break;
  }
}

void World::setSavedRenderValue(int32_t value) { savedRenderTarget = value; }

void World::setObjectDrawFloat(float value) { objectDrawFloat = value; }

void World::setKind2Pass(uint8_t on) { kind2Pass = on != 0 ? 1 : 0; }

void World::setCamera(float ex, float ey, float ez, float tx, float ty, float tz) {
  cameraEye.set(ex, ey, ez);
  cameraTarget.set(tx, ty, tz);
  viewMatrix.setIdentity();
  // The view takes a direction, target minus eye, not normalised here: eye (0, 0, 10) and target
  // (0, 0, 0) pass (0, 0, -10).
  viewMatrix.setCameraView(ex, ey, ez, tx - ex, ty - ey, tz - ez, 0.0f, tolerances.point);
}

}  // namespace kro
