// Skeletons and loose bone sets of world objects. Every record names a world
// object that exists; a second record for one object replaces the first.
#include "formats/scene_read/scene_sections.h"
#include "world/skeleton/skeleton.h"
#include "world/world.h"

namespace kro {

namespace {

// Skeleton section versions: 1 the full layout, 2 the reduced one, 3 the
// reduced one with indices counted after the objects held before an append.
constexpr uint32_t kSkeletonsFull = 1;
constexpr uint32_t kSceneSkeletonsSkeletonsReduced = 2;
constexpr uint32_t kSkeletonsAppended = 3;
// A bone's position and its child count.
constexpr uint64_t kBoneRecordBytes = 16;

// The world object an index of the file names after the offset, or -1.
int32_t namedObject(const World& w, uint32_t k, int32_t offset) {
  const uint64_t index = static_cast<uint64_t>(k) + static_cast<uint64_t>(offset);
  if (index >= static_cast<uint64_t>(w.objectCount) || w.objects[index].mesh == nullptr) return -1;
  return static_cast<int32_t>(index);
}

void releaseSkeleton(Skeleton*& skeleton) {
  if (skeleton == nullptr) return;
  skeleton->deleteBones();
  delete skeleton;
  skeleton = nullptr;
}

void releaseBoneSet(World& w, int32_t index) {
  for (Bone*& bone : w.objects[index].bones) {
    delete bone;
    bone = nullptr;
  }
  w.objects[index].boneCount = 0;
}

bool readBoneSet(SectionSource& s, World& w, int32_t index) {
  const uint32_t count = s.u32();
  if (s.failed() || count > static_cast<uint32_t>(kMaxBonesPerObject) || !s.holds(count, kBoneRecordBytes)) {
    return false;
  }
  releaseBoneSet(w, index);
  w.objects[index].boneCount = static_cast<int32_t>(count);
  Bone** const set = w.objects[index].bones;
  for (uint32_t j = 0; j < count; ++j) set[j] = new Bone(nullptr, static_cast<int32_t>(j));
  // Children are linked without parent links, as the set's users expect.
  for (uint32_t j = 0; j < count; ++j) {
    set[j]->pivot = s.vec3();
    const uint32_t children = s.u32();
    if (s.failed() || children > static_cast<uint32_t>(kMaxBoneSetChildren) || !s.holds(children, 4)) return false;
    for (uint32_t c = 0; c < children; ++c) {
      const uint32_t m = s.u32();
      if (s.failed() || m >= count) return false;
      set[j]->addChild(set[m]);
    }
  }
  return true;
}

}  // namespace

bool readSkeletons(World& w, SceneInput& in) {
  const uint32_t version = w.header.skeletonVersion;
  if (version != kSkeletonsFull && version != kSceneSkeletonsSkeletonsReduced && version != kSkeletonsAppended) return true;
  const int32_t layout = version == kSkeletonsFull ? kSkeletonLayoutFull : kSkeletonLayoutReduced;
  const int32_t offset = version == kSkeletonsAppended ? in.objectsBefore : 0;
  SectionSource s = SectionSource::ofFile(in);
  for (;;) {
    const uint32_t k = s.u32();
    if (s.failed()) return false;
    if (k == kListEnd) return true;
    const int32_t index = namedObject(w, k, offset);
    if (index < 0) return false;
    Skeleton* skeleton = new Skeleton;
    const bool read = skeleton->read(in.file, layout) >= 0;
    in.recount();
    if (!read) {
      releaseSkeleton(skeleton);
      return false;
    }
    releaseSkeleton(w.objects[index].skeleton);
    w.objects[index].skeleton = skeleton;
  }
}

bool readBoneSets(World& w, SceneInput& in) {
  if (w.header.boneSetsPresent == 0) return true;
  SectionSource s = SectionSource::ofFile(in);
  for (;;) {
    const uint32_t k = s.u32();
    if (s.failed()) return false;
    if (k == kListEnd) return true;
    const int32_t index = namedObject(w, k, in.objectsBefore);
    if (index < 0 || !readBoneSet(s, w, index)) return false;
  }
}

}  // namespace kro
