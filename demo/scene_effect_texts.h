// The effect texts of the scenes that draw their own meshes through a
// container: the environment-mapped texts, blended between two world
// matrices or placed by one, in the engine's shader description language.
#pragma once

namespace kro {

constexpr int kSceneEffectTextCount = 9;

// The table the scenes index: entries 0 (blendEnvEffect: peacock, mosaic,
// torus), 1 (blendScreenEnvEffect: fishes), 4 (envEffect: lioness, page) and
// 6 (normalMatrixEnvEffect: synapse). No scene uses the other entries, which
// are null. Each text declares the textures "tex", "env" and "bump" and the
// matrices "WORLD" (with "WORLD2" or "WORLDN") and "VIEWPROJ".
extern const char* const sceneEffectTexts[kSceneEffectTextCount];

}  // namespace kro
