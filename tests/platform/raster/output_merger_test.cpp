// Blending, alpha test, depth and stencil, checked against values computed by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/d3d9/raster/output_merger.h"
#include "platform/d3d9/raster/wide_lanes.h"
#include "tests/platform/raster/raster_fixture.h"

namespace kro {
namespace {
using namespace rastertest;

// Source-alpha blending of one 8-bit channel, rounded to nearest. The alpha channel goes through
// the same formula, so it is blended too and not simply replaced.
int blendChannel(int src, int dst, int alpha) {
  const double a = alpha / 255.0;
  return static_cast<int>(std::lround((src / 255.0 * a + dst / 255.0 * (1 - a)) * 255.0));
}

TEST(RasterOutputMerger, BlendedQuadOverBackground) {
  Scene s(64, 64);
  s.diffuseOnly();
  s.clear(0xFF2040C0u);
  s.draw.renderStates[D3DRS_ALPHABLENDENABLE] = 1;
  s.draw.renderStates[D3DRS_SRCBLEND] = D3DBLEND_SRCALPHA;
  s.draw.renderStates[D3DRS_DESTBLEND] = D3DBLEND_INVSRCALPHA;
  const uint32_t src = 0x60F08010u;
  ASSERT_TRUE(drawScreen(s, D3DPT_TRIANGLEFAN, screenRect(8, 8, 40, 24, 0.5f, src), 2));
  // Alpha 0x60 is 96/255 = 0.376, so red becomes 240 x 0.376 + 32 x 0.624 = 110 and alpha becomes
  // 96 x 0.376 + 255 x 0.624 = 195.
  const int a = channelOf(src, 24);
  const uint32_t expected = (static_cast<uint32_t>(blendChannel(0x60, 0xFF, a)) << 24) |
                            (static_cast<uint32_t>(blendChannel(0xF0, 0x20, a)) << 16) |
                            (static_cast<uint32_t>(blendChannel(0x80, 0x40, a)) << 8) |
                            static_cast<uint32_t>(blendChannel(0x10, 0xC0, a));
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      // The right and bottom edges are exclusive: a rectangle from 8 to 40 covers columns 8 to 39.
      const bool inside = x >= 8 && x < 40 && y >= 8 && y < 24;
      if (inside) {
        ASSERT_TRUE(nearColor(s.color.pixel(x, y), expected, 1)) << std::hex << s.color.pixel(x, y) << " vs " << expected;
      } else {
        // Outside the rectangle the comparison is exact, since pixels that were not drawn must
        // keep the background bit for bit.
        ASSERT_EQ(s.color.pixel(x, y), 0xFF2040C0u);
      }
    }
  }
}

// The factors and the operation are varied over one fixed pair of colours, and the results show
// both ends of the clamp as well as the scaling.
TEST(RasterOutputMerger, BlendFactorsAndOperations) {
  struct Case {
    uint32_t srcBlend, dstBlend, op;
    uint32_t expected;  // source 0x80402010 over destination 0x40808080
  };
  // Subtraction clamps at zero: SUBTRACT leaves alpha 0x80 - 0x40 = 0x40 and nothing else, while
  // REVSUBTRACT keeps the colours and loses the alpha. INVDESTALPHA is 1 - 0x40/255 = 0.749,
  // turning 0x80 into 0x60.
  const Case cases[] = {
      {D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_ADD, 0xC0C0A090u},
      {D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_REVSUBTRACT, 0x00406070u},
      {D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_SUBTRACT, 0x40000000u},
      {D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_MAX, 0x80808080u},
      {D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, D3DBLENDOP_ADD, 0x20201008u},
      {D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, D3DBLENDOP_ADD, 0x20201008u},
      {D3DBLEND_INVDESTALPHA, D3DBLEND_ZERO, D3DBLENDOP_ADD, 0x6030180Cu},
  };
  for (const Case& c : cases) {
    Scene s(8, 8);
    s.diffuseOnly();
    // The clear colour is the destination operand, so it has to equal the value the expected
    // results were worked out from.
    s.clear(0x40808080u);
    s.draw.renderStates[D3DRS_ALPHABLENDENABLE] = 1;
    s.draw.renderStates[D3DRS_SRCBLEND] = c.srcBlend;
    s.draw.renderStates[D3DRS_DESTBLEND] = c.dstBlend;
    s.draw.renderStates[D3DRS_BLENDOP] = c.op;
    ASSERT_TRUE(drawScreen(s, D3DPT_TRIANGLEFAN, screenRect(0, 0, 8, 8, 0.5f, 0x80402010u), 2));
    EXPECT_TRUE(nearColor(s.color.pixel(3, 3), c.expected, 1))
        << c.srcBlend << "/" << c.dstBlend << "/" << c.op << ": " << std::hex << s.color.pixel(3, 3);
  }
}

