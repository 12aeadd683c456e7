// The lines in front of a pass's vertex instructions: constant bindings, the
// vertex input declaration and the vs.1.1 opening in effect text, or the
// attribute, output and address declarations in ARB text.
#include "shader/shader_translator.h"

namespace kro {
namespace {

// The effect bit alone picks the text form: when it is clear, ARB text is produced. kFormatDcl
// matters only within effect text, and kFormatMorph replaces the per-input bits with fixed lists.
enum : uint32_t {
  kFormatArb = 0x1,
  kFormatEffect = 0x2,
  kFormatXyz = 0x4,
  kFormatNormal = 0x8,
  kFormatDiffuse = 0x10,
  kFormatSpecular = 0x20,
  kFormatTex0 = 0x40,
  kFormatTex1 = 0x80,
  kFormatTex2 = 0x100,
  kFormatBlend = 0x8000,
  kFormatDcl = 0x10000,
  kFormatMorph = 0x20000,
};

// One vertex input in the three declaration forms, in the fixed line order.
struct VertexInput {
  uint32_t bit;
  const char* stream;
  const char* dcl;
  const char* attrib;
};

// Both blend rows share one bit, so weights and indices are declared together or not at all. ARB
// attribute numbers do not follow the v registers (the normal is v3 but attribute 2), so neither
// can be derived from the other.
const VertexInput kVertexInputs[] = {
    {kFormatXyz, "float v0[3];", "dcl_position v0", "ATTRIB iPos = vertex.attrib[0]"},
    {kFormatBlend, "float v1[4];", "dcl_blendweight v1", "ATTRIB iWeights = vertex.attrib[1]"},
    {kFormatBlend, "ubyte v2[4];", "dcl_blendindices v2", "ATTRIB iWIndices = vertex.attrib[6]"},
    {kFormatNormal, "float v3[3];", "dcl_normal v3", "ATTRIB iNorm = vertex.attrib[2]"},
    {kFormatDiffuse, "d3dcolor v5[1];", "dcl_color0 v5", "ATTRIB iDiffuse = vertex.attrib[3]"},
    {kFormatSpecular, "d3dcolor v6[1];", "dcl_color1 v6", "ATTRIB iSpecular = vertex.attrib[4]"},
    {kFormatTex0, "float v7[2];", "dcl_texcoord0 v7", "ATTRIB iTexture0 = vertex.attrib[8]"},
    {kFormatTex1, "float v8[2];", "dcl_texcoord1 v8", "ATTRIB iTexture1 = vertex.attrib[9]"},
    {kFormatTex2, "float v9[2];", "dcl_texcoord2 v9", "ATTRIB iTexture2 = vertex.attrib[10]"},
};

// Morphing takes one set of inputs from each of two streams, which changes what registers mean: v1
// is the second position here, but the blend weights in kVertexInputs.
const char* const kMorphStream[] = {"stream 0;", "float v0[3];", "float v3[3];", "float v7[2];",
                                    "stream 1;", "float v1[3];", "float v4[3];", "float v8[2];"};
const char* const kMorphDcl[] = {"dcl_position0 v0", "dcl_position1 v1", "dcl_normal0 v3",
                                 "dcl_normal1 v4", "dcl_texcoord v7"};
const char* const kMorphAttrib[] = {
    "ATTRIB iPos = vertex.attrib[0]", "ATTRIB iPos2 = vertex.attrib[1]",
    "ATTRIB iNorm = vertex.attrib[2]", "ATTRIB iNorm2 = vertex.attrib[3]",
    "ATTRIB iTexture0 = vertex.attrib[8]"};

const char* const kArbTextureOutputs[] = {
    "OUTPUT oTexture0 = result.texcoord[0]", "OUTPUT oTexture1 = result.texcoord[1]",
    "OUTPUT oTexture2 = result.texcoord[2]", "OUTPUT oTexture3 = result.texcoord[3]",
    "OUTPUT oTexture4 = result.texcoord[4]"};

}  // namespace

void ShaderTranslator::emitVertexShaderHeader(int pass, uint32_t format, uint32_t outputMask) {
  tempHighWater = 0;
  const bool morph = (format & kFormatMorph) != 0;
  if ((format & kFormatEffect) != 0) {
    OutputLineList& lines = outputLines;
    emitf(lines, "%s", "");
    // r is both the register number and the index into the declaration tables, so the loop stops
    // at the lower of the two limits.
    for (int r = 0; r < kBoundConstRegisters && r < nextConstRegister; ++r) {
      if (declNames[r] == nullptr) continue;
      // A matrix binds four registers with one line; at register 8 it covers 8 to 11. r still
      // advances by one, so the following three get lines of their own unless their names are
      // null.
      const int size = (declTypes[r] & 0xFFFF) == kDeclMatrix ? 4 : 1;
      if (declValues[r] != nullptr) {
        emitf(lines, "VertexShaderConstant%d[%d] = { %s };", size, r, declValues[r]);
      } else {
        emitf(lines, "VertexShaderConstant%d[%d] = <%s>;", size, r, declNames[r]);
      }
    }
    emitf(lines, "%s", "");
    emitf(lines, "VertexShader =");
    emitf(lines, "decl");
    emitf(lines, "{");
    const bool dcl = (format & kFormatDcl) != 0;
    // With dcl lines the decl block stays empty: the inputs are declared in the asm block instead,
    // after vs.1.1, because the version has to come first there.
    if (!dcl) {
      if (morph) {
        for (const char* line : kMorphStream) emitf(lines, "%s", line);
      } else {
        for (const VertexInput& input : kVertexInputs) {
          if ((format & input.bit) != 0) emitf(lines, "%s", input.stream);
        }
      }
    }
    emitf(lines, "}");
    emitf(lines, "asm");
    emitf(lines, "{");
    emitf(lines, "vs.1.1");
    if (dcl) {
      if (morph) {
        for (const char* line : kMorphDcl) emitf(lines, "%s", line);
      } else {
        for (const VertexInput& input : kVertexInputs) {
          if ((format & input.bit) != 0) emitf(lines, "%s", input.dcl);
        }
      }
    }
    // The asm brace is still open on return, so instructions appended to outputLines next land
    // inside the block. This form uses neither pass nor outputMask.
    return;
  }
  // An index outside arbPassCode writes nothing, though tempHighWater has already been reset.
  if (pass < 0 || pass >= kPassListCount) return;
  OutputLineList& lines = arbPassCode[pass];
  if (morph) {
    for (const char* line : kMorphAttrib) emitf(lines, "%s", line);
  } else {
    for (const VertexInput& input : kVertexInputs) {
      if ((format & input.bit) != 0) emitf(lines, "%s", input.attrib);
    }
  }
  emitf(lines, "%s", "");
  // Each output has its own mask bit: 0xD4, for example, is 0x4 + 0x10 + 0x40 + 0x80 and declares
  // oPos, oDiffuse, oTexture0 and oTexture1.
  if ((outputMask & 0x4) != 0) emitf(lines, "OUTPUT oPos = result.position");
  if ((outputMask & 0x10) != 0) {
    // In ARB programs both spellings bind the same output; the longer one is used when the
    // secondary colour is declared beside it.
    emitf(lines, (outputMask & 0x20) != 0 ? "OUTPUT oDiffuse = result.color.primary"
                                          : "OUTPUT oDiffuse = result.color");
  }
  if ((outputMask & 0x20) != 0) emitf(lines, "OUTPUT oSpecular = result.color.secondary");
  for (int i = 0; i < 5; ++i) {
    if ((outputMask & (0x40u << i)) != 0) emitf(lines, "%s", kArbTextureOutputs[i]);
  }
  emitf(lines, "%s", "");
  emitf(lines, "ADDRESS A0");
  emitf(lines, "%s", "");
}

}  // namespace kro
