// Turns fuzz input into a scene script that calls built-ins: each call picks
// a row from the target's table of call forms and fills its arguments from
// tables of hostile ints, floats and texts. Shared by the built-in fuzz
// targets, each with its own table of call forms, with the boxes of their
// fuzz worlds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "geometry/mesh/mesh_object.h"

namespace kro {

// A box of the given side around pos, local bounds and world fields set.
inline MeshObject* fuzzBox(float side, const Vec3& pos) {
  MeshObject* const m = new MeshObject();
  m->makeSharedVertexBox(side, side, side);
  m->POS = pos;
  const float h = side * 0.5f;
  m->localBoundsMin = Vec3(-h, -h, -h);
  m->localBoundsMax = Vec3(h, h, h);
  m->updateWorldTransform();
  return m;
}

// A call form: '#i' takes an int, '#f' a float and '#s' a quoted text.
struct BuiltinsFuzzInput {
  const uint8_t* data;
  size_t size;
  size_t pos = 0;

  bool more() const { return pos < size; }
  uint8_t next() { return pos < size ? data[pos++] : 0; }
};

inline const char* fuzzHostileInt(uint8_t b) {
  static const char* const kInts[] = {"0",    "1",    "2",    "3",          "-1",
                                      "2047", "2048", "1024", "-2147483647 - 1", "2147483647",
                                      "3000000000.0", "1023"};
  return kInts[b % (sizeof kInts / sizeof kInts[0])];
}

inline const char* fuzzHostileFloat(uint8_t b) {
  static const char* const kFloats[] = {"0.0",  "1.0",          "-1.0",         "2.5",
                                        "0.035", "1000000000.0", "3000000000.0", "0.0 / 0.0"};
  return kFloats[b % (sizeof kFloats / sizeof kFloats[0])];
}

// Texts for arguments and for the fuzz world's object texts: line scripts,
// labels, link lines, an empty text and one of the 127 characters an argument
// holds at most.
inline const char* fuzzText(uint8_t b) {
  static const std::string kLong(127, 'x');
  static const char* const kTexts[] = {"",
                                       "A",
                                       "A B : GO JUMP",
                                       "[start]",
                                       "start",
                                       "INIT : SETUP",
                                       "SLINK (0 1 2 3)",
                                       "DLINK [1] (0 1 2)\nSLINK (5 5 400000)",
                                       "TAG7",
                                       kLong.c_str()};
  return kTexts[b % (sizeof kTexts / sizeof kTexts[0])];
}

// One call of form with its placeholders filled from the input.
inline std::string fuzzCall(const char* form, BuiltinsFuzzInput& in) {
  std::string call;
  for (const char* p = form; *p != '\0'; ++p) {
    if (p[0] == '#' && (p[1] == 'i' || p[1] == 'f' || p[1] == 's')) {
      const uint8_t b = in.next();
      if (p[1] == 'i') call += fuzzHostileInt(b);
      if (p[1] == 'f') call += fuzzHostileFloat(b);
      if (p[1] == 's') call += std::string("\"") + fuzzText(b) + "\"";
      ++p;
    } else {
      call += *p;
    }
  }
  return call;
}

// A LOOP of at most maxCalls calls, each form chosen by one input byte.
inline std::string fuzzBuiltinsScript(BuiltinsFuzzInput& in, const char* const* forms, size_t formCount,
                                      int maxCalls) {
  std::string script = "void LOOP()\n{\n";
  for (int n = 0; n < maxCalls && in.more(); ++n) {
    script += "  " + fuzzCall(forms[in.next() % formCount], in) + ";\n";
  }
  return script + "}\n";
}

}  // namespace kro
