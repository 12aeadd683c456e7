// DirectSound buffers: reference counts, Lock and Unlock against the mixer,
// play state, volume and the play cursor.
#include "platform/dsound/dsound.h"
#include "platform/dsound/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kro {

namespace {

// Implements the calls on a sound buffer, which share its state with the mixer thread under guard.
// Lock takes guard and keeps it until Unlock, and lockOwner names the thread holding it that way.
// Calls that would take guard again on that thread return DSERR_INVALIDCALL instead of
// deadlocking, while other threads wait. Play only marks the buffer as playing; the mixer then
// advances position, and heardPosition works back from the clock to the frame being heard.
bool lockedByThisThread(const std::atomic<std::thread::id>& owner) {
  return owner.load() == std::this_thread::get_id();
}

}  // namespace

ULONG IDirectSoundBuffer::AddRef() { return ++references; }

ULONG IDirectSoundBuffer::Release() {
  const ULONG left = --references;
  if (left != 0) return left;
  // The mixer holds the list's mutex while it reads a chunk, so once this returns it is not
  // reading the buffer and cannot find it again.
  soundMixer().removeBuffer(this);
  if (lockedByThisThread(lockOwner)) guard.unlock();
  // Buffers are always made as the version-8 interface.
  delete static_cast<IDirectSoundBuffer8*>(this);
  return 0;
}

HRESULT IDirectSoundBuffer::QueryInterface(const IID& iid, void** object) {
  if (object == nullptr) return DSERR_INVALIDPARAM;
  *object = nullptr;
  if (iid != IID_IDirectSoundBuffer8) return DSERR_NOINTERFACE;
  AddRef();
  *object = static_cast<IDirectSoundBuffer8*>(this);
  return DS_OK;
}

DWORD IDirectSoundBuffer::heardPosition() const {
  if (!playing || !started) return position;
  // The mixer reads ahead of the clock, so position is too far on. Before startFrame is reached
  // the result is 0, and it never exceeds what was read.
  const int64_t heard = std::clamp<int64_t>(soundMixer().clockFrame() - startFrame, 0, framesRead);
  // Wraps for looping: start 900, 250 frames heard, 1000 in the buffer gives 150.
  return static_cast<DWORD>((startPosition + heard) % frames);
}

// Call with guard held.
void IDirectSoundBuffer::markLost() {
  lost = true;
  playing = false;
  started = false;
}

HRESULT IDirectSoundBuffer::Lock(DWORD offset, DWORD bytes, void** region1, DWORD* bytes1, void** region2,
                                 DWORD* bytes2, DWORD flags) {
  if (region1 == nullptr || bytes1 == nullptr) return DSERR_INVALIDPARAM;
  if (lockedByThisThread(lockOwner)) return DSERR_INVALIDCALL;
  guard.lock();
  const DWORD size = static_cast<DWORD>(data.size());
  HRESULT result = DS_OK;
  if (lost) {
    result = DSERR_BUFFERLOST;
  } else if ((flags & DSBLOCK_ENTIREBUFFER) != 0) {
    offset = 0;
    bytes = size;
  } else {
    if ((flags & DSBLOCK_FROMWRITECURSOR) != 0) offset = (heardPosition() + kMixChunkFrames) % frames * frameBytes;
    if (offset >= size || bytes == 0 || bytes > size) result = DSERR_INVALIDPARAM;
  }
  // A range past the end wraps: 800 bytes at offset 1500 of 2000 give 500, then 300 from the
  // start.
  const DWORD first = result == DS_OK ? std::min(bytes, size - offset) : 0;
  const DWORD second = result == DS_OK ? bytes - first : 0;
  if (second != 0 && (region2 == nullptr || bytes2 == nullptr)) result = DSERR_INVALIDPARAM;
  if (result != DS_OK) {
    guard.unlock();
    return result;
  }
  *region1 = data.data() + offset;
  *bytes1 = first;
  if (region2 != nullptr) *region2 = second != 0 ? data.data() : nullptr;
  if (bytes2 != nullptr) *bytes2 = second;
  lockOwner = std::this_thread::get_id();  // the guard stays held until Unlock
  return DS_OK;
}

HRESULT IDirectSoundBuffer::Unlock(void*, DWORD, void*, DWORD) {
  if (!lockedByThisThread(lockOwner)) return DSERR_INVALIDCALL;
  // Cleared before the unlock, or it could wipe the id of the next thread to lock.
  lockOwner = std::thread::id();
  guard.unlock();
  return DS_OK;
}

HRESULT IDirectSoundBuffer::Play(DWORD, DWORD, DWORD playFlags) {
  if (lockedByThisThread(lockOwner)) return DSERR_INVALIDCALL;
  std::lock_guard<std::mutex> hold(guard);
  if (lost) return DSERR_BUFFERLOST;
  looping = (playFlags & DSBPLAY_LOOPING) != 0;
  // On a playing buffer only the looping flag changes; the position runs on.
  if (!playing) {
    playing = true;
    started = false;
    playFrame = soundMixer().clockFrame();
  }
  return DS_OK;
}

HRESULT IDirectSoundBuffer::Stop() {
  if (lockedByThisThread(lockOwner)) return DSERR_INVALIDCALL;
  std::lock_guard<std::mutex> hold(guard);
  if (playing) {
    // Goes back to the heard frame, so frames read but not yet heard play on resume. Must precede
    // clearing playing, which heardPosition tests.
    position = heardPosition();
    playing = false;
    started = false;
  }
  return DS_OK;
}

HRESULT IDirectSoundBuffer::SetVolume(LONG newVolume) {
  if ((flags & DSBCAPS_CTRLVOLUME) == 0) return DSERR_CONTROLUNAVAIL;
  if (newVolume < DSBVOLUME_MIN || newVolume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
  if (lockedByThisThread(lockOwner)) return DSERR_INVALIDCALL;
  std::lock_guard<std::mutex> hold(guard);
  volume = newVolume;
  // -600 gives 32846, about half amplitude. The minimum would round to 1, so silence is set
  // explicitly.
  gain = newVolume == DSBVOLUME_MIN ? 0 : static_cast<int32_t>(std::lround(65536.0 * std::pow(10.0, newVolume / 2000.0)));
  return DS_OK;
}

HRESULT IDirectSoundBuffer::GetCurrentPosition(DWORD* playCursor, DWORD* writeCursor) {
  if (lockedByThisThread(lockOwner)) return DSERR_INVALIDCALL;
  std::lock_guard<std::mutex> hold(guard);
  const DWORD play = heardPosition();
  if (playCursor != nullptr) *playCursor = play * frameBytes;
  if (writeCursor != nullptr) *writeCursor = (play + kMixChunkFrames) % frames * frameBytes;
  return DS_OK;
}

HRESULT IDirectSoundBuffer::Restore() {
  if (lockedByThisThread(lockOwner)) return DSERR_INVALIDCALL;
  std::lock_guard<std::mutex> hold(guard);
  if (device == nullptr) return DSERR_BUFFERLOST;
  if (lost) {
    // The buffer stays stopped, since markLost cleared playing.
    std::fill(data.begin(), data.end(), uint8_t{0});
    position = 0;
    lost = false;
  }
  return DS_OK;
}

}  // namespace kro
