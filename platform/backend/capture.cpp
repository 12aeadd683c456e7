// PNG writing of captured frames.
#include "platform/backend/capture.h"

#include "platform/backend/ending_signals.h"
#include "platform/crt/notice.h"

#include <png.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

namespace kro {

bool prepareCaptureFolder(const std::string& folder, std::string* why) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    *why = error.message();
    return false;
  }
  if (access(folder.c_str(), W_OK | X_OK) != 0) {
    *why = std::strerror(errno);
    return false;
  }
  return true;
}

namespace {

// What went wrong in one write: the system's reason when it gave one, else libpng's.
struct PngWriteFailure {
  std::string why;
};

// libpng's errors come here in place of its own printing; it never returns,
// so the write unwinds to the setjmp in writeRows.
[[noreturn]] void pngError(png_structp png, png_const_charp message) {
  const int systemError = errno;
  auto* failure = static_cast<PngWriteFailure*>(png_get_error_ptr(png));
  failure->why = systemError != 0 ? std::strerror(systemError) : message;
  png_longjmp(png, 1);
}

// A warning does not stop the write; the first one of the run is told.
void pngWarning(png_structp, png_const_charp message) {
  static std::atomic<bool> told{false};
  if (told.exchange(true)) return;
  const std::string line = std::string("frame capture: libpng: ") + message;
  platformNotice(line.c_str());
}

// Writes the rows with libpng; false with the reason in *failure.
bool writeRows(FILE* file, const uint32_t* pixels, int width, int height, int pitchBytes, PngWriteFailure* failure) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, failure, pngError, pngWarning);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  std::vector<png_byte> row(static_cast<size_t>(width) * 3);
  bool written = false;
  errno = 0;
  // libpng reports errors by longjmp; nothing with a destructor is created below.
  if (info == nullptr) {
    failure->why = std::strerror(ENOMEM);
  } else if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const auto* bytes = reinterpret_cast<const uint8_t*>(pixels);
    for (int y = 0; y < height; ++y) {
      const auto* line = reinterpret_cast<const uint32_t*>(bytes + static_cast<size_t>(y) * pitchBytes);
      for (int x = 0; x < width; ++x) {
        row[x * 3 + 0] = static_cast<png_byte>(line[x] >> 16);
        row[x * 3 + 1] = static_cast<png_byte>(line[x] >> 8);
        row[x * 3 + 2] = static_cast<png_byte>(line[x]);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    written = true;
  }
  png_destroy_write_struct(&png, &info);
  return written;
}

// The frame being written, for the ending signals: a signal that ends the run
// removes it, so that every frame-NNNNNN.png left in the folder is whole. The
// lock is held only while the file is made and while it is renamed, so the
// signal's watcher never waits for a frame to be encoded.
struct FrameInProgress {
  std::mutex mutex;
  bool ending = false;      // a signal came: no frame is started or finished after it
  std::string partialPath;  // the file being written, empty between frames
};

constexpr const char* kEndingReason = "the run is ending";

FrameInProgress& inProgress() {
  static FrameInProgress* const state = new FrameInProgress;  // the watcher uses it up to process end
  return *state;
}

void removeFrameOnSignal() {
  FrameInProgress& frame = inProgress();
  std::lock_guard<std::mutex> lock(frame.mutex);
  frame.ending = true;
  if (!frame.partialPath.empty()) unlink(frame.partialPath.c_str());
}

// Makes the file the frame is written into, or null with the reason in *why.
FILE* startFrame(const std::string& partialPath, std::string* why) {
  FrameInProgress& frame = inProgress();
  std::lock_guard<std::mutex> lock(frame.mutex);
  if (frame.ending) {
    *why = kEndingReason;
    return nullptr;
  }
  FILE* file = std::fopen(partialPath.c_str(), "wb");
  if (file == nullptr) {
    *why = std::strerror(errno);
    return nullptr;
  }
  frame.partialPath = partialPath;
  return file;
}

// Gives a whole frame its name, or removes what was written; false with the
// reason in *why when the frame is not kept.
bool finishFrame(const char* path, bool written, std::string* why) {
  FrameInProgress& frame = inProgress();
  std::lock_guard<std::mutex> lock(frame.mutex);
  if (frame.ending) {
    // The signal's watcher has removed the file already.
    written = false;
    *why = kEndingReason;
  } else if (written && std::rename(frame.partialPath.c_str(), path) != 0) {
    written = false;
    *why = std::strerror(errno);
  }
  if (!written) std::remove(frame.partialPath.c_str());
  frame.partialPath.clear();
  return written;
}

}  // namespace

bool writeFramePng(const char* path, const uint32_t* pixels, int width, int height, int pitchBytes,
                   std::string* why) {
  if (pixels == nullptr || width <= 0 || height <= 0 || pitchBytes < width * 4) {
    *why = "no frame to write";
    return false;
  }
  atEndingSignal(removeFrameOnSignal);
  // Written under another name and renamed when whole: a picture that is cut
  // off (a full disk, an ending signal) would pass for a frame.
  FILE* file = startFrame(std::string(path) + ".part", why);
  if (file == nullptr) return false;
  PngWriteFailure failure;
  bool written = writeRows(file, pixels, width, height, pitchBytes, &failure);
  if (std::fclose(file) != 0 && written) {
    failure.why = std::strerror(errno);
    written = false;
  }
  if (!written) *why = failure.why;
  return finishFrame(path, written, why);
}

}  // namespace kro