TEST(RasterOutputMerger, ColorWriteMaskAndAlphaTest) {
  Scene s(8, 8);
  s.diffuseOnly();
  s.clear(0x11223344u);
  // The mask bits are red 1, green 2, blue 4 and alpha 8. The result below therefore mixes 0xAA
  // and 0xCC from the source with 0x22 and 0x44 from the target.
  s.draw.renderStates[D3DRS_COLORWRITEENABLE] = 0x2 | 0x8;  // green and alpha
  ASSERT_TRUE(drawScreen(s, D3DPT_TRIANGLEFAN, screenRect(0, 0, 8, 8, 0.5f, 0xAABBCCDDu), 2));
  EXPECT_EQ(s.color.pixel(4, 4), 0xAA22CC44u);
  s.draw.renderStates[D3DRS_COLORWRITEENABLE] = 0xF;
  // Only depth is reset. The first draw left 0.5 there, which would hide whether the pixels
  // rejected below write depth, while the colours are still needed to show that those pixels keep
  // them.
  rasterClear(s.color.view, s.depth.view, s.draw.viewport, nullptr, 0, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  s.draw.renderStates[D3DRS_ALPHATESTENABLE] = 1;
  s.draw.renderStates[D3DRS_ALPHAREF] = 0x80;
  s.draw.renderStates[D3DRS_ALPHAFUNC] = D3DCMP_GREATER;
  // The two halves differ by one step of alpha, at the reference and just above it, which
  // separates GREATER from GREATEREQUAL.
  ASSERT_TRUE(drawScreen(s, D3DPT_TRIANGLEFAN, screenRect(0, 0, 4, 8, 0.5f, 0x80FFFFFFu), 2));
  ASSERT_TRUE(drawScreen(s, D3DPT_TRIANGLEFAN, screenRect(4, 0, 8, 8, 0.5f, 0x81FFFFFFu), 2));
  EXPECT_EQ(s.color.pixel(1, 1), 0xAA22CC44u);  // alpha 0x80 is not greater: dropped
  EXPECT_EQ(s.color.pixel(5, 1), 0x81FFFFFFu);
  EXPECT_EQ(s.depthAt(1, 1), 0xFFFFFFu);        // nor did it write depth
  // 0.5 x 16777215 = 8388607.5, which rounds up to 0x800000 in the 24-bit depth buffer.
  EXPECT_EQ(s.depthAt(5, 1), 0x800000u);
}

// Kept apart from the test body so that AVX2 instructions sit in a function called only after the
// processor check. The load is the unaligned form because the values come from an ordinary vector.
KRO_AVX2 uint32_t alphaTestOfLanes(const DrawContext& ctx, const float* alpha) {
  return alphaTestPair(ctx, _mm256_loadu_ps(alpha));
}

// The eight-lane alpha test keeps exactly the lanes the one-pixel test keeps,
// for every function and on each side of every rounding step of alpha.
TEST(RasterOutputMerger, AlphaTestPairKeepsTheLanesEachPixelKeeps) {
  // This has to stay ahead of the first wide call: without AVX2 and FMA the instructions
  // themselves cannot run.
  if (!wideLanesEnabled()) GTEST_SKIP() << "the processor has no AVX2 and FMA";
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<float> alphas = {nan, -nan, -inf, -1.0f, -0.0f, 0.0f, 1e-30f, 0.5f, 1.0f, 1.0000001f, 2.0f, inf};
  for (int k = 0; k <= 255; ++k) {
    // The neighbours on either side of each step are the floats where a rounding difference
    // between the two tests would first show.
    const float step = (static_cast<float>(k) + 0.5f) / 255.0f;  // where a * 255 + 0.5 reaches k + 1
    alphas.insert(alphas.end(), {static_cast<float>(k) / 255.0f, std::nextafter(step, 0.0f), step,
                                 std::nextafter(step, 2.0f)});
  }
  while (alphas.size() % 8 != 0) alphas.push_back(0.25f);
  // Only the merger settings are filled in here. They are what the two forms of the test are
  // compared on.
  DrawContext ctx;
  ctx.merger = MergerSetup{};
  ctx.merger.alphaTest = true;
  // The range goes one past each end of the valid functions, 1 to 8, so both forms must also agree
  // on values that name no comparison.
  for (uint32_t func = 0; func <= D3DCMP_ALWAYS + 1; ++func) {
    for (const uint32_t ref : {0u, 1u, 127u, 128u, 254u, 255u}) {
      ctx.merger.alphaFunc = func;
      ctx.merger.alphaRef = ref;
      // The 12 listed values and 4 for each of 256 levels make 1036, which the padding brings to
      // 1040, so the last load of eight stays inside the vector.
      for (size_t i = 0; i < alphas.size(); i += 8) {
        uint32_t expected = 0;
        for (uint32_t lane = 0; lane < 8; ++lane) {
          // Bit i stands for lane i, the layout in which the wide test returns its mask.
          if (alphaTestPasses(ctx, alphas[i + lane])) expected |= 1u << lane;
        }
        ASSERT_EQ(alphaTestOfLanes(ctx, &alphas[i]), expected) << "func " << func << " ref " << ref << " at " << i;
      }
    }
  }
}

// The pair writers over a target, by quads (lanes 0-3, 4-7) at (xA, yA) and
// (xB, yB): side by side through writePlainPairColor, else the split form.
KRO_AVX2 void writePairOfQuads(const DrawContext& ctx, int xA, int yA, int xB, int yB, uint32_t mask,
                               const float* channels) {
  PairColor color;
  // The input holds eight lanes of red, then eight of the next channel and so on, so channel c of
  // lane i is channels[8 * c + i].
  for (int c = 0; c < 4; ++c) color.c[c] = _mm256_loadu_ps(channels + 8 * c);
  // A quad is two pixels wide, so the quads are neighbours only when the second starts two columns
  // to the right on the same row.
  if (yB == yA && xB == xA + 2) {
    // The low four mask bits belong to the first quad and the high four to the second. Either half
    // may be empty.
    writePlainPairColor(ctx, xA, yA, mask & 0xFu, mask >> 4, color);
  } else {
    writePlainSplitPairColor(ctx, xA, yA, xB, yB, mask & 0xFu, mask >> 4, color);
  }
}

// The eight-lane plain writers give writeQuadColor's bytes for every target
// format and blend they serve, every lane mask and colours on each side of
// every rounding step, out of range, infinite and no number.
TEST(RasterOutputMerger, PlainPairWritersMatchTheQuadWriter) {
  if (!wideLanesEnabled()) GTEST_SKIP() << "the processor has no AVX2 and FMA";
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  // As well as the ordinary range, the table holds values the writers must clamp or turn into some
  // byte the same way: both signs of NaN, infinities, negative zero and numbers above one.
  std::vector<float> values = {nan, -nan, -inf, -1.0f, -0.0f, 0.0f, 1e-30f, 0.5f, 1.0f, 1.0000001f, 2.0f, 300.0f, inf};
  for (int k = 0; k <= 255; ++k) {
    const float step = (static_cast<float>(k) + 0.5f) / 255.0f;
    values.insert(values.end(), {static_cast<float>(k) / 255.0f, std::nextafter(step, 0.0f), step,
                                 std::nextafter(step, 2.0f)});
  }
  struct Blend {
    const char* name;
    uint32_t enable, src, dst, op;
  };
  // The last two cases differ only in the operation, 0 against ADD, and both have to be accepted
  // as plain. BOTHSRCALPHA sets both factors itself, so its destination factor of ZERO is not
  // meant to matter.
  const Blend kBlends[] = {
      {"no blend", 0, D3DBLEND_ONE, D3DBLEND_ZERO, D3DBLENDOP_ADD},
      {"by source alpha", 1, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD},
      {"by both source alpha", 1, D3DBLEND_BOTHSRCALPHA, D3DBLEND_ZERO, D3DBLENDOP_ADD},
      {"added by source alpha", 1, D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLENDOP_ADD},
      {"added, no operation named", 1, D3DBLEND_SRCALPHA, D3DBLEND_ONE, 0},
  };
  // Where the second quad lies: beside the first, on the next quad row, apart.
  const int kSecond[][2] = {{2, 0}, {0, 2}, {6, 4}};
  // The farthest quad starts at (8, 8) and ends at (9, 9), so a target of 12 leaves a border on
  // all sides in which misplaced writes can be seen.
  constexpr int kSize = 12;
  for (const uint32_t format : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8}) {
    for (const Blend& b : kBlends) {
      DrawSnapshot draw;
      // The defaults go in first because the four blend states are then written over them.
      writeDefaultRenderStates(draw.renderStates, true);
      draw.renderStates[D3DRS_ALPHABLENDENABLE] = b.enable;
      draw.renderStates[D3DRS_SRCBLEND] = b.src;
      draw.renderStates[D3DRS_DESTBLEND] = b.dst;
      draw.renderStates[D3DRS_BLENDOP] = b.op;
      std::vector<uint8_t> fast(kSize * kSize * 4), reference(fast.size());
      DrawContext ctx;
      ctx.draw = &draw;
      // The pixel pointer starts as null and is set before each write, so one prepared context can
      // serve both buffers.
      ctx.target = SurfaceView{format, kSize, kSize, kSize * 4, nullptr};
      ctx.targetBytes = 4;
      // Derives the merger setup from the render states, so it has to follow the last change to
      // them and come before the writers are used.
      prepareOutputMerger(ctx);
      // Without this check a state the plain writers do not serve could reach them, and the
      // comparison would no longer be about the cases they are meant for.
      ASSERT_TRUE(colorWriteIsPlain(ctx)) << b.name;
      size_t next = 0;
      // Mask 0 is skipped, since a pair with no lane to write has nothing to compare.
      for (uint32_t mask = 1; mask <= 0xFFu; ++mask) {
        for (const auto& second : kSecond) {
          // Eight colours of four channels from the table, and a background
          // that differs pixel by pixel.
          float channels[32];
          // The position in the table carries over from one draw to the next. The table has 1037
          // entries, which shares no factor with the 32 taken each time, so the values keep
          // falling into different lanes and channels.
          for (float& v : channels) v = values[next++ % values.size()];
          // Both buffers start from the same bytes, and the pattern changes with the mask, so
          // blending meets varied destinations.
          for (size_t i = 0; i < fast.size(); ++i) fast[i] = reference[i] = static_cast<uint8_t>(i * 37u + mask * 11u);
          const int xA = 2, yA = 4, xB = xA + second[0], yB = yA + second[1];
          ctx.target.bits = fast.data();
          writePairOfQuads(ctx, xA, yA, xB, yB, mask, channels);
          ctx.target.bits = reference.data();
          for (int q = 0; q < 2; ++q) {
            QuadColor color;
            // Picks the four lanes of quad q out of the same eight-lane layout, so both writers
            // receive identical colours.
            for (int c = 0; c < 4; ++c) color.c[c] = _mm_loadu_ps(channels + 8 * c + 4 * q);
            const uint32_t quadMask = (mask >> (4 * q)) & 0xFu;
            // A quad whose half of the mask is empty is not written in the reference. The pair
            // writer gets the empty half and has to leave those pixels alone.
            if (quadMask) writeQuadColor(ctx, q ? xB : xA, q ? yB : yA, quadMask, color);
          }
          // Comparing the whole buffers also covers masked-out lanes, the pixels around the quads
          // and the unused byte of X8R8G8B8.
          ASSERT_TRUE(fast == reference) << b.name << ", format " << format << ", mask " << mask << ", second quad at "
                                         << second[0] << ", " << second[1];
        }
      }
    }
  }
}

