// Filling a World from a scene description and saving it.
#include "formats/scene_read/scene_load.h"
#include "tools/scene_maker/maker/scene_maker.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "formats/scene_read/scene_animation.h"
#include "formats/scene_read/scene_load_flags.h"
#include "formats/scene_read/scene_sections.h"
#include "formats/scene_write/scene_save.h"
#include "foundation/codecs/image.h"
#include "foundation/codecs/j2k.h"
#include "foundation/codecs/png.h"
#include "geometry/mesh/mesh_object.h"
#include "geometry/plants/plant_effects.h"
#include "platform/platform.h"
#include "render/containers/vertex_buffer_container.h"
#include "render/renderer.h"
#include "tools/scene_maker/maker/made_lightmaps.h"
#include "tools/scene_maker/maker/made_plants.h"
#include "tools/scene_maker/maker/made_skins.h"
#include "tools/scene_maker/maker/seeded_picture.h"
#include "world/owned_objects.h"
#include "world/world.h"

namespace kro {

namespace {

// The picture value the maker's materials carry; the reader keeps it as read.
constexpr uint32_t kPictureInfo = 100;
// The scene writer's own rate for the JPEG 2000 pictures it encodes.
constexpr int kJ2kRate = 25;
constexpr long kStoredLengthBytes = 4;

char* copyText(const std::string& text) {
  char* const copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy != nullptr) std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

bool keepBytes(const std::vector<uint8_t>& bytes, uint8_t*& data, uint32_t& size) {
  data = static_cast<uint8_t*>(std::malloc(bytes.size()));
  if (data == nullptr) return false;
  std::memcpy(data, bytes.data(), bytes.size());
  size = static_cast<uint32_t>(bytes.size());
  return true;
}

// Key k moves the odd vertices by k x shift; key 0 is the shape itself, on
// which the object rests.
bool addMorphKeys(MeshObject& m, const MorphDescription& morph) {
  if (morph.keys < 0 || morph.keys > kMaxMorphKeys) return false;
  for (int32_t k = 0; k < morph.keys; ++k) {
    m.morphKeys[k] = new MorphKeyVertex[static_cast<size_t>(m.vertexCount)]{};
    const float step = static_cast<float>(k);
    for (int32_t v = 0; v < m.vertexCount; ++v) {
      const Vec3& p = m.vertices[v].position;
      const float s = (v % 2) != 0 ? step : 0.0f;
      m.morphKeys[k][v].position = Vec3(p.x + s * morph.shift.x, p.y + s * morph.shift.y, p.z + s * morph.shift.z);
    }
    m.morphKeyCount = k + 1;
  }
  return true;
}

// A box (or the shape's mesh) around its origin, which POS places in the
// scene; its faces take the description's materials in turn.
MeshObject* makeObject(const ObjectDescription& o) {
  if (o.name.size() >= sizeof(MeshObject::name) || o.textures.empty()) return nullptr;
  MeshObject* m = new MeshObject();
  if (o.shape != nullptr) {
    o.shape(*m);
  } else {
    m->makeBox(o.size.x, o.size.y, o.size.z);
  }
  if (m->vertexCount == 0) {
    m->freeMeshData();
    delete m;
    return nullptr;
  }
  for (int32_t f = 0; f < m->faceCount; ++f) m->faces[f].texture = o.textures[static_cast<size_t>(f) % o.textures.size()];
  std::memcpy(m->name, o.name.c_str(), o.name.size() + 1);
  m->POS = o.POS;
  m->ROT = o.ROT;
  m->objectType = o.objectType;
  if (!addMorphKeys(*m, o.morph)) {
    releaseMesh(m);
    return nullptr;
  }
  return m;
}

bool addObjects(World& w, const SceneDescription& d) {
  if (d.objects.size() > static_cast<size_t>(kMaxWorldObjects) || d.added.size() > static_cast<size_t>(kMaxWorldObjects))
    return false;
  for (const ObjectDescription& o : d.objects) {
    MeshObject* const m = makeObject(o);
    if (m == nullptr) return false;
    w.objects[w.objectCount++].mesh = m;
  }
  for (const AddedObjectDescription& a : d.added) {
    MeshObject* const m = makeObject(a.object);
    if (m == nullptr) return false;
    const int32_t i = w.addedCount++;
    w.addedObjects[i].mesh = m;
    if (!a.text.empty()) {
      m->objectText = copyText(a.text);
      if (m->objectText == nullptr) return false;
    }
    for (const TagDescription& tag : a.tags) {
      if (tag.slot < 0 || tag.slot >= kAddedAnchorSlots || w.addedObjects[i].anchors[tag.slot] != nullptr) return false;
      w.addedObjects[i].anchors[tag.slot] = new AddedAnchor{{tag.points[0], tag.points[1], tag.points[2]}};
    }
  }
  return true;
}

// The layer mesh of an object: its shape without morph keys, whose faces
// name the lightmap blocks after block 0 in turn, lit across the block by
// their UVs.
MeshObject* makeLayer(const ObjectDescription& o, int32_t blocks) {
  ObjectDescription shape = o;
  shape.morph = MorphDescription{};
  MeshObject* const layer = makeObject(shape);
  if (layer == nullptr) return nullptr;
  for (int32_t v = 0; v < layer->vertexCount; ++v) layer->vertices[v].uv1 = layer->vertices[v].uv0;
  for (int32_t f = 0; f < layer->faceCount; ++f) {
    MeshFace& face = layer->faces[f];
    face.uvMap0 = 1 + f % blocks;
    face.uvMap1 = face.uvMap0;
  }
  return layer;
}

bool hasLayers(const SceneDescription& d) {
  return std::any_of(d.objects.begin(), d.objects.end(), [](const ObjectDescription& o) { return o.layer; });
}

// Layers come with the lightmap blocks they name.
bool addLayers(World& w, const SceneDescription& d) {
  if (!hasLayers(d)) return true;
  if (!addLightmapBlocks(w, d.lightmaps)) return false;
  const int32_t blocks = static_cast<int32_t>(d.lightmaps.blockCells.size());
  for (size_t i = 0; i < d.objects.size(); ++i) {
    if (!d.objects[i].layer) continue;
    w.objects[i].renderMesh = makeLayer(d.objects[i], blocks);
    if (w.objects[i].renderMesh == nullptr) return false;
  }
  return true;
}

bool addLights(World& w, const SceneDescription& d) {
  if (d.lights.size() > static_cast<size_t>(kMaxSceneLights)) return false;
  if (!d.lights.empty() && w.renderer == nullptr) return false;
  for (size_t i = 0; i < d.lights.size(); ++i) {
    LightRecord& light = w.renderer->lights[i];
    light.position = d.lights[i].position;
    light.colour = d.lights[i].colour;
    light.attenuation = d.lights[i].attenuation;
    light.range = d.lights[i].range;
  }
  w.lightCount = static_cast<int32_t>(d.lights.size());
  if (w.renderer != nullptr) w.renderer->lightCount = w.lightCount;
  return true;
}

// The picture as a JPEG 2000 code stream, kept as the named source the
// writer writes as it stands.
bool keepJ2kSource(const Image& image, const std::string& name, MaterialImage& m) {
  FILE* const f = std::tmpfile();
  if (f == nullptr) return false;
  bool ok = writeJ2kToStream(f, &image, kJ2kRate) == 0 && std::fseek(f, 0, SEEK_END) == 0;
  const long size = ok ? std::ftell(f) : -1;
  // The stored form starts with the stream's 32-bit length; the source is the stream alone.
  ok = ok && size > kStoredLengthBytes && std::fseek(f, kStoredLengthBytes, SEEK_SET) == 0;
  std::vector<uint8_t> stream(ok ? static_cast<size_t>(size - kStoredLengthBytes) : 0);
  ok = ok && std::fread(stream.data(), 1, stream.size(), f) == stream.size();
  std::fclose(f);
  if (!ok) return false;
  m.sourceName = copyText(name);
  return m.sourceName != nullptr && keepBytes(stream, m.sourceData, m.sourceSize);
}

// The seeded height field of material n; its textures are made as a load
// makes them.
bool addBumpMap(World& w, int32_t n, const MaterialDescription& desc) {
  const std::vector<uint8_t> heights = seededHeightField(desc.bumpWidth, desc.bumpHeight, desc.bumpSeed);
  if (heights.empty()) return false;
  MaterialImage& bump = w.materialBumpMaps[n];
  bump.pixels = static_cast<uint8_t*>(std::malloc(heights.size()));
  if (bump.pixels == nullptr) return false;
  std::memcpy(bump.pixels, heights.data(), heights.size());
  bump.used = 1;
  bump.width = desc.bumpWidth;
  bump.height = desc.bumpHeight;
  w.buildBumpMap(n, bump.pixels, bump.width, bump.height);
  return true;
}

bool addMaterials(World& w, const SceneDescription& d) {
  if (d.materials.size() > static_cast<size_t>(kMaxMaterials)) return false;
  for (size_t n = 0; n < d.materials.size(); ++n) {
    const MaterialDescription& desc = d.materials[n];
    const std::vector<uint8_t> png = seededPicturePng(desc.width, desc.height, desc.seed);
    Image image{};
    if (png.empty() || !loadPngFromMemory(png.data(), png.size(), &image, 6)) return false;
    MaterialImage& m = w.materialTextures[n];
    m.used = 1;
    m.kind = desc.kind;
    m.pictureInfo = kPictureInfo;
    m.pixels = image.pixels;
    m.width = image.width;
    m.height = image.height;
    m.pictureValue = static_cast<uint32_t>(image.hasAlpha);
    if (desc.jpeg2000) {
      if (desc.sourceName.empty() || !keepJ2kSource(image, desc.sourceName, m)) return false;
    } else {
      if (!desc.pixelsOnly && !keepBytes(png, m.storedData, m.storedSize)) return false;
      if (!desc.sourceName.empty()) {
        m.sourceName = copyText(desc.sourceName);
        if (m.sourceName == nullptr || !keepBytes(png, m.sourceData, m.sourceSize)) return false;
      }
    }
    if (desc.bumpWidth != 0 || desc.bumpHeight != 0) {
      if (!addBumpMap(w, static_cast<int32_t>(n), desc)) return false;
    }
  }
  return true;
}

// The camera follows the path; every object keeps its place on each key.
SceneAnimation* makeAnimation(const World& w, const SceneDescription& d) {
  const int32_t keys = static_cast<int32_t>(d.cameraPath.size());
  auto a = std::make_unique<SceneAnimation>();
  std::memset(static_cast<void*>(a.get()), 0, sizeof(SceneAnimation));
  if (!allocateAnimationTracks(*a, keys)) return nullptr;
  a->enabled = 1;
  a->NBFRAMES = keys - 1;
  a->SPEED = d.cameraSpeed;
  a->startPosition = d.cameraPath[0].position;
  a->startTarget = d.cameraPath[0].target;
  a->startDistance = d.cameraPath[0].distance;
  for (int32_t k = 0; k < keys; ++k) {
    a->positionTrack[k] = d.cameraPath[static_cast<size_t>(k)].position;
    a->targetTrack[k] = d.cameraPath[static_cast<size_t>(k)].target;
    a->distanceTrack[k] = d.cameraPath[static_cast<size_t>(k)].distance;
  }
  for (int32_t i = 0; i < w.objectCount; ++i) {
    a->objectStartPositions[i] = w.objects[i].mesh->POS;
    a->objectStartRotations[i] = w.objects[i].mesh->ROT;
    for (int32_t k = 0; k < keys; ++k) {
      a->objectPositionTracks[i][k] = w.objects[i].mesh->POS;
      a->objectRotationTracks[i][k] = w.objects[i].mesh->ROT;
    }
  }
  for (int32_t i = 0; i < w.addedCount; ++i) {
    a->addedStartPositions[i] = w.addedObjects[i].mesh->POS;
    a->addedStartRotations[i] = w.addedObjects[i].mesh->ROT;
    const std::vector<Vec3>& track = d.added[static_cast<size_t>(i)].positionKeys;
    for (int32_t k = 0; k < keys; ++k) {
      a->addedPositionTracks[i][k] = track.empty() ? w.addedObjects[i].mesh->POS : track[static_cast<size_t>(k)];
      a->addedRotationTracks[i][k] = w.addedObjects[i].mesh->ROT;
      a->addedOrientationTracks[i][k].w = 1.0f;
    }
  }
  return a.release();
}

bool addTexts(World& w, const SceneDescription& d) {
  // Both fields keep their terminating NUL.
  if (d.sceneText.size() >= sizeof w.sceneText || d.scriptText.size() >= sizeof w.scriptText) return false;
  std::memcpy(w.sceneText, d.sceneText.c_str(), d.sceneText.size() + 1);
  std::memcpy(w.scriptText, d.scriptText.c_str(), d.scriptText.size() + 1);
  // What every load into a World with a Renderer ends with: lighting on and
  // a focus object.
  w.lightingEnabled = 1;
  w.focusIndex = 0;
  return true;
}

// The lit route's load keeps no picture names (they only tell a writer where
// a picture came from), yet the save it makes must write the named pictures
// as named entries again. Its progress report, which comes after the
// pictures are read and again right before the save, is the load's only
// call-out and carries no context: the pictures to name reach it through
// picturesToName while the route's load runs.
struct PicturesToName {
  World* world;
  std::vector<std::pair<int32_t, std::string>> names;
  bool failed;
};
PicturesToName* picturesToName = nullptr;

void nameLoadedPictures(const char* /*stage*/, float /*fraction*/) {
  if (picturesToName == nullptr) return;
  for (const auto& [n, name] : picturesToName->names) {
    MaterialImage& m = picturesToName->world->materialTextures[n];
    // A JPEG 2000 picture is kept in the second form, a PNG one in the first.
    const bool second = m.storedData2 != nullptr;
    const uint8_t* const kept = second ? m.storedData2 : m.storedData;
    const uint32_t size = second ? m.storedSize2 : m.storedSize;
    if (m.used != 1 || m.sourceName != nullptr || kept == nullptr) continue;
    m.sourceName = copyText(name);
    if (m.sourceName == nullptr || !keepBytes(std::vector<uint8_t>(kept, kept + size), m.sourceData, m.sourceSize)) {
      picturesToName->failed = true;
    }
  }
}

}  // namespace

bool fillWorld(World& w, const SceneDescription& d, SceneAnimation*& animation) {
  animation = nullptr;
  if (!addObjects(w, d) || !addLayers(w, d) || !addSkins(w, d) || !addPlants(w, d) || !addLights(w, d) ||
      !addMaterials(w, d) || !addTexts(w, d)) {
    return false;
  }
  if (d.cameraPath.empty()) return true;
  if (d.cameraPath.size() > static_cast<size_t>(kAnimationSlots)) return false;
  for (const AddedObjectDescription& a : d.added) {
    if (!a.positionKeys.empty() && a.positionKeys.size() != d.cameraPath.size()) return false;
  }
  animation = makeAnimation(w, d);
  if (animation == nullptr) return false;
  w.animBlock = animation;
  w.animBlockLoaded = 1;
  return true;
}

void releaseMadeAnimation(SceneAnimation*& animation) {
  if (animation == nullptr) return;
  releaseAnimationTracks(*animation);
  delete animation;
  animation = nullptr;
}

namespace {

bool saveWorld(World& w, const SceneChoices& c, const char* path, bool layers) {
  return saveScene(w, path, layers ? 1 : 0, c.j2k ? 1 : 0, 0, c.flags);
}

bool holdsLayers(const World& w) {
  for (int32_t i = 0; i < w.objectCount; ++i) {
    if (w.objects[i].renderMesh != nullptr) return true;
  }
  return false;
}

}  // namespace

bool saveMadeWorld(World& w, const SceneChoices& c, const char* path) {
  return saveWorld(w, c, path, holdsLayers(w));
}

bool saveLitWorld(World& w, const SceneChoices& c, const char* path) {
  // Both stages beside the target, so that a failure leaves an earlier file
  // of that name whole.
  const std::string unlit = std::string(path) + ".unlit";
  std::string lit = std::string(path) + ".lit";
  // Without layers, so that the load computes them with the lightmaps.
  if (!saveWorld(w, c, unlit.c_str(), false)) return false;
  PicturesToName named{&w, {}, false};
  for (int32_t n = 0; n < kMaxMaterials; ++n) {
    const MaterialImage& m = w.materialTextures[n];
    if (m.used == 1 && m.sourceName != nullptr) named.names.emplace_back(n, m.sourceName);
  }
  w.freeAll();
  picturesToName = &named;
  w.progressCallback = nameLoadedPictures;
  std::remove(lit.c_str());
  w.savePath = &lit[0];
  w.saveWriteLayers = 1;
  w.saveEncodeTextures = c.j2k ? 1 : 0;
  w.savePackLightmaps = 0;
  w.saveFlags = c.flags;
  const uint8_t result = loadScene(w, unlit.c_str(), kScenePlayerLoad);
  w.progressCallback = nullptr;
  picturesToName = nullptr;
  w.savePath = nullptr;
  std::remove(unlit.c_str());
  // The load ignores what the save answers: the lit file is there or not.
  FILE* const written = std::fopen(lit.c_str(), "rb");
  if (written != nullptr) std::fclose(written);
  const bool ok = result != 0 && !w.lastLoadFailed() && !named.failed && written != nullptr &&
                  std::rename(lit.c_str(), path) == 0;
  if (!ok) std::remove(lit.c_str());
  return ok;
}

bool writeSceneFile(const SceneDescription& d, const SceneChoices& c, const char* path) {
  IDirect3D9* const d3d = Direct3DCreate9(D3D_SDK_VERSION);
  if (d3d == nullptr) return false;
  D3DPRESENT_PARAMETERS params{};
  params.BackBufferWidth = 640;
  params.BackBufferHeight = 480;
  params.BackBufferFormat = D3DFMT_X8R8G8B8;
  params.BackBufferCount = 1;
  params.SwapEffect = D3DSWAPEFFECT_DISCARD;
  params.Windowed = TRUE;
  IDirect3DDevice9* device = nullptr;
  if (d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params, &device) != D3D_OK) {
    d3d->Release();
    return false;
  }
  bool ok = false;
  {
    auto renderer = std::make_unique<Renderer>();
    renderer->device = device;
    auto world = std::make_unique<World>();
    world->renderer = renderer.get();
    SceneAnimation* animation = nullptr;
    ok = fillWorld(*world, d, animation) &&
         (c.lit ? saveLitWorld(*world, c, path) : saveMadeWorld(*world, c, path));
    world->freeAll();
    std::free(world->blob);
    world->blob = nullptr;
    // A load makes the effects on this device; they go with it.
    for (VertexBufferContainer*& slot : world->effectSlots) releaseContainer(slot);
    for (VertexBufferContainer*& effect : plantEffects) releaseContainer(effect);
    world->animBlock = nullptr;
    releaseMadeAnimation(animation);
  }
  device->Release();
  d3d->Release();
  return ok;
}

}  // namespace kro
