// Frame captures as PNG files (libpng), for KRO_CAPTURE.
#pragma once

#include <cstdint>

#include <string>

namespace kro {

// Makes the capture folder with its parents and checks that files can be
// made in it; false with the reason in *why when not.
bool prepareCaptureFolder(const std::string& folder, std::string* why);

// Writes the X8R8G8B8 frame as an 8-bit RGB PNG, under path + ".part" until it
// is whole and then renamed to path; false with the reason in *why when the
// file cannot be written, and then no file is left at either name. An ending
// signal or the display going away (ending_signals.h) removes the frame in
// progress and stops captures.
// libpng prints nothing itself: its first warning of the run is one notice.
bool writeFramePng(const char* path, const uint32_t* pixels, int width, int height, int pitchBytes,
                   std::string* why);

}  // namespace kro
