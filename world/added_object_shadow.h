// The stencil shadow of an added object: the inner shell that casts it for a
// hollow object of two shells, and the subdivided mesh its volume is made of.
#pragma once

namespace kro {

class MeshObject;
class World;
struct VertexBufferContainer;

// For a room-kind object of exactly two connected shells (with the scene's
// solid-tree mode 1): the faces of a outside the shell whose solid leaves the
// origin out, as a new mesh the caller owns; null otherwise. Rewrites a's face marks.
MeshObject* innerShellShadowMesh(World& w, MeshObject& a);

// The shadow-volume container of a made from shell (released here) or, with
// no shell, from a itself, subdivided so that its faces stay short; null when
// the source has too many faces to cast a stencil shadow. Sets a's spareFloat.
VertexBufferContainer* buildAddedShadowVolume(World& w, MeshObject& a, MeshObject* shell);

}  // namespace kro
