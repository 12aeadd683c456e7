// The built-in surface effect texts: the four written out whole (VOID,
// TEXTUREONLY, SHADOWS_INSIDE, REF), the LIGHTDIR family, the skinned plain
// texts, and the table by slot; the bump families are in bump_effect_texts.cpp.
#include "world/draw/surface_effect_texts.h"

#include "world/draw/bump_effect_texts.h"
#include "world/draw/effect_text_pieces.h"
#include "world/world.h"

namespace kro {

namespace {

// Places the geometry but leaves the colours of the target as they are: with SrcBlend Zero and
// DstBlend One the result is 0 * source + 1 * target. The white diffuse therefore never shows. The
// text names no ZBuffer state of its own.
constexpr char kVoid[] = R"([VERTEXFORMAT]
	XYZ NORMAL TEX0
[DEFINES]
	CONST one=1.0,1.0,1.0,1.0;
	MATRIX WORLD;
	MATRIX VIEWPROJ;
[TECHNIQUE]	All Cards
[PASS0]
	[POSITION]
		tmp=iPos*4WORLD;
		oPos=tmp*4VIEWPROJ;
	[DIFFUSE]
		oDiffuse=one;
	[RENDER_STATE]
		Blend					True
		SrcBlend				Zero
		DstBlend				One
		ColorOp[0]				SelectArg1
		ColorArg1[0]			Diffuse
		AlphaOp[0]				Disable
		ColorOp[1]				Disable
		AlphaOp[1]				Disable
		TextureCoordinate[0]	TexCoo0
[END]
)";

// White diffuse times texture gives the texture colour unlit and unchanged. The normal is part of
// the vertex format but is not read. Depth is both tested and written, so the surface hides what
// is drawn behind it later.
constexpr char kTextureOnly[] = R"([VERTEXFORMAT]
	XYZ NORMAL TEX0
[DEFINES]
	CONST one=1.0,1.0,1.0,1.0;
	TEXTURE Tex;
	MATRIX WORLD;
	MATRIX VIEWPROJ;
[TECHNIQUE]	All Cards
[PASS0]
	[POSITION]
		tmp=iPos*4WORLD;
		oPos=tmp*4VIEWPROJ;
	[DIFFUSE]
		oDiffuse=one;
	[MAPPING0]
		oTexture0=iTexture0;
	[RENDER_STATE]
		ShadeMode				Smooth
		Texture[0]				Tex
		ColorOp[0]				Modulate
		ColorArg1[0]			Texture
		ColorArg2[0]			Diffuse
		AlphaOp[0]				Disable
		ColorOp[1]				Disable
		AlphaOp[1]				Disable
		ZBuffer					True
		ZBufferWrite			True
		TextureCoordinate[0]	TexCoo0
[END]
)";

// Draws a shadow volume into the stencil. u runs from the light to the vertex; slt gives 1 where
// the normal faces the light, and such a vertex is pushed away by Len times its texture x, so x =
// 0 pins it. With the light at (0, 10, 0), a vertex at the origin, normal (0, 1, 0), Len 20 and x
// = 1, it moves to (0, -20, 0). Points not beyond ZNear in view space go through PROJNEARPLANE
// first. Both passes must move vertices alike, since one increments and the other decrements.
constexpr char kShadowsInside[] = R"([VERTEXFORMAT]
	XYZ NORMAL TEX0
[DEFINES]
	CONST zero;
	CONST one=1.0,1.0,1.0,1.0;
	CONST SMALLF=0.1,0.1,0.1,0.1;
	MATRIX WORLD;
	MATRIX VIEWPROJ;
	MATRIX VIEW;
	MATRIX PROJNEARPLANE;
	VECTOR Light;
	VECTOR Len;
	VECTOR ZNear;
[TECHNIQUE]	All cards
[PASS0]
	[POSITION]
		tmp = iPos *4 WORLD;
		N = iNorm *3 WORLD;
		u = tmp - Light;
		u = normalise( u );
		s = slt( (u | N) , zero );
		s = s * Len * iTexture0.x;
		u = tmp + s * u;
		s = u *4 VIEW;
		if ( s.z > ZNear.z )
		{
			p = u;
		}
		else
		{
			p = u *4 PROJNEARPLANE;
		}
		oPos = p *4 VIEWPROJ;
	[RENDER_STATE]
		ZBuffer					True
		ZBufferWrite			False
		RenderTarget			Stencil
		Cull					Ccw
		Stencil					Increment
		TextureCoordinate[0]	TexCoo0
