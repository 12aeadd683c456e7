// The checked picture load: each way a picture can fail its user gives one
// notice line naming the file and leaves the caller's Image as it was.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "demo/data_notice.h"
#include "foundation/codecs/picture_file_size.h"

namespace kro {
namespace {

// Writes a picture whose bytes are all 0x80, a value the loading test looks for again. The format
// decides the buffer size: 8 x 8 takes 256 bytes in colour and 64 in grey.
void writePng(const char* path, int width, int height, bool grey) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = grey ? PNG_FORMAT_GRAY : PNG_FORMAT_RGBA;
  // PNG_IMAGE_SIZE reads width, height and format from image, so these have to be set first.
  const std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image), 0x80);
  ASSERT_NE(png_image_write_to_file(&image, path, 0, pixels.data(), 0, nullptr), 0) << path;
}

// Puts three good pictures and three undecodable files in the working directory. Each base name
// belongs to one file only, so a request without an extension has a single possible match.
class DataNoticeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    writePng("colour.png", 8, 8, false);
    writePng("grey.png", 8, 8, true);
    writePng("wide.png", 256, 128, false);
    // The temporary stream closes at the end of the statement, so the contents are on file before
    // a test reads them.
    std::ofstream("garbage.png") << "not a picture at all";
    std::ofstream("empty.png") << "";
    std::ofstream("damaged.jp2") << "not a JPEG 2000 codestream";
  }
};

// A notice names the file that was tried, with its extension, also when the
// picture was asked for by base name; a missing one is named as asked for.
TEST_F(DataNoticeTest, APictureThatDoesNotFitIsToldAndLeftAlone) {
  const struct {
    const char* path;
    // In order: channels (4 colour, 1 grey, 0 either), 1 for a square picture, then width and
    // height, where 0 accepts any size.
    PictureNeed need;
    const char* told;  // the file the notice names
    const char* outcome;
  } cases[] = {
      {"absent.png", {4, 0, 0, 0}, "absent.png", "not found"},
      {"absent", {4, 0, 0, 0}, "absent", "not found"},
      {"garbage.png", {4, 0, 0, 0}, "garbage.png", "cannot be decoded"},
      {"garbage", {4, 0, 0, 0}, "garbage.png", "cannot be decoded"},
      {"empty", {4, 0, 0, 0}, "empty.png", "cannot be decoded"},
      {"damaged", {4, 0, 0, 0}, "damaged.jp2", "cannot be decoded"},
      {"damaged.tga", {4, 0, 0, 0}, "damaged.jp2", "cannot be decoded"},
      {"grey.png", {4, 0, 0, 0}, "grey.png", "grey where a colour picture is needed"},
      {"grey", {4, 0, 0, 0}, "grey.png", "grey where a colour picture is needed"},
      {"colour.png", {1, 0, 0, 0}, "colour.png", "colour where a grey picture is needed"},
      {"wide.png", {4, 1, 0, 0}, "wide.png", "256 x 128 where a square picture is needed"},
      {"colour.png", {4, 0, 1024, 768}, "colour.png", "8 x 8 where 1024 x 768 is needed"},
  };
  for (const auto& c : cases) {
    uint8_t sentinel = 0;
    // Odd values and a pointer to a local make any write to the caller's Image visible, even one
    // that only resets a field to zero.
    const Image before{&sentinel, -7, -9, 3, 5};
    Image picture = before;
    // The capture encloses the load alone, and the whole text is compared, so a second notice
    // would fail the case too.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(loadCheckedPicture(c.path, 0, c.need, picture)) << c.path;
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_EQ(told, std::string("orvimanta: ") + c.told + ": " + c.outcome + "\n");
    EXPECT_EQ(std::memcmp(&picture, &before, sizeof picture), 0) << c.path;
  }
}

