// Physics joints from the texts of added objects: SLINK lines tie an object's
// body to a fixed point, DLINK lines to another added object's body, each at
// the centre of a list of the object's vertices, as link chains of a script
// physics environment.
#pragma once

#include <cstdint>

#include "foundation/math/matrix4.h"
#include "foundation/math/vec.h"
#include "script/script_records.h"

namespace kro {

// Vertex indices one link line holds at most.
constexpr int32_t kMaxLinkVertices = 256;

int32_t setLinksAdded(ScriptVariable* arguments);
int32_t setLinksAddedFriction(ScriptVariable* arguments);

// Reads the blank-separated tokens of text with "%d" into values, at most
// capacity of them; returns how many were stored.
int32_t parseIntList(const char* text, int32_t* values, int32_t capacity);
// p - the start position of added object k, through the inverse of rotation,
// as a row vector with w = 1: a point in the object's start frame.
Vec3 buildLinkAnchor(int32_t k, const Vec3& p, const Matrix4& rotation);

}  // namespace kro