[PASS1]
	[POSITION]
		tmp = iPos *4 WORLD;
		N = iNorm *3 WORLD;
		u = tmp - Light;
		u = normalise( u );
		s = slt( (u | N) , zero );
		s = s * Len * iTexture0.x;
		u = tmp + s * u;
		s = u *4 VIEW;
		if ( s.z > ZNear.z )
		{
			p = u;
		}
		else
		{
			p = u *4 PROJNEARPLANE;
		}
		oPos = p *4 VIEWPROJ;
	[RENDER_STATE]
		ZBuffer					True
		ZBufferWrite			False
		RenderTarget			Stencil
		Cull					Cw
		Stencil					Decrement
		TextureCoordinate[0]	TexCoo0
[END]
)";

// Pass 0 multiplies the target by texture and diffuse, where diffuse is Color * (1 - max(0, 0.5 *
// N.z)) - 0.075, held at zero or above: for Color 1, N.z = 1 gives 0.425 and N.z = -1 gives 0.925.
// Pass 1 adds the Phong texture, looked up by the view ray mirrored at the normal and turned by
// LIGHT; half - half*u maps 1 to 0 and -1 to 1. The passes must keep this order, or the
// multiplication would darken the added highlight too.
constexpr char kReflection[] = R"([VERTEXFORMAT]
	XYZ NORMAL TEX0
[DEFINES]
	CONST zero;
	CONST one=1.0,1.0,1.0,1.0;
	CONST koef=2.0,2.0,2.0,20;
	CONST half=0.5,0.5,0.5,0.0;
	CONST cst=0.075,0.075,0.075,0.0;
	CONST half2=0.35,0.5,0.5,0.0;
	CONST up=0.0,-1.0,0.0;	
	TEXTURE Tex;
	TEXTURE Phong;
	MATRIX LIGHT;
	MATRIX WORLD;
	MATRIX VIEWPROJ;
	VECTOR Camera;
  VECTOR Color;
[TECHNIQUE]	AllCards
[PASS0]
	[POSITION]
		tPos=iPos*4WORLD;
		tN=iNorm*3WORLD;
		N=tN*3VIEWPROJ;
		oPos=tPos*4VIEWPROJ;
	[DIFFUSE]
		u=Color*(one-max(zero,half.x*N.z)) - cst;
		oDiffuse=max(u,zero);
	[MAPPING0]
		oTexture0=iTexture0;
	[RENDER_STATE]
		ShadeMode				Smooth
		Texture[0]				Tex
		Blend					True
		SrcBlend				DstColor
		DstBlend				Zero
		ColorOp[0]				Modulate
		ColorArg1[0]			Diffuse
		ColorArg2[0]			Texture
		AlphaOp[0]				Disable
		AlphaOp[1]				Disable
		ColorOp[1]				Disable
		TextureCoordinate[0]	TexCoo0
[PASS1]
	[POSITION]
		tPos=iPos*4WORLD;
		tN=iNorm*3WORLD;
		oPos=tPos*4VIEWPROJ;
	[DIFFUSE]
		oDiffuse=one;
	[MAPPING0]
		v=normalise(tPos-Camera);
		s=(tN | v);
		s=s * (tN + tN);
		u=normalise(s-v);
		u=u*3LIGHT;
		oTexture0=half - half*u;
	[RENDER_STATE]
		ShadeMode				Smooth
		Blend					True
		SrcBlend				One
		DstBlend				One
		Texture[0]				Phong
		ColorOp[0]				SelectArg1
		ColorArg1[0]			Texture
		AlphaOp[0]				Disable
		ColorOp[1]				Disable
		AlphaOp[1]				Disable
		TextureCoordinate[0]	TexCoo0
[END]
)";

// ---- The LIGHTDIR family: a clamped light pattern projected onto the surface ----

#define KRO_LIGHTDIR_CONSTANTS      \
  "\tCONST half=0.5,0.5,0.5,0.0;\n" \
  "\tCONST up=0.0,-1.0,0.0;\t\n"    \
  "\tCONST up2=1.0,0.0,0.0;\t\n"    \
  "\tCONST SMALLF=0.9;\n"
