// Track arrays of the scene animation.
#include "formats/scene_read/scene_animation.h"

#include <new>

namespace kro {

namespace {

// Allocates and frees the track arrays of a SceneAnimation as one set. Slots within the requested
// counts own their arrays and the rest alias a shared zero array; comparing pointers is what tells
// the two apart. Allocation starts with a release and ends with another if it fails.
template <typename T>
void releaseTrack(T*& track) {
  delete[] track;
  track = nullptr;
}

// A slot's track is deleted only when it is the slot's own: the shared zero
// track goes once, after every slot has let go of it.
template <typename T>
void releaseSlotTrack(T*& track, const T* shared) {
  // While no shared track exists, shared is null, so an own track still differs from it and is
  // deleted.
  if (track != shared) delete[] track;
  track = nullptr;
}

template <typename T>
bool allocateTrack(T*& track, int32_t keys) {
  track = new (std::nothrow) T[static_cast<size_t>(keys)]{};
  return track != nullptr;
}

// The slot's own track when it is named, else the shared one.
template <typename T>
bool allocateSlotTrack(T*& track, int32_t keys, bool named, T* shared) {
  if (named) return allocateTrack(track, keys);
  track = shared;
  return true;
}

}  // namespace

// Every pointer must be null or valid on entry, so a new record has to be zero-initialised first.
void releaseAnimationTracks(SceneAnimation& a) {
  releaseTrack(a.distanceTrack);
  releaseTrack(a.positionTrack);
  releaseTrack(a.targetTrack);
  releaseTrack(a.targetOffsetTrack);
  for (int32_t i = 0; i < kAnimationSlots; ++i) {
    releaseSlotTrack(a.objectPositionTracks[i], a.sharedZeroTrack);
    releaseSlotTrack(a.objectRotationTracks[i], a.sharedZeroTrack);
    releaseSlotTrack(a.addedPositionTracks[i], a.sharedZeroTrack);
    releaseSlotTrack(a.addedRotationTracks[i], a.sharedZeroTrack);
    releaseSlotTrack(a.addedOrientationTracks[i], a.sharedZeroOrientationTrack);
  }
  // These go last: the loop compares against them, and nulling them sooner would make each
  // aliasing slot delete the same array.
  releaseTrack(a.sharedZeroTrack);
  releaseTrack(a.sharedZeroOrientationTrack);
  a.trackKeys = 0;
}

bool allocateAnimationTracks(SceneAnimation& a, int32_t keys, int32_t worldTracks, int32_t addedTracks) {
  releaseAnimationTracks(a);
  if (worldTracks < 0 || worldTracks > kAnimationSlots || addedTracks < 0 || addedTracks > kAnimationSlots) {
    return false;
  }
  bool ok = allocateTrack(a.positionTrack, keys) && allocateTrack(a.targetTrack, keys) &&
            allocateTrack(a.targetOffsetTrack, keys) && allocateTrack(a.distanceTrack, keys);
  // With 2048 world and 3 added tracks, added slots 3 to 2047 still need the shared track.
  if (ok && (worldTracks < kAnimationSlots || addedTracks < kAnimationSlots)) {
    ok = allocateTrack(a.sharedZeroTrack, keys);
  }
  if (ok && addedTracks < kAnimationSlots) ok = allocateTrack(a.sharedZeroOrientationTrack, keys);
  for (int32_t i = 0; i < kAnimationSlots && ok; ++i) {
    const bool world = i < worldTracks;
    const bool added = i < addedTracks;
    ok = allocateSlotTrack(a.objectPositionTracks[i], keys, world, a.sharedZeroTrack) &&
         allocateSlotTrack(a.objectRotationTracks[i], keys, world, a.sharedZeroTrack) &&
         allocateSlotTrack(a.addedPositionTracks[i], keys, added, a.sharedZeroTrack) &&
         allocateSlotTrack(a.addedRotationTracks[i], keys, added, a.sharedZeroTrack) &&
         allocateSlotTrack(a.addedOrientationTracks[i], keys, added, a.sharedZeroOrientationTrack);
  }
  // Slots the loop did not reach are still null from the first release, so a partial set can be
  // released normally.
  if (!ok) {
    releaseAnimationTracks(a);
    return false;
  }
  a.trackKeys = keys;
  return true;
}

}  // namespace kro