// The first case sets every demand at once, the second none, so both a full match and an unchecked
// load have to stay silent.
TEST_F(DataNoticeTest, AFittingPictureLoadsWithoutANotice) {
  const struct {
    const char* path;
    PictureNeed need;
    int32_t width, height, singleChannel;
  } cases[] = {
      {"colour.png", {4, 1, 8, 8}, 8, 8, 0},
      {"colour", {0, 0, 0, 0}, 8, 8, 0},  // by base name
      {"grey.png", {1, 1, 0, 0}, 8, 8, 1},
      {"wide.png", {4, 0, 256, 128}, 256, 128, 0},
  };
  for (const auto& c : cases) {
    Image picture{};
    testing::internal::CaptureStderr();
    ASSERT_TRUE(loadCheckedPicture(c.path, 0, c.need, picture)) << c.path;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.path;
    EXPECT_EQ(picture.width, c.width);
    EXPECT_EQ(picture.height, c.height);
    EXPECT_EQ(picture.singleChannel, c.singleChannel);
    ASSERT_NE(picture.pixels, nullptr);
    EXPECT_EQ(picture.pixels[0], 0x80);
    // A successful load hands the pixels to the caller, who releases them with free.
    std::free(picture.pixels);
  }
}

// Files no reader can take whole: each is told for what it is, at once, and
// a pipe never holds the show up.
TEST(FileNotices, TellWhatKeepsAFileFromBeingRead) {
  // The process id keeps test runs in the same folder apart; symlink, mkfifo and mkdir would fail
  // on names that already exist.
  const std::string own = "notice_" + std::to_string(getpid()) + "_";
  const std::string regular = own + "five.3d";
  const std::string zero = own + "zero.png";
  const std::string pipe = own + "pipe.png";
  const std::string folder = own + "folder.png";
  const std::string loop = own + "loop.png";
  std::ofstream(regular) << "12345";
  // Reading this link to its end would never finish, so the file has to be judged by its type and
  // not by its contents.
  ASSERT_EQ(symlink("/dev/zero", zero.c_str()), 0);
  // Opening a pipe for reading normally waits for a writer, and none comes here, so a plain open
  // would hang the test.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  // A link to itself can never be resolved, which gives an error different from that of an absent
  // file.
  ASSERT_EQ(symlink(loop.c_str(), loop.c_str()), 0);
  struct Case {
    std::string path;
    size_t limit;
    const char* outcome;
  } const kCases[] = {
      {regular, 5, "holds nothing"},
      {regular, 4, "larger than 4 bytes"},
      {zero, kMaxPictureFileBytes, "not a regular file"},
      {own + "absent.3d", 5, "not found"},
      {folder, 5, "a folder"},
      {loop, 5, "too many levels of symbolic links"},
  };
  for (const Case& c : kCases) {
    testing::internal::CaptureStderr();
    // The last argument is told only when the file itself shows no other reason; the other cases
    // must replace it.
    fileNotice(c.path.c_str(), c.limit, "holds nothing");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "orvimanta: " + c.path + ": " + c.outcome + "\n");
  }
  struct Picture {
    std::string path;
    std::string told;  // the file the notice names
    const char* outcome;
  } const kPictures[] = {
      {zero, zero, "not a regular file"},
      {pipe, pipe, "not a regular file"},
      {own + "pipe", pipe, "not a regular file"},
      {folder, folder, "a folder"},
      {loop, loop, "too many levels of symbolic links"},
  };
  for (const Picture& picture : kPictures) {
    Image out{};
    testing::internal::CaptureStderr();
    // An empty PictureNeed demands nothing of the picture, so each refusal comes from the file
    // itself.
    EXPECT_FALSE(loadCheckedPicture(picture.path.c_str(), 0, PictureNeed{}, out)) << picture.path;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "orvimanta: " + picture.told + ": " + picture.outcome + "\n");
    EXPECT_EQ(out.pixels, nullptr);
  }
  // Removing a link deletes the link and not its target, so /dev/zero is untouched. The folder is
  // left to rmdir.
  for (const std::string& path : {regular, zero, pipe, loop}) std::remove(path.c_str());
  rmdir(folder.c_str());
}

}  // namespace
}  // namespace kro
