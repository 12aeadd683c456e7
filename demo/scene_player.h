// The scene player: what every scene that shows a KRO scene file runs. It
// resets the World and the Renderer, loads the file, compiles and starts its
// script, and each frame advances the key-frame playback and places the camera.
// It works on the engine's World and Renderer and on the shared scene state.
#pragma once

#include <cstdint>
#include <vector>

namespace kro {

// Texture ids of the procedural textures the scene-system reset makes.
constexpr int32_t kWhiteTexture = 1024;
constexpr int32_t kWhiteTextureB = 1023;
constexpr int32_t kAlphaDiscTexture = 1022;
constexpr int32_t kDiscTexture = 998;
constexpr int32_t kNormalBumpTexture = 999;

// Bytes of the script copy buffer: the scene's script text is compiled from it.
constexpr int32_t kScriptCopyBytes = 131072;

// RGBA pictures of the procedural textures (four bytes per texel, rows top
// down), for the reset and for tests.
std::vector<uint8_t> whitePicture(int32_t size);
// A white disc of radius size / 2 with full alpha on transparent black.
std::vector<uint8_t> alphaDiscPicture(int32_t size);
// A white disc of radius size / 2 on opaque black.
std::vector<uint8_t> opaqueDiscPicture(int32_t size);
// Texel (c, r) holds the unit vector of (size/2 - c, size/2 - r, size/2), each
// component stored as component x 127 + 128; alpha 255.
std::vector<uint8_t> domeNormalPicture(int32_t size);

// Prepares the World and the Renderer for a new scene: options, the lightmap
// textures, an emptied World, the procedural textures and the animation record.
void resetSceneSystem();

// Loads the scene file at path, builds its lighting when the file brought
// none, and starts its script. False when the reader refused the file or could
// not open it; the World is then empty and the caller skips the scene.
bool loadScene(const char* path);

// Takes the World's script text, compiles it, records the start camera and
// puts the objects at their start pose when the file asks for it.
void startSceneScript();

// Compiles the text in the script copy buffer; with flag 0 only drops the
// compiled script.
void compileSceneScript(int32_t flag);

// The per-scene reset of flags and tags, then the script's OPEN function.
// The script's physics environments are forgotten, not deleted: their meshes
// may be gone already; a scene deletes them with clearScriptPhysics before it
// empties the World.
void resetSceneState();

// One frame of key-frame playback: LOOP, the key time, the camera path and
// the object key animation.
void updateScenePlayback();

// Puts camera and objects exactly on one key (only while no playback runs).
void applySceneKeyFrame(int32_t key);

// The orbit camera: the eye as an offset from the target.
void updateOrbitCamera();
// Chooses the focus object as the target and turns the orbit offset into a
// position.
void updateSceneCamera();

// The camera step of a scene's frame: without the key-frame camera the orbit
// camera and the eye and target objects place it; then the scene view, the
// Renderer's view and the World's camera are set from eye and target.
void updateSceneView();

// The visibility step of a scene's frame: world objects enabled as the script
// wants them, added objects placed in their containing world object.
void updateSceneVisibility();

}  // namespace kro
