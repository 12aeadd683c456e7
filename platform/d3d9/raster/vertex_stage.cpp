// Fixed-function transform, lighting and texture-coordinate routing, and the
// vs.1.1 path with its inputs bound by dcl usage.
#include "platform/d3d9/raster/vertex_stage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <immintrin.h>

#include "platform/d3d9/shader/vertex_machine.h"

namespace kro {
namespace {

// The layout elements a fixed-function draw reads, bound to its streams.
struct FixedFunctionInputs {
  // bindFixedFunction leaves the entries a draw does not use unset: the second position and normal
  // without tweening, and texture sets from ctx.textureSets up. Reads must keep to the same
  // conditions.
  BoundVertexElement position[2], normal[2], color[2], texture[kMaxTextureSets];
};

inline float dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// A zero vector stays zero instead of dividing by zero, so a missing normal or light direction
// adds no NaN here.
inline void normalize3(float v[3]) {
  const float len = std::sqrt(dot3(v, v));
  if (len > 0.0f) {
    v[0] /= len;
    v[1] /= len;
    v[2] /= len;
  }
}

// p (x, y, z, w) times a row-major matrix, summed from row 0 down as dp4 does.
inline void transform4(const float p[4], const float m[16], float out[4]) {
  // p is read again for each j, so out must not be the same array as p.
  for (int j = 0; j < 4; ++j) out[j] = p[0] * m[j] + p[1] * m[4 + j] + p[2] * m[8 + j] + p[3] * m[12 + j];
}

// The 3 x 3 part's inverse transpose, which keeps normals perpendicular to surfaces under uneven
// scaling. A uniform scale of 2 has determinant 8 and cofactors of 4, so the diagonal becomes 0.5.
// A singular or non-finite determinant takes inv as 0, and finite cofactors then give a zero
// matrix, under which light() finds no diffuse or specular.
void inverseTranspose3(const float m[16], float out[9]) {
  const float a = m[0], b = m[1], c = m[2], d = m[4], e = m[5], f = m[6], g = m[8], h = m[9], i = m[10];
  const float c00 = e * i - f * h, c01 = f * g - d * i, c02 = d * h - e * g;
  const float det = a * c00 + b * c01 + c * c02;
  const float inv = det != 0.0f && std::isfinite(det) ? 1.0f / det : 0.0f;
  // The inverse transpose is the cofactor matrix over the determinant.
  out[0] = c00 * inv;
  out[1] = c01 * inv;
  out[2] = c02 * inv;
  out[3] = (c * h - b * i) * inv;
  out[4] = (a * i - c * g) * inv;
  out[5] = (b * g - a * h) * inv;
  out[6] = (b * f - c * e) * inv;
  out[7] = (c * d - a * f) * inv;
  out[8] = (a * e - b * d) * inv;
}

const float* matrixOf(const D3DMATRIX& m) { return &m.m[0][0]; }

// Elements are kept as indexes into layout.elements, not pointers, because the set-up is kept from
// draw to draw and must not hold an address inside one layout object.
int8_t elementNumber(const VertexInputLayout& layout, uint32_t usage, uint32_t usageIndex) {
  const VertexInputElement* e = layout.find(usage, usageIndex);
  return e ? static_cast<int8_t>(e - layout.elements) : kNoVertexElement;
}

// Works out what depends on state but not on vertex data: matrices, flags, element numbers and
// view-space lights. Whatever is read here must be covered by the versions in prepareVertexStage's
// key, or a later draw would keep a stale set-up.
void setupFixedFunction(const DrawContext& ctx, const VertexInputLayout& layout, FixedFunctionSetup& ff) {
  const DrawSnapshot& d = *ctx.draw;
  const uint32_t* rs = d.renderStates;
  multiplyMatrix(matrixOf(d.world), matrixOf(d.view), ff.wv);
  multiplyMatrix(ff.wv, matrixOf(d.projection), ff.wvp);
  inverseTranspose3(ff.wv, ff.normalMatrix);
  // Pre-transformed vertices are never lit, whatever the render state says.
  ff.lighting = rs[D3DRS_LIGHTING] != 0 && !ctx.preTransformed;
  ff.specular = rs[D3DRS_SPECULARENABLE] != 0;
  ff.localViewer = rs[D3DRS_LOCALVIEWER] != 0;
  ff.normalize = rs[D3DRS_NORMALIZENORMALS] != 0;
  ff.colorVertex = rs[D3DRS_COLORVERTEX] != 0;
  ff.tween = rs[D3DRS_VERTEXBLEND] == D3DVBF_TWEENING;
  // The render state holds the float's bit pattern in a DWORD, so the bits are copied; a cast
  // would convert the integer's value.
  std::memcpy(&ff.tweenFactor, &rs[D3DRS_TWEENFACTOR], 4);
  unpackArgb(rs[D3DRS_AMBIENT], ff.ambient);
  ff.diffuseSource = rs[D3DRS_DIFFUSEMATERIALSOURCE];
  ff.specularSource = rs[D3DRS_SPECULARMATERIALSOURCE];
  ff.ambientSource = rs[D3DRS_AMBIENTMATERIALSOURCE];
  ff.emissiveSource = rs[D3DRS_EMISSIVEMATERIALSOURCE];
  for (int i = 0; i < 2; ++i) {
    ff.position[i] = elementNumber(layout, ctx.preTransformed ? D3DDECLUSAGE_POSITIONT : D3DDECLUSAGE_POSITION, i);
    ff.normal[i] = elementNumber(layout, D3DDECLUSAGE_NORMAL, i);
    ff.color[i] = elementNumber(layout, D3DDECLUSAGE_COLOR, i);
  }
  // Only a four-float position brings its own w; fixedFunctionVertex sets w to 1 for the other
  // types before transforming.
  ff.positionFour = ff.position[0] != kNoVertexElement && layout.elements[ff.position[0]].type == D3DDECLTYPE_FLOAT4;
  // Tweening needs a second position. Clearing the flag here lets fixedFunctionVertex fetch
  // position[1] without checking for it.
  if (ff.position[1] == kNoVertexElement) ff.tween = false;
  for (uint32_t s = 0; s < kMaxTextureSets; ++s) {
    // The low 16 bits of the stage's state number the texture coordinate set to read, so
    // 0x00020001 reads set 1. Sets past the last stage have no such state and read their own
    // number.
    const uint32_t index = s < kRasterStageCount ? d.stageStates[s][D3DTSS_TEXCOORDINDEX] & 0xFFFFu : s;
    ff.texture[s] = elementNumber(layout, D3DDECLUSAGE_TEXCOORD, index);
  }
  ff.lightCount = 0;
  const uint32_t lights = d.lightCount < kRasterMaxLights ? d.lightCount : kRasterMaxLights;
  const float* view = matrixOf(d.view);
  // With lighting off the loop never runs and lightCount stays 0. No light is skipped, so
  // ff.lights[i] matches d.lights[i], which light() relies on when it takes colours and range from
  // the draw.
  for (uint32_t i = 0; ff.lighting && i < lights; ++i) {
    const D3DLIGHT9& l = d.lights[i];
    ViewLight& v = ff.lights[ff.lightCount++];
    v.type = l.Type;
    const float pos[4] = {l.Position.x, l.Position.y, l.Position.z, 1.0f};
    float p4[4];
    transform4(pos, view, p4);
    std::memcpy(v.position, p4, sizeof(v.position));
    const float dir[3] = {l.Direction.x, l.Direction.y, l.Direction.z};
    // A direction takes only the view's upper 3 x 3 part, as translation must not move it. It is
    // normalized afterwards because the view may scale.
    for (int j = 0; j < 3; ++j) v.direction[j] = dir[0] * view[j] + dir[1] * view[4 + j] + dir[2] * view[8 + j];
    normalize3(v.direction);
    for (int j = 0; j < 3; ++j) v.toLight[j] = -v.direction[j];
    // Cone limits are kept as cosines of the half angles, so light() compares dot products without
    // an arccosine per vertex. A larger cosine means a smaller angle.
    v.cosHalfTheta = std::cos(l.Theta * 0.5f);
    v.cosHalfPhi = std::cos(l.Phi * 0.5f);
  }
}

// The value-initialized element has null data, which fetchVertexElement reads as (0, 0, 0, 1).
// fixedFunctionVertex still tests the element numbers first, because its own defaults for normals
// and colours differ.
inline BoundVertexElement bindNumbered(const DrawSnapshot& d, const VertexInputLayout& layout, int8_t number) {
  return number == kNoVertexElement ? BoundVertexElement{} : bindVertexElement(d, &layout.elements[number]);
}

// The set-up's elements bound to this draw's streams, which change from draw
// to draw without the set-up changing: those fixedFunctionVertex reads.
void bindFixedFunction(const DrawContext& ctx, const VertexInputLayout& layout, const FixedFunctionSetup& ff,
                       FixedFunctionInputs& in) {
  const DrawSnapshot& d = *ctx.draw;
  // The second position and normal are bound only for tweening, the one case that reads them.
  for (int i = 0; i < (ff.tween ? 2 : 1); ++i) {
    in.position[i] = bindNumbered(d, layout, ff.position[i]);
    in.normal[i] = bindNumbered(d, layout, ff.normal[i]);
  }
  for (int i = 0; i < 2; ++i) in.color[i] = bindNumbered(d, layout, ff.color[i]);
  for (uint32_t s = 0; s < ctx.textureSets; ++s) in.texture[s] = bindNumbered(d, layout, ff.texture[s]);
}

// Colour of a material component, from the vertex when its source says so.
const float* materialColor(const FixedFunctionSetup& ff, uint32_t source, const float* material, const float vertex[2][4],
                           const bool has[2]) {
  // A source naming a vertex colour that the layout lacks falls back to the material, as does
  // everything when D3DRS_COLORVERTEX is off.
  if (!ff.colorVertex) return material;
  if (source == D3DMCS_COLOR1 && has[0]) return vertex[0];
  if (source == D3DMCS_COLOR2 && has[1]) return vertex[1];
  return material;
}

// Lights one vertex in view space: the normal goes through normalMatrix, each light adds to three
// running sums, and the material colours are multiplied in once at the end. Results may exceed 1;
// the caller clamps them.
void light(const DrawContext& ctx, const FixedFunctionSetup& ff, const float viewPos[3], const float normal[3],
           const float vertex[2][4], const bool has[2], float diffuse[4], float specular[4]) {
  const D3DMATERIAL9& mat = ctx.draw->material;
  const float* md = materialColor(ff, ff.diffuseSource, &mat.Diffuse.r, vertex, has);
  const float* ma = materialColor(ff, ff.ambientSource, &mat.Ambient.r, vertex, has);
  const float* ms = materialColor(ff, ff.specularSource, &mat.Specular.r, vertex, has);
  const float* me = materialColor(ff, ff.emissiveSource, &mat.Emissive.r, vertex, has);
  float n[3];
  n[0] = normal[0] * ff.normalMatrix[0] + normal[1] * ff.normalMatrix[3] + normal[2] * ff.normalMatrix[6];
  n[1] = normal[0] * ff.normalMatrix[1] + normal[1] * ff.normalMatrix[4] + normal[2] * ff.normalMatrix[7];
  n[2] = normal[0] * ff.normalMatrix[2] + normal[1] * ff.normalMatrix[5] + normal[2] * ff.normalMatrix[8];
  // Without this state the normal keeps the matrix's scaling: a world scaled by 2 halves the
  // normals, and diffuse light with them.
  if (ff.normalize) normalize3(n);
  // Without a local viewer the eye counts as infinitely far away, so every vertex uses the same
  // direction down negative z. With one, the eye is the view-space origin.
  float toEye[3] = {0.0f, 0.0f, -1.0f};
  if (ff.localViewer) {
    toEye[0] = -viewPos[0];
    toEye[1] = -viewPos[1];
    toEye[2] = -viewPos[2];
    normalize3(toEye);
  }
  float sumAmbient[3] = {0, 0, 0}, sumDiffuse[3] = {0, 0, 0}, sumSpecular[3] = {0, 0, 0};
  for (uint32_t i = 0; i < ff.lightCount; ++i) {
    const ViewLight& v = ff.lights[i];
    const D3DLIGHT9& l = ctx.draw->lights[i];
    float toLight[3];
    float atten = 1.0f;
    if (v.type == D3DLIGHT_DIRECTIONAL) {
      std::memcpy(toLight, v.toLight, sizeof(toLight));
    } else {
      for (int j = 0; j < 3; ++j) toLight[j] = v.position[j] - viewPos[j];
      const float dist = std::sqrt(dot3(toLight, toLight));
      // A light out of range gives nothing at all, not even its ambient part.
      if (dist > l.Range) continue;
      normalize3(toLight);
      const float denom = l.Attenuation0 + l.Attenuation1 * dist + l.Attenuation2 * dist * dist;
      // With attenuation factors 1, 0 and 0.25 at distance 2 the denominator is 1 + 0 + 1 = 2, so
      // the light counts half. A denominator of zero or less leaves it at full strength.
      atten = denom > 0.0f ? 1.0f / denom : 1.0f;
      if (v.type == D3DLIGHT_SPOT) {
        // rho is the cosine between the spot's axis and the direction from light to vertex.
        // toLight points the other way, hence the minus sign. At or outside the outer cone the
        // light is skipped; inside the inner cone it is not weakened.
        const float rho = -dot3(toLight, v.direction);
        if (rho <= v.cosHalfPhi) continue;
        if (rho < v.cosHalfTheta) {
          const float span = v.cosHalfTheta - v.cosHalfPhi;
          // t runs from 0 at the outer cone to 1 at the inner. With cosines 0.5 and 0.9, a rho of
          // 0.7 gives t = 0.5, and a falloff of 2 makes that 0.25.
          const float t = span > 0.0f ? (rho - v.cosHalfPhi) / span : 1.0f;
          atten *= l.Falloff == 1.0f ? t : std::pow(t, l.Falloff);
        }
      }
    }
    const float nl = dot3(n, toLight);
    const float* la = &l.Ambient.r;
    const float* ld = &l.Diffuse.r;
    // Ambient is added before the facing test, so surfaces turned away from the light still
    // receive it.
    for (int c = 0; c < 3; ++c) sumAmbient[c] += atten * la[c];
    if (nl > 0.0f) {
      for (int c = 0; c < 3; ++c) sumDiffuse[c] += atten * nl * ld[c];
      if (ff.specular) {
        float h[3] = {toEye[0] + toLight[0], toEye[1] + toLight[1], toEye[2] + toLight[2]};
        normalize3(h);
        const float nh = dot3(n, h);
        // Keeps pow's base positive, so a highlight behind the surface adds nothing even when
        // Power is 0.
        if (nh > 0.0f) {
          const float s = atten * std::pow(nh, ctx.draw->material.Power);
          for (int c = 0; c < 3; ++c) sumSpecular[c] += s * (&l.Specular.r)[c];
        }
      }
    }
  }
  for (int c = 0; c < 3; ++c) {
    diffuse[c] = me[c] + ma[c] * (ff.ambient[c] + sumAmbient[c]) + md[c] * sumDiffuse[c];
    specular[c] = ff.specular ? ms[c] * sumSpecular[c] : 0.0f;
  }
  // Alpha comes straight from the chosen diffuse and specular colours; no light changes it.
  diffuse[3] = md[3];
  specular[3] = ms[3];
}

// Four colour components clamped to [0, 1], a NaN to 0: maxps and minps
// answer their second operand unless the first is larger (smaller).
inline void saturateColor(const float in[4], float out[4]) {
  // The whole input is loaded before the store, so in and out may be the same array, as
  // fixedFunctionVertex passes them. The unaligned forms are used because attributes are plain
  // floats in a packed array.
  _mm_storeu_ps(out, _mm_min_ps(_mm_max_ps(_mm_loadu_ps(in), _mm_setzero_ps()), _mm_set1_ps(1.0f)));
}

// Runs one vertex through fetch, tweening, transform and colour, writing four floats at pos and
// the attributes at attr. The in argument must come from bindFixedFunction with the same ff.
void fixedFunctionVertex(const DrawContext& ctx, const FixedFunctionSetup& ff, const FixedFunctionInputs& in,
                         uint64_t vertex, float* pos, float* attr) {
  float p[4] = {0, 0, 0, 1};
  if (ff.position[0] != kNoVertexElement) fetchVertexElement(in.position[0], vertex, p);
  float n[4] = {0, 0, 0, 0};
  if (ff.normal[0] != kNoVertexElement) fetchVertexElement(in.normal[0], vertex, n);
  if (ff.tween) {
    float p1[4], n1[4] = {0, 0, 0, 0};
    fetchVertexElement(in.position[1], vertex, p1);
    if (ff.normal[1] != kNoVertexElement) fetchVertexElement(in.normal[1], vertex, n1);
    const float t = ff.tweenFactor;
    for (int i = 0; i < 3; ++i) {
      // A tween factor of 0.25 takes three quarters of the first position and one quarter of the
      // second. Only x, y and z are blended; w stays the first position's.
      p[i] = p[i] * (1.0f - t) + p1[i] * t;
      n[i] = n[i] * (1.0f - t) + n1[i] * t;
    }
  }
  if (ctx.preTransformed) {
    std::memcpy(pos, p, 16);
  } else {
    if (!ff.positionFour) p[3] = 1.0f;
    transform4(p, ff.wvp, pos);
  }
  // Without a vertex colour the unlit diffuse is opaque white and the specular is zero, so
  // texturing is left unchanged by the diffuse.
  float colors[2][4] = {{1, 1, 1, 1}, {0, 0, 0, 0}};
  const bool has[2] = {ff.color[0] != kNoVertexElement, ff.color[1] != kNoVertexElement};
  for (int i = 0; i < 2; ++i) {
    if (has[i]) fetchVertexElement(in.color[i], vertex, colors[i]);
  }
  float* diffuse = attr + kAttrDiffuse;
  float* specular = attr + kAttrSpecular;
  if (ff.lighting) {
    float viewPos[4];
    transform4(p, ff.wv, viewPos);
    light(ctx, ff, viewPos, n, colors, has, diffuse, specular);
  } else {
    std::memcpy(diffuse, colors[0], 16);
    std::memcpy(specular, colors[1], 16);
  }
  saturateColor(diffuse, diffuse);
  saturateColor(specular, specular);
  for (uint32_t s = 0; s < ctx.textureSets; ++s) {
    float* t = attr + kAttrTexture + 4 * s;
    t[0] = t[1] = t[2] = 0.0f;
    t[3] = 1.0f;
    if (ff.texture[s] != kNoVertexElement) fetchVertexElement(in.texture[s], vertex, t);
  }
}

}  // namespace

// Each element of out is written while a and b are still being read, so out must be a separate
// array from both.
void multiplyMatrix(const float a[16], const float b[16], float out[16]) {
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      out[4 * i + j] = a[4 * i] * b[j] + a[4 * i + 1] * b[4 + j] + a[4 * i + 2] * b[8 + j] + a[4 * i + 3] * b[12 + j];
    }
  }
}