TEST(RasterOutputMerger, DepthComparisonsAndWrites) {
  struct Case {
    uint32_t func;
    bool nearerDrawn, fartherDrawn, equalDrawn;
  };
  const Case cases[] = {
      {D3DCMP_NEVER, false, false, false},   {D3DCMP_LESS, true, false, false},
      {D3DCMP_EQUAL, false, false, true},    {D3DCMP_LESSEQUAL, true, false, true},
      {D3DCMP_GREATER, false, true, false},  {D3DCMP_NOTEQUAL, true, true, false},
      {D3DCMP_GREATEREQUAL, false, true, true}, {D3DCMP_ALWAYS, true, true, true},
  };
  for (const Case& c : cases) {
    Scene s(24, 8);
    s.diffuseOnly();
    // The depth buffer holds 0.5, and the three rectangles below lie in front of it, behind it and
    // exactly on it, each in its own eight columns.
    s.clear(0, 0.5f);
    s.draw.renderStates[D3DRS_ZFUNC] = c.func;
    // With writes off, the stored depth stays at the cleared value even where a comparison passes,
    // which the last check of the loop confirms.
    s.draw.renderStates[D3DRS_ZWRITEENABLE] = 0;
    drawScreen(s, D3DPT_TRIANGLEFAN, screenRect(0, 0, 8, 8, 0.25f, 0xFF0000FFu), 2);
    drawScreen(s, D3DPT_TRIANGLEFAN, screenRect(8, 0, 16, 8, 0.75f, 0xFF0000FFu), 2);
    drawScreen(s, D3DPT_TRIANGLEFAN, screenRect(16, 0, 24, 8, 0.5f, 0xFF0000FFu), 2);
    EXPECT_EQ(s.color.pixel(4, 4) != 0, c.nearerDrawn) << c.func;
    EXPECT_EQ(s.color.pixel(12, 4) != 0, c.fartherDrawn) << c.func;
    EXPECT_EQ(s.color.pixel(20, 4) != 0, c.equalDrawn) << c.func;
    EXPECT_EQ(s.depthAt(4, 4), 0x800000u);  // writes off
  }
  // ZENABLE off: no test and no write.
  Scene s(8, 8);
  s.diffuseOnly();
  // Depth is cleared to the nearest value, so a quad at 0.5 would fail a less-or-equal test. It
  // can only appear if the test is skipped, and the stored 0 shows that no depth was written.
  s.clear(0, 0.0f);
  s.draw.renderStates[D3DRS_ZENABLE] = 0;
  drawScreen(s, D3DPT_TRIANGLEFAN, screenRect(0, 0, 8, 8, 0.5f, 0xFF00FF00u), 2);
  EXPECT_EQ(s.color.pixel(4, 4), 0xFF00FF00u);
  EXPECT_EQ(s.depthAt(4, 4), 0u);
}