// The plain, mirrored and skinned forms all declare this same list, so a parameter added here
// reaches all of them. The mirrored form appends KRO_MIRROR_PARAMETERS.
#define KRO_LIGHTDIR_PARAMETERS \
  "\tMATRIX WORLD;\n"           \
  "\tMATRIX VIEWPROJ;\n"        \
  "\tVECTOR Light;\n"           \
  "\tVECTOR Attenuation;\n"     \
  "\tVECTOR Color;\n"           \
  "\tVECTOR Scale;\n"           \
  "\tVECTOR MinW;\n"            \
  "\tTEXTURE Tex;\n"

// The tangent of the LIGHTDIR family: tgt(up2, v) where |up.v| exceeds SMALLF.
// The macro reader ends every line with ';', so an else on the line after its
// brace is not read as one: LIGHTDIR's own text keeps that layout, and its
// else-branch tgt(up, v) always wins (a normal along up gets no tangent). The
// other texts of the family put the else beside its brace and get the axis.
#define KRO_ELSE_APART \
  "\t\t}\n"            \
  "\t\telse\n"
#define KRO_ELSE_BESIDE "\t\t} else\n"
// Tangente(v) picks a tangent for normal v. s starts as up | v, and the first if replaces a
// negative value by its negation, which makes it the absolute value. Above 0.9, that is within
// about 26 degrees of the up axis, up is nearly parallel to v and gives no usable tangent, so up2
// takes over: v = (0, 1, 0) gives s.x = 1, while v = (1, 0, 0) gives 0 and stays with up. Both
// candidates are computed before the branch, and the closing "temp;" is the macro's value.
// elseLine must bring the brace that closes the if block.
#define KRO_LIGHTDIR_MACROS(elseLine) \
  "[MACROS]\n"                        \
  "Tangente(v)\n"                     \
  " {\n"                              \
  "\t\ts = (up | v);\n"               \
  "\t\ts.y = SCALAR_ZERO - s.x;\n"    \
  "\t\tif (s.x<SCALAR_ZERO)\n"        \
  "\t\t{\n"                           \
  "\t\t\ts.x = s.y;\n"                \
  "\t\t}\n"                           \
  "\t\ttemp1 = tgt(up , v);\n"        \
  "\t\ttemp2 = tgt(up2 , v);\n"       \
  "\t\tif (s.x>SMALLF.x)\n"           \
  "\t\t{\n"                           \
  "\t\t\ttemp = temp2;\n"             \
  elseLine                            \
  "\t\t{\n"                           \
  "\t\t\ttemp = temp1;\n"             \
  "\t\t}\n"                           \
  "\t\ttemp;\n"                       \
  " }\n"

// Ends with the [POSITION] header open, so the text that follows must be the placement of the
// vertex.
#define KRO_ONE_TECHNIQUE    \
  "[TECHNIQUE]\tAll Cards\n" \
  "[PASS0]\n"                \
  "\t[POSITION]\n"

// w carries the results of the position section: x and y are the pattern coordinates and z scales
// the light colour. Nothing may reuse w before these lines. The piece ends with [RENDER_STATE]
// open, which is where the blend lines belong.
#define KRO_LIGHTDIR_STATES_HEAD  \
  "\t[DIFFUSE]\n"                 \
  "\t\toDiffuse = w.z * Color;\n" \
  "\t[MAPPING0]\n"                \
  "\t\toTexture0.x = w.x;\n"      \
  "\t\toTexture0.y = w.y;\n"      \
  "\t[RENDER_STATE]\n"
// Additive: every light after the first adds its pattern.
#define KRO_BLEND_ADD         \
  "\t\tBlend\t\t\t\t\tTrue\n" \
  "\t\tSrcBlend\t\t\t\tOne\n" \
  "\t\tDstBlend\t\t\t\tOne\n"
