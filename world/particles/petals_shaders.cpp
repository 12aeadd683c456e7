// The three shared particle shaders. Each vertex of a baked quad sits at its
// particle's position; the shader pushes it out along the camera's side and
// up vectors (tangent, binormal) by its corner (first coordinate pair, -1 or
// +1 per axis) times its extent (second pair) times scale, and maps the
// corners to texture coordinates 0.02 and 0.98. The three differ only in the
// colour scale: 1, 0.5 and 0.7.
#include "render/containers/vertex_buffer_container.h"
#include "world/particles/petals.h"

namespace kro {

VertexBufferContainer* petalsShaders[kPetalsShaderCount] = {};

namespace {

#define KRO_PETALS_SHADER(DIFFUSE_DEFINE, DIFFUSE_CODE) \
  "[VERTEXFORMAT]\n"                                    \
  "\tXYZ DIFFUSE TEX0 TEX1\n"                           \
  "[DEFINES]\n"                                         \
  "\tMATRIX WORLD;\n"                                   \
  "\tMATRIX VIEWPROJ;\n"                                \
  "\tCONST half=0.5,0.5;\n"                             \
  "\tCONST half2=0.48,0.48;\n"                          \
  "\tCONST one=1.0,1.0,1.0,1.0;\n" DIFFUSE_DEFINE       \
  "\tVECTOR tangent;\n"                                 \
  "\tVECTOR binormal;\n"                                \
  "\tVECTOR scale;\n"                                   \
  "\tTEXTURE tex;\n"                                    \
  "[TECHNIQUE]\tAll cards\n"                            \
  "[PASS0]\n"                                           \
  "\t[POSITION]\n"                                      \
  "\t\ttPos=iPos*4WORLD;\n"                             \
  "\t\tcc.xy=iTexture0.xy*iTexture1.xy;\n"              \
  "\t\ttPos=tPos+scale*(cc.x*tangent+cc.y*binormal);\n" \
  "\t\toPos=tPos*4VIEWPROJ;\n"                          \
  "\t[DIFFUSE]\n"                                       \
  "\t\t" DIFFUSE_CODE "\n"                              \
  "\t[MAPPING0]\n"                                      \
  "\t\toTexture0=half+half2*iTexture0;\n"               \
  "\t[RENDER_STATE]\n"                                  \
  "\t\tShadeMode\t\t\t\tSmooth\n"                       \
  "\t\tTexture[0]\t\t\t\ttex\n"                         \
  "\t\tColorOp[0]\t\t\t\tModulate\n"                    \
  "\t\tColorArg1[0]\t\t\tDiffuse\n"                     \
  "\t\tColorArg2[0]\t\t\tTexture\n"                     \
  "\t\tAlphaOp[0]\t\t\t\tModulate\n"                    \
  "\t\tAlphaArg1[0]\t\t\tDiffuse\n"                     \
  "\t\tAlphaArg2[0]\t\t\tTexture\n"                     \
  "\t\tColorOp[1]\t\t\t\tDisable\n"                     \
  "\t\tAlphaOp[1]\t\t\t\tDisable\n"                     \
  "\t\tColorOp[2]\t\t\t\tDisable\n"                     \
  "\t\tAlphaOp[2]\t\t\t\tDisable\n"                     \
  "\t\tColorOp[3]\t\t\t\tDisable\n"                     \
  "\t\tAlphaOp[3]\t\t\t\tDisable\n"                     \
  "\t\tCull\t\t\t\t\tCcw\n"                             \
  "\t\tTextureCoordinate[0]\tTexCoo0\n"                 \
  "\t\tTextureCoordinate[1]\tTexCoo1\n"                 \
  "[END]\n"

const char kPlainText[] = KRO_PETALS_SHADER("", "oDiffuse.xyzw=iDiffuse.xyzw;");
const char kHalfText[] = KRO_PETALS_SHADER("", "oDiffuse.xyzw=half.x*iDiffuse.xyzw;");
const char kDimText[] = KRO_PETALS_SHADER("\tCONST half3=0.7,0.7;\n", "oDiffuse.xyzw=half3.x*iDiffuse.xyzw;");

#undef KRO_PETALS_SHADER

// The baked draw binds each group's texture into the slot named here.
constexpr int32_t kTextureSlot = 1;

}  // namespace

const char* const kPetalsShaderTexts[kPetalsShaderCount] = {kPlainText, kHalfText, kDimText};

void createPetalsShaders() {
  for (int32_t i = 0; i < kPetalsShaderCount; ++i) {
    if (petalsShaders[i] != nullptr) continue;
    VertexBufferContainer* const shader = new VertexBufferContainer();
    shader->makeDefaultCube();
    shader->loadEffect(kPetalsShaderTexts[i]);
    petalsShaders[i] = shader;
  }
}

VertexBufferContainer* petalsShader(int32_t index) {
  return index >= 0 && index < kPetalsShaderCount ? petalsShaders[index] : petalsShaders[0];
}

void assignPetalsShaders(Petals& p) {
  p.shaderA = petalsShader(0);
  p.shaderB = petalsShader(1);
  for (VertexBufferContainer* shader : {p.shaderA, p.shaderB}) {
    if (shader == nullptr) continue;
    shader->clearTextureSlots();
    shader->setTextureSlot("tex", kTextureSlot);
  }
}

}  // namespace kro
