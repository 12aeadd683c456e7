// CollisionEvent: one approaching contact recorded by the step while a world's
// events are enabled. The world keeps them in its events list until the next step.
#pragma once

#include <cstdint>

namespace kro {

// Values of CollisionEvent::kind.
enum CollisionEventKind : uint8_t {
  kEventBody = 1,
  kEventPlane = 2,
  kEventFixedObject = 3,
};

// Values of CollisionEvent::subKind: the step stores kEventImpact and replaces
// it by kEventSlow below an approach speed of 0.1; approaching speeds are
// negative, so every recorded event ends up kEventSlow.
constexpr uint8_t kEventImpact = 1;
constexpr uint8_t kEventSlow = 5;

// Packed: 26 bytes, the record's size in the event list. Read and write the
// fields by value; a reference to a packed member may be misaligned.
#pragma pack(push, 1)
struct CollisionEvent {
  uint8_t kind;  // CollisionEventKind
  uint8_t subKind;
  float point[3];
  int32_t body;   // the body being answered
  int32_t other;  // partner body, plane or fixed-object record index
  float speed;    // normal relative speed, negative when approaching
};
#pragma pack(pop)

static_assert(sizeof(CollisionEvent) == 26, "events are 26-byte packed records");

}  // namespace kro
