// The fish bodies of the fishes scene: each flat outline of data/fishes.3d
// puffed up into a half body, mirrored into a whole one and compiled into a
// container that bends its tail by a second matrix. Used by runFishesScene
// (demo/scenes/fishes/fishes_scene.cpp) and its tests.
#pragma once

#include <cstdint>

namespace kro {

class MeshObject;
class ObjectSet;
class Renderer;
struct VertexBufferContainer;

// Each vertex's y := height x sin^2(pi x its place across the outline), its
// place measured between the smallest and largest z of the vertices within
// 0.1 of its x; a vertex whose slice holds a single z value stays flat.
void puffFishOutline(MeshObject& outline, float height);

// Blend weights from the head (x = smallest: (1, 0)) to the tail (largest:
// (0, 1)), third parameter and the word after it 0; then x := x - smallest.
// An outline without length weighs (1, 0) throughout.
void weighFishOutline(MeshObject& outline);

// Recentres every node's mesh, then makes each node's body into its first
// container (sharing the holder's effect), the outlines puffed by 0.05 x the
// length of the last node's outline. The node meshes are changed in place.
// Answers the number of bodies made.
int32_t buildFishBodies(ObjectSet& set, Renderer& r, VertexBufferContainer* effectHolder);

}  // namespace kro
