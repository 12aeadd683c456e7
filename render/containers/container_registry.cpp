// The registry of containers with buffers and its device-loss walks.
#include "render/containers/container_registry.h"

#include <cstring>

#include "render/containers/vertex_buffer_container.h"
#include "render/diagnostic_log.h"

namespace kro {

// Keeps a global list of container pointers and carries their Direct3D 9 resources through a
// device reset. Releasing drops the GPU buffers but leaves counts, format codes and system copies
// on each container, and recreating reads those same fields to build and refill the buffers.
// Effects take a separate path, notified before and after the reset. The walks dereference each
// payload unchecked, so a container has to be removed before it is deleted.
ContainerRegistry containerRegistry;

namespace {

// shareEffect copies the effect pointer and sets effectShared, so several containers can hold one
// effect; skipping the sharers keeps it from being notified twice.
bool ownsEffect(const VertexBufferContainer& c) {
  return (c.flags & kContainerOwnsEffect) != 0 && c.effectShared == 0 && c.effect != nullptr;
}

}  // namespace

void ContainerRegistry::add(VertexBufferContainer* container) {
  for (list.current = list.head; list.current != nullptr; list.current = list.current->next) {
    if (list.current->payload == container) return;
  }
  append()->payload = container;
}

// The node starts with a null payload, which the walks would dereference, so the caller must fill
// it before any walk runs.
LinkedList<VertexBufferContainer*>::Node* ContainerRegistry::append() { return list.append(nullptr); }

void ContainerRegistry::remove(VertexBufferContainer* container) {
  LinkedList<VertexBufferContainer*>::Node* node = list.head;
  while (node != nullptr && node->payload != container) node = node->next;
  if (node == nullptr) return;
  list.cursorIndex = -1;
  if (node->prev != nullptr) {
    node->prev->next = node->next;
  } else {
    list.head = node->next;
  }
  if (node->next != nullptr) {
    node->next->prev = node->prev;
  } else {
    list.tail = node->prev;
  }
  // Clears the shared walk position if it rests on this node, which would otherwise dangle after
  // the delete.
  if (list.current == node) list.current = nullptr;
  delete node;
  --list.count;
}

void ContainerRegistry::onLostDevice(IDirect3DDevice9* device) {
  for (list.current = list.head; list.current != nullptr; list.current = list.current->next) {
    VertexBufferContainer& c = *list.current->payload;
    if (c.device == device && ownsEffect(c)) c.effect->OnLostDevice();
  }
}

void ContainerRegistry::releaseBuffers(IDirect3DDevice9* device) {
  for (list.current = list.head; list.current != nullptr; list.current = list.current->next) {
    VertexBufferContainer& c = *list.current->payload;
    if (c.device != device) continue;
    if (logEnabled != 0) writeLog("vertex buffer container release");
    // A buffer still locked is unlocked while its interface exists, before the Release below.
    if (c.lockedVertices != nullptr) c.unlockVertices();
    if (c.lockedIndices != nullptr) c.unlockIndices();
    if (c.indexBuffer != nullptr) c.indexBuffer->Release();
    if (c.vertexBuffer != nullptr) c.vertexBuffer->Release();
    c.indexBuffer = nullptr;
    c.vertexBuffer = nullptr;
    // The array and its count stay so that the extra buffers can be rebuilt.
    for (int32_t k = 0; k < c.extraBufferCount; ++k) {
      if (c.extraBuffers[k] != nullptr) c.extraBuffers[k]->Release();
      c.extraBuffers[k] = nullptr;
    }
  }
}

void ContainerRegistry::recreateBuffers(IDirect3DDevice9* device) {
  for (list.current = list.head; list.current != nullptr; list.current = list.current->next) {
    VertexBufferContainer& c = *list.current->payload;
    if (c.device != device) continue;
    const bool skinned = c.formatCode >= kSkinnedFormatOffset;
    // The remainder strips the skinned offset: code 21 gives base code 5, while skinning is passed
    // separately.
    const int32_t baseCode = c.formatCode % 16;
    createVertexBuffer(c.vertexCount, device, &c.vertexBuffer, skinned, baseCode, true, c.dynamic != 0);
    // Indices are 16-bit, two bytes each: 12 triangles make 36 indices and 72 bytes.
    if (device->CreateIndexBuffer(static_cast<UINT>(c.indexCount) * 2u, 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT,
                                  &c.indexBuffer, nullptr) != D3D_OK) {
      c.indexBuffer = nullptr;
    }
    c.lockVertices();
    if (c.lockedVertices != nullptr && c.systemVertices != nullptr) {
      std::memcpy(c.lockedVertices, c.systemVertices,
                  static_cast<size_t>(c.vertexCount) * static_cast<size_t>(vertexStride(c.formatCode)));
    }
    c.unlockVertices();
    c.lockIndices();
    if (c.lockedIndices != nullptr && c.systemIndices != nullptr) {
      std::memcpy(c.lockedIndices, c.systemIndices, static_cast<size_t>(c.indexCount) * 2u);
    }
    c.unlockIndices();
    for (int32_t k = 0; k < c.extraBufferCount; ++k) {
      // The same vertex count and format as the main buffer keep the extra buffer's layout matched
      // to it.
      createVertexBuffer(c.vertexCount, device, &c.extraBuffers[k], skinned, baseCode, true, c.dynamic != 0);
    }
  }
}

void ContainerRegistry::onResetDevice(IDirect3DDevice9* device) {
  for (list.current = list.head; list.current != nullptr; list.current = list.current->next) {
    VertexBufferContainer& c = *list.current->payload;
    if (c.device != device || !ownsEffect(c)) continue;
    c.effect->OnResetDevice();
    D3DXHANDLE technique = nullptr;
    // A null start searches from the first technique, so the one chosen here can differ from the
    // T0 set at load.
    c.effect->FindNextValidTechnique(nullptr, &technique);
    c.effect->SetTechnique(technique);
  }
}

}  // namespace kro
