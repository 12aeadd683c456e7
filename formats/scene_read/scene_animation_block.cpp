// The animation block of a scene file: camera keys and the tracks of every
// world and added object, into the World's SceneAnimation record.
#include <cstring>

#include "formats/scene_read/scene_animation.h"
#include "formats/scene_read/scene_reader_sections.h"
#include "world/world.h"

namespace kro {

namespace {

constexpr int32_t kSceneAnimationBlockMaxAnimationKeys = 2048;
// Keys that cost no file bytes (a version-1 block without tracks) hold only
// the camera and the shared zero tracks, 68 bytes each; past this count such
// a block is refused, as it always has been.
constexpr int32_t kMaxFreeAnimationKeys = 512;
constexpr uint32_t kTagBytes = 4;
constexpr uint64_t kCameraStartBytes = 40;  // three Vec3 and the distance
constexpr uint64_t kCameraKeyBytes = 40;
constexpr uint64_t kTrackStartBytes = 24;   // start position and rotation
constexpr uint64_t kTrackKeyBytes = 24;     // position and rotation per key
constexpr uint64_t kOrientationKeyBytes = 16;

// The record the World had none of; it stays the World's for the whole run.
SceneAnimation* ownRecord() {
  static SceneAnimation* const record = new SceneAnimation{};
  return record;
}

// Appended version-3 blocks are read here and dropped.
SceneAnimation* scratchRecord() {
  static SceneAnimation* const record = new SceneAnimation{};
  return record;
}

bool readTracks(SceneInput& in, SceneAnimation& a, uint8_t version, uint32_t worldTracks, uint32_t addedTracks) {
  const int32_t keys = a.NBFRAMES + 1;
  if (version >= 2) {
    a.startPosition = in.vec3();
    a.startTarget = in.vec3();
    a.startTargetOffset = in.vec3();
    a.startDistance = in.f32();
    for (int32_t k = 0; k < keys; ++k) {
      a.positionTrack[k] = in.vec3();
      a.targetTrack[k] = in.vec3();
      a.targetOffsetTrack[k] = in.vec3();
      a.distanceTrack[k] = in.f32();
    }
  }
  for (uint32_t i = 0; i < worldTracks; ++i) {
    a.objectStartPositions[i] = in.vec3();
    a.objectStartRotations[i] = in.vec3();
    for (int32_t k = 0; k < keys; ++k) {
      a.objectPositionTracks[i][k] = in.vec3();
      a.objectRotationTracks[i][k] = in.vec3();
    }
  }
  for (uint32_t i = 0; i < addedTracks; ++i) {
    a.addedStartPositions[i] = in.vec3();
    a.addedStartRotations[i] = in.vec3();
    for (int32_t k = 0; k < keys; ++k) {
      a.addedPositionTracks[i][k] = in.vec3();
      a.addedRotationTracks[i][k] = in.vec3();
      Quaternion& q = a.addedOrientationTracks[i][k];
      if (version == 3) {
        q.w = in.f32();
        q.x = in.f32();
        q.y = in.f32();
        q.z = in.f32();
      } else {
        q.setIdentity();
      }
    }
  }
  return in.skip(kTagBytes) && !in.failed;
}

// The key count is refused before the tracks are allocated: beyond the table,
// beyond the file's bytes where keys cost bytes, and beyond
// kMaxFreeAnimationKeys where they cost none. Only the camera and the slots
// the block names get tracks of their own, so a key holds at most 68 bytes
// (camera and shared zero tracks) and 16 bytes an added track (orientations a
// version 1 or 2 block does not carry) more than it costs in the file.
bool keysFit(const SceneInput& in, int64_t keys, uint8_t version, uint32_t worldTracks, uint32_t addedTracks) {
  if (keys < 1 || keys > kSceneAnimationBlockMaxAnimationKeys) return false;
  if (worldTracks > kAnimationSlots || addedTracks > kAnimationSlots) return false;
  const uint64_t addedKeyBytes = kTrackKeyBytes + (version == 3 ? kOrientationKeyBytes : 0);
  const uint64_t perKey = (version >= 2 ? kCameraKeyBytes : 0) + worldTracks * kTrackKeyBytes +
                          addedTracks * addedKeyBytes;
  const uint64_t fixed = (version >= 2 ? kCameraStartBytes : 0) + (worldTracks + addedTracks) * kTrackStartBytes +
                         kTagBytes;
  if (perKey == 0) return keys <= kMaxFreeAnimationKeys && fixed <= in.bytesLeft();
  return fixed <= in.bytesLeft() && static_cast<uint64_t>(keys) <= (in.bytesLeft() - fixed) / perKey;
}

bool readBlock(SceneInput& in, SceneAnimation& a, uint8_t version) {
  if (!in.skip(kTagBytes)) return false;
  std::memset(a.animationBytes, 0, sizeof a.animationBytes);
  // The previous file's tracks go whatever enabled says.
  releaseAnimationTracks(a);
  if (a.enabled != 0) {
    a.enabled = 0;
    a.KEY = 0;
    a.SPEED = kDefaultAnimationSpeed;
    a.animationWord = 0;
  }
  a.enabled = static_cast<int32_t>(in.u32());
  a.KEY = static_cast<int32_t>(in.u32());
  a.animationWord = in.u32();
  a.NBFRAMES = static_cast<int32_t>(in.u32());
  a.SPEED = static_cast<int32_t>(in.u32());
  if (!in.bytes(a.animationBytes, kAnimationBytes) || !in.skip(kTagBytes)) return false;
  const uint32_t worldTracks = in.u32();
  const uint32_t addedTracks = in.u32();
  if (in.failed) return false;
  const int64_t keys = static_cast<int64_t>(a.NBFRAMES) + 1;
  if (!keysFit(in, keys, version, worldTracks, addedTracks)) return in.refuse();
  if (!allocateAnimationTracks(a, static_cast<int32_t>(keys), static_cast<int32_t>(worldTracks),
                               static_cast<int32_t>(addedTracks))) {
    return in.refuse();
  }
  return readTracks(in, a, version, worldTracks, addedTracks);
}

}  // namespace

bool readAnimationBlock(World& w, SceneInput& in) {
  const uint8_t version = w.header.animationVersion;
  if (version == 0) return true;
  if (w.animBlock == nullptr) w.animBlock = ownRecord();
  if (version > 3) return true;
  const bool dropped = version == 3 && w.appendLoad != 0;
  SceneAnimation& a = dropped ? *scratchRecord() : *w.animBlock;
  const bool ok = readBlock(in, a, version);
  if (!ok || dropped) {
    // A refused block leaves nothing to play.
    releaseAnimationTracks(a);
    if (!ok) a.enabled = 0;
  }
  if (ok && !dropped) w.animBlockLoaded = 1;
  return ok;
}

}  // namespace kro
