// The canonical dump of a World's file-borne fields.
#include "tests/formats/scene_dump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "formats/scene_read/scene_animation.h"
#include "geometry/mesh/mesh_object.h"
#include "geometry/plants/branch_object.h"
#include "render/renderer.h"
#include "render/textures/lightmap_pages.h"
#include "world/skeleton/skeleton.h"
#include "world/world.h"

namespace kro {

namespace {

// Flattens a World into a list of keyed numbers and a list of pictures, so that two scenes can be
// compared entry by entry. dumpScene wraps one Dumper around its SceneDump and passes it to the
// dump functions in a fixed order; they read the World and append through it. expectSameScene then
// walks two dumps in step by index, not by looking keys up, so an entry written under a condition
// that holds in one World alone shifts whatever follows it. Both dumps therefore have to be made
// with the same DumpParts.
class Dumper {
 public:
  explicit Dumper(SceneDump& d) : dump(d) {}
  // A double holds every float and every 32-bit integer exactly, so an Exact entry loses nothing
  // on its way into the list.
  void value(const std::string& key, double v) { dump.values.push_back({key, v, DumpKind::Exact}); }
  void vec(const std::string& key, const Vec3& v) {
    value(key + ".x", v.x);
    value(key + ".y", v.y);
    value(key + ".z", v.z);
  }
  void vec2(const std::string& key, const Vec2& v) {
    value(key + ".u", v.x);
    value(key + ".v", v.y);
  }
  // Tagged Position, so expectSameScene grants these three values the tolerance of
  // DumpTolerance::position. Vertices and morph keys go through here; placements such as POS and
  // ROT use vec and must match exactly.
  void position(const std::string& key, const Vec3& v) {
    dump.values.push_back({key + ".x", v.x, DumpKind::Position});
    dump.values.push_back({key + ".y", v.y, DumpKind::Position});
    dump.values.push_back({key + ".z", v.z, DumpKind::Position});
  }
  // Text as one value per character, so a difference names its place.
  void text(const std::string& key, const char* s) {
    // A null pointer and an empty string dump alike, as a length of 0 and no characters.
    const std::string t = s != nullptr ? s : "";
    value(key + ".length", static_cast<double>(t.size()));
    // The cast keeps characters above 127 at 128 to 255 whether or not char is signed on the
    // platform.
    for (size_t k = 0; k < t.size(); ++k) value(key + "[" + std::to_string(k) + "]", static_cast<uint8_t>(t[k]));
  }
  // Writes no length of its own, so the caller has to record the size where it can vary. With n =
  // 0 the pointer is not read and may be null.
  void bytes(const std::string& key, const uint8_t* b, size_t n) {
    for (size_t k = 0; k < n; ++k) value(key + "[" + std::to_string(k) + "]", b[k]);
  }
  void picture(const std::string& key, int32_t w, int32_t h, int32_t bpp, const uint8_t* pixels) {
    DumpPicture p{key, w, h, bpp, {}};
    // Null pixels leave the byte list empty while the width and height stay, so a lost picture
    // shows up as a difference in size. The cast comes first so that the product is computed in
    // size_t and not in int32_t.
    if (pixels != nullptr) p.bytes.assign(pixels, pixels + static_cast<size_t>(w) * h * bpp);
    dump.pictures.push_back(std::move(p));
  }
  // Held by reference: the SceneDump belongs to the caller and must outlive the Dumper.
  SceneDump& dump;
};

// Calls nest to build a path: at("added", 0) gives added[0], and at(at("added[0].tag", 2) +
// ".point", 1) gives added[0].tag[2].point[1].
std::string at(const std::string& prefix, int32_t i) { return prefix + "[" + std::to_string(i) + "]"; }

void dumpLeading(Dumper& d, const World& w) {
  d.text("sceneText", w.sceneText);
  d.text("scriptText", w.scriptText);
  for (int32_t k = 0; k < 16; ++k) d.value(at("scriptParams", k), w.scriptParams[k]);
  d.value("blobSize", w.blobSize);
  // A null blob contributes no bytes, but its blobSize has already been written and is still
  // compared.
  d.bytes("blob", w.blob, w.blob != nullptr ? w.blobSize : 0);
  // Runs over all kMaxWorldObjects slots, not just the first objectCount, so flags on unoccupied
  // slots have to survive the round trip too.
  for (int32_t n = 0; n < kMaxWorldObjects; ++n) d.value(at("objectBumpMapped", n), w.objects[n].bumpMapped);
  d.value("focusIndex", w.focusIndex);
  d.value("carriedCameraValue", w.carriedCameraValue);
  d.value("lightingEnabled", w.lightingEnabled);
  d.value("carriedSceneValues[0]", w.carriedSceneValues[0]);
  d.value("carriedSceneValues[1]", w.carriedSceneValues[1]);
  d.value("orbitAngleX", w.orbitAngleX);
  d.value("orbitAngleY", w.orbitAngleY);
  d.value("orbitDistance", w.orbitDistance);
  d.value("sceneValueA", w.sceneValueA);
  d.value("sceneValueB", w.sceneValueB);
  for (int32_t k = 0; k < 4; ++k) {
    d.value(at("ambient", k), (&w.ambientColour.x)[k]);
    d.value(at("sunColour", k), w.sunColour[k]);
    d.value(at("sceneVector", k), w.sceneVector[k]);
  }
  d.vec("sunDirection", w.sunDirection);
  // Only the low byte counts: 0x101 and 0x001 both dump as 1.
  d.value("lightMode", w.lightMode & 0xFF);
  d.value("precisionMode", w.precisionMode);
  d.value("sceneByte", w.sceneByte);
  d.value("subdivideLayers", w.subdivideLayers);
}

void dumpAnimation(Dumper& d, const World& w) {
  const SceneAnimation* a = w.animBlock;
  // A missing block and a disabled one are the same scene here: both write a single 0 and none of
  // the tracks.
  const bool on = a != nullptr && a->enabled != 0;
  d.value("animation", on ? 1 : 0);
  if (!on) return;
  d.value("anim.KEY", a->KEY);
  d.value("anim.word", a->animationWord);
  d.value("anim.NBFRAMES", a->NBFRAMES);
  d.value("anim.SPEED", a->SPEED);
  d.bytes("anim.bytes", a->animationBytes, kAnimationBytes);
  d.vec("anim.startPosition", a->startPosition);
  d.vec("anim.startTarget", a->startTarget);
  d.vec("anim.startTargetOffset", a->startTargetOffset);
  d.value("anim.startDistance", a->startDistance);
  // The last frame is included, so NBFRAMES = 10 means keys 0 to 10, eleven in all. The second
  // test keeps the reads within the allocated tracks: with trackKeys = 8 the loop ends after key
  // 7.
  for (int32_t k = 0; k <= a->NBFRAMES && k < a->trackKeys; ++k) {
    const std::string key = at("anim.key", k);
    d.vec(key + ".position", a->positionTrack[k]);
    d.vec(key + ".target", a->targetTrack[k]);
    d.vec(key + ".offset", a->targetOffsetTrack[k]);
    d.value(key + ".distance", a->distanceTrack[k]);
    // The per-object tracks are indexed by object first and key second, while the dump goes key by
    // key, so a difference names the earliest key at which the scenes part.
    for (int32_t i = 0; i < w.objectCount; ++i) {
      d.vec(key + at(".object", i) + ".position", a->objectPositionTracks[i][k]);
      d.vec(key + at(".object", i) + ".rotation", a->objectRotationTracks[i][k]);
    }
    for (int32_t i = 0; i < w.addedCount; ++i) {
      const std::string added = key + at(".added", i);
      d.vec(added + ".position", a->addedPositionTracks[i][k]);
      d.vec(added + ".rotation", a->addedRotationTracks[i][k]);
      const Quaternion& q = a->addedOrientationTracks[i][k];
      d.value(added + ".q.w", q.w);
      d.value(added + ".q.x", q.x);
      d.value(added + ".q.y", q.y);
      d.value(added + ".q.z", q.z);
    }
  }
  for (int32_t i = 0; i < w.objectCount; ++i) {
    d.vec(at("anim.objectStart", i) + ".position", a->objectStartPositions[i]);
    d.vec(at("anim.objectStart", i) + ".rotation", a->objectStartRotations[i]);
  }
  for (int32_t i = 0; i < w.addedCount; ++i) {
    d.vec(at("anim.addedStart", i) + ".position", a->addedStartPositions[i]);
    d.vec(at("anim.addedStart", i) + ".rotation", a->addedStartRotations[i]);
  }
}

void dumpPlants(Dumper& d, const World& w) {
  d.value("plantCount", w.branchCount);
  for (int32_t i = 0; i < w.branchCount; ++i) {
    const std::string key = at("plant", i);
    // The record is 28 words of 4 bytes, compared as 112 raw bytes. A plant without a record
    // writes none of them, so a record present on one side only surfaces as a key mismatch.
    d.bytes(key + ".words", w.branches[i].fileRecord, w.branches[i].fileRecord != nullptr ? 28 * 4 : 0);
    const BranchObject* const b = w.branches[i].first;
    // A plant with no first branch writes a zero position and a 0 flag, which keeps the keys
    // aligned. It therefore compares equal to a plant at the origin that is not shadow-excluded.
    d.vec(key + ".position", b != nullptr ? b->position : Vec3{});
    d.value(key + ".shadowExcluded", b != nullptr ? b->shadowExcluded : 0);
  }
}

void dumpLayer(Dumper& d, const std::string& key, const MeshObject& m) {
  d.value(key + ".vertexCount", m.vertexCount);
  d.value(key + ".faceCount", m.faceCount);
  d.vec(key + ".POS", m.POS);
  d.vec(key + ".ROT", m.ROT);
  // Vertices are matched by index, so a layer whose vertices were reordered counts as different
  // even if its shape is the same.
  for (int32_t v = 0; v < m.vertexCount; ++v) {
    d.position(at(key + ".vertex", v), m.vertices[v].position);
    d.vec2(at(key + ".vertex", v) + ".uv0", m.vertices[v].uv0);
    d.vec2(at(key + ".vertex", v) + ".uv1", m.vertices[v].uv1);
  }
  for (int32_t f = 0; f < m.faceCount; ++f) {
    const MeshFace& face = m.faces[f];
    const std::string fk = at(key + ".face", f);
    // The load turns the layers of some object kinds inside out: corners
    // compare as a set.
    uint32_t corners[3] = {face.v[0], face.v[1], face.v[2]};
    // Corners 4, 7, 2 and the turned 2, 7, 4 both become 2, 4, 7. The price is that a changed
    // winding of a layer face goes unnoticed.
    std::sort(corners, corners + 3);
    for (int32_t c = 0; c < 3; ++c) d.value(at(fk + ".v", c), corners[c]);
    d.value(fk + ".texture", face.texture);
    d.value(fk + ".uvMap0", face.uvMap0);
    d.value(fk + ".uvMap1", face.uvMap1);
    d.value(fk + ".material", face.material);
    d.value(fk + ".drawn", face.drawn);
    d.value(fk + ".mark", face.mark);
  }
}

void dumpWorldObject(Dumper& d, const std::string& key, const MeshObject& m, const DumpParts& parts) {
  // strnlen stops at the end of the array, so a name that fills it without a terminator is not
  // read past its end.
  std::string name(m.name, strnlen(m.name, sizeof m.name));
  // Names are compared on their first nameChars characters only: with nameChars = 8, two names
  // that differ from the ninth on dump alike. A shorter name is kept whole.
  d.text(key + ".name", name.substr(0, static_cast<size_t>(parts.nameChars)).c_str());
  d.value(key + ".vertexCount", m.vertexCount);
  d.value(key + ".faceCount", m.faceCount);
  d.vec(key + ".POS", m.POS);
  d.vec(key + ".ROT", m.ROT);
  d.value(key + ".effectFlag", m.effectFlag);
  d.value(key + ".plane.a", m.mirrorPlane.a);
  d.value(key + ".plane.b", m.mirrorPlane.b);
  d.value(key + ".plane.c", m.mirrorPlane.c);
  d.value(key + ".plane.d", m.mirrorPlane.d);
  for (int32_t k = 0; k < 20; ++k) d.value(at(key + ".surface", k), m.surfaceParams[k]);
  d.value(key + ".mirror", m.mirror);
  d.value(key + ".objectType", m.objectType);
  // A mesh with morph keys rests on one of them: its keys carry the positions.
  for (int32_t v = 0; v < m.vertexCount; ++v) {
    if (m.morphKeyCount == 0) d.position(at(key + ".vertex", v), m.vertices[v].position);
    d.vec2(at(key + ".vertex", v) + ".uv0", m.vertices[v].uv0);
  }
  for (int32_t f = 0; f < m.faceCount; ++f) {
    const MeshFace& face = m.faces[f];
    const std::string fk = at(key + ".face", f);
    // Unlike in dumpLayer the corners keep their order, so a face that was turned over, or whose
    // corners were merely rotated, is reported.
    for (int32_t c = 0; c < 3; ++c) d.value(at(fk + ".v", c), face.v[c]);
    d.value(fk + ".texture", face.texture);
    // The load's normals and shadow groups reuse the world objects' marks.
    if (parts.marks) {
      d.value(fk + ".material", face.material);
      d.value(fk + ".drawn", face.drawn);
    }
  }
  d.value(key + ".morphKeys", m.morphKeyCount);
  for (int32_t k = 0; k < m.morphKeyCount; ++k) {
    for (int32_t v = 0; v < m.vertexCount; ++v) d.position(at(at(key + ".key", k) + ".vertex", v), m.morphKeys[k][v].position);
  }
}

void dumpAdded(Dumper& d, const World& w, int32_t i, const DumpParts& parts) {
  const MeshObject& m = *w.addedObjects[i].mesh;
  const std::string key = at("added", i);
  std::string name(m.name, strnlen(m.name, sizeof m.name));
  d.text(key + ".name", name.substr(0, static_cast<size_t>(parts.nameChars)).c_str());
  d.value(key + ".vertexCount", m.vertexCount);
  d.value(key + ".faceCount", m.faceCount);
  d.vec(key + ".POS", m.POS);
  d.vec(key + ".ROT", m.ROT);
  d.value(key + ".objectType", m.objectType);
  // Written before the faces, because it decides whether they carry a texture2 entry: a changed
  // flag is reported under its own name before the keys can drift apart.
  if (parts.secondTextures) d.value(key + ".copyFlag", m.copyFlag);
  d.text(key + ".text", m.objectText);
  for (int32_t slot = 0; slot < kAddedAnchorSlots; ++slot) {
    const AddedAnchor* const anchor = w.addedObjects[i].anchors[slot];
    // Each slot records whether it is filled, so an anchor that moved to another slot is a
    // difference even when its points are unchanged.
    d.value(at(key + ".tag", slot), anchor != nullptr ? 1 : 0);
    if (anchor == nullptr) continue;
    for (int32_t p = 0; p < 3; ++p) d.vec(at(at(key + ".tag", slot) + ".point", p), anchor->points[p]);
  }
  // A mesh with morph keys rests on one of them: its keys carry the positions.
  for (int32_t v = 0; v < m.vertexCount; ++v) {
    if (m.morphKeyCount == 0) d.position(at(key + ".vertex", v), m.vertices[v].position);
    d.vec2(at(key + ".vertex", v) + ".uv0", m.vertices[v].uv0);
  }
  d.value(key + ".morphKeys", m.morphKeyCount);
  for (int32_t k = 0; k < m.morphKeyCount; ++k) {
    for (int32_t v = 0; v < m.vertexCount; ++v) d.position(at(at(key + ".key", k) + ".vertex", v), m.morphKeys[k][v].position);
  }
  for (int32_t f = 0; f < m.faceCount; ++f) {
    const MeshFace& face = m.faces[f];
    const std::string fk = at(key + ".face", f);
    for (int32_t c = 0; c < 3; ++c) d.value(at(fk + ".v", c), face.v[c]);
    d.value(fk + ".texture", face.texture);
    // Where copyFlag is 0 the second texture id is left out of the comparison, whatever it holds.
    if (parts.secondTextures && m.copyFlag != 0) d.value(fk + ".texture2", face.texture2);
  }
}

// Bones are covered from two sources, the Skeleton's tree and the object's own bones array; an
// object may have either, both or neither. The vertex weights follow only if there is at least
// one.
void dumpSkinning(Dumper& d, const World& w) {
  for (int32_t i = 0; i < w.objectCount; ++i) {
    const std::string key = at("object", i);
    const Skeleton* const s = w.objects[i].skeleton;
    d.value(key + ".skeleton", s != nullptr ? 1 : 0);
    if (s != nullptr) {
      const int32_t n = s->boneCount();
      d.value(key + ".bones", n);
      d.value(key + ".bindOnLoad", s->bindOnLoad);
      d.vec(key + ".placePosition", s->placePosition);
      d.vec(key + ".placeRotation", s->placeRotation);
      for (int32_t id = 0; id < n; ++id) {
        Bone* bone = nullptr;
        // Looking bones up by id from 0 to n - 1 makes the order of entries independent of the
        // tree's shape. The pointer starts out null, so an id that is not found is recorded as
        // absent and skipped.
        Bone::findById(s->root, &bone, id);
        const std::string bk = at(key + ".bone", id);
        d.value(bk + ".present", bone != nullptr ? 1 : 0);
        if (bone == nullptr) continue;
        d.vec(bk + ".pivot", bone->pivot);
        d.vec(bk + ".euler", bone->euler);
        d.value(bk + ".rotation.w", bone->rotation.w);
        d.value(bk + ".rotation.x", bone->rotation.x);
        d.value(bk + ".rotation.y", bone->rotation.y);
        d.value(bk + ".rotation.z", bone->rotation.z);
        d.value(bk + ".children", bone->childCount);
        // The child ids preserve the tree's links, which the walk by id would otherwise lose.
        // Their order within the parent counts.
        for (int32_t c = 0; c < bone->childCount; ++c) d.value(at(bk + ".child", c), bone->children[c]->id);
        for (int32_t k = 0; k < kBoneKeyFrames; ++k) d.vec(at(bk + ".keyEuler", k), bone->keyEulers[k]);
      }
    }
    const int32_t n = w.objects[i].boneCount;
    d.value(key + ".boneSet", n);
    for (int32_t j = 0; j < n; ++j) {
      const Bone* const bone = w.objects[i].bones[j];
      const std::string bk = at(key + ".setBone", j);
      d.vec(bk + ".pivot", bone->pivot);
      d.value(bk + ".children", bone->childCount);
      for (int32_t c = 0; c < bone->childCount; ++c) d.value(at(bk + ".child", c), bone->children[c]->id);
    }
    if (s == nullptr && n == 0) continue;
    const MeshObject& m = *w.objects[i].mesh;
    for (int32_t v = 0; v < m.vertexCount; ++v) {
      for (int32_t k = 0; k < 4; ++k) {
        d.value(at(at(key + ".skin", v) + ".bone", k), m.vertices[v].bones[k]);
        d.value(at(at(key + ".skin", v) + ".weight", k), m.vertices[v].weights[k]);
      }
    }
  }
}

void dumpRenderer(Dumper& d, const World& w, const DumpParts& parts) {
  const Renderer* const r = w.renderer;
  d.value("lightCount", w.lightCount);
  // The light count is written even without a Renderer, but the lights live in the Renderer, so
  // the loop is skipped when there is none.
  for (int32_t i = 0; r != nullptr && i < w.lightCount; ++i) {
    const LightRecord& light = r->lights[i];
    d.vec(at("light", i) + ".position", light.position);
    d.vec(at("light", i) + ".colour", light.colour);
    d.value(at("light", i) + ".attenuation", light.attenuation);
    d.value(at("light", i) + ".range", light.range);
  }
  if (!parts.lightmaps || r == nullptr) return;
  d.value("lightmapSize", lightmapSize);
  d.value("lightmapBlocks", r->lightmapBlocks.count);
  int32_t i = 0;
  for (const LinkedListNode<LightmapBlock>* node = r->lightmapBlocks.head; node != nullptr; node = node->next, ++i) {
    const LightmapBlock& b = node->payload;
    // A cell is a quarter of the lightmap's side: with lightmapSize = 256, a block of 2 cells is
    // 128 texels square. lightmapSize is a global, so it must still have this World's value when
    // the dump is taken.
    const int32_t side = b.widthCells * lightmapSize / 4;
    d.value(at("lightmapBlock", i) + ".cells", b.widthCells);
    // The file carries RGB only.
    std::vector<uint8_t> rgb(static_cast<size_t>(side) * side * 3, 0);
    // Drops the fourth byte of each texel: for t = 2, bytes 8 to 10 of the copy land in bytes 6 to
    // 8. A block without a pixel copy stays all zero and so equals a black one.
    for (size_t t = 0; b.pixelCopy != nullptr && t < rgb.size() / 3; ++t) std::memcpy(&rgb[3 * t], b.pixelCopy + 4 * t, 3);
    d.picture(at("lightmapBlock", i), side, side, 3, rgb.data());
  }
}

void dumpMaterials(Dumper& d, const World& w) {
  // Visits every slot, used or not, so a material that moved to another number is caught by its
  // used flags. The picture of an unused slot is not read.
  for (int32_t n = 0; n < kMaxMaterials; ++n) {
    const MaterialImage& t = w.materialTextures[n];
    const MaterialImage& b = w.materialBumpMaps[n];
    const std::string key = at("material", n);
    d.value(key + ".used", t.used);
    d.value(key + ".bumpUsed", b.used);
    if (t.used != 0) {
      d.value(key + ".kind", t.kind);
      d.value(key + ".look", t.pictureInfo);
      d.picture(key + ".texture", t.width, t.height, 4, t.pixels);
    }
    if (b.used != 0) d.picture(key + ".bump", b.width, b.height, 1, b.pixels);
  }
}

// Peak signal-to-noise ratio in decibels over all bytes, channels mixed. If every byte is off by 1
// the mean square error is 1 and the result about 48.1. Both pictures must have the same number of
// bytes, which the caller checks first.
double psnr(const DumpPicture& a, const DumpPicture& b) {
  double sum = 0.0;
  for (size_t k = 0; k < a.bytes.size(); ++k) {
    const double e = static_cast<double>(a.bytes[k]) - static_cast<double>(b.bytes[k]);
    sum += e * e;
  }
  // Identical pictures would divide by zero; 1000 stands above any realistic limit. Empty pictures
  // also leave here, before the division by their size.
  if (sum == 0.0) return 1000.0;
  return 10.0 * std::log10(255.0 * 255.0 / (sum / static_cast<double>(a.bytes.size())));
}

}  // namespace

SceneDump dumpScene(const World& w, const DumpParts& parts) {
  SceneDump dump;
  Dumper d(dump);
  dumpLeading(d, w);
  dumpAnimation(d, w);
  dumpPlants(d, w);
  d.value("objectCount", w.objectCount);
  for (int32_t i = 0; i < w.objectCount; ++i) {
    // The mesh of each object below objectCount is dereferenced unchecked and must exist; the
    // layer mesh may be null and then writes nothing.
    dumpWorldObject(d, at("object", i), *w.objects[i].mesh, parts);
    if (parts.layers && w.objects[i].renderMesh != nullptr) dumpLayer(d, at("layer", i), *w.objects[i].renderMesh);
  }
  d.value("addedCount", w.addedCount);
  for (int32_t i = 0; i < w.addedCount; ++i) dumpAdded(d, w, i, parts);
  for (int32_t n = 0; n < kMaxWorldObjects; ++n) d.value(at("addedMarks", n), w.addedObjects[n].mark);
  dumpSkinning(d, w);
  dumpRenderer(d, w, parts);
  if (parts.materials) dumpMaterials(d, w);
  return dump;
}

// Reports through GoogleTest and returns nothing, so a caller that must stop on a difference has
// to check for failures itself.
void expectSameScene(const SceneDump& before, const SceneDump& after, const DumpTolerance& t) {
  int failures = 0;
  const size_t n = std::min(before.values.size(), after.values.size());
  for (size_t k = 0; k < n && failures < 20; ++k) {
    const DumpValue& a = before.values[k];
    const DumpValue& b = after.values[k];
    // Once the keys differ the two lists are out of step and each later pair would be a false
    // alarm, so the comparison ends here, pictures included.
    if (a.key != b.key) {
      ADD_FAILURE() << "entry " << k << ": " << a.key << " before, " << b.key << " after";
      return;
    }
    const double limit = a.kind == DumpKind::Position ? t.position : 0.0;
    // The equality test comes first for infinities, whose difference is NaN and would fail the
    // limit. A NaN on both sides is still reported, as it equals nothing.
    const bool same = a.value == b.value || std::fabs(a.value - b.value) <= limit;
    if (!same) {
      ADD_FAILURE() << a.key << ": " << a.value << " before, " << b.value << " after";
      ++failures;
    }
  }
  EXPECT_EQ(before.values.size(), after.values.size());
  // Fatal, unlike the check above, because the loop below indexes both picture lists by the same
  // k.
  ASSERT_EQ(before.pictures.size(), after.pictures.size());
  for (size_t k = 0; k < before.pictures.size(); ++k) {
    const DumpPicture& a = before.pictures[k];
    const DumpPicture& b = after.pictures[k];
    EXPECT_EQ(a.key, b.key);
    EXPECT_EQ(a.width, b.width) << a.key;
    EXPECT_EQ(a.height, b.height) << a.key;
    // psnr reads both byte lists up to the length of the first, so pictures of unequal size must
    // not reach it.
    if (a.bytes.size() != b.bytes.size()) {
      ADD_FAILURE() << a.key << ": " << a.bytes.size() << " bytes before, " << b.bytes.size() << " after";
      continue;
    }
    if (t.minPsnr <= 0.0) {
      EXPECT_TRUE(a.bytes == b.bytes) << a.key << " differs";
    } else {
      EXPECT_GE(psnr(a, b), t.minPsnr) << a.key;
    }
  }
}

}  // namespace kro
