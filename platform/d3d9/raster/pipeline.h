// What the stages of one draw hand each other: transformed vertices, set-up
// triangles and the per-draw state the pixel stage reads. One DrawContext is
// reused from draw to draw, so its arrays stop growing after the first frames.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3d9/raster/fixed_function_setup.h"
#include "platform/d3d9/raster/raster.h"
#include "platform/d3d9/raster/setup_key.h"
#include "platform/d3d9/raster/surface_format.h"
#include "platform/d3d9/raster/texture_sampler.h"
#include "platform/d3d9/shader/pixel_machine.h"
#include "platform/d3d9/shader/program.h"

namespace kro {

// Interpolated attributes of a vertex: diffuse rgba, specular rgba, then four
// floats per texture-coordinate set in use.
constexpr int kAttrDiffuse = 0;
constexpr int kAttrSpecular = 4;
constexpr int kAttrTexture = 8;
constexpr int kMaxAttributes = kAttrTexture + 4 * kMaxTextureSets;

// Pixels are 1/256 of a pixel apart after snapping.
constexpr int kSubpixelBits = 8;
// Screen positions stay within this many pixels of the origin (the guard band),
// so snapped positions and edge functions never overflow.
constexpr float kGuardBand = 16384.0f;

struct ScreenVertex {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float invW = 1.0f;
};

// A triangle ready to rasterise: edge functions in 1/256 pixel units,
// E(px, py) = a * px + b * py + c >= 0 inside (the fill rule is folded into c),
// and barycentric planes relative to vertex 0 for depth and attributes.
struct SetupTriangle {
  int64_t edgeA[3];
  int64_t edgeB[3];
  int64_t edgeC[3];
  int32_t minX, minY, maxX, maxY;  // covered pixels, inclusive
  float x0, y0;
  float l1dx, l1dy, l2dx, l2dy;    // barycentric weights of vertices 1 and 2
  float z0, dz1, dz2;              // depth (bias included) at vertex 0 and differences
  float invW[3];
  uint32_t vertex[3];              // into DrawContext::screen / attributes
  uint32_t flatVertex;             // vertex whose colours flat shading uses
  bool counterClockwise;
};

// Per-stage fixed-function setup resolved once per draw.
struct StageSetup {
  uint32_t colorOp, colorArg0, colorArg1, colorArg2;
  uint32_t alphaOp, alphaArg0, alphaArg1, alphaArg2;
  uint32_t resultArg;
  float bump[4];  // 00, 01, 10, 11
  bool readsTexture;  // an argument the operations use is the stage's texture
  // Plain stages (textureStagesArePlain): the texture's alpha reaches what the
  // draw writes; when not, the eight-lane stages leave it out.
  bool plainTextureAlphaUsed;
};

// The stencil test and operations of one face side over 24-bit depth above
// 8 bits of stencil, as operations on the low byte of each depth-stencil word,
// worked out once per draw. Operation values hold their byte in all four.
struct StencilSide {
  uint32_t ref;                              // stencilRef & stencilMask
  uint32_t passLess, passEqual, passGreater;  // ~0u where the test passes for ref <, ==, > the masked value
  // By outcome (stencil fail, depth fail, pass): ((v & opAnd) ^ opXor) + opAdd,
  // less opDown and plus opUp with saturation.
  uint32_t opAnd[3], opXor[3], opAdd[3], opDown[3], opUp[3];
};

struct MergerSetup {
  bool alphaTest, depthTest, depthWrite, stencil, twoSided, blend;
  uint32_t alphaFunc, alphaRef, depthFunc;
  uint32_t stencilMax, stencilRef, stencilMask, stencilWriteMask;
  uint32_t stencilOps[2][4];  // clockwise, counter-clockwise: func, fail, zfail, pass
  uint32_t srcBlend, dstBlend, blendOp;
  uint32_t writeMask;         // bit 0 red .. bit 3 alpha
  bool readsTarget;           // blending or a partial write mask needs the old colour
  StencilSide stencilSides[2];  // clockwise, counter-clockwise
};

struct DrawContext {
  const DrawSnapshot* draw = nullptr;
  // Vertices after the vertex stage: clip-space positions (or screen positions
  // with w = 1 when pre-transformed) and attributes, attrCount floats each.
  std::vector<float> clipPositions;
  std::vector<float> attributes;
  std::vector<ScreenVertex> screen;
  std::vector<uint8_t> outcodes;
  uint32_t attrCount = kAttrTexture;
  // The attributes the pixel stage reads, in increasing order.
  uint8_t shadedAttributes[kMaxAttributes];
  uint32_t shadedAttributeCount = 0;
  uint32_t textureSets = 0;
  bool preTransformed = false;
  float vertexConstants[kVertexShaderConstantCount][4];
  // Clip planes (a, b, c, d) . (x, y, z, w) >= 0 inside: near and far, then
  // the guard band.
  float planes[6][4];
  uint32_t planeCount = 0;

  // Render target, depth and the states the pixel stage reads, resolved once.
  SurfaceView target;
  uint32_t targetBytes = 0;
  SurfaceView depth;
  DepthFormat depthFormat;
  int32_t clipX1 = 0, clipY1 = 0, clipX2 = 0, clipY2 = 0;  // pixel rectangle, exclusive end
  bool flatShading = false;
  SamplerSetup samplers[kRasterStageCount];
  StageSetup stages[kRasterStageCount];
  uint32_t stageCount = 0;     // stages before the first DISABLE
  float textureFactor[4] = {0, 0, 0, 0};
  bool specularAdd = false;
  bool shaderKills = false;    // texkill, alpha test or texdepth may drop or move a pixel
  bool shaderWritesDepth = false;
  uint32_t shaderInputs = 0;   // pixelShaderInputs of the pixel shader
  PixelShaderDraw shaderDraw;  // the pixel shader's constants, bump matrices and samplers
  bool colorWrites = true;
  bool lateDepth = false;      // depth and stencil after shading
  bool plainPixels = false;    // plain texture stages and colour write: the specialised quad loop
  bool widePlainPixels = false;  // plainPixels, two quads at a time in eight lanes
  bool wideShaderPixels = false;  // a pixel shader with colour writes, two quads at a time in eight lanes
  bool depthStencilOnly = false;  // no colour, nothing after shading: the depth-stencil walk
  bool combinePixels = false;     // the glow's combine pass: its own pair loop (screen_quad_combine.h)
  int laneWidth = 4;              // lanes the depth-stencil walk uses: 4 or 8
  MergerSetup merger = {};
  FixedFunctionSetup fixedFunction;
  // What the pixel stage's, the vertex constants' and the fixed-function
  // set-ups above were worked out from; a run of draws that changes none of
  // what one reads keeps it.
  SetupKey pixelStageKey;
  SetupKey vertexConstantsKey;
  SetupKey fixedFunctionKey;
};

}  // namespace kro