void prepareVertexStage(DrawContext& ctx, const VertexInputLayout& layout, size_t count) {
  // Both arrays are sized before any return below and before transformVertices starts, since its
  // threads write into them through plain addresses and a later resize could move them.
  ctx.clipPositions.resize(count * 4);
  ctx.attributes.resize(count * ctx.attrCount);
  const DrawSnapshot& d = *ctx.draw;
  if (!d.vertexShader) {
    const SnapshotVersions& v = d.versions;
    // The key lists the versions of the state setupFixedFunction reads. The material is not among
    // them because light() reads it from the draw for each vertex.
    if (!keepSetup(ctx.fixedFunctionKey,
                   setupKey(d, {v.transforms, v.renderStates, v.stages, v.lights, v.layout, v.shaders}, 0))) {
      setupFixedFunction(ctx, layout, ctx.fixedFunction);
    }
    return;
  }
  // When neither the shader nor the device constants changed, ctx.vertexConstants still holds the
  // merged file from before.
  if (keepSetup(ctx.vertexConstantsKey, setupKey(d, {d.versions.shaders, d.versions.vertexConstants}, 0))) return;
  // The constant file for this draw: the device's values under the program's defs.
  float (*constants)[4] = ctx.vertexConstants;
  if (d.vertexConstants) {
    std::memcpy(constants, d.vertexConstants, sizeof(ctx.vertexConstants));
  } else {
    std::memset(constants, 0, sizeof(ctx.vertexConstants));
  }
  // Definitions are copied last so that they override the device's values in the same registers.
  for (const ShaderConstantDefinition& def : d.vertexShader->definitions) std::memcpy(constants[def.reg], def.value, 16);
}

