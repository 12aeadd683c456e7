// SceneAnimation: the key-framed animation of a scene (camera, world objects,
// added objects) that the scene file carries. The scene player owns one and
// points the World's animBlock at it before a load; the reader fills it and
// the playback and script built-ins read it between frames.
#pragma once

#include <cstdint>

#include "foundation/math/quaternion.h"
#include "foundation/math/vec.h"

namespace kro {

constexpr int32_t kAnimationSlots = 2048;
constexpr int32_t kAnimationBytes = 2048;
// SPEED after the tracks are released.
constexpr int32_t kDefaultAnimationSpeed = 10;

struct SceneAnimation {
  int32_t KEY;
  int32_t currentKey;
  uint32_t animationWord;  // kept for the writer
  int32_t enabled;         // non-zero: the record holds an animation to play
  float startDistance;
  Vec3 startPosition;
  Vec3 startTarget;
  Vec3 startTargetOffset;
  Vec3 objectStartPositions[kAnimationSlots];
  Vec3 objectStartRotations[kAnimationSlots];  // Euler degrees
  Vec3 addedStartPositions[kAnimationSlots];
  Vec3 addedStartRotations[kAnimationSlots];
  // Tracks of trackKeys entries each, new[]; every slot of both object kinds
  // has its arrays whatever the file's track counts, so tracks index by slot.
  // A slot without tracks of its own points at the shared zero tracks below.
  float* distanceTrack;
  Vec3* positionTrack;
  Vec3* targetTrack;
  Vec3* targetOffsetTrack;
  Vec3* objectPositionTracks[kAnimationSlots];
  Vec3* objectRotationTracks[kAnimationSlots];
  Vec3* addedPositionTracks[kAnimationSlots];
  Vec3* addedRotationTracks[kAnimationSlots];
  Quaternion* addedOrientationTracks[kAnimationSlots];
  // The zero-filled tracks of trackKeys entries that every slot past the
  // tracks allocated for it reads, one of each element type, new[]; nothing
  // writes them. Null while every slot has its own.
  Vec3* sharedZeroTrack;
  Quaternion* sharedZeroOrientationTrack;
  uint8_t animationBytes[kAnimationBytes];  // kept for the writer
  int32_t NBFRAMES;  // last key index: NBFRAMES + 1 keys
  int32_t SPEED;
  int32_t loopCount;  // how often the playback wrapped past its last key
  // The key count the tracks were allocated with; 0 when there are none. No
  // track is read at or past it.
  int32_t trackKeys;
};

// Allocates the tracks with keys zero-filled entries (orientations too) after
// releasing any held: the camera's, and tracks of their own for the first
// worldTracks world and addedTracks added slots. Every other slot points at
// the record's shared zero tracks, so it reads as an allocated zeroed track
// does while a key costs only what the named slots hold. Whoever fills tracks
// writes only those it named. false, with none held, when memory runs out or a
// count is outside 0..kAnimationSlots.
bool allocateAnimationTracks(SceneAnimation& animation, int32_t keys, int32_t worldTracks = kAnimationSlots,
                             int32_t addedTracks = kAnimationSlots);

// Deletes every track that is held, the shared zero tracks once, and sets
// trackKeys to 0; the other fields stay. Safe to call again.
void releaseAnimationTracks(SceneAnimation& animation);

}  // namespace kro
