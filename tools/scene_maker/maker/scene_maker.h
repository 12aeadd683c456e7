// The stand-in scene maker: fills a World from a scene description with the
// fields the scene writer reads, and saves it with saveScene.
#pragma once

#include <cstdint>

#include "tools/scene_maker/maker/scene_description.h"

namespace kro {

class World;
struct SceneAnimation;

// Fills an emptied World, whose Renderer takes the lights. The animation
// record that animBlock points at (null without a camera path) goes to
// animation and stays the caller's: release it with releaseMadeAnimation once
// the World no longer points at it. False, with animation null, when the
// description does not fit the World (too many objects, lights, plants or
// materials, a text longer than its field, a picture that does not encode,
// a skin, tag record or morph key count that does not fit, layer meshes
// without a lightmap atlas to name);
// the World then holds what was put in before and is emptied by freeAll.
bool fillWorld(World& w, const SceneDescription& d, SceneAnimation*& animation);
void releaseMadeAnimation(SceneAnimation*& animation);

// Saves a filled World as the choices say: world objects in the second
// group, their layer meshes (when it has any) in the first with the lightmap
// blocks, kept PNG pictures or JPEG 2000.
bool saveMadeWorld(World& w, const SceneChoices& c, const char* path);

// The lit route: the filled World saved without layers (a description's own
// give way to the computed ones), emptied, and that file loaded again as the
// show loads it with the save request set, so that the load computes the
// lightmaps and writes the lit file (layers, lightmap records) before it
// makes its buffers. The World then holds the loaded
// scene. False when a stage fails; no file is left then.
bool saveLitWorld(World& w, const SceneChoices& c, const char* path);

// The whole route for one file: a headless device and Renderer, a World
// filled, saved (lit when the choices say so) and emptied again.
bool writeSceneFile(const SceneDescription& d, const SceneChoices& c, const char* path);

}  // namespace kro
