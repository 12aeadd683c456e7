// A World holding every section a scene file carries, built in code for the
// scene writer's round trips and seeds (and for a later scene maker): world
// objects with layer meshes and lightmap blocks, plants, added objects with
// texts, tags and morph keys, lights, a skeleton, a bone set, skin weights,
// world-object morph keys, PNG, named and JPEG 2000 materials with bump maps,
// the animation block, script, blob and text.
#pragma once

#include <cstdint>
#include <vector>

namespace kro {

class World;
struct SceneAnimation;

struct FullWorldOptions {
  // Material 1 kept only as pixels, so that every picture is written as JPEG 2000.
  bool j2kMaterial = false;
  // Layer meshes and lightmap blocks in the World's Renderer (needs one).
  bool layers = true;
  // The skeleton, bone set and skin weights of objects 0 and 1.
  bool skinning = true;
};

// Fills an emptied World (with a Renderer on a device); the animation record
// it points animBlock at is returned and stays the caller's (release it with
// releaseFullWorldAnimation after the World is emptied).
SceneAnimation* buildFullWorld(World& w, const FullWorldOptions& options);
void releaseFullWorldAnimation(SceneAnimation* animation);

}  // namespace kro