TEST(RasterOutputMerger, DepthBiasAndSlopeScaledBias) {
  Scene s(32, 32);
  s.diffuseOnly();
  s.clear(0);
  drawScreen(s, D3DPT_TRIANGLEFAN, screenRect(0, 0, 32, 32, 0.5f, 0xFF0000FFu), 2);
  // The same depth again with LESS fails; with a bias of -0.01 it passes.
  s.draw.renderStates[D3DRS_ZFUNC] = D3DCMP_LESS;
  drawScreen(s, D3DPT_TRIANGLEFAN, screenRect(0, 0, 16, 32, 0.5f, 0xFF00FF00u), 2);
  EXPECT_EQ(s.color.pixel(4, 4), 0xFF0000FFu);
  // The bias is a float stored by its bits. It is added to the depth before the comparison, so 0.5
  // becomes 0.49 and passes LESS against the stored 0.5.
  s.draw.renderStates[D3DRS_DEPTHBIAS] = floatBits(-0.01f);
  drawScreen(s, D3DPT_TRIANGLEFAN, screenRect(0, 0, 16, 32, 0.5f, 0xFF00FF00u), 2);
  EXPECT_EQ(s.color.pixel(4, 4), 0xFF00FF00u);
  // The biased value is also what gets written, not the original 0.5.
  EXPECT_NEAR(static_cast<double>(s.depthAt(4, 4)), 0.49 * 16777215.0, 1.0);
  // Slope-scaled: a plane rising 0.01 per pixel in x, scale -2, moves depth by -0.02.
  s.clear(0);
  // The constant bias is cleared so that the slope term alone moves the depth in this part.
  s.draw.renderStates[D3DRS_DEPTHBIAS] = 0;
  s.draw.renderStates[D3DRS_SLOPESCALEDEPTHBIAS] = floatBits(-2.0f);
  // Always passing keeps the comparison out of the check, which is about the stored value only.
  s.draw.renderStates[D3DRS_ZFUNC] = D3DCMP_ALWAYS;
  // Depth goes from 0.2 to 0.4 over 20 pixels. At column 10 it is 0.3, and the bias of -2 x 0.01
  // brings it to 0.28.
  std::vector<ScreenVertex144> ramp = {{0, 0, 0.2f, 1, ~0u, 0, 0}, {20, 0, 0.4f, 1, ~0u, 0, 0},
                                       {20, 20, 0.4f, 1, ~0u, 0, 0}, {0, 20, 0.2f, 1, ~0u, 0, 0}};
  drawScreen(s, D3DPT_TRIANGLEFAN, ramp, 2);
  EXPECT_NEAR(static_cast<double>(s.depthAt(10, 10)) / 16777215.0, 0.3 - 0.02, 1e-5);
}

