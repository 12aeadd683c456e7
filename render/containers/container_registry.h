// ContainerRegistry: every VertexBufferContainer that has buffers, so that the
// Renderer's device loss and reset can drop and rebuild their buffers and
// effects without knowing who owns each container. It never owns a container.
#pragma once

#include "foundation/linked_list.h"
#include "platform/d3d9/d3d9.h"

namespace kro {

struct VertexBufferContainer;

class ContainerRegistry {
 public:
  // The walks keep their position in list.current, so no registry operation
  // may start from inside another one.
  LinkedList<VertexBufferContainer*> list;

  // Appends the container unless a node already holds it.
  void add(VertexBufferContainer* container);
  // A new tail node whose payload the caller sets.
  LinkedList<VertexBufferContainer*>::Node* append();
  // Unlinks and deletes the first node holding the container; nothing when none does.
  void remove(VertexBufferContainer* container);

  // The device-loss order: onLostDevice, releaseBuffers (hardware vertex
  // processing only), Reset, recreateBuffers (likewise), onResetDevice. Each
  // walk touches only the containers of the given device; effects are handled
  // through the container that owns them, once each.
  void onLostDevice(IDirect3DDevice9* device);
  void releaseBuffers(IDirect3DDevice9* device);
  // Rebuilds the main buffers from the system copies; extra buffers come back
  // empty for their users to rewrite. A buffer the device refuses stays null.
  void recreateBuffers(IDirect3DDevice9* device);
  void onResetDevice(IDirect3DDevice9* device);
};

extern ContainerRegistry containerRegistry;

}  // namespace kro
