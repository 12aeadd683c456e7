// Track arrays of the scene animation.
#include "formats/scene_read/scene_animation.h"

#include <new>

namespace kro {

namespace {

template <typename T>
void releaseTrack(T*& track) {
  delete[] track;
  track = nullptr;
}

template <typename T>
bool allocateTrack(T*& track, int32_t keys) {
  track = new (std::nothrow) T[static_cast<size_t>(keys)]{};
  return track != nullptr;
}

}  // namespace

void releaseAnimationTracks(SceneAnimation& a) {
  releaseTrack(a.distanceTrack);
  releaseTrack(a.positionTrack);
  releaseTrack(a.targetTrack);
  releaseTrack(a.targetOffsetTrack);
  for (int32_t i = 0; i < kAnimationSlots; ++i) {
    releaseTrack(a.objectPositionTracks[i]);
    releaseTrack(a.objectRotationTracks[i]);
    releaseTrack(a.addedPositionTracks[i]);
    releaseTrack(a.addedRotationTracks[i]);
    releaseTrack(a.addedOrientationTracks[i]);
  }
  a.trackKeys = 0;
}

bool allocateAnimationTracks(SceneAnimation& a, int32_t keys) {
  releaseAnimationTracks(a);
  bool ok = allocateTrack(a.positionTrack, keys) && allocateTrack(a.targetTrack, keys) &&
            allocateTrack(a.targetOffsetTrack, keys) && allocateTrack(a.distanceTrack, keys);
  for (int32_t i = 0; i < kAnimationSlots && ok; ++i) {
    ok = allocateTrack(a.objectPositionTracks[i], keys) && allocateTrack(a.objectRotationTracks[i], keys) &&
         allocateTrack(a.addedPositionTracks[i], keys) && allocateTrack(a.addedRotationTracks[i], keys) &&
         allocateTrack(a.addedOrientationTracks[i], keys);
  }
  if (!ok) {
    releaseAnimationTracks(a);
    return false;
  }
  a.trackKeys = keys;
  return true;
}

}  // namespace kro
