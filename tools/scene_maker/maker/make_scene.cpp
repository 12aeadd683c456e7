// make_scene: writes the maker's named scenes as scene files.
//   make_scene --list
//   make_scene NAME OUT.kro [--pack | --pack32 | --direct] [--j2k] [--lit] [--script FILE]
//   make_scene --all DIR
//   make_scene --object NAME OUT.3d
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "formats/scene_write/scene_save.h"
#include "tools/scene_maker/maker/named_objects.h"
#include "tools/scene_maker/maker/named_scenes.h"
#include "tools/scene_maker/maker/scene_maker.h"

namespace {

// Turns the command line into written scene or object files. main first compares argv[1] with
// --list, --all and --object, and otherwise takes it as a scene name whose description and choices
// the later arguments adjust. The writing goes through writeNamed or writeObject, which report
// failures on stderr. The exit status is 0 on success, 1 when a file cannot be read or written,
// and 2 for bad usage or an unknown name.
int usage() {
  std::fprintf(stderr,
               "usage: make_scene --list\n"
               "       make_scene NAME OUT.kro [--pack | --pack32 | --direct] [--j2k] [--lit] [--script FILE]\n"
               "       make_scene --all DIR\n"
               "       make_scene --object NAME OUT.3d\n");
  return 2;
}

// Only the opening is tested: an empty file gives an empty text and true, and a file that does not
// open leaves the text as it was. Binary mode keeps the line endings as they are.
bool readFile(const char* path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  text = all.str();
  return true;
}

// The scene gives only the name for the message; what is written is d, which may carry a script
// put in by --script.
int writeNamed(const kro::NamedScene& scene, const kro::SceneDescription& d, const kro::SceneChoices& c,
               const std::string& path) {
  if (!kro::writeSceneFile(d, c, path.c_str())) {
    std::fprintf(stderr, "make_scene: %s: could not write %s\n", scene.name, path.c_str());
    return 1;
  }
  return 0;
}

int writeObject(const char* name, const char* path) {
  const kro::NamedObject* const object = kro::findNamedObject(name);
  // An unknown name prints the table on stderr, as --list covers scenes only.
  if (object == nullptr) {
    int32_t count = 0;
    const kro::NamedObject* const objects = kro::namedObjects(count);
    std::fprintf(stderr, "make_scene: no object named %s; there are:\n", name);
    for (int32_t i = 0; i < count; ++i) std::fprintf(stderr, "  %s\t%s\n", objects[i].name, objects[i].summary);
    return 2;
  }
  if (!kro::writeObjectFile(*object, path)) {
    std::fprintf(stderr, "make_scene: %s: could not write %s\n", name, path);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  int32_t count = 0;
  const kro::NamedScene* const scenes = kro::namedScenes(count);
  if (std::strcmp(argv[1], "--list") == 0) {
    if (argc != 2) return usage();
    for (int32_t i = 0; i < count; ++i) std::printf("%s\t%s\n", scenes[i].name, scenes[i].summary);
    return 0;
  }
  if (std::strcmp(argv[1], "--all") == 0) {
    if (argc != 3) return usage();
    int failed = 0;
    for (int32_t i = 0; i < count; ++i) {
      // The statuses are joined with |=, so a scene that fails does not stop the ones after it,
      // and one failure among them makes the result 1.
      failed |= writeNamed(scenes[i], scenes[i].describe(), kro::SceneChoices{},
                           std::string(argv[2]) + "/" + scenes[i].name + ".kro");
    }
    return failed;
  }
  if (std::strcmp(argv[1], "--object") == 0) {
    if (argc != 4) return usage();
    return writeObject(argv[2], argv[3]);
  }
  if (argc < 3) return usage();
  const kro::NamedScene* const scene = kro::findNamedScene(argv[1]);
  if (scene == nullptr) {
    std::fprintf(stderr, "make_scene: no scene named %s (see --list)\n", argv[1]);
    return 2;
  }
  kro::SceneDescription d = scene->describe();
  kro::SceneChoices c;
  // Counts options rather than distinct forms, so --pack given twice makes 2 and is refused too.
  int packings = 0;
  for (int k = 3; k < argc; ++k) {
    const char* const a = argv[k];
    if (std::strcmp(a, "--pack") == 0) {
      c.flags |= kro::SAVE_PACK;
      ++packings;
    } else if (std::strcmp(a, "--pack32") == 0) {
      c.flags |= kro::SAVE_PACK32;
      ++packings;
    } else if (std::strcmp(a, "--direct") == 0) {
      c.flags |= kro::SAVE_DIRECT;
      ++packings;
    } else if (std::strcmp(a, "--j2k") == 0) {
      c.j2k = true;
    } else if (std::strcmp(a, "--lit") == 0) {
      c.lit = true;
    } else if (std::strcmp(a, "--script") == 0 && k + 1 < argc) {
      // The ++k steps over the file name so that it is not read as an option, and leaves argv[k]
      // naming the file for the message below. The text replaces the scene's own script. A
      // --script in last place has no file and ends in usage().
      if (!readFile(argv[++k], d.scriptText)) {
        std::fprintf(stderr, "make_scene: cannot read %s\n", argv[k]);
        return 1;
      }
    } else {
      return usage();
    }
  }
  // The three forms exclude one another.
  if (packings > 1) return usage();
  // Reached only once the whole command line has been accepted, so a bad option writes nothing.
  return writeNamed(*scene, d, c, argv[2]);
}