// The first light replaces what is drawn.
#define KRO_BLEND_OFF "\t\tBlend\t\t\t\t\tFalse\n"
// Clamping keeps the pattern from repeating: coordinates outside 0 to 1 read the edge texels, so
// the picture's border decides what distant surfaces receive. [END] closes the text, so this piece
// has to come last.
#define KRO_LIGHTDIR_STATES_TAIL        \
  "\t\tTexture[0]\t\t\t\tTex\n"         \
  "\t\tAddressU[0]\t\t\t\tClamp\n"      \
  "\t\tAddressV[0]\t\t\t\tClamp\n"      \
  "\t\tColorOp[0]\t\t\t\tModulate\n"    \
  "\t\tColorArg1[0]\t\t\tDiffuse\n"     \
  "\t\tColorArg2[0]\t\t\tTexture\n"     \
  "\t\tAlphaOp[0]\t\t\t\tDisable\n"     \
  "\t\tColorOp[1]\t\t\t\tDisable\n"     \
  "\t\tAlphaOp[1]\t\t\t\tDisable\n"     \
  "\t\tZBuffer\t\t\t\t\tTrue\n"         \
  "\t\tZBufferWrite\t\t\tTrue\n"        \
  "\t\tTextureCoordinate[0]\tTexCoo0\n" \
  "[END]\n"

// The whole LIGHTDIR position section after the placement; `scale` is the
// factor of the first coordinate (the skinned texts use Scale.x * Scale.y).
#define KRO_LIGHTDIR_BODY(scale)                    \
  "\t\toPos = tmp *4 VIEWPROJ;\n"                   \
  "\t\tT = Tangente(N);\n"                          \
  "\t\tT = normalise(T);\n"                         \
  "      w = equation(N , tmp);\n"                  \
  "\t\ts = plane(Light , w);\n"                     \
  KRO_INTENSITY                                     \
  "\t\ttmp = tmp - Light;\n"                        \
  "\t\ts.z = SCALAR_ONE + abs(s.z);\n"              \
  "\t\tw.x = half.x + "                             \
  scale                                             \
  " * (tmp | T) * s.z;\n"                           \
  "\t\tT = N ^ T;\n"                                \
  "\t\tT = normalise(T);\n"                         \
  "\t\tw.y = half.y + Scale.y * (tmp | T) * s.z;\n" \
  KRO_LIGHTDIR_STATES_HEAD

// Joins the pieces into one literal, and their order is fixed because a piece can leave a section
// open for the next. The body measures the vertex's offset from the light along T and along N ^ T,
// scales it and adds 0.5, so a point straight below the light along N reads the middle of the
// pattern. With Scale.x = 0.1, an offset of 2 along T and a final s.z of 1.5, w.x is 0.5 + 0.1 * 2
// * 1.5 = 0.8.
#define KRO_LIGHTDIR_TEXT(elseLine, blend)                                                       \
  KRO_FORMAT                                                                                     \
  "[DEFINES]\n"                                                                                  \
  KRO_LIGHTDIR_CONSTANTS KRO_LIGHTDIR_PARAMETERS KRO_LIGHTDIR_MACROS(elseLine) KRO_ONE_TECHNIQUE \
  KRO_PLACE_WORLD KRO_LIGHTDIR_BODY("Scale.x") blend KRO_LIGHTDIR_STATES_TAIL

// Differs from the plain form in measuring the offset from q, not from Light, and in widening it
// by 1 + m where the plain form uses s.z. The coordinates are worked out in the mapping section,
// after the diffuse colour, so KRO_LIGHTDIR_STATES_HEAD does not fit and its lines are written out
// here. The tail is shared, so state changes there reach this form as well.
#define KRO_LIGHTDIR_MIRRORED_TEXT(blend)                                                \
  KRO_FORMAT                                                                             \
  "[DEFINES]\n"                                                                          \
  KRO_LIGHTDIR_CONSTANTS KRO_LIGHTDIR_PARAMETERS KRO_MIRROR_PARAMETERS                   \
  KRO_LIGHTDIR_MACROS(KRO_ELSE_BESIDE) KRO_ONE_TECHNIQUE KRO_PLACE_WORLD KRO_LIGHT_PLANE \
  "\t[DIFFUSE]\n"                                                                        \
  KRO_INTENSITY_MIRRORED                                                                 \
  "\t\toDiffuse = w.z * Color;\n"                                                        \
  "\t[MAPPING0]\n"                                                                       \
  KRO_MIRROR_POINT                                                                       \
  "\t\ttmp = tmp - q;\n"                                                                 \
  "\t\tm = SCALAR_ONE + m;\n"                                                            \
  "\t\tw.x = half.x + Scale.x * (tmp | T) * m.x;\n"                                      \
  "\t\tT = N ^ T;\n"                                                                     \
  "\t\tT = normalise(T);\n"                                                              \
  "\t\tw.y = half.y + Scale.y * (tmp | T) * m.x;\n"                                      \
  "\t\toTexture0.x = w.x;\n"                                                             \
  "\t\toTexture0.y = w.y;\n"                                                             \
  "\t[RENDER_STATE]\n"                                                                   \
  blend KRO_LIGHTDIR_STATES_TAIL

