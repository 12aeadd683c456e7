// The shared view and fade state of the scene frame procedures.
#include "demo/scene_views.h"

namespace kro {

FadeState fadeState{0.0f, 1.0f, 0, 0};

Matrix4 sceneView{};
Matrix4 objectSceneView{};
Matrix4 baseMatrix{};

}  // namespace kro
