// Shadow volumes filled from small meshes built from the input (NaN, infinite,
// coincident and degenerate corners, repeated and non-manifold faces, any
// normals), their counts and indices checked, then drawn through the
// built-in shadow-volume effects with the light, length and method the input
// names.
//
// Input: vertex count, face count, a flag byte, three bytes a vertex, three a
// face corner set plus three normal coordinates, then light index, length and
// the settings "F" and "H"; missing bytes read 0.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "geometry/mesh/mesh_object.h"
#include "render/render.h"
#include "tests/fuzz/geometry/geometry_fuzz_input.h"

namespace {

using geometry_fuzz::Bytes;
using geometry_fuzz::check;

constexpr uint32_t kVolumeFlags = 0x20100d;
constexpr uint32_t kNoCaps = 0x100000;
constexpr uint32_t kSkinned = 0x8000;
constexpr uint32_t kTweened = 0x80000;

kro::Renderer& fuzzRenderer() {
  static kro::Renderer* renderer = [] {
    auto* r = new kro::Renderer();
    r->stencilEnabled = 1;
    r->createFullscreenDevice(640, 480, 3);
    return r;
  }();
  return *renderer;
}

void checkVolume(const kro::VertexBufferContainer& c, int32_t faceCount) {
  const int32_t caps = (c.flags & kNoCaps) != 0 ? 0 : 3 * faceCount;
  // 4 vertices and 6 indices an edge, 3 and 3 a cap.
  check(c.vertexCount >= caps && (c.vertexCount - caps) % 4 == 0);
  check(c.indexCount == (c.vertexCount - caps) / 4 * 6 + caps);
  if (c.indexBuffer == nullptr) return;
  void* data = nullptr;
  if (kro::FAILED(c.indexBuffer->Lock(0, 0, &data, kro::D3DLOCK_READONLY))) return;
  const uint16_t* indices = static_cast<const uint16_t*>(data);
  for (int32_t k = 0; k < c.indexCount; ++k) check(indices[k] < c.vertexCount);
  c.indexBuffer->Unlock();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kro;
  Renderer& r = fuzzRenderer();
  if (r.device == nullptr) return 0;
  Bytes in(data, size);
  const int32_t vertexCount = 1 + in.next() % 48;
  const int32_t faceCount = in.next() % 96;
  const uint8_t flagByte = in.next();
  uint32_t flags = kVolumeFlags;
  if (flagByte & 1) flags |= kNoCaps;
  if (flagByte & 2) flags |= kSkinned;
  if (flagByte & 4) flags |= kTweened;

  MeshObject mesh{};
  mesh.allocateArrays(vertexCount, faceCount);
  std::memset(static_cast<void*>(mesh.vertices), 0, static_cast<size_t>(vertexCount) * sizeof(MeshVertex));
  for (int32_t i = 0; i < vertexCount; ++i) mesh.vertices[i].position = in.point();
  geometry_fuzz::readFaces(in, mesh, faceCount, vertexCount);
  for (int32_t f = 0; f < faceCount; ++f) mesh.faces[f].normal = in.point();
  mesh.resolveFaceVertexPointers();

  VertexBufferContainer volume;
  volume.bindRenderer(&r);
  volume.fillShadowVolume(&mesh, flags);
  checkVolume(volume, faceCount);

  // Lights 0 and 1 exist; other numbers, negative ones included, name none.
  r.setPointLight(0, in.point(), 1.0f, 1.0f, 1.0f, 1.0f, 100.0f);
  r.setPointLight(1, in.point(), 1.0f, 1.0f, 1.0f, 1.0f, 100.0f);
  static const int32_t kLights[4] = {0, 1, -1, 1024};
  volume.lightIndex = kLights[in.next() % 4];
  volume.drawParameter = in.coordinate();
  volume.tweenFactor = in.coordinate();
  *r.settingRef("F") = in.next() % 3;
  *r.settingRef("H") = in.next() % 2;
  IDirect3DDevice9* const device = r.device;
  device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
  // A small viewport keeps each input quick: the volume's size is the input's.
  const D3DVIEWPORT9 viewport{0, 0, 64, 48, 0.0f, 1.0f};
  device->SetViewport(&viewport);
  if (SUCCEEDED(device->BeginScene())) {
    r.currentContainer = &volume;
    r.renderWithMaterial();
    r.currentContainer = nullptr;
    device->EndScene();
  }
  volume.destroy();
  mesh.freeMeshData();
  return 0;
}
