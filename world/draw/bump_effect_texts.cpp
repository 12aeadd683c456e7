// The bump families of the built-in surface effect texts: BUMP for world and
// added objects, its skinned WEIGHTED, and TEXBUMPLIGHTDIR with its mirrored
// and skinned variants.
#include "world/draw/bump_effect_texts.h"

#include "world/draw/effect_slots.h"
#include "world/draw/effect_text_pieces.h"

namespace kro {

namespace {

// ---- The BUMP family: textured, lit per vertex, bump-lit per pixel ----

#define KRO_BUMP_CONSTANTS(two)     \
  "\tCONST zero;\n"                 \
  "\tCONST one=1.0,1.0,1.0,1.0;\n"  \
  two                               \
  "\tCONST half=0.5,0.5,0.5,0.0;\n" \
  "\tCONST PI2=1.57;\n"             \
  "\tCONST up=0.0,-1.0,0.0;\n"      \
  "\tCONST tt1=-1.0,0.0,0.0;\n"     \
  "\tCONST tt2=1.0,0.0,0.0;\n"      \
  "\tCONST SMALLF=0.99,-0.99;\n"    \
  "\tCONST color1=0.0;\n"           \
  "\tPSCONST value_zero=0.0;\n"
// Spliced between `one` and `half` in the constants block, as the `two` argument of the world
// text. The name is part of the declaration, so this piece and KRO_DEUX are not interchangeable: a
// statement that reads `two` needs this one. The fourth component is 1, not 2, so a multiply by it
// doubles x, y and z and leaves w alone: (0.5, 0.5, 0.5, 1) becomes (1, 1, 1, 1).
#define KRO_TWO "\tCONST two=2.0,2.0,2.0,1.0;\n"
// The counterpart used by the added-object and skinned texts. All four components are 2, so w is
// doubled along with the rest: (0.5, 0.5, 0.5, 1) becomes (1, 1, 1, 2).
#define KRO_DEUX "\tCONST deux=2.0,2.0,2.0,2.0;\n"
#define KRO_BUMP_PARAMETERS  \
  "\tTEXTURE Tex;\n"         \
  "\tTEXTURE Bump;\n"        \
  "\tMATRIX WORLD;\n"        \
  "\tMATRIX REFLEC;\n"       \
  "\tMATRIX VIEWPROJ;\n"     \
  "\tVECTOR Ambient;\n"      \
  "\tVECTOR Camera;\n"       \
  "\tVECTOR Specular;\n"     \
  "\tVECTOR Light;\n"        \
  "\tVECTOR Color;\n"        \
  "\tVECTOR Attenuation;\n"  \
  "\tVECTOR Light2;\n"       \
  "\tVECTOR Color2;\n"       \
  "\tVECTOR Attenuation2;\n"

// The tangent of the bump texts: tgt(up, v), or a fixed axis where v is
// nearly along up (tt1) or against it (tt2).
#define KRO_BUMP_MACROS       \
  "[MACROS]\n"                \
  "Tangente(v)\n"             \
  " {\n"                      \
  "\t\ts = (up | v);\n"       \
  "\t\ttemp = tgt(up , v);\n" \
  "\t\tif (s.x>SMALLF.x)\n"   \
  "\t\t{\n"                   \
  "\t\t\ttemp = tt1;\n"       \
  "\t\t}\n"                   \
  "\t\tif (s.x<SMALLF.y)\n"   \
  "\t\t{\n"                   \
  "\t\t\ttemp = tt2;\n"       \
  "\t\t}\n"                   \
  "\t\ttemp;\n"               \
  " }\n"

// Placed by WORLD (or the palette), then REFLEC (the mirror of the mirror
// passes), then VIEWPROJ; lit at the unreflected world position tmp.
#define KRO_BUMP_REFLECTED      \
  "\t\tu = tmp *4 REFLEC;\n"    \
  "\t\toPos = u *4 VIEWPROJ;\n"
// Order matters here: the reflected tail starts from tmp, so the world placement has to come first
// and leave the world position there. It also has to leave N, which the tangent frame and the
// light terms read. The tail uses u as scratch and finishes oPos before the light terms reuse u.
// Since the tail never writes tmp, REFLEC moves the vertex on screen without moving it relative to
// its lights; with an identity REFLEC, u is simply tmp.
#define KRO_BUMP_PLACE_WORLD KRO_PLACE_WORLD KRO_BUMP_REFLECTED
// Fills the same registers as the world placement, tmp for the position and N for the normal, so
// the frame and light pieces work on a skinned vertex unchanged. Both skin pieces are given u to
// work with, and the tail then overwrites it from tmp, so nothing after this may expect a skinning
// result in u. A text that uses it must declare KRO_PALETTE and open with KRO_FORMAT_SKINNED, as
// kWeighted does.
#define KRO_BUMP_PLACE_SKINNED KRO_SKIN_POSITION("u") KRO_SKIN_NORMAL("u") KRO_BUMP_REFLECTED
// Needs N from the placement and must run before any KRO_TANGENT_LIGHT. The fixed axes take over
// within about 8 degrees of up or its opposite (cosine 0.99), where up and N no longer give a
// usable tangent. For N = (0,-1,0), s is 1, T becomes tt1 = (-1,0,0) and B = N ^ T = (0,0,-1); for
// N = (0,1,0), tt2 gives the same B. Near those poles T need not be exactly perpendicular to N, so
// B is shorter than 1 until it is normalised.
#define KRO_TANGENT_FRAME   \
  "\t\tT = Tangente(N);\n"  \
  "\t\tT = normalise(T);\n" \
  "\t\tB = N ^ T;\n"        \
  "\t\tB = normalise(B);\n"

// One light's term into s: (the unit vector towards the light . N) times the
// light's attenuation over its distance, at least 0; u keeps the unit vector.
#define KRO_BUMP_LIGHT(light, attenuation) \
  "\t\tu = "                               \
  light                                    \
  " - tmp;\n"                              \
  "\t\ta = inv(u) * "                      \
  attenuation                              \
  ".x;\n"                                  \
  "\t\tu = normalise(u);\n"                \
  "\t\ts = (u | N);\n"                     \
  "\t\ts = s * a;\n"                       \
  "\t\ts = max(s , zero);\n"
// Goes straight after KRO_BUMP_LIGHT, which leaves s at 0 or more, so the pair keeps s between 0
// and 1. Without the cap the term grows without limit close to the light: with attenuation 4, a
// vertex facing a light at distance 2 gets 4 / 2 = 2, cut to 1 here, while at distance 8 it gets
// 0.5 and is left alone.
#define KRO_AT_MOST_ONE "\t\ts = min(s , one);\n"
// Makes the light fall off faster than the one-over-distance of KRO_BUMP_LIGHT: a facing vertex
// with attenuation 4 goes from 0.5 to 0.25 at distance 8, and from 0.25 to 0.0625 at distance 16.
// It relies on s being at least 0 already, because squaring would turn a negative term for a
// surface facing away into light. A capped s stays within 0 to 1.
#define KRO_SQUARED "\t\ts = s * s;\n"
// u in the tangent frame (T, B, N), into x (its w cleared: the outputs read it).
#define KRO_TANGENT_LIGHT(x)                                                     \
  "\t\t" x " = zero;\n\t\t" x ".x = (u | T);\n\t\t" x ".y = (u | B);\n" \
  "\t\t" x ".z = (u | N);\n"

// Colour texture times the vertex colour, written over what is drawn.
#define KRO_TEXTURE_STATES              \
  "\t[RENDER_STATE]\n"                  \
  "\t\tShadeMode\t\t\t\tSmooth\n"       \
  "\t\tTexture[0]\t\t\t\tTex\n"         \
  "\t\tColorOp[0]\t\t\t\tModulate\n"    \
  "\t\tColorArg1[0]\t\t\tTexture\n"     \
  "\t\tColorArg2[0]\t\t\tDiffuse\n"     \
  "\t\tAlphaOp[0]\t\t\t\tDisable\n"     \
  "\t\tColorOp[1]\t\t\t\tDisable\n"     \
  "\t\tAlphaOp[1]\t\t\t\tDisable\n"     \
  "\t\tBlend\t\t\t\t\tFalse\n"          \
  "\t\tZBuffer\t\t\t\t\tTrue\n"         \
  "\t\tZBufferWrite\t\t\tTrue\n"        \
  "\t\tTextureCoordinate[0]\tTexCoo0\n"
// The stage numbers must match the sample calls of the [SHADER] sections that use these states:
// sample(0, ...) reads Tex and sample(1, ...) reads Bump. No colour operations are listed because
// the pixel shader does the combining. Both textures are sampled at Tex0; the second coordinate
// set, where a text writes one, carries a light vector and not a place in the bump map. Blending
// is off and depth is written, so this pass replaces what was drawn behind it.
#define KRO_PIXEL_SHADER_STATES  \
  "\t[RENDER_STATE]\n"           \
  "\t\tTexture[0]\t\t\t\tTex\n"  \
  "\t\tTexture[1]\t\t\t\tBump\n" \
  "\t\tMip[0]\t\t\t\t\tLinear\n" \
  "\t\tMip[1]\t\t\t\t\tLinear\n" \
  "\t\tBlend\t\t\t\t\tFalse\n"   \
  "\t\tZBuffer\t\t\t\t\tTrue\n"  \
  "\t\tZBufferWrite\t\t\tTrue\n"
// Hands the vertex's own texture coordinates on as set 0. It opens a new section, so it has to
// follow the last line of [DIFFUSE] or [SPECULAR]; a colour statement placed after it would land
// in the mapping section instead. The bump shaders use this one set for both the colour and the
// bump texture, which keeps the relief aligned with the picture.
#define KRO_SURFACE_MAPPING      \
  "\t[MAPPING0]\n"               \
  "\t\toTexture0 = iTexture0;\n"

// Dot3's second pass: the bump map dotted with light 1 in the tangent frame,
// 0.5 + 0.5 (towards the light), multiplied into what the first pass drew.
#define KRO_DOT3_BUMP_PASS(place)       \
  "[PASS1]\n"                           \
  "\t[POSITION]\n"                      \
  place KRO_TANGENT_FRAME               \
  "\t[DIFFUSE]\n"                       \
  "\t\tu = Light - tmp;\n"              \
  "\t\tu = normalise(u);\n"             \
  KRO_TANGENT_LIGHT("e")                \
  "\t\toDiffuse = half + half * e;\n"   \
  "\t[RENDER_STATE]\n"                  \
  "\t\tTexture[0]\t\t\t\tBump\n"        \
  "\t\tColorOp[0]\t\t\t\tDot3\n"        \
  "\t\tColorArg1[0]\t\t\tTexture\n"     \
  "\t\tColorArg2[0]\t\t\tDiffuse\n"     \
  "\t\tAlphaOp[0]\t\t\t\tDisable\n"     \
  "\t\tColorOp[1]\t\t\t\tDisable\n"     \
  "\t\tAlphaOp[1]\t\t\t\tDisable\n"     \
  "\t\tBlend\t\t\t\t\tTrue\n"           \
  "\t\tSrcBlend\t\t\t\tDstColor\n"      \
  "\t\tDstBlend\t\t\t\tOne\n"           \
  "\t\tZBuffer\t\t\t\t\tTrue\n"         \
  "\t\tZBufferWrite\t\t\tFalse\n"       \
  "\t\tTextureCoordinate[0]\tTexCoo0\n"

// The two-light text; `term` shapes each light's term (squared or capped at 1
// in "Shaders", capped or not in "Dot3" and "All cards").
#define KRO_BUMP_TEXT(two, shadersTerm, term)                                     \
  KRO_FORMAT                                                                      \
  "[DEFINES]\n"                                                                   \
  KRO_BUMP_CONSTANTS(two) KRO_BUMP_PARAMETERS KRO_BUMP_MACROS                     \
  "[TECHNIQUE]\tShaders\n"                                                        \
  "[PASS0]\n"                                                                     \
  "\t[POSITION]\n"                                                                \
  KRO_BUMP_PLACE_WORLD KRO_TANGENT_FRAME                                          \
  "\t[DIFFUSE]\n"                                                                 \
  KRO_BUMP_LIGHT("Light", "Attenuation") shadersTerm                              \
  "\t\td = Ambient + Color * s;\n"                                                \
  KRO_TANGENT_LIGHT("e") KRO_BUMP_LIGHT("Light2", "Attenuation2") shadersTerm     \
  "\t\toDiffuse = d + Color2 * s;\n"                                              \
  KRO_TANGENT_LIGHT("a")                                                          \
  "\t[SPECULAR]\n"                                                                \
  "\t\toSpecular = half - half * e;\n"                                            \
  KRO_SURFACE_MAPPING                                                             \
  "\t[MAPPING1]\n"                                                                \
  "\t\toTexture1 = half - half * a;\n"                                            \
  "\t[SHADER]\n"                                                                  \
  "\t\tOut = sample(0,Tex0);\n"                                                   \
  "\t\tb = sample(1,Tex0);\n"                                                     \
  "\t\tl = coord(Tex1);\n"                                                        \
  "\t\tOut = mul(Out,Diffuse);\n"                                                 \
  "\t\tl = dotbx2(b,l);\n"                                                        \
  "\t\tb = dotbx2(b,Specular);\n"                                                 \
  "\t\tl = l + b;\n"                                                              \
  "\t\tl = mul(Out,l);\n"                                                         \
  "\t\tOut = Out + l;\n"                                                          \
  KRO_PIXEL_SHADER_STATES                                                         \
  "[TECHNIQUE]\tDot3\n"                                                           \
  "[PASS0]\n"                                                                     \
  "\t[POSITION]\n"                                                                \
  KRO_BUMP_PLACE_WORLD                                                            \
  "\t[DIFFUSE]\n"                                                                 \
  KRO_BUMP_LIGHT("Light", "Attenuation") term                                     \
  "\t\td = Ambient + Color * s;\n"                                                \
  KRO_BUMP_LIGHT("Light2", "Attenuation2") term                                   \
  "\t\toDiffuse = d + Color2 * s;\n"                                              \
  KRO_SURFACE_MAPPING KRO_TEXTURE_STATES KRO_DOT3_BUMP_PASS(KRO_BUMP_PLACE_WORLD) \
  "[TECHNIQUE]\tAll cards\n"                                                      \
  "[PASS0]\n"                                                                     \
  "\t[POSITION]\n"                                                                \
  KRO_BUMP_PLACE_WORLD                                                            \
  "\t[DIFFUSE]\n"                                                                 \
  KRO_BUMP_LIGHT("Light", "Attenuation") term                                     \
  "\t\toDiffuse = Ambient + Color * s;\n"                                         \
  KRO_SURFACE_MAPPING KRO_TEXTURE_STATES                                          \
  "[END]\n"

// In Shaders each light is capped and then squared, so a raw term of 0.5 lights the vertex with
// 0.25 and anything from 1 up gives 1. Light 1's tangent vector has to be taken into e before the
// second light is computed, because KRO_BUMP_LIGHT reuses u and s; d carries light 1's colour
// across for the same reason. The shader ends with Out + Out * l, where l is the sum of both bump
// dots: with l at 0 the plain lit texture remains, and with l at 0.5 it is 1.5 times as bright.
constexpr char kBumpWorld[] = KRO_BUMP_TEXT(KRO_TWO, KRO_AT_MOST_ONE KRO_SQUARED, "");
constexpr char kBumpAdded[] = KRO_BUMP_TEXT(KRO_DEUX, KRO_AT_MOST_ONE, KRO_AT_MOST_ONE);

// Skinned, light 1 only: Light2, Color2 and Attenuation2 are declared and unused.
constexpr char kWeighted[] =
    KRO_FORMAT_SKINNED "[DEFINES]\n" KRO_BUMP_CONSTANTS(KRO_DEUX) KRO_PALETTE KRO_BUMP_PARAMETERS KRO_BUMP_MACROS
    "[TECHNIQUE]\tShaders\n[PASS0]\n\t[POSITION]\n" KRO_BUMP_PLACE_SKINNED KRO_TANGENT_FRAME "\t[DIFFUSE]\n"
    KRO_BUMP_LIGHT("Light", "Attenuation") KRO_AT_MOST_ONE "\t\toDiffuse = Ambient + Color * s;\n"
    KRO_TANGENT_LIGHT("e") "\t[SPECULAR]\n\t\toSpecular = half - half * e;\n" KRO_SURFACE_MAPPING R"(	[SHADER]
		Out = sample(0,Tex0);
		b = sample(1,Tex0);
		Out = mul(Out,Diffuse);
		b = dotbx2(b,Specular);
		Out = mul(Out,b);
)" KRO_PIXEL_SHADER_STATES "[TECHNIQUE]\tDot3\n[PASS0]\n\t[POSITION]\n" KRO_BUMP_PLACE_SKINNED "\t[DIFFUSE]\n"
    KRO_BUMP_LIGHT("Light", "Attenuation") KRO_AT_MOST_ONE "\t\toDiffuse = Ambient + half.x * Color * s;\n"
    KRO_SURFACE_MAPPING KRO_TEXTURE_STATES KRO_DOT3_BUMP_PASS(KRO_BUMP_PLACE_SKINNED)
    "[TECHNIQUE]\tAll cards\n[PASS0]\n\t[POSITION]\n" KRO_BUMP_PLACE_SKINNED "\t[DIFFUSE]\n"
    KRO_BUMP_LIGHT("Light", "Attenuation") KRO_AT_MOST_ONE "\t\toDiffuse = Ambient + Color * s;\n"
    KRO_SURFACE_MAPPING KRO_TEXTURE_STATES "[END]\n";

// ---- The TEXBUMPLIGHTDIR family: a projected light through the bump map, added ----

#define KRO_TBL_DEFINES             \
  "[DEFINES]\n"                     \
  "\tCONST half=0.5,0.5,0.5,0.0;\n" \
  "\tCONST one=1.0,1.0,1.0,1.0;\n"  \
  "\tCONST up=0.0,-1.0,0.0;\n"      \
  "\tCONST tt1=-1.0,0.0,0.0;\n"     \
  "\tCONST tt2=1.0,0.0,0.0;\n"      \
  "\tCONST mini=0.1,0.0,0.0;\n"     \
  "\tCONST SMALLF=0.99,-0.99;\n"    \
  "\tPSCONST h=0.5;\n"              \
  "\tMATRIX WORLD;\n"               \
  "\tMATRIX VIEWPROJ;\n"            \
  "\tVECTOR Light;\n"               \
  "\tVECTOR Attenuation;\n"         \
  "\tVECTOR Color;\n"               \
  "\tVECTOR Scale;\n"               \
  "\tVECTOR ScaleDir;\n"            \
  "\tVECTOR MinW;\n"                \
  "\tTEXTURE Tex;\n"                \
  "\tTEXTURE Bump;\n"               \
  "\tTEXTURE Diff;\n"               \
  "\tTEXTURE Vects;\n"

// Opens its own [DIFFUSE] section, so KRO_TBL_TEXT inserts it whole and must not write that
// heading before it. The intensity piece has to leave its result in w.z, which scales the light's
// colour: w.z = 0.5 with Color (1, 0.5, 0) gives (0.5, 0.25, 0). At 0 the vertex colour is black,
// and a pass that adds texture times this colour then adds nothing. All Cards uses it only in its
// second pass; the first draws with a diffuse of one.
#define KRO_TBL_DIFFUSE           \
  "\t[DIFFUSE]\n"                 \
  KRO_INTENSITY                   \
  "\t\toDiffuse = w.z * Color;\n"
// Same output as KRO_TBL_DIFFUSE, with the mirrored intensity piece. Use it together with
// KRO_TBL_OFFSET_MIRRORED, so that the brightness and the light coordinates of a vertex both
// belong to the mirrored light.
#define KRO_TBL_DIFFUSE_MIRRORED  \
  "\t[DIFFUSE]\n"                 \
  KRO_INTENSITY_MIRRORED          \
  "\t\toDiffuse = w.z * Color;\n"

// The offset d from the light (or its mirrored point) into q and 1 + |s| into k.
#define KRO_TBL_OFFSET(d)     \
  "\t\tq = "                  \
  d                           \
  ";\n"                       \
  "\t\tk = abs(s);\n"         \
  "\t\tk = SCALAR_ONE + k;\n"
// q has two uses in turn: KRO_MIRROR_POINT leaves the mirrored light in it, d (given as `tmp - q`)
// reads that point, and the assignment replaces it with the offset. The mirror piece therefore has
// to be expanded again before each use of d, which this macro does. The factor k comes from m with
// no abs(), unlike the plain version. With m = 0.5, k is 1.5; an offset of 2 along T gives e.x =
// 3, and a scale of 0.1 puts the coordinate at 0.5 + 0.3 = 0.8.
#define KRO_TBL_OFFSET_MIRRORED(d) \
  KRO_MIRROR_POINT                 \
  "\t\tq = "                       \
  d                                \
  ";\n"                            \
  "\t\tk = SCALAR_ONE + m;\n"
// (d.T, d.B) k into e.xy.
#define KRO_TBL_FRAME       \
  "\t\tB = N ^ T;\n"        \
  "\t\tB = normalise(B);\n" \
  "\t\te.x = (q | T);\n"    \
  "\t\te.y = (q | B);\n"    \
  "\t\te = e * k;\n"
// 0.5 + scale e into the output's x and y.
#define KRO_TBL_COORDS(out, scale) \
  "\t\tB.x = half.x + "            \
  scale                            \
  ".x * e.x;\n"                    \
  "\t\tB.y = half.y + "            \
  scale                            \
  ".y * e.y;\n"                    \
  "\t\t"                           \
  out                              \
  ".x = B.x;\n"                    \
  "\t\t"                           \
  out                              \
  ".y = B.y;\n"

// Source and target are summed, so each light adds to what is already there and the order of the
// lights makes no difference until a channel saturates: 0.3 in the target plus 0.25 from the pass
// gives 0.55. Black adds nothing, which is what keeps surfaces out of the light's reach unchanged.
// `zwrite` must be the string literal "True" or "False", since it is joined to the literals around
// it.
#define KRO_TBL_ADD_STATES(zwrite) \
  "\t\tBlend\t\t\t\t\tTrue\n"      \
  "\t\tSrcBlend\t\t\t\tOne\n"      \
  "\t\tDstBlend\t\t\t\tOne\n"      \
  "\t\tZBuffer\t\t\t\t\tTrue\n"    \
  "\t\tZBufferWrite\t\t\t"         \
  zwrite                           \
  "\n"
// The result is source * target + target, that is target * (1 + source). A black source leaves the
// target as it is and a white one doubles it, so this pass can brighten but never darken: a target
// of 0.4 under a source of 0.5 becomes 0.6. It serves the second passes of Dot3 and All Cards,
// which depend on their first pass having drawn already.
#define KRO_TBL_MULTIPLY_STATES(zwrite) \
  "\t\tBlend\t\t\t\t\tTrue\n"           \
  "\t\tSrcBlend\t\t\t\tDstColor\n"      \
  "\t\tDstBlend\t\t\t\tOne\n"           \
  "\t\tZBuffer\t\t\t\t\tTrue\n"         \
  "\t\tZBufferWrite\t\t\t"              \
  zwrite                                \
  "\n"
// Tex x diffuse on stage 0, x Diff at the light coordinates on stage 1.
#define KRO_TBL_TWO_STAGE_STATES(zwrite) \
  "\t[RENDER_STATE]\n"                   \
  "\t\tTexture[0]\t\t\t\tTex\n"          \
  "\t\tTexture[1]\t\t\t\tDiff\n"         \
  "\t\tAddressU[0]\t\t\t\tRepeat\n"      \
  "\t\tAddressV[0]\t\t\t\tRepeat\n"      \
  "\t\tAddressU[1]\t\t\t\tClamp\n"       \
  "\t\tAddressV[1]\t\t\t\tClamp\n"       \
  "\t\tColorOp[0]\t\t\t\tModulate\n"     \
  "\t\tColorArg1[0]\t\t\tTexture\n"      \
  "\t\tColorArg2[0]\t\t\tDiffuse\n"      \
  "\t\tAlphaOp[0]\t\t\t\tDisable\n"      \
  "\t\tColorOp[1]\t\t\t\tModulate\n"     \
  "\t\tColorArg1[1]\t\t\tTexture\n"      \
  "\t\tColorArg2[1]\t\t\tCurrent\n"      \
  "\t\tAlphaOp[1]\t\t\t\tDisable\n"      \
  "\t\tColorOp[2]\t\t\t\tDisable\n"      \
  "\t\tAlphaOp[2]\t\t\t\tDisable\n"      \
  "\t\tTextureCoordinate[0]\tTexCoo0\n"  \
  "\t\tTextureCoordinate[1]\tTexCoo1\n"  \
  KRO_TBL_ADD_STATES(zwrite)
// Unlike the two-stage states, this stops before the blend and depth lines, so the caller must
// append KRO_TBL_ADD_STATES or KRO_TBL_MULTIPLY_STATES. The address mode goes with the texture:
// Tex tiles over the surface, while Diff is read at light coordinates that run past 0 and 1 away
// from the light. A coordinate of 1.3 clamps to the edge texel; with Repeat it would read 0.3 and
// show the light's spot a second time. Stage 1 is disabled so that no earlier two-stage setup
// carries on.
#define KRO_TBL_ONE_STAGE_STATES(texture, address) \
  "\t[RENDER_STATE]\n"                             \
  "\t\tTexture[0]\t\t\t\t"                         \
  texture                                          \
  "\n"                                             \
  "\t\tAddressU[0]\t\t\t\t"                        \
  address                                          \
  "\n"                                             \
  "\t\tAddressV[0]\t\t\t\t"                        \
  address                                          \
  "\n"                                             \
  "\t\tColorOp[0]\t\t\t\tModulate\n"               \
  "\t\tColorArg1[0]\t\t\tTexture\n"                \
  "\t\tColorArg2[0]\t\t\tDiffuse\n"                \
  "\t\tAlphaOp[0]\t\t\t\tDisable\n"                \
  "\t\tColorOp[1]\t\t\t\tDisable\n"                \
  "\t\tAlphaOp[1]\t\t\t\tDisable\n"                \
  "\t\tTextureCoordinate[0]\tTexCoo0\n"

// A whole text: `place` the position section's placement, `diffuse` the
// intensity section, `offset(d)` the offset block, `zwrite` the depth write.
// Every technique offsets by `away` (the point minus the light): the direction
// texture then hands back vectors towards the light, which the Shaders pass
// dots with the bump texel as stored (dotofbx2) and the Dot3 pass as Dot3 does.
#define KRO_TBL_TEXT(format, defines, place, diffuse, offset, away, zwrite)                       \
  format defines KRO_BUMP_MACROS                                                                   \
  "[TECHNIQUE]\tShaders\n"                                                                         \
  "[PASS0]\n"                                                                                      \
  "\t[POSITION]\n"                                                                                 \
  place KRO_LIGHT_PLANE diffuse KRO_SURFACE_MAPPING                                                \
  "\t[MAPPING1]\n"                                                                                 \
  offset(away) KRO_TBL_FRAME KRO_TBL_COORDS("oTexture1", "Scale")                                  \
  "\t[MAPPING2]\n"                                                                                 \
  "\t\toTexture2 = iTexture0;\n"                                                                   \
  "\t[MAPPING3]\n"                                                                                 \
  KRO_TBL_COORDS("oTexture3", "ScaleDir")                                                          \
  "\t[SHADER]\n"                                                                                   \
  "\t\tOut = sample(0,Tex0);\n"                                                                    \
  "\t\tl = sample(1,Tex1);\n"                                                                      \
  "\t\tb = sample(2,Tex2);\n"                                                                      \
  "\t\tv = sample(3,Tex3);\n"                                                                      \
  "\t\tl = mul(l,Diffuse);\n"                                                                      \
  "\t\tOut = mul(Out,l);\n"                                                                        \
  "\t\tb = dotofbx2(b,v);\n"                                                                       \
  "\t\tOut = mul(Out,b);\n"                                                                        \
  "\t[RENDER_STATE]\n"                                                                             \
  "\t\tTexture[0]\t\t\t\tTex\n"                                                                    \
  "\t\tTexture[1]\t\t\t\tDiff\n"                                                                   \
  "\t\tTexture[2]\t\t\t\tBump\n"                                                                   \
  "\t\tTexture[3]\t\t\t\tVects\n"                                                                  \
  "\t\tAddressU[0]\t\t\t\tRepeat\n"                                                                \
  "\t\tAddressV[0]\t\t\t\tRepeat\n"                                                                \
  "\t\tAddressU[1]\t\t\t\tClamp\n"                                                                 \
  "\t\tAddressV[1]\t\t\t\tClamp\n"                                                                 \
  "\t\tAddressU[2]\t\t\t\tRepeat\n"                                                                \
  "\t\tAddressV[2]\t\t\t\tRepeat\n"                                                                \
  "\t\tAddressU[3]\t\t\t\tClamp\n"                                                                 \
  "\t\tAddressV[3]\t\t\t\tClamp\n"                                                                 \
  "\t\tMin[0]\t\t\t\t\tLinear\n"                                                                   \
  "\t\tMag[0]\t\t\t\t\tLinear\n"                                                                   \
  "\t\tMin[1]\t\t\t\t\tLinear\n"                                                                   \
  "\t\tMag[1]\t\t\t\t\tLinear\n"                                                                   \
  "\t\tMin[2]\t\t\t\t\tLinear\n"                                                                   \
  "\t\tMag[2]\t\t\t\t\tLinear\n"                                                                   \
  "\t\tMin[3]\t\t\t\t\tLinear\n"                                                                   \
  "\t\tMag[3]\t\t\t\t\tLinear\n"                                                                   \
  KRO_TBL_ADD_STATES(zwrite)                                                                       \
  "[TECHNIQUE]\tDot3\n"                                                                            \
  "[PASS0]\n"                                                                                      \
  "\t[POSITION]\n"                                                                                 \
  place KRO_LIGHT_PLANE diffuse KRO_SURFACE_MAPPING                                                \
  "\t[MAPPING1]\n"                                                                                 \
  offset(away) KRO_TBL_FRAME KRO_TBL_COORDS("oTexture1", "Scale") KRO_TBL_TWO_STAGE_STATES(zwrite) \
  "[PASS1]\n"                                                                                      \
  "\t[MAPPING1]\n"                                                                                 \
  offset(away) KRO_TBL_FRAME KRO_TBL_COORDS("oTexture1", "ScaleDir")                               \
  "\t[RENDER_STATE]\n"                                                                             \
  "\t\tTexture[0]\t\t\t\tBump\n"                                                                   \
  "\t\tTexture[1]\t\t\t\tVects\n"                                                                  \
  "\t\tColorOp[0]\t\t\t\tSelectArg1\n"                                                             \
  "\t\tColorArg1[0]\t\t\tTexture\n"                                                                \
  "\t\tAlphaOp[0]\t\t\t\tDisable\n"                                                                \
  "\t\tColorOp[1]\t\t\t\tDot3\n"                                                                   \
  "\t\tColorArg1[1]\t\t\tTexture\n"                                                                \
  "\t\tColorArg2[1]\t\t\tCurrent\n"                                                                \
  "\t\tAlphaOp[1]\t\t\t\tDisable\n"                                                                \
  "\t\tColorOp[2]\t\t\t\tDisable\n"                                                                \
  "\t\tAlphaOp[2]\t\t\t\tDisable\n"                                                                \
  "\t\tTextureCoordinate[0]\tTexCoo0\n"                                                            \
  "\t\tTextureCoordinate[1]\tTexCoo1\n"                                                            \
  KRO_TBL_MULTIPLY_STATES(zwrite)                                                                  \
  "[TECHNIQUE]\tMultitexture\n"                                                                    \
  "[PASS0]\n"                                                                                      \
  "\t[POSITION]\n"                                                                                 \
  place KRO_LIGHT_PLANE diffuse KRO_SURFACE_MAPPING                                                \
  "\t[MAPPING1]\n"                                                                                 \
  offset(away) KRO_TBL_FRAME KRO_TBL_COORDS("oTexture1", "Scale") KRO_TBL_TWO_STAGE_STATES(zwrite) \
  "[TECHNIQUE]\tAll Cards\n"                                                                       \
  "[PASS0]\n"                                                                                      \
  "\t[POSITION]\n"                                                                                 \
  place KRO_LIGHT_PLANE                                                                            \
  "\t[DIFFUSE]\n"                                                                                  \
  "\t\toDiffuse = one;\n"                                                                          \
  KRO_SURFACE_MAPPING KRO_TBL_ONE_STAGE_STATES("Tex", "Repeat") KRO_TBL_ADD_STATES(zwrite)         \
  "[PASS1]\n"                                                                                      \
  diffuse                                                                                          \
  "\t[MAPPING0]\n"                                                                                 \
  offset(away) KRO_TBL_FRAME KRO_TBL_COORDS("oTexture0", "Scale")                                  \
  KRO_TBL_ONE_STAGE_STATES("Diff", "Clamp") KRO_TBL_MULTIPLY_STATES(zwrite)                        \
  "[END]\n"

constexpr char kTexBumpLightDir[] =
    KRO_TBL_TEXT(KRO_FORMAT, KRO_TBL_DEFINES, KRO_PLACE_WORLD, KRO_TBL_DIFFUSE, KRO_TBL_OFFSET, "tmp - Light",
                 "False");
// Four arguments differ from the plain text and have to change together: the extra mirror
// parameters, the mirrored intensity, the mirrored offset block and `tmp - q` as the offset. `tmp
// - q` makes sense only inside KRO_TBL_OFFSET_MIRRORED, where q still holds the mirrored light at
// that moment. The offset macro is passed by name without parentheses and expands where
// KRO_TBL_TEXT writes offset(away).
constexpr char kTexBumpLightDirMirrored[] =
    KRO_TBL_TEXT(KRO_FORMAT, KRO_TBL_DEFINES KRO_MIRROR_PARAMETERS, KRO_PLACE_WORLD, KRO_TBL_DIFFUSE_MIRRORED,
                 KRO_TBL_OFFSET_MIRRORED, "tmp - q", "False");
// Only the vertex format, the palette and the placement are skinned; intensity, offset and light
// coordinates are those of the plain text, since they start from the placed position and normal.
// This is the one text of the family that writes depth, and it does so in every pass, because
// `zwrite` goes into all the add and multiply states.
constexpr char kTexBumpLightDirWeighted[] =
    KRO_TBL_TEXT(KRO_FORMAT_SKINNED, KRO_TBL_DEFINES KRO_PALETTE, KRO_PLACE_SKINNED, KRO_TBL_DIFFUSE,
                 KRO_TBL_OFFSET, "tmp - Light", "True");

}  // namespace

// The texts are joined from string literals at compile time, so the returned pointer stays valid
// for the whole run and must not be freed or written through. A new bump text needs its own case
// here to be reachable through this function.
const char* bumpEffectText(int32_t slot) {
  switch (slot) {
    case kSlotTexBumpLightDir: return kTexBumpLightDir;
    case kSlotTexBumpLightDirW: return kTexBumpLightDirWeighted;
    case kSlotTexBumpLightDirS: return kTexBumpLightDirMirrored;
    case kSlotAddedBump: return kBumpAdded;
    case kSlotWorldBump: return kBumpWorld;
    // This text has only light 1, and its shader multiplies the lit texture by the bump dot
    // instead of adding to it, so relief turned away from the light goes dark. Its Dot3 technique
    // halves the light colour in the first pass because the bump pass can double the target: a
    // light contribution of 0.8 is drawn as 0.4, and a full bump result of 1 brings it back to 0.4
    // * (1 + 1) = 0.8.
    case kSlotWeighted: return kWeighted;
    default: return nullptr;
  }
}

}  // namespace kro
