// Flag bits that only steer Renderer::compileMeshWith, the compiler of a
// MeshObject into a VertexBufferContainer drawn group by group. The other
// bits of its flag word are the container's own.
#pragma once

#include <cstdint>

namespace kro {

class MeshObject;

// One container vertex per mesh vertex in white, every face in the first list
// of its key; removed before the flags are stored.
constexpr uint32_t kCompileDirect = 0x800000;
// The container's vertexSource names the mesh vertex of each container vertex.
constexpr uint32_t kCompileVertexSource = 0x2000;
// Either of these, like kContainerTwoTexCoords, puts the face's second texture
// id into its group key.
constexpr uint32_t kCompileEnvironmentMap = 0x800;
constexpr uint32_t kCompileSecondTexture = 0x10000;

// Face marks name the vertex groups of the grouped layout: 0 to this - 1.
constexpr int32_t kCompileGroupCount = 8;

// The vertex count Renderer::compileMesh gives the mesh in the grouped layout:
// one container vertex per mesh vertex and face mark that uses it. Builders
// test it against the 16-bit index range before compiling.
int64_t groupedVertexCount(const MeshObject& mesh);

}  // namespace kro