// The vertex is placed through the matrix palette, and the rest is the plain body with another
// first factor. With Scale = (0.5, 0.2) the first coordinate is scaled by 0.5 * 0.2 = 0.1 and the
// second by 0.2, so Scale.x acts here as a ratio to Scale.y.
#define KRO_LIGHTDIR_SKINNED_TEXT(blend)                                                          \
  KRO_FORMAT_SKINNED                                                                              \
  "[DEFINES]\n"                                                                                   \
  "\tCONST zero=0.0,0.0;\n"                                                                       \
  "\tCONST one=1.0,1.0,1.0,1.0;\n"                                                                \
  KRO_LIGHTDIR_CONSTANTS KRO_PALETTE KRO_LIGHTDIR_PARAMETERS KRO_LIGHTDIR_MACROS(KRO_ELSE_BESIDE) \
  KRO_ONE_TECHNIQUE KRO_PLACE_SKINNED KRO_LIGHTDIR_BODY("Scale.x * Scale.y") blend                \
  KRO_LIGHTDIR_STATES_TAIL

// The one text built with KRO_ELSE_APART. Changing it to KRO_ELSE_BESIDE would turn the pattern on
// surfaces whose normal lies near the up axis.
constexpr char kLightDir[] = KRO_LIGHTDIR_TEXT(KRO_ELSE_APART, KRO_BLEND_ADD);
// With blending off this has to be the first light drawn on a surface; drawn later, it would wipe
// out the sum of the lights before it.
constexpr char kLightDirStart[] = KRO_LIGHTDIR_TEXT(KRO_ELSE_BESIDE, KRO_BLEND_OFF);
constexpr char kLightDirMirrored[] = KRO_LIGHTDIR_MIRRORED_TEXT(KRO_BLEND_ADD);
// Identical to kLightDirMirrored but for the blend lines, so the first mirrored light and the
// later ones land on the same coordinates.
constexpr char kLightDirStartMirrored[] = KRO_LIGHTDIR_MIRRORED_TEXT(KRO_BLEND_OFF);
constexpr char kLightDirWeighted[] = KRO_LIGHTDIR_SKINNED_TEXT(KRO_BLEND_ADD);
// Uses the same skinning as kLightDirWeighted. Both must place vertices alike, or the added lights
// would fail the depth test against the surface this one wrote.
constexpr char kLightDirStartWeighted[] = KRO_LIGHTDIR_SKINNED_TEXT(KRO_BLEND_OFF);

// ---- The skinned texts of the plain effects ----

constexpr char kTexOnlyWeighted[] = KRO_FORMAT_SKINNED R"([DEFINES]
	CONST one=1.0,1.0,1.0,1.0;
	TEXTURE Tex;
	MATRIX PALETTE[10];
	MATRIX WORLD;
	MATRIX VIEWPROJ;
[TECHNIQUE]	All cards
[PASS0]
	[POSITION]
)" KRO_SKIN_POSITION("N") R"(		oPos=tmp*4VIEWPROJ;
	[DIFFUSE]
		oDiffuse=one;
	[MAPPING0]
		oTexture0=iTexture0;
	[RENDER_STATE]
		ShadeMode				Smooth
		Texture[0]				Tex
		ColorOp[0]				Modulate
		ColorArg1[0]			Texture
		ColorArg2[0]			Diffuse
		AlphaOp[0]				Disable
		ColorOp[1]				Disable
		AlphaOp[1]				Disable
		Blend					False
		Mip[0]					Linear
		ZBuffer					True
		ZBufferWrite			True
		TextureCoordinate[0]	TexCoo0
[END]
)";

