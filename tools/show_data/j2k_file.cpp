/*
 * Encodes a three-channel picture as JPEG 2000 through OpenJPEG, either in a JP2 container or as a
 * bare codestream. The pixels are widened to four bytes with alpha 255, turned into an OpenJPEG
 * image and compressed straight into the file at the path. Any other channel count is refused
 * before a file is opened.
 */
#include "tools/show_data/j2k_file.h"

#include <openjpeg.h>

#include <vector>

#include "foundation/codecs/j2k.h"

namespace kro {

namespace {

void quiet(const char*, void*) {}

}  // namespace

bool writeJ2kPicture(const std::string& path, const PictureBuffer& picture, J2kContainer container) {
  if (picture.channels != 3) return false;
  // The project's component builder reads four bytes a colour pixel.
  std::vector<uint8_t> rgba(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 4, 255);
  for (size_t i = 0, n = rgba.size() / 4; i < n; ++i)
    for (size_t c = 0; c < 3; ++c) rgba[i * 4 + c] = picture.pixels[i * 3 + c];
  const Image image{rgba.data(), picture.width, picture.height, 0, 0};
  opj_image_t* j2k = imageToJ2kComponents(image);
  if (j2k == nullptr) return false;
  opj_cparameters_t parameters;
  opj_set_default_encoder_parameters(&parameters);
  // Fewer levels than the default six for small pictures: each level halves the side.
  int32_t side = picture.width < picture.height ? picture.width : picture.height;
  parameters.numresolution = 1;
  // A shorter side of 64 is halved to 4 and gives 5 resolutions, 128 or more gives 6, and below 8
  // leaves 1.
  while (parameters.numresolution < 6 && side >= 8) {
    side /= 2;
    ++parameters.numresolution;
  }
  opj_codec_t* codec = opj_create_compress(container == J2kContainer::kJp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
  opj_stream_t* stream = opj_stream_create_default_file_stream(path.c_str(), OPJ_FALSE);
  bool ok = codec != nullptr && stream != nullptr;
  if (ok) {
    opj_set_info_handler(codec, quiet, nullptr);
    opj_set_warning_handler(codec, quiet, nullptr);
    opj_set_error_handler(codec, quiet, nullptr);
    // The steps must run in this order, and the first failure skips the rest.
    ok = opj_setup_encoder(codec, &parameters, j2k) && opj_start_compress(codec, j2k, stream) &&
         opj_encode(codec, stream) && opj_end_compress(codec, stream);
  }
  // Success and failure both pass here, so either handle may be null.
  if (stream) opj_stream_destroy(stream);
  if (codec) opj_destroy_codec(codec);
  opj_image_destroy(j2k);
  return ok;
}

}  // namespace kro