TEST(RasterOutputMerger, StencilOperationsAndMasks) {
  struct Case {
    uint32_t op;
    uint32_t start, expected;
  };
  // Reference 0x35, write mask 0x0F: only the low four bits change.
  const Case cases[] = {
      {D3DSTENCILOP_KEEP, 0x12, 0x12},    {D3DSTENCILOP_ZERO, 0x12, 0x10},
      {D3DSTENCILOP_REPLACE, 0x12, 0x15}, {D3DSTENCILOP_INCRSAT, 0xFF, 0xFF},
      {D3DSTENCILOP_DECRSAT, 0x00, 0x00}, {D3DSTENCILOP_INVERT, 0x12, 0x1D},
      {D3DSTENCILOP_INCR, 0xFF, 0xF0},    {D3DSTENCILOP_DECR, 0x00, 0x0F},
      {D3DSTENCILOP_INCR, 0x12, 0x13},
  };
  for (const Case& c : cases) {
    Scene s(8, 8);
    s.diffuseOnly();
    // The third argument fills the stencil buffer with the value each operation starts from.
    s.clear(0, 1.0f, c.start);
    uint32_t* rs = s.draw.renderStates;
    rs[D3DRS_STENCILENABLE] = 1;
    rs[D3DRS_STENCILREF] = 0x35;
    // Bits outside the write mask keep their old value. REPLACE on 0x12 gives 0x10 from the old
    // high bits and 0x05 from the reference, so 0x15; INCR on 0xFF wraps to 0x00, of which only
    // the low half is stored, so 0xF0.
    rs[D3DRS_STENCILWRITEMASK] = 0x0F;
    rs[D3DRS_STENCILPASS] = c.op;
    drawScreen(s, D3DPT_TRIANGLEFAN, screenRect(0, 0, 8, 8, 0.5f, ~0u), 2);
    EXPECT_EQ(s.stencilAt(3, 3), c.expected) << "op " << c.op;
  }
  // The comparison reads (ref & mask) FUNC (stencil & mask); failing pixels take the fail op.
  Scene s(8, 8);
  s.diffuseOnly();
  s.clear(0, 1.0f, 0x42);
  uint32_t* rs = s.draw.renderStates;
  rs[D3DRS_STENCILENABLE] = 1;
  rs[D3DRS_STENCILREF] = 0x02;
  // The mask applies to the comparison only: 0x42 & 0x0F is 2 and equals the reference, so the
  // pass operation runs on the whole stored value and gives 0x43.
  rs[D3DRS_STENCILMASK] = 0x0F;
  rs[D3DRS_STENCILFUNC] = D3DCMP_EQUAL;
  rs[D3DRS_STENCILPASS] = D3DSTENCILOP_INCR;
  drawScreen(s, D3DPT_TRIANGLEFAN, screenRect(0, 0, 8, 8, 0.5f, 0xFF0000FFu), 2);
  EXPECT_EQ(s.stencilAt(3, 3), 0x43u);
  EXPECT_EQ(s.color.pixel(3, 3), 0xFF0000FFu);
  // The stencil is now 0x43, whose low bits are 3 and no longer match the reference. The second
  // draw fails, zeroes the stencil and leaves the first draw's colour in place.
  rs[D3DRS_STENCILFAIL] = D3DSTENCILOP_ZERO;
  drawScreen(s, D3DPT_TRIANGLEFAN, screenRect(0, 0, 8, 8, 0.5f, 0xFF00FF00u), 2);
  EXPECT_EQ(s.stencilAt(3, 3), 0u);
  EXPECT_EQ(s.color.pixel(3, 3), 0xFF0000FFu);
}