void transformVertices(DrawContext& ctx, const VertexInputLayout& layout, const uint32_t* sourceVertices, size_t first,
                       size_t last) {
  const DrawSnapshot& d = *ctx.draw;
  // The base vertex applies to indexed draws only. It may be negative, so the sum is signed: base
  // -5 with index 3 gives -2.
  const int64_t base = d.indices ? d.baseVertexIndex : 0;
  if (!d.vertexShader) {
    FixedFunctionInputs in;
    bindFixedFunction(ctx, layout, ctx.fixedFunction, in);
    for (size_t i = first; i < last; ++i) {
      const int64_t v = base + sourceVertices[i];
      // A negative vertex number becomes a huge one, which fetchVertexElement treats as past the
      // stream's end instead of reading before its start.
      fixedFunctionVertex(ctx, ctx.fixedFunction, in, v < 0 ? UINT64_MAX / 2 : static_cast<uint64_t>(v),
                          &ctx.clipPositions[4 * i], &ctx.attributes[ctx.attrCount * i]);
    }
    return;
  }
  const ShaderProgram& p = *d.vertexShader;
  // Only the inputs the program reads are fetched; one it does not declare
  // binds nothing and reads (0, 0, 0, 1).
  const VertexInputElement* declared[kVertexShaderInputCount] = {};
  // Matches by usage and index, not by position in the layout; an input the layout lacks stays
  // null here.
  for (const ShaderInputDeclaration& in : p.inputs) declared[in.reg] = layout.find(in.usage, in.usageIndex);
  BoundVertexElement inputs[kVertexShaderInputCount];
  uint8_t inputRegisters[kVertexShaderInputCount];
  int inputCount = 0;
  // Walks the set bits from the lowest: a mask of binary 1001 gives registers 0 and 3. inputs is
  // packed, so inputRegisters remembers which register each entry fills.
  for (uint32_t m = p.vertexPlan.inputsRead; m != 0; m &= m - 1) {
    const int r = __builtin_ctz(m);
    inputRegisters[inputCount] = static_cast<uint8_t>(r);
    inputs[inputCount++] = bindVertexElement(d, declared[r]);
  }
  // The machine runs a block of vertices side by side: fetch the block, run
  // it, then store its results.
  VertexShaderRegisters block[kVertexShaderLanes];
  for (size_t blockFirst = first; blockFirst < last; blockFirst += kVertexShaderLanes) {
    // The last block may be short: with 8 lanes, 20 vertices run as 8, 8 and 4.
    const size_t count = std::min(last - blockFirst, static_cast<size_t>(kVertexShaderLanes));
    for (size_t k = 0; k < count; ++k) {
      const int64_t sv = base + sourceVertices[blockFirst + k];
      const uint64_t v = sv < 0 ? UINT64_MAX / 2 : static_cast<uint64_t>(sv);
      for (int i = 0; i < inputCount; ++i) fetchVertexElement(inputs[i], v, block[k].input[inputRegisters[i]]);
    }
    runVertexShaderBlock(p, ctx.vertexConstants, block, count);
    for (size_t k = 0; k < count; ++k) {
      const VertexShaderRegisters& regs = block[k];
      // Results go to the vertex's own place in the whole draw, so ranges that do not overlap
      // write to separate slots.
      const size_t i = blockFirst + k;
      std::memcpy(&ctx.clipPositions[4 * i], regs.position, 16);
      float* attr = &ctx.attributes[ctx.attrCount * i];
      // Only the colours are clamped; position and texture coordinates are stored as the program
      // left them.
      saturateColor(regs.color[0], attr + kAttrDiffuse);
      saturateColor(regs.color[1], attr + kAttrSpecular);
      for (uint32_t s = 0; s < ctx.textureSets; ++s) std::memcpy(attr + kAttrTexture + 4 * s, regs.texture[s], 16);
    }
  }
}

}  // namespace kro
