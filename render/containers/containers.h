// Vertex buffer containers, their registry and draw groups, and the mesh compiler.
#pragma once

#include "render/containers/container_registry.h"
#include "render/containers/draw_group.h"
#include "render/containers/mesh_compiler.h"
#include "render/containers/vertex_buffer_container.h"