// SHADOWS_INSIDE's volume, pushed from the skinned position; u is the
// skinning scratch before it takes the light direction.
#define KRO_SHADOW_PASS(pass, cullAndStencil) \
  "[PASS"                                     \
  pass                                        \
  "]\n"                                       \
  "\t[POSITION]\n"                            \
  KRO_SKIN_POSITION("u") KRO_SKIN_NORMAL("u") \
  "\t\tu = tmp - Light;\n"                    \
  "\t\tu = normalise( u );\n"                 \
  "\t\ts = slt( (u | N) , zero );\n"          \
  "\t\ts = s * Len * iTexture0.x;\n"          \
  "\t\tu = tmp + s * u;\n"                    \
  "\t\ts = u *4 VIEW;\n"                      \
  "\t\tif ( s.z > ZNear.z )\n"                \
  "\t\t{\n"                                   \
  "\t\t\tp = u;\n"                            \
  "\t\t}\n"                                   \
  "\t\telse\n"                                \
  "\t\t{\n"                                   \
  "\t\t\tp = u *4 PROJNEARPLANE;\n"           \
  "\t\t}\n"                                   \
  "\t\toPos = p *4 VIEWPROJ;\n"               \
  "\t[RENDER_STATE]\n"                        \
  "\t\tZBuffer\t\t\t\t\tTrue\n"               \
  "\t\tZBufferWrite\t\t\tFalse\n"             \
  "\t\tRenderTarget\t\t\tStencil\n"           \
  "\t\tCull\t\t\t\t\t"                        \
  cullAndStencil                              \
  "\t\tTextureCoordinate[0]\tTexCoo0\n"

// The skinned counterpart of kShadowsInside, with the push and the near-plane case unchanged. Each
// KRO_SHADOW_PASS argument starts in the middle of a line: the macro has already written "Cull"
// and its tabs, so the string gives the value, ends that line and adds the whole Stencil line.
// Pass 0 pairs Ccw with Increment and pass 1 pairs Cw with Decrement; swapping only one half of a
// pair would break the count.
constexpr char kShadowsWeighted[] = KRO_FORMAT_SKINNED R"([DEFINES]
	CONST zero;
	CONST one=1.0,1.0,1.0,1.0;
	CONST SMALLF=0.0025,0.0025,0.0025,0.0025;
	MATRIX PALETTE[10];
	MATRIX WORLD;
	MATRIX VIEWPROJ;
	MATRIX VIEW;
	MATRIX PROJNEARPLANE;
	VECTOR Light;
	VECTOR Len;
	VECTOR ZNear;
[TECHNIQUE]	All cards
)" KRO_SHADOW_PASS("0", "Ccw\n\t\tStencil\t\t\t\t\tIncrement\n")
        KRO_SHADOW_PASS("1", "Cw\n\t\tStencil\t\t\t\t\tDecrement\n") "[END]\n";

}  // namespace

// Finds the text in two steps, the bump families first and then the table. The result points to
// storage that lives as long as the program, so the caller must not free it. A slot without a text
// gives an empty string and not null.
const char* surfaceEffectText(int32_t slot) {
  // This test guards the table index below, so it must stay ahead of the lookup.
  if (slot < 0 || slot >= kEffectSlotCount) return "";
  // Null means that the slot belongs to no bump family and the table decides.
  if (const char* const bump = bumpEffectText(slot)) return bump;
  // The other slots; slot 13 holds no effect, and the bump slots are above.
  static const char* const kTexts[kEffectSlotCount] = {
      nullptr,           nullptr,                nullptr,           kReflection,
      nullptr,           nullptr,                kLightDir,         kLightDirStart,
      kLightDirMirrored, kLightDirStartMirrored, kLightDirWeighted, kLightDirStartWeighted,
      kTextureOnly,      nullptr,                nullptr,           kTexOnlyWeighted,
      kShadowsWeighted,  kShadowsInside,         kVoid,
  };
  // The position in the table is the slot number: 6 is kLightDir, 12 is kTextureOnly and 18 is
  // kVoid. A new text has to go in at its own slot without shifting the others.
  return kTexts[slot] != nullptr ? kTexts[slot] : "";
}

}  // namespace kro