TEST(RasterOutputMerger, TwoSidedStencilShadowVolume) {
  // A floor at depth 0.5 over the left half, the far plane elsewhere; a box
  // volume from depth 0.2 to 0.8 over the middle. Depth-fail counting:
  // front (clockwise) faces decrement and back faces increment where they
  // fail the depth test, so the stencil counts floor pixels inside the box.
  Scene s(64, 64);
  s.diffuseOnly();
  s.clear(0);
  // This draw writes depth 0.5 under the left half, so it has to come before depth writes are
  // turned off.
  drawScreen(s, D3DPT_TRIANGLEFAN, screenRect(0, 0, 32, 64, 0.5f, 0xFF808080u), 2);
  uint32_t* rs = s.draw.renderStates;
  // The volume must not change the depth it is tested against, or the result would depend on the
  // order of its faces.
  rs[D3DRS_ZWRITEENABLE] = 0;
  // The front face at 0.2 passes everywhere and changes nothing. The back face at 0.8 fails
  // against the floor at 0.5 and counts one, but passes against the far plane at 1.0.
  rs[D3DRS_ZFUNC] = D3DCMP_LESS;
  rs[D3DRS_COLORWRITEENABLE] = 0;
  // Both windings have to be rasterised, since the count comes from the faces turned away from the
  // viewer.
  rs[D3DRS_CULLMODE] = D3DCULL_NONE;
  rs[D3DRS_STENCILENABLE] = 1;
  rs[D3DRS_TWOSIDEDSTENCILMODE] = 1;
  // In two-sided mode the plain states serve clockwise triangles and the CCW states serve
  // counter-clockwise ones.
  rs[D3DRS_STENCILZFAIL] = D3DSTENCILOP_DECR;
  rs[D3DRS_CCW_STENCILZFAIL] = D3DSTENCILOP_INCR;
  // Edges halfway between pixel centres make the covered range plain: columns and rows 16 to 47.
  const float x1 = 15.5f, x2 = 47.5f, y1 = 15.5f, y2 = 47.5f;
  const std::vector<ScreenVertex144> box = {
      // front face, clockwise on screen
      {x1, y1, 0.2f, 1, 0, 0, 0}, {x2, y1, 0.2f, 1, 0, 0, 0}, {x2, y2, 0.2f, 1, 0, 0, 0},
      {x1, y1, 0.2f, 1, 0, 0, 0}, {x2, y2, 0.2f, 1, 0, 0, 0}, {x1, y2, 0.2f, 1, 0, 0, 0},
      // back face, counter-clockwise on screen
      {x1, y1, 0.8f, 1, 0, 0, 0}, {x2, y2, 0.8f, 1, 0, 0, 0}, {x2, y1, 0.8f, 1, 0, 0, 0},
      {x1, y1, 0.8f, 1, 0, 0, 0}, {x1, y2, 0.8f, 1, 0, 0, 0}, {x2, y2, 0.8f, 1, 0, 0, 0},
  };
  ASSERT_TRUE(drawScreen(s, D3DPT_TRIANGLELIST, box, 4));
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      const bool inBox = x >= 16 && x < 48 && y >= 16 && y < 48;
      const bool onFloor = x < 32;
      // The expected count is exactly 1, including along the diagonal shared by the back face's
      // two triangles, so a pixel covered twice or not at all there fails.
      ASSERT_EQ(s.stencilAt(x, y), inBox && onFloor ? 1u : 0u) << x << "," << y;
    }
  }
  // The darkening pass: where the stencil is not zero.
  rs[D3DRS_TWOSIDEDSTENCILMODE] = 0;
  rs[D3DRS_COLORWRITEENABLE] = 0xF;
  // With the depth test off, only the stencil decides where the black rectangle lands.
  rs[D3DRS_ZENABLE] = 0;
  rs[D3DRS_STENCILFUNC] = D3DCMP_NOTEQUAL;
  rs[D3DRS_STENCILREF] = 0;
  drawScreen(s, D3DPT_TRIANGLEFAN, screenRect(0, 0, 64, 64, 0.0f, 0xFF000000u), 2);
  EXPECT_EQ(s.color.pixel(20, 20), 0xFF000000u);
  // This pixel is on the floor but outside the box, so it keeps the floor colour. The one checked
  // next is inside the box but off the floor, so it keeps the cleared 0.
  EXPECT_EQ(s.color.pixel(10, 20), 0xFF808080u);
  EXPECT_EQ(s.color.pixel(40, 20), 0u);
}

}  // namespace
}  // namespace kro
