// Reading and checking the environment controls.
#include "platform/backend/environment.h"

#include "platform/backend/capture.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kro {

namespace {

// Reads a decimal number that fills the whole text; refuses signs, blanks and overflow.
bool readNumber(const char* begin, const char* end, int64_t* value) {
  // At most twelve digits keep the result at 999,999,999,999 or below, far inside int64_t, so the
  // loop needs no overflow test. An empty range is refused, which makes "every:" with nothing
  // after it fail.
  if (begin == end || end - begin > 12) return false;
  int64_t result = 0;
  for (const char* c = begin; c != end; ++c) {
    if (*c < '0' || *c > '9') return false;
    result = result * 10 + (*c - '0');
  }
  *value = result;
  return true;
}

// Starts from the defaults and lets each variable that is set replace its own field. The parsers
// write their results only on success, so a refused value leaves the default in place.
PlatformSettings readSettings() {
  PlatformSettings settings;
  char line[512];
  if (const char* video = std::getenv("KRO_VIDEO")) {
    if (std::strcmp(video, "sdl") == 0) {
      settings.video = VideoChoice::Sdl;
    } else if (std::strcmp(video, "headless") == 0) {
      settings.video = VideoChoice::Headless;
    } else {
      std::snprintf(line, sizeof line, "KRO_VIDEO=%s refused (sdl or headless)", video);
      platformNotice(line);
    }
  }
  if (const char* resolution = std::getenv("KRO_RESOLUTION")) {
    if (!parseResolution(resolution, &settings.resolutionWidth, &settings.resolutionHeight)) {
      std::snprintf(line, sizeof line, "KRO_RESOLUTION=%s refused (640x480, 800x600 or 1024x768)",
                    resolution);
      platformNotice(line);
    }
  }
  if (const char* input = std::getenv("KRO_INPUT")) settings.inputPath = input;
  if (const char* clock = std::getenv("KRO_CLOCK")) {
    settings.virtualClock = parseClock(clock, &settings.presentStepMs);
    if (!settings.virtualClock) {
      std::snprintf(line, sizeof line, "KRO_CLOCK=%s refused (virtual:MS, MS from 1 to 1000000)", clock);
      platformNotice(line);
    }
  }
  if (const char* capture = std::getenv("KRO_CAPTURE")) settings.captureDir = capture;
  // Asking for captures without naming frames means every frame.
  settings.captureFrames.every = 1;
  if (const char* frames = std::getenv("KRO_CAPTURE_FRAMES")) {
    // Success replaces the whole structure: a list such as "5,9" brings every back to 0, so the
    // list decides. Were the 1 from above kept, contains would accept each frame.
    if (!parseCaptureFrames(frames, &settings.captureFrames)) {
      // A mistyped choice of frames takes none: every frame of a whole run is gigabytes.
      std::snprintf(line, sizeof line, "KRO_CAPTURE_FRAMES=%s refused (N,M,... or every:N)%s", frames,
                    settings.captureDir.empty() ? "" : "; no frames captured");
      platformNotice(line);
      // presentFrame takes an empty folder name to mean no capture, and the folder step below is
      // skipped too, so no folder is made.
      settings.captureDir.clear();
    }
  }
  if (const char* stats = std::getenv("KRO_STATS")) {
    if (!parseSwitch(stats, &settings.rowStats)) {
      std::snprintf(line, sizeof line, "KRO_STATS=%s refused (0 or 1)", stats);
      platformNotice(line);
    }
  }
  std::string why;
  // Runs after the frame choice is checked, because that check may have emptied captureDir.
  if (!settings.captureDir.empty() && !prepareCaptureFolder(settings.captureDir, &why)) {
    std::snprintf(line, sizeof line, "KRO_CAPTURE=%s cannot be written (%s); no frames captured",
                  settings.captureDir.c_str(), why.c_str());
    platformNotice(line);
    settings.captureDir.clear();
  }
  return settings;
}

}  // namespace

bool CaptureFrames::contains(int64_t frame) const {
  // A positive every wins over the list: with 3, frames 3, 6 and 9 match. With every at 0 and an
  // empty list nothing matches.
  if (every > 0) return frame % every == 0;
  return std::find(frames.begin(), frames.end(), frame) != frames.end();
}

bool parseResolution(const char* text, int* width, int* height) {
  static const int kSizes[][2] = {{640, 480}, {800, 600}, {1024, 768}};
  // Compares the whole text with each accepted spelling, so "640X480", "0640x480" or a trailing
  // blank is refused and the outputs stay untouched.
  for (const auto& size : kSizes) {
    char expected[16];
    std::snprintf(expected, sizeof expected, "%dx%d", size[0], size[1]);
    if (std::strcmp(text, expected) == 0) {
      *width = size[0];
      *height = size[1];
      return true;
    }
  }
  return false;
}

bool parseClock(const char* text, int* presentStepMs) {
  static const char kPrefix[] = "virtual:";
  // sizeof counts the closing zero, hence the - 1: eight characters are compared, and "virtual:16"
  // leaves digits pointing at "16".
  if (std::strncmp(text, kPrefix, sizeof kPrefix - 1) != 0) return false;
  const char* digits = text + sizeof kPrefix - 1;
  int64_t value = 0;
  // A step of 0 would hold show time still: the run would never end.
  if (!readNumber(digits, digits + std::strlen(digits), &value) || value < 1 || value > 1000000) return false;
  *presentStepMs = static_cast<int>(value);
  return true;
}

bool parseSwitch(const char* text, bool* on) {
  if (std::strcmp(text, "0") != 0 && std::strcmp(text, "1") != 0) return false;
  *on = text[0] == '1';
  return true;
}

bool parseCaptureFrames(const char* text, CaptureFrames* frames) {
  // Filled apart from the caller's structure, so a list that fails halfway changes nothing there.
  CaptureFrames result;
  static const char kEvery[] = "every:";
  if (std::strncmp(text, kEvery, sizeof kEvery - 1) == 0) {
    const char* digits = text + sizeof kEvery - 1;
    int64_t value = 0;
    // The upper limit keeps the cast to int exact. Zero is refused because contains reads every ==
    // 0 as "use the list".
    if (!readNumber(digits, digits + std::strlen(digits), &value) || value == 0 || value > 1000000000)
      return false;
    result.every = static_cast<int>(value);
  } else {
    const char* begin = text;
    // For "3,12" the first pass ends at the comma and stores 3; the second ends at the closing
    // zero, stores 12 and stops.
    while (true) {
      const char* end = std::strchr(begin, ',');
      if (end == nullptr) end = begin + std::strlen(begin);
      int64_t value = 0;
      // An empty piece fails in readNumber, so "", "3," and "3,,5" are all refused.
      if (!readNumber(begin, end, &value) || value == 0) return false;
      result.frames.push_back(value);
      if (*end == '\0') break;
      begin = end + 1;
    }
  }
  *frames = result;
  return true;
}

namespace {

PlatformSettings& storedSettings() {
  // The environment is read when this is first reached, and the language runs that once even if
  // several threads arrive together.
  static PlatformSettings settings = readSettings();
  return settings;
}

}  // namespace

const PlatformSettings& platformSettings() { return storedSettings(); }

// Assigns into the same object, so references handed out by platformSettings stay valid and show
// the new values.
void rereadPlatformSettings() { storedSettings() = readSettings(); }

}  // namespace kro
