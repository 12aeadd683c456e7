// The full World of the writer's round trips.
#include "tests/formats/full_world_builder.h"

#include <cstdlib>
#include <cstring>

#include "formats/scene_read/scene_animation.h"
#include "formats/scene_read/scene_meshes.h"
#include "foundation/codecs/image.h"
#include "foundation/codecs/png.h"
#include "geometry/mesh/mesh_object.h"
#include "geometry/plants/branch_object.h"
#include "render/renderer.h"
#include "render/textures/lightmap_pages.h"
#include "tools/scene_maker/maker/seeded_picture.h"
#include "world/skeleton/skeleton.h"
#include "world/world.h"

namespace kro {

namespace {

// Fills a World by hand with seeded or counted values, so that a field lost or swapped on a round
// trip shows up as a difference. buildFullWorld runs the helpers in order: the three world objects
// come first, because the skinning step changes their meshes and layers, and the lightmap step
// serves the blocks those layers name. Lights and lightmaps go through the World's renderer
// pointer, which must be set beforehand. The animation comes last and is handed back to the
// caller, who frees it with releaseFullWorldAnimation.
constexpr int32_t kFullWorldBuilderWorldObjects = 3;
constexpr int32_t kLightmapEdge = 16;
constexpr uint8_t kPictureInfo = 100;

// A small deterministic sequence: tests compare what they build, not chance.
uint32_t nextSeed(uint32_t& s) {
  // Unsigned arithmetic wraps modulo 2^32, so a seed gives the same run everywhere. The low 8 bits
  // are dropped on return because the low bits of such a generator repeat after short periods.
  s = s * 1664525u + 1013904223u;
  return s >> 8;
}

// Keeps 16 bits of the draw and divides by 65535, so both ends can be reached: 0 gives lo and
// 65535 gives hi.
float seededFloat(uint32_t& s, float lo, float hi) {
  return lo + (hi - lo) * static_cast<float>(nextSeed(s) & 0xFFFF) / 65535.0f;
}

// A box of 8 corners and 12 faces over lo..hi, seeded UVs and face values.
MeshObject* boxMesh(const Vec3& lo, const Vec3& hi, uint32_t seed) {
  MeshObject* const m = new MeshObject();
  allocateZeroedArrays(*m, 8, 12);
  for (int32_t k = 0; k < 8; ++k) {
    MeshVertex& v = m->vertices[k];
    // The bits of k choose the corner: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 is
    // therefore (hi.x, lo.y, hi.z).
    v.position = Vec3((k & 1) != 0 ? hi.x : lo.x, (k & 2) != 0 ? hi.y : lo.y, (k & 4) != 0 ? hi.z : lo.z);
    v.uv0 = Vec2(seededFloat(seed, 0, 1), seededFloat(seed, 0, 1));
    v.uv1 = Vec2(seededFloat(seed, 0, 1), seededFloat(seed, 0, 1));
  }
  // Two triangles for each side, in the order z low, z high, y low, y high, x low, x high. Each is
  // wound so that the cross product of its first two edges points out of the box; keep that when
  // changing a row.
  static const uint32_t kCorners[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                           {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
  for (int32_t f = 0; f < 12; ++f) {
    MeshFace& face = m->faces[f];
    face.setIndices(kCorners[f][0], kCorners[f][1], kCorners[f][2]);
    // Cycles through 0, 1 and 2, the three materials that addMaterials fills.
    face.texture = static_cast<uint16_t>(f % 3);
  }
  return m;
}

// Object i starts at x = 10 i and is 8 wide, so neighbours stay 2 apart: object 2 spans x 20 to 28
// and is 5 high.
void addWorldObject(World& w, int32_t i, const FullWorldOptions& o) {
  const Vec3 lo(10.0f * static_cast<float>(i), 0.0f, 0.0f);
  const Vec3 hi(lo.x + 8.0f, 3.0f + static_cast<float>(i), 6.0f);
  MeshObject* const m = boxMesh(lo, hi, 17u + static_cast<uint32_t>(i));
  std::snprintf(m->name, sizeof m->name, "room %d", i);
  m->POS = Vec3(lo.x + 4.0f, 1.5f, 3.0f);
  m->ROT = Vec3(0.0f, 15.0f * static_cast<float>(i), 0.0f);
  m->effectFlag = static_cast<uint32_t>(i);
  m->mirrorPlane = Plane(0.0f, 1.0f, 0.0f, -0.5f * static_cast<float>(i));
  // Multiples of a quarter are exact in binary floating point, so these can be compared for
  // equality after a round trip.
  for (int32_t k = 0; k < 20; ++k) m->surfaceParams[k] = 0.25f * static_cast<float>(k + i);
  m->mirror = i;
  m->objectType = static_cast<uint32_t>(i % 3);
  for (int32_t f = 0; f < m->faceCount; ++f) {
    MeshFace& face = m->faces[f];
    face.material = static_cast<uint8_t>(f % 2);
    face.drawn = static_cast<uint8_t>(f % 4);
    face.mark = static_cast<uint32_t>(f % 5);
    face.texture2 = static_cast<int16_t>(f % 2);
  }
  w.objects[i].mesh = m;
  if (o.layers) {
    // The layer has the same corners as the mesh but another seed, so its UVs differ and the two
    // cannot be mistaken for each other.
    MeshObject* const layer = boxMesh(lo, hi, 91u + static_cast<uint32_t>(i));
    layer->POS = m->POS;
    layer->ROT = m->ROT;
    // The block number depends on face and object: face 3 names block 4 on object 0 and block 1 on
    // object 1. It does not come to 0, which addSkinning uses for no block.
    for (int32_t f = 0; f < layer->faceCount; ++f) {
      MeshFace& face = layer->faces[f];
      face.mark = static_cast<uint32_t>(f % 8);
      face.material = static_cast<uint8_t>(f % 4);
      face.drawn = static_cast<uint8_t>(f % 16);
      // Lightmap blocks 1 to 4; the same block in both references.
      face.uvMap0 = 1 + (f + i) % 4;
      face.uvMap1 = face.uvMap0;
    }
    w.objects[i].renderMesh = layer;
  }
}

// Key k lifts vertex v by step * k * v, so key 0 equals the mesh as it stands, and with a step of
// 0.125 vertex 7 rises by 1.75 in key 2. The vertices must be filled in before the call.
void addMorphKeys(MeshObject& m, int32_t keys, float step) {
  for (int32_t k = 0; k < keys; ++k) {
    m.morphKeys[k] = new MorphKeyVertex[static_cast<size_t>(m.vertexCount)]{};
    for (int32_t v = 0; v < m.vertexCount; ++v) {
      const Vec3& p = m.vertices[v].position;
      m.morphKeys[k][v].position = Vec3(p.x, p.y + step * static_cast<float>(k * v), p.z);
    }
  }
  m.morphKeyCount = keys;
}

void addAddedObjects(World& w) {
  MeshObject* const plain = boxMesh(Vec3(1, 0, 1), Vec3(2, 1, 2), 5);
  std::snprintf(plain->name, sizeof plain->name, "lamp");
  plain->POS = Vec3(1.5f, 0.5f, 1.5f);
  plain->ROT = Vec3(0, 90, 0);
  plain->objectType = 7;
  plain->copyFlag = 1;
  // Runs 2, 1, 0 against the 0, 1, 2 of the first texture, so on face 0 the pair is 0 and 2.
  for (int32_t f = 0; f < plain->faceCount; ++f) plain->faces[f].texture2 = static_cast<int16_t>(2 - f % 3);
  const char text[] = "NAME lamp\nSIZE 2\n";
  // The size of the array counts the closing zero, so the copy is a complete C string.
  plain->objectText = static_cast<char*>(std::malloc(sizeof text));
  std::memcpy(plain->objectText, text, sizeof text);
  w.addedObjects[0].mesh = plain;
  // Anchors 1 and 3 are set and 0 and 2 are not, which leaves gaps that a reader counting from the
  // front would trip over.
  w.addedObjects[0].anchors[1] = new AddedAnchor{{Vec3(1, 2, 3), Vec3(4, 5, 6), Vec3(7, 8, 9)}};
  w.addedObjects[0].anchors[3] = new AddedAnchor{{Vec3(-1, 0, 1), Vec3(0, 0, 0), Vec3(2, 2, 2)}};

  MeshObject* const morph = boxMesh(Vec3(12, 0, 1), Vec3(13, 2, 2), 6);
  std::snprintf(morph->name, sizeof morph->name, "flag");
  morph->POS = Vec3(12.5f, 1.0f, 1.5f);
  morph->objectType = 3;
  addMorphKeys(*morph, 3, 0.125f);
  // An object with keys rests on its first key.
  for (int32_t v = 0; v < morph->vertexCount; ++v) morph->vertices[v].position = morph->morphKeys[0][v].position;
  w.addedObjects[1].mesh = morph;
  w.addedCount = 2;
  // Marks go into every slot, including those past addedCount. The cast keeps the low 8 bits: slot
  // 37 gives 259, stored as 3.
  for (int32_t k = 0; k < kMaxWorldObjects; ++k) w.addedObjects[k].mark = static_cast<uint8_t>(k * 7);
}

// Needs the meshes of objects 0 to 2, and object 0's layer if there is one. The morph keys are
// added in either case; the flag decides only about skeleton, bone set and weights.
void addSkinning(World& w, bool skinning) {
  // Morph keys on world object 2, which rests on its first key.
  MeshObject& keyed = *w.objects[2].mesh;
  addMorphKeys(keyed, 2, 0.5f);
  for (int32_t v = 0; v < keyed.vertexCount; ++v) keyed.vertices[v].position = keyed.morphKeys[0][v].position;
  if (!skinning) return;
  // A skeleton of three bones on object 0.
  Skeleton* const skeleton = new Skeleton;
  // Each bone names its parent when constructed and is also added to that parent's children, so
  // the chain root, arm, hand is linked from both ends.
  Bone* const root = new Bone(nullptr, 0);
  Bone* const arm = new Bone(root, 1);
  Bone* const hand = new Bone(arm, 2);
  root->addChild(arm);
  arm->addChild(hand);
  root->pivot = Vec3(1, 1, 1);
  arm->pivot = Vec3(2, 1, 1);
  hand->pivot = Vec3(3, 1, 1);
  arm->euler = Vec3(0, 0, 30);
  hand->keyEulers[1] = Vec3(10, 0, 0);
  for (Bone* b : {root, arm, hand}) skeleton->ownBone(b);
  skeleton->root = root;
  skeleton->placePosition = Vec3(0.5f, 0, 0);
  skeleton->placeRotation = Vec3(0, 45, 0);
  skeleton->ensureMatrices(3);
  w.objects[0].skeleton = skeleton;
  // Skinned objects draw no lightmaps: the load's lighting skips them and its
  // vertex-buffer stage clears their faces' block references, so their layer
  // names no block.
  if (MeshObject* const layer = w.objects[0].renderMesh) {
    for (int32_t f = 0; f < layer->faceCount; ++f) layer->faces[f].uvMap0 = layer->faces[f].uvMap1 = 0;
  }
  // A bone set of three bones on object 1: 0 -> 1, 0 -> 2.
  Bone** const set = w.objects[1].bones;
  for (int32_t j = 0; j < 3; ++j) {
    set[j] = new Bone(nullptr, j);
    set[j]->pivot = Vec3(11.0f + static_cast<float>(j), 1, 1);
  }
  set[0]->addChild(set[1]);
  set[0]->addChild(set[2]);
  w.objects[1].boneCount = 3;
  for (const int32_t i : {0, 1}) {
    MeshObject& m = *w.objects[i].mesh;
    for (int32_t v = 0; v < m.vertexCount; ++v) {
      MeshVertex& vertex = m.vertices[v];
      // Four references go round three bones, so the fourth repeats the first: vertex 0 gets bones
      // 0, 1, 2, 0. The weights add up to 1, as 0.75 plus three times 0.25 / 3.
      for (int32_t k = 0; k < 4; ++k) {
        vertex.bones[k] = static_cast<uint8_t>((v + k) % 3);
        vertex.weights[k] = k == 0 ? 0.75f : 0.25f / 3.0f;
      }
    }
  }
}

// The record is 28 words of 4 bytes. Word 0 and word 10 are integers, 1 to 9 hold floats, 11 to 17
// stay zero, and 18 to 27 hold their own index so that a shifted word is noticed.
void addPlant(World& w) {
  uint32_t words[28]{};
  words[0] = 1;
  const float values[9] = {0.0f, 0.5f, 0.05f, 0.2f, 0.0f, 6.0f, 30.0f, 0.3f, 1.0f};
  // Copies the bit pattern of each float; a plain assignment would convert the value and turn 0.5
  // into 0.
  for (int k = 1; k <= 9; ++k) std::memcpy(&words[k], &values[k - 1], 4);
  words[10] = 1;  // the first card level, an integer
  for (int k = 18; k < 28; ++k) words[k] = static_cast<uint32_t>(k);
  w.branches[0].fileRecord = static_cast<uint8_t*>(std::calloc(28, 4));
  std::memcpy(w.branches[0].fileRecord, words, sizeof words);
  BranchPair& plant = w.branches[0];
  plant.first = new BranchObject();
  plant.second = new BranchObject();
  plant.first->parameters = new BranchParameters();
  for (BranchObject* b : {plant.first, plant.second}) {
    b->position = Vec3(4, 0, 2);
    b->shadowExcluded = 1;
  }
  w.branchCount = 1;
}

// Works through the World's renderer, which a newly made World does not have yet, so the caller
// must set it first.
void addLightmaps(World& w) {
  Renderer& r = *w.renderer;
  w.lightmapSize = kLightmapEdge;
  setLightmapSize(kLightmapEdge);
  w.createLightmapTexture();
  const int32_t cells[5] = {4, 4, 2, 1, 2};
  for (int32_t i = 0; i < 5; ++i) {
    // Block 0 is written without being allocated. The four allocations have to come out as blocks
    // 1 to 4, the numbers the layers' faces name.
    const int32_t block = i == 0 ? 0 : r.allocLightmapBlock(cells[i]);
    // A cell is a quarter of the page edge, here 4 texels, so sides of 4, 2 and 1 cells are 16, 8
    // and 4 texels.
    const int32_t side = cells[i] * kLightmapEdge / 4;
    std::vector<uint8_t> rgba(static_cast<size_t>(side) * side * 4);
    // Every fourth byte is opaque alpha. The others wrap at 256 and shift by 29 per block, so
    // blocks differ: byte 20 of block 2 is 260 + 58 = 318, stored as 62.
    for (size_t t = 0; t < rgba.size(); ++t) rgba[t] = (t % 4) == 3 ? 255 : static_cast<uint8_t>(t * 13 + i * 29);
    r.uploadLightmapBlock(block, rgba.data());
  }
}

void addMaterial(World& w, int32_t n, uint32_t kind, const std::vector<uint8_t>& png, bool keepFile) {
  MaterialImage& m = w.materialTextures[n];
  Image image{};
  loadPngFromMemory(png.data(), png.size(), &image, 6);
  m.used = 1;
  m.kind = kind;
  m.pictureInfo = kPictureInfo;
  // The material takes over the decoded buffer itself; no copy is made, so it must not be freed
  // here.
  m.pixels = image.pixels;
  m.width = image.width;
  m.height = image.height;
  m.pictureValue = static_cast<uint32_t>(image.hasAlpha);
  // Without the file bytes the material has its decoded pixels alone, and storedData and
  // storedSize stay as they were.
  if (keepFile) {
    m.storedData = static_cast<uint8_t*>(std::malloc(png.size()));
    std::memcpy(m.storedData, png.data(), png.size());
    m.storedSize = static_cast<uint32_t>(png.size());
  }
}

void addMaterials(World& w, const FullWorldOptions& o) {
  addMaterial(w, 0, kMaterialMirror, seededPicturePng(32, 32, 1), true);
  // With j2kMaterial set, this is the one material that keeps no PNG bytes.
  addMaterial(w, 1, kMaterialTinted, seededPicturePng(64, 32, 2), !o.j2kMaterial);
  addMaterial(w, 2, 0, seededPicturePng(16, 16, 3), true);
  // Material 2 came from a named picture.
  MaterialImage& named = w.materialTextures[2];
  const char name[] = "stone.png";
  named.sourceName = static_cast<char*>(std::malloc(sizeof name));
  std::memcpy(named.sourceName, name, sizeof name);
  // A second allocation with the same bytes, not a shared pointer, so the two buffers can be
  // released independently. It relies on material 2 having kept its file above.
  named.sourceData = static_cast<uint8_t*>(std::malloc(named.storedSize));
  std::memcpy(named.sourceData, named.storedData, named.storedSize);
  named.sourceSize = named.storedSize;
  // A 32 x 32 height field on material 0; the others get flat maps.
  MaterialImage& bump = w.materialBumpMaps[0];
  bump.used = 1;
  bump.width = 32;
  bump.height = 32;
  bump.pixels = static_cast<uint8_t*>(std::malloc(32 * 32));
  // A smooth dome, as height fields are.
  for (int32_t t = 0; t < 32 * 32; ++t) {
    const int32_t x = t % 32 - 16;
    const int32_t y = t / 32 - 16;
    bump.pixels[t] = static_cast<uint8_t>(255 - (x * x + y * y) / 2);
  }
  w.buildBumpMap(0, bump.pixels, 32, 32);
}

SceneAnimation* addAnimation(World& w) {
  SceneAnimation* const a = new SceneAnimation{};
  // The tracks must exist before the loops below write entries 0 to 2 of each.
  allocateAnimationTracks(*a, 3);
  a->enabled = 1;
  a->KEY = 1;
  a->animationWord = 0xABCD;
  a->NBFRAMES = 2;
  a->SPEED = 25;
  // 251 is no divisor of 256, so the pattern does not line up with 256-byte steps: byte 256 holds
  // 5, not 0.
  for (int32_t k = 0; k < kAnimationBytes; ++k) a->animationBytes[k] = static_cast<uint8_t>(k % 251);
  a->startPosition = Vec3(1, 2, 3);
  a->startTarget = Vec3(4, 5, 6);
  a->startTargetOffset = Vec3(0, 1, 0);
  a->startDistance = 7.5f;
  uint32_t seed = 77;
  for (int32_t k = 0; k < 3; ++k) {
    a->positionTrack[k] = Vec3(seededFloat(seed, -9, 9), 1, 2);
    a->targetTrack[k] = Vec3(3, seededFloat(seed, -9, 9), 4);
    a->targetOffsetTrack[k] = Vec3(0, 0, seededFloat(seed, -1, 1));
    a->distanceTrack[k] = seededFloat(seed, 1, 20);
    for (int32_t i = 0; i < kFullWorldBuilderWorldObjects; ++i) {
      // Each entry spells out its own place: object 2 at key 1 is (2, 1, 0.5), so swapped tracks
      // or keys are visible.
      a->objectPositionTracks[i][k] = Vec3(static_cast<float>(i), static_cast<float>(k), 0.5f);
      a->objectRotationTracks[i][k] = Vec3(0, static_cast<float>(10 * k), 0);
    }
    for (int32_t i = 0; i < 2; ++i) {
      a->addedPositionTracks[i][k] = Vec3(static_cast<float>(k), static_cast<float>(i), 1.5f);
      a->addedRotationTracks[i][k] = Vec3(static_cast<float>(5 * k), 0, 0);
      Quaternion& q = a->addedOrientationTracks[i][k];
      // Four halves make a unit quaternion, since 4 * 0.25 = 1.
      q.w = q.x = q.y = q.z = 0.5f;
    }
  }
  for (int32_t i = 0; i < kFullWorldBuilderWorldObjects; ++i) a->objectStartPositions[i] = Vec3(static_cast<float>(i), 0, 0);
  a->addedStartRotations[1] = Vec3(0, 0, 90);
  // The World and the caller now hold the same pointer; there is no second copy of the block.
  w.animBlock = a;
  w.animBlockLoaded = 1;
  return a;
}

void addSceneValues(World& w) {
  std::snprintf(w.sceneText, sizeof w.sceneText, "a scene of three rooms");
  std::snprintf(w.scriptText, sizeof w.scriptText, "function OPEN\nend\nfunction LOOP\nend\n");
  for (int32_t k = 0; k < 16; ++k) w.scriptParams[k] = 100 + k;
  // The last byte is a zero, so the length has to come from blobSize: counted as a string, the
  // blob would be 4 bytes and not 5.
  const uint8_t blob[5] = {1, 2, 3, 250, 0};
  std::free(w.blob);  // the World keeps the last scene's blob
  w.blob = static_cast<uint8_t*>(std::malloc(sizeof blob));
  std::memcpy(w.blob, blob, sizeof blob);
  w.blobSize = sizeof blob;
  // Set in every slot, not just in the three that hold objects.
  for (int32_t k = 0; k < kMaxWorldObjects; ++k) w.objects[k].bumpMapped = static_cast<uint8_t>(k % 2);
  w.focusIndex = 1;
  w.carriedCameraValue = 2;
  w.lightingEnabled = 1;
  w.carriedSceneValues[0] = 44;
  w.carriedSceneValues[1] = -5;
  w.orbitAngleX = 100;
  w.orbitAngleY = -200;
  w.orbitDistance = 300.0f;
  w.sceneValueA = 0xA1;
  w.sceneValueB = 0xB2;
  w.ambientColour = Vec4(0.1f, 0.2f, 0.3f, 1.0f);
  w.ambientColourCopy = w.ambientColour;
  const float sun[4] = {0.9f, 0.8f, 0.7f, 0.5f};
  std::memcpy(w.sunColour, sun, sizeof sun);
  const float vector[4] = {1.5f, 2.5f, 3.5f, 4.5f};
  std::memcpy(w.sceneVector, vector, sizeof vector);
  w.sunDirection = Vec3(0.0f, -0.8f, 0.6f);
  w.lightMode = 1;
  w.sceneByte = 1;
}

void addLights(World& w) {
  Renderer& r = *w.renderer;
  for (int32_t i = 0; i < 2; ++i) {
    LightRecord& light = r.lights[i];
    // Light i stands inside the box of object i: light 1 is at x 14, the middle of 10 to 18.
    // Object 2 gets none.
    light.position = Vec3(4.0f + 10.0f * static_cast<float>(i), 2.0f, 3.0f);
    light.colour = Vec3(1.0f, 0.5f * static_cast<float>(i + 1), 0.25f);
    light.attenuation = 0.01f;
    light.range = 20.0f + static_cast<float>(i);
  }
  // The count is kept in both the World and the renderer, and the two must agree.
  w.lightCount = 2;
  r.lightCount = 2;
}

}  // namespace

SceneAnimation* buildFullWorld(World& w, const FullWorldOptions& o) {
  for (int32_t i = 0; i < kFullWorldBuilderWorldObjects; ++i) addWorldObject(w, i, o);
  w.objectCount = kFullWorldBuilderWorldObjects;
  addAddedObjects(w);
  addSkinning(w, o.skinning);
  addPlant(w);
  addSceneValues(w);
  addLights(w);
  // Only the layers' faces name lightmap blocks, so without layers no pages are made.
  if (o.layers) addLightmaps(w);
  addMaterials(w, o);
  return addAnimation(w);
}

// Accepts null. The tracks go before the struct that holds their pointers. The World's animBlock
// is not cleared, so the World must be done with the block by then.
void releaseFullWorldAnimation(SceneAnimation* animation) {
  if (animation == nullptr) return;
  releaseAnimationTracks(*animation);
  delete animation;
}

}  // namespace kro
