// Pieces of text the built-in surface effect texts share (the placement of
// a vertex, plain or skinned, and the projected light), as macros so every
// text stays one compile-time constant. Used by surface_effect_texts.cpp and
// bump_effect_texts.cpp only.
//
// What the translator asks of a text, and the pieces below keep:
// - a variable whose name starts with 'r' is read as a temporary register;
// - every destination of a section gets its register before the section's
//   code, and a [MACROS] call puts its parameter and locals above those, with
//   the if/else selector in the last temporary: a section that calls
//   Tangente names at most five variables of its own;
// - a macro local named like a variable of the caller shares its register, so
//   the callers' `s` is dead when Tangente runs;
// - `/` and rcp read the w component of their divisor, so divisors are whole
//   registers;
// - pixel code samples first (sample n lands in register n, so its variables
//   are assigned in sampler order) and computes after.
#pragma once

#define KRO_FORMAT      \
  "[VERTEXFORMAT]\n"    \
  "\tXYZ NORMAL TEX0\n"

#define KRO_FORMAT_SKINNED    \
  "[VERTEXFORMAT]\n"          \
  "\tXYZ NORMAL BLEND TEX0\n"

#define KRO_PALETTE "\tMATRIX PALETTE[10];\n"

// The mirrored variants see the camera and declare the view.
#define KRO_MIRROR_PARAMETERS \
  "\tMATRIX VIEW;\n"          \
  "\tVECTOR Camera;\n"

// World position tmp and normal N placed by WORLD.
#define KRO_PLACE_WORLD        \
  "\t\ttmp = iPos *4 WORLD;\n" \
  "\t\tN = iNorm *3 WORLD;\n"

// The skinned position: four palette matrices picked by iWIndices (bone index
// times four, the matrix's first register) and weighted by iWeights; the
// palette holds world matrices. x is a scratch variable.
#define KRO_SKIN_POSITION(x)                  \
  "\t\ttmp = iPos *4 PALETTE[iWIndices.x];\n" \
  "\t\ttmp = tmp * iWeights.x;\n"             \
  "\t\t"                                      \
  x                                           \
  " = iPos *4 PALETTE[iWIndices.y];\n"        \
  "\t\ttmp = tmp + "                          \
  x                                           \
  " * iWeights.y;\n"                          \
  "\t\t"                                      \
  x                                           \
  " = iPos *4 PALETTE[iWIndices.z];\n"        \
  "\t\ttmp = tmp + "                          \
  x                                           \
  " * iWeights.z;\n"                          \
  "\t\t"                                      \
  x                                           \
  " = iPos *4 PALETTE[iWIndices.w];\n"        \
  "\t\ttmp = tmp + "                          \
  x                                           \
  " * iWeights.w;\n"

#define KRO_SKIN_NORMAL(x)                   \
  "\t\tN = iNorm *3 PALETTE[iWIndices.x];\n" \
  "\t\tN = N * iWeights.x;\n"                \
  "\t\t"                                     \
  x                                          \
  " = iNorm *3 PALETTE[iWIndices.y];\n"      \
  "\t\tN = N + "                             \
  x                                          \
  " * iWeights.y;\n"                         \
  "\t\t"                                     \
  x                                          \
  " = iNorm *3 PALETTE[iWIndices.z];\n"      \
  "\t\tN = N + "                             \
  x                                          \
  " * iWeights.z;\n"                         \
  "\t\t"                                     \
  x                                          \
  " = iNorm *3 PALETTE[iWIndices.w];\n"      \
  "\t\tN = N + "                             \
  x                                          \
  " * iWeights.w;\n"

// T is scratch until the tangent is made.
#define KRO_PLACE_SKINNED KRO_SKIN_POSITION("T") KRO_SKIN_NORMAL("T")

// The tangent T, the surface plane w through tmp and the light's distance s from it.
#define KRO_LIGHT_PLANE           \
  "\t\toPos = tmp *4 VIEWPROJ;\n" \
  "\t\tT = Tangente(N);\n"        \
  "\t\tT = normalise(T);\n"       \
  "\t\tw = equation(N , tmp);\n"  \
  "\t\ts = plane(Light , w);\n"

// The light's intensity into w.z, clamped, dark behind the surface, at least MinW.z.
#define KRO_INTENSITY_LIMITS            \
  "\t\tw.z = max(w.z , SCALAR_ZERO);\n" \
  "\t\tw.z = min(w.z , SCALAR_ONE);\n"  \
  "\t\tif (s.x<SCALAR_ZERO)\n"          \
  "\t\t{\n"                             \
  "\t\t\tw.z = SCALAR_ZERO;\n"          \
  "\t\t}\n"                             \
  "\t\tw.z = max(w.z , MinW.z);\n"

#define KRO_INTENSITY                 \
  "\t\tw.z = inv(s) * Attenuation;\n" \
  KRO_INTENSITY_LIMITS

// Mirrored: c = |distance of the camera|, m = |s|, the intensity Attenuation / |s|.
#define KRO_INTENSITY_MIRRORED   \
  "\t\tc = plane(Camera , w);\n" \
  "\t\tc = abs(c);\n"            \
  "\t\tm = abs(s);\n"            \
  "\t\tw.z = Attenuation / m;\n" \
  KRO_INTENSITY_LIMITS

// The point the light pattern is projected from, into q: the light mirrored in
// the surface, seen from the camera, where that line crosses the surface.
#define KRO_MIRROR_POINT  \
  "\t\tq = N + N;\n"      \
  "\t\tq = m * q;\n"      \
  "\t\tq = Light - q;\n"  \
  "\t\tq = q - Camera;\n" \
  "\t\tk = c + m;\n"      \
  "\t\tc = c / k;\n"      \
  "\t\tq = c * q;\n"      \
  "\t\tq = Camera + q;\n"
