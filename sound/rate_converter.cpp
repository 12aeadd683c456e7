// Music rate conversion over libsamplerate's callback interface: the filter
// pulls input when it needs it, so a caller asks for exactly the output frames
// it wants and the filter keeps its own look-ahead across calls (a looping
// stream joins its end to its start through the filter with no seam).
#include "sound/rate_converter.h"

#include <samplerate.h>

namespace kro {

namespace {

// libsamplerate's bound on the conversion ratio either way.
constexpr double kMaxRatio = 256.0;

double ratioFrom(int32_t rate) { return static_cast<double>(kOutputRate) / rate; }

// libsamplerate calls this from its C frames, which an exception must never
// cross: noexcept, as is the pull it makes (the ogg player's pullStream).
long pullInput(void* data, float** frames) noexcept {
  RateConverter& converter = *static_cast<RateConverter*>(data);
  const int16_t* samples = nullptr;
  int32_t count = converter.pull(converter.context, &samples);
  if (count > kConverterFrames) count = kConverterFrames;
  if (count <= 0 || samples == nullptr) return 0;
  src_short_to_float_array(samples, converter.input, 2 * count);
  *frames = converter.input;
  return count;
}

}  // namespace

bool convertibleRate(int32_t rate) {
  if (rate <= 0) return false;
  const double ratio = ratioFrom(rate);
  return ratio >= 1.0 / kMaxRatio && ratio <= kMaxRatio;
}

bool openRateConverter(RateConverter& converter, int32_t sourceRate, PullFrames pull, void* context) {
  closeRateConverter(converter);
  if (!convertibleRate(sourceRate) || pull == nullptr) return false;
  converter.sourceRate = sourceRate;
  converter.pull = pull;
  converter.context = context;
  int error = 0;
  converter.state = src_callback_new(pullInput, SRC_SINC_MEDIUM_QUALITY, 2, &error, &converter);
  return converter.state != nullptr;
}

void closeRateConverter(RateConverter& converter) {
  if (converter.state != nullptr) src_delete(converter.state);
  converter.state = nullptr;
}

int32_t convertFrames(RateConverter& converter, int16_t* to, int32_t n) {
  if (converter.state == nullptr || n <= 0) return 0;
  if (n > kConverterFrames) n = kConverterFrames;
  // A rate the filter cannot take ends the output as the input's end would.
  if (!convertibleRate(converter.sourceRate)) return 0;
  const long got = src_callback_read(converter.state, ratioFrom(converter.sourceRate), n, converter.output);
  const int32_t frames = got > 0 ? static_cast<int32_t>(got) : 0;
  src_float_to_short_array(converter.output, to, 2 * frames);
  return frames;
}

}  // namespace kro
