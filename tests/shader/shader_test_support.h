// Helpers of the shader translator tests: a translator prepared with a set of
// declarations, and the lines of a list joined into one text.
#pragma once

#include <cstdlib>
#include <string>

#include "shader/shader.h"
#include "shader/shader_text.h"

namespace kro {

// A one-pass description with every vertex section, a pixel shader and states.
inline const char* const kOnePass =
    "[VERTEXFORMAT]\n"
    "XYZ NORMAL TEX0\n"
    "[DEFINES]\n"
    "MATRIX WORLDVIEWPROJ;\n"
    "VECTOR Light;\n"
    "CONST half = 0.5, 0.5;\n"
    "PSCONST tint=1,0.5,0.25,1;\n"
    "TEXTURE Tex;\n"
    "[TECHNIQUE]\n"
    "All cards\n"
    "[PASS0]\n"
    "[POSITION]\n"
    "oPos = iPos*4WORLDVIEWPROJ;\n"
    "[DIFFUSE]\n"
    "oDiffuse = (iNorm|Light)*half+half;\n"
    "[MAPPING0]\n"
    "oTexture0 = iTexture0;\n"
    "[SHADER]\n"
    "Out = sample(0,Tex0);\n"
    "Out = mul(Out,Diffuse);\n"
    "Out = mul(Out,tint);\n"
    "[RENDER_STATE]\n"
    "Texture[0] Tex\n"
    "Cull None\n"
    "[END]\n";

// A description that overfills every table: textures, pixel constants,
// constant registers, techniques and passes.
inline std::string fullTables() {
  std::string description = "[DEFINES]\n";
  for (int i = 0; i < 20; ++i) description += "TEXTURE t" + std::to_string(i) + ";\n";
  for (int i = 0; i < 10; ++i) description += "PSCONST p" + std::to_string(i) + "=1;\n";
  description += "MATRIX big[40];\nVECTOR after;\n";
  description += "[TECHNIQUE]\n[TECHNIQUE]\n[TECHNIQUE]\n[TECHNIQUE]\n[TECHNIQUE]\n";
  description += "[PASS7]\n[POSITION] oPos=iPos;\n";
  return description;
}

// The lines of a list, each followed by LF.
inline std::string joinLines(const OutputLineList& lines) {
  std::string text;
  for (const LinkedListNode<OutputLine>* node = lines.head; node != nullptr; node = node->next) {
    text += node->payload.text;
    text += '\n';
  }
  return text;
}

// The whole built text of a translation.
inline std::string translateText(const char* description, uint32_t flags, bool* result = nullptr,
                                 int pass = 0) {
  ShaderTranslator translator;
  translator.reset();
  const bool ok = translator.translate(description, flags);
  if (result != nullptr) *result = ok;
  char* const text = translator.buildText(pass);
  std::string out(text);
  free(text);
  return out;
}

// A translator that has read the declarations of defines (and the built-in
// constants and register names of the mode) and is ready to compile code.
class CodeFixture {
 public:
  explicit CodeFixture(const char* defines = "", uint32_t flags = kTranslateEffect) {
    translator.reset();
    std::string description = "[DEFINES]\n";
    description += defines;
    translator.translate(description.c_str(), flags);
    translator.outputLines.clear();
    translator.namedTempCount = 0;
    translator.tempCounter = 0;
  }

  // Compiles the statements (one per line, blank-free) as one section.
  std::string compile(const char* statements) {
    lines.clear();
    translator.compileSection(statements, lines);
    return joinLines(lines);
  }

  // Compiles as the pixel section of a pass, after the pixel shader opening.
  std::string compilePixel(const char* statements) {
    translator.pixelMode = 1;
    translator.emitPixelShader(0, kTranslateEffect, 0);
    translator.outputLines.clear();
    return compile(statements);
  }

  ShaderTranslator translator;
  OutputLineList lines;
};

}  // namespace kro
