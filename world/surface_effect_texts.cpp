// The built-in surface effect texts. Five are written out whole (VOID,
// TEXTUREONLY, SHADOWS_INSIDE, REF, and LIGHTDIR from the pieces its family
// shares); the others are built from shared pieces so each family states its
// maths once.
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
#include "world/surface_effect_texts.h"

#include "world/world.h"

namespace kro {

namespace {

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

#define KRO_FORMAT "[VERTEXFORMAT]\n	XYZ NORMAL TEX0\n"
#define KRO_FORMAT_SKINNED "[VERTEXFORMAT]\n	XYZ NORMAL BLEND TEX0\n"
#define KRO_PALETTE "	MATRIX PALETTE[10];\n"

#define KRO_LIGHTDIR_CONSTANTS "	CONST half=0.5,0.5,0.5,0.0;\n	CONST up=0.0,-1.0,0.0;	\n	CONST up2=1.0,0.0,0.0;	\n	CONST SMALLF=0.9;\n"
#define KRO_LIGHTDIR_PARAMETERS                                                                     \
  "	MATRIX WORLD;\n	MATRIX VIEWPROJ;\n	VECTOR Light;\n	VECTOR Attenuation;\n	VECTOR Color;\n" \
  "	VECTOR Scale;\n	VECTOR MinW;\n	TEXTURE Tex;\n"
// The mirrored variants see the camera and declare the view.
#define KRO_MIRROR_PARAMETERS "	MATRIX VIEW;\n	VECTOR Camera;\n"

// The tangent of the LIGHTDIR family: tgt(up2, v) where |up.v| exceeds SMALLF.
// The macro reader ends every line with ';', so an else on the line after its
// brace is not read as one: LIGHTDIR's own text keeps that layout, and its
// else-branch tgt(up, v) always wins (a normal along up gets no tangent). The
// other texts of the family put the else beside its brace and get the axis.
#define KRO_ELSE_APART "\t\t}\n\t\telse\n"
#define KRO_ELSE_BESIDE "\t\t} else\n"
#define KRO_LIGHTDIR_MACROS(elseLine) \
  "[MACROS]\n" \
  "Tangente(v)\n" \
  " {\n" \
  "\t\ts = (up | v);\n" \
  "\t\ts.y = SCALAR_ZERO - s.x;\n" \
  "\t\tif (s.x<SCALAR_ZERO)\n" \
  "\t\t{\n" \
  "\t\t\ts.x = s.y;\n" \
  "\t\t}\n" \
  "\t\ttemp1 = tgt(up , v);\n" \
  "\t\ttemp2 = tgt(up2 , v);\n" \
  "\t\tif (s.x>SMALLF.x)\n" \
  "\t\t{\n" \
  "\t\t\ttemp = temp2;\n" \
  elseLine \
  "\t\t{\n" \
  "\t\t\ttemp = temp1;\n" \
  "\t\t}\n" \
  "\t\ttemp;\n" \
  " }\n"

#define KRO_ONE_TECHNIQUE "[TECHNIQUE]	All Cards\n[PASS0]\n	[POSITION]\n"

// World position tmp and normal N placed by WORLD.
#define KRO_PLACE_WORLD \
  "\t\ttmp = iPos *4 WORLD;\n" \
  "\t\tN = iNorm *3 WORLD;\n"
// The skinned position: four palette matrices picked by iWIndices (bone index
// times four, the matrix's first register) and weighted by iWeights; the
// palette holds world matrices. T is scratch until the tangent is made.
#define KRO_SKIN_POSITION(x)                                                                      \
  "		tmp = iPos *4 PALETTE[iWIndices.x];\n		tmp = tmp * iWeights.x;\n"                           \
  "		" x " = iPos *4 PALETTE[iWIndices.y];\n		tmp = tmp + " x " * iWeights.y;\n"                 \
  "		" x " = iPos *4 PALETTE[iWIndices.z];\n		tmp = tmp + " x " * iWeights.z;\n"                 \
  "		" x " = iPos *4 PALETTE[iWIndices.w];\n		tmp = tmp + " x " * iWeights.w;\n"
#define KRO_SKIN_NORMAL(x)                                                                        \
  "		N = iNorm *3 PALETTE[iWIndices.x];\n		N = N * iWeights.x;\n"                               \
  "		" x " = iNorm *3 PALETTE[iWIndices.y];\n		N = N + " x " * iWeights.y;\n"                   \
  "		" x " = iNorm *3 PALETTE[iWIndices.z];\n		N = N + " x " * iWeights.z;\n"                   \
  "		" x " = iNorm *3 PALETTE[iWIndices.w];\n		N = N + " x " * iWeights.w;\n"
#define KRO_PLACE_SKINNED KRO_SKIN_POSITION("T") KRO_SKIN_NORMAL("T")

// The tangent T, the surface plane w through tmp and the light's distance s from it.
#define KRO_LIGHT_PLANE \
  "\t\toPos = tmp *4 VIEWPROJ;\n" \
  "\t\tT = Tangente(N);\n" \
  "\t\tT = normalise(T);\n" \
  "\t\tw = equation(N , tmp);\n" \
  "\t\ts = plane(Light , w);\n"

// The light's intensity into w.z, clamped, dark behind the surface, at least MinW.z.
#define KRO_INTENSITY_LIMITS \
  "\t\tw.z = max(w.z , SCALAR_ZERO);\n" \
  "\t\tw.z = min(w.z , SCALAR_ONE);\n" \
  "\t\tif (s.x<SCALAR_ZERO)\n" \
  "\t\t{\n" \
  "\t\t\tw.z = SCALAR_ZERO;\n" \
  "\t\t}\n" \
  "\t\tw.z = max(w.z , MinW.z);\n"
#define KRO_INTENSITY "		w.z = inv(s) * Attenuation;\n" KRO_INTENSITY_LIMITS
// Mirrored: c = |distance of the camera|, m = |s|, the intensity Attenuation / |s|.
#define KRO_INTENSITY_MIRRORED                                                          \
  "		c = plane(Camera , w);\n		c = abs(c);\n		m = abs(s);\n		w.z = Attenuation / m;\n" \
  KRO_INTENSITY_LIMITS

// The point the light pattern is projected from, into q: the light mirrored in
// the surface, seen from the camera, where that line crosses the surface.
#define KRO_MIRROR_POINT \
  "\t\tq = N + N;\n" \
  "\t\tq = m * q;\n" \
  "\t\tq = Light - q;\n" \
  "\t\tq = q - Camera;\n" \
  "\t\tk = c + m;\n" \
  "\t\tc = c / k;\n" \
  "\t\tq = c * q;\n" \
  "\t\tq = Camera + q;\n"

#define KRO_LIGHTDIR_STATES_HEAD "	[DIFFUSE]\n		oDiffuse = w.z * Color;\n	[MAPPING0]\n		oTexture0.x = w.x;\n		oTexture0.y = w.y;\n	[RENDER_STATE]\n"
// Additive: every light after the first adds its pattern.
#define KRO_BLEND_ADD "		Blend					True\n		SrcBlend				One\n		DstBlend				One\n"
// The first light replaces what is drawn.
#define KRO_BLEND_OFF "		Blend					False\n"
#define KRO_LIGHTDIR_STATES_TAIL                                                                        \
  "\t\tTexture[0]\t\t\t\tTex\n" \
  "\t\tAddressU[0]\t\t\t\tClamp\n" \
  "\t\tAddressV[0]\t\t\t\tClamp\n" \
  "\t\tColorOp[0]\t\t\t\tModulate\n" \
  "\t\tColorArg1[0]\t\t\tDiffuse\n" \
  "\t\tColorArg2[0]\t\t\tTexture\n" \
  "\t\tAlphaOp[0]\t\t\t\tDisable\n" \
  "\t\tColorOp[1]\t\t\t\tDisable\n" \
  "\t\tAlphaOp[1]\t\t\t\tDisable\n" \
  "\t\tZBuffer\t\t\t\t\tTrue\n" \
  "\t\tZBufferWrite\t\t\tTrue\n" \
  "\t\tTextureCoordinate[0]\tTexCoo0\n" \
  "[END]\n"

// The whole LIGHTDIR position section after the placement; `scale` is the
// factor of the first coordinate (the skinned texts use Scale.x * Scale.y).
#define KRO_LIGHTDIR_BODY(scale)                                                     \
  "		oPos = tmp *4 VIEWPROJ;\n		T = Tangente(N);\n		T = normalise(T);\n"             \
  "      w = equation(N , tmp);\n		s = plane(Light , w);\n" KRO_INTENSITY             \
  "		tmp = tmp - Light;\n		s.z = SCALAR_ONE + abs(s.z);\n"                             \
  "		w.x = half.x + " scale " * (tmp | T) * s.z;\n		T = N ^ T;\n		T = normalise(T);\n" \
  "		w.y = half.y + Scale.y * (tmp | T) * s.z;\n" KRO_LIGHTDIR_STATES_HEAD

#define KRO_LIGHTDIR_TEXT(elseLine, blend)                                                          \
  KRO_FORMAT "[DEFINES]\n" KRO_LIGHTDIR_CONSTANTS KRO_LIGHTDIR_PARAMETERS KRO_LIGHTDIR_MACROS(elseLine) \
  KRO_ONE_TECHNIQUE KRO_PLACE_WORLD KRO_LIGHTDIR_BODY("Scale.x") blend KRO_LIGHTDIR_STATES_TAIL

#define KRO_LIGHTDIR_MIRRORED_TEXT(blend)                                                               \
  KRO_FORMAT "[DEFINES]\n" KRO_LIGHTDIR_CONSTANTS KRO_LIGHTDIR_PARAMETERS KRO_MIRROR_PARAMETERS           \
  KRO_LIGHTDIR_MACROS(KRO_ELSE_BESIDE) KRO_ONE_TECHNIQUE KRO_PLACE_WORLD KRO_LIGHT_PLANE "	[DIFFUSE]\n" KRO_INTENSITY_MIRRORED \
  "		oDiffuse = w.z * Color;\n	[MAPPING0]\n" KRO_MIRROR_POINT                                           \
  "\t\ttmp = tmp - q;\n" \
  "\t\tm = SCALAR_ONE + m;\n" \
  "\t\tw.x = half.x + Scale.x * (tmp | T) * m.x;\n" \
  "\t\tT = N ^ T;\n" \
  "\t\tT = normalise(T);\n" \
  "\t\tw.y = half.y + Scale.y * (tmp | T) * m.x;\n" \
  "\t\toTexture0.x = w.x;\n" \
  "\t\toTexture0.y = w.y;\n" \
  "\t[RENDER_STATE]\n" blend KRO_LIGHTDIR_STATES_TAIL

#define KRO_LIGHTDIR_SKINNED_TEXT(blend)                                                             \
  KRO_FORMAT_SKINNED "[DEFINES]\n	CONST zero=0.0,0.0;\n	CONST one=1.0,1.0,1.0,1.0;\n" KRO_LIGHTDIR_CONSTANTS \
  KRO_PALETTE KRO_LIGHTDIR_PARAMETERS KRO_LIGHTDIR_MACROS(KRO_ELSE_BESIDE) KRO_ONE_TECHNIQUE KRO_PLACE_SKINNED          \
  KRO_LIGHTDIR_BODY("Scale.x * Scale.y") blend KRO_LIGHTDIR_STATES_TAIL

constexpr char kLightDir[] = KRO_LIGHTDIR_TEXT(KRO_ELSE_APART, KRO_BLEND_ADD);
constexpr char kLightDirStart[] = KRO_LIGHTDIR_TEXT(KRO_ELSE_BESIDE, KRO_BLEND_OFF);
constexpr char kLightDirMirrored[] = KRO_LIGHTDIR_MIRRORED_TEXT(KRO_BLEND_ADD);
constexpr char kLightDirStartMirrored[] = KRO_LIGHTDIR_MIRRORED_TEXT(KRO_BLEND_OFF);
constexpr char kLightDirWeighted[] = KRO_LIGHTDIR_SKINNED_TEXT(KRO_BLEND_ADD);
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
#define KRO_SHADOW_PASS(pass, cullAndStencil)                                                                \
  "[PASS" pass "]\n	[POSITION]\n" KRO_SKIN_POSITION("u") KRO_SKIN_NORMAL("u") "\t\tu = tmp - Light;\n" \
  "\t\tu = normalise( u );\n" \
  "\t\ts = slt( (u | N) , zero );\n" \
  "\t\ts = s * Len * iTexture0.x;\n" \
  "\t\tu = tmp + s * u;\n" \
  "\t\ts = u *4 VIEW;\n" \
  "\t\tif ( s.z > ZNear.z )\n" \
  "\t\t{\n" \
  "\t\t\tp = u;\n" \
  "\t\t}\n" \
  "\t\telse\n" \
  "\t\t{\n" \
  "\t\t\tp = u *4 PROJNEARPLANE;\n" \
  "\t\t}\n" \
  "\t\toPos = p *4 VIEWPROJ;\n" \
  "\t[RENDER_STATE]\n" \
  "\t\tZBuffer\t\t\t\t\tTrue\n" \
  "\t\tZBufferWrite\t\t\tFalse\n" \
  "\t\tRenderTarget\t\t\tStencil\n" "		Cull					" cullAndStencil "		TextureCoordinate[0]	TexCoo0\n"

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
)" KRO_SHADOW_PASS("0", "Ccw\n		Stencil					Increment\n") KRO_SHADOW_PASS("1", "Cw\n		Stencil					Decrement\n") "[END]\n";


// ---- The BUMP family: textured, lit per vertex, bump-lit per pixel ----

#define KRO_BUMP_CONSTANTS(two)                                                                      \
  "	CONST zero;\n	CONST one=1.0,1.0,1.0,1.0;\n" two "	CONST half=0.5,0.5,0.5,0.0;\n	CONST PI2=1.57;\n" \
  "	CONST up=0.0,-1.0,0.0;\n	CONST tt1=-1.0,0.0,0.0;\n	CONST tt2=1.0,0.0,0.0;\n"                     \
  "	CONST SMALLF=0.99,-0.99;\n	CONST color1=0.0;\n	PSCONST value_zero=0.0;\n"
#define KRO_TWO "	CONST two=2.0,2.0,2.0,1.0;\n"
#define KRO_DEUX "	CONST deux=2.0,2.0,2.0,2.0;\n"
#define KRO_BUMP_PARAMETERS                                                                           \
  "	TEXTURE Tex;\n	TEXTURE Bump;\n	MATRIX WORLD;\n	MATRIX REFLEC;\n	MATRIX VIEWPROJ;\n	VECTOR Ambient;\n" \
  "	VECTOR Camera;\n	VECTOR Specular;\n	VECTOR Light;\n	VECTOR Color;\n	VECTOR Attenuation;\n"          \
  "	VECTOR Light2;\n	VECTOR Color2;\n	VECTOR Attenuation2;\n"

// The tangent of the bump texts: tgt(up, v), or a fixed axis where v is
// nearly along up (tt1) or against it (tt2).
#define KRO_BUMP_MACROS \
  "[MACROS]\n" \
  "Tangente(v)\n" \
  " {\n" \
  "\t\ts = (up | v);\n" \
  "\t\ttemp = tgt(up , v);\n" \
  "\t\tif (s.x>SMALLF.x)\n" \
  "\t\t{\n" \
  "\t\t\ttemp = tt1;\n" \
  "\t\t}\n" \
  "\t\tif (s.x<SMALLF.y)\n" \
  "\t\t{\n" \
  "\t\t\ttemp = tt2;\n" \
  "\t\t}\n" \
  "\t\ttemp;\n" \
  " }\n"

// Placed by WORLD (or the palette), then REFLEC (the mirror of the mirror
// passes), then VIEWPROJ; lit at the unreflected world position tmp.
#define KRO_BUMP_REFLECTED "		u = tmp *4 REFLEC;\n		oPos = u *4 VIEWPROJ;\n"
#define KRO_BUMP_PLACE_WORLD KRO_PLACE_WORLD KRO_BUMP_REFLECTED
#define KRO_BUMP_PLACE_SKINNED KRO_SKIN_POSITION("u") KRO_SKIN_NORMAL("u") KRO_BUMP_REFLECTED
#define KRO_TANGENT_FRAME "		T = Tangente(N);\n		T = normalise(T);\n		B = N ^ T;\n		B = normalise(B);\n"

// One light's term into s: (the unit vector towards the light . N) times the
// light's attenuation over its distance, at least 0; u keeps the unit vector.
#define KRO_BUMP_LIGHT(light, attenuation)                                                            \
  "		u = " light " - tmp;\n		a = inv(u) * " attenuation ".x;\n		u = normalise(u);\n		s = (u | N);\n" \
  "		s = s * a;\n		s = max(s , zero);\n"
#define KRO_AT_MOST_ONE "		s = min(s , one);\n"
#define KRO_SQUARED "		s = s * s;\n"
// u in the tangent frame (T, B, N), into x.
#define KRO_TANGENT_LIGHT(x) "		" x ".x = (u | T);\n		" x ".y = (u | B);\n		" x ".z = (u | N);\n"

// Colour texture times the vertex colour, written over what is drawn.
#define KRO_TEXTURE_STATES                                                                      \
  "\t[RENDER_STATE]\n" \
  "\t\tShadeMode\t\t\t\tSmooth\n" \
  "\t\tTexture[0]\t\t\t\tTex\n" \
  "\t\tColorOp[0]\t\t\t\tModulate\n" \
  "\t\tColorArg1[0]\t\t\tTexture\n" \
  "\t\tColorArg2[0]\t\t\tDiffuse\n" \
  "\t\tAlphaOp[0]\t\t\t\tDisable\n" \
  "\t\tColorOp[1]\t\t\t\tDisable\n" \
  "\t\tAlphaOp[1]\t\t\t\tDisable\n" \
  "\t\tBlend\t\t\t\t\tFalse\n" \
  "\t\tZBuffer\t\t\t\t\tTrue\n" \
  "\t\tZBufferWrite\t\t\tTrue\n" \
  "\t\tTextureCoordinate[0]\tTexCoo0\n"
#define KRO_PIXEL_SHADER_STATES                                                                  \
  "\t[RENDER_STATE]\n" \
  "\t\tTexture[0]\t\t\t\tTex\n" \
  "\t\tTexture[1]\t\t\t\tBump\n" \
  "\t\tMip[0]\t\t\t\t\tLinear\n" \
  "\t\tMip[1]\t\t\t\t\tLinear\n" \
  "\t\tBlend\t\t\t\t\tFalse\n" \
  "\t\tZBuffer\t\t\t\t\tTrue\n" \
  "\t\tZBufferWrite\t\t\tTrue\n"
#define KRO_SURFACE_MAPPING "	[MAPPING0]\n		oTexture0 = iTexture0;\n"

// Dot3's second pass: the bump map dotted with light 1 in the tangent frame,
// 0.5 + 0.5 (towards the light), multiplied into what the first pass drew.
#define KRO_DOT3_BUMP_PASS(place)                                                                 \
  "[PASS1]\n	[POSITION]\n" place KRO_TANGENT_FRAME "	[DIFFUSE]\n		u = Light - tmp;\n"             \
  "		u = normalise(u);\n" KRO_TANGENT_LIGHT("e") "		oDiffuse = half + half * e;\n" "\t[RENDER_STATE]\n" \
  "\t\tTexture[0]\t\t\t\tBump\n" \
  "\t\tColorOp[0]\t\t\t\tDot3\n" \
  "\t\tColorArg1[0]\t\t\tTexture\n" \
  "\t\tColorArg2[0]\t\t\tDiffuse\n" \
  "\t\tAlphaOp[0]\t\t\t\tDisable\n" \
  "\t\tColorOp[1]\t\t\t\tDisable\n" \
  "\t\tAlphaOp[1]\t\t\t\tDisable\n" \
  "\t\tBlend\t\t\t\t\tTrue\n" \
  "\t\tSrcBlend\t\t\t\tDstColor\n" \
  "\t\tDstBlend\t\t\t\tOne\n" \
  "\t\tZBuffer\t\t\t\t\tTrue\n" \
  "\t\tZBufferWrite\t\t\tFalse\n" \
  "\t\tTextureCoordinate[0]\tTexCoo0\n"

// The two-light text; `term` shapes each light's term (squared or capped at 1
// in "Shaders", capped or not in "Dot3" and "All cards").
#define KRO_BUMP_TEXT(two, shadersTerm, term)                                                            \
  KRO_FORMAT "[DEFINES]\n" KRO_BUMP_CONSTANTS(two) KRO_BUMP_PARAMETERS KRO_BUMP_MACROS                     \
  "[TECHNIQUE]	Shaders\n[PASS0]\n	[POSITION]\n" KRO_BUMP_PLACE_WORLD KRO_TANGENT_FRAME "	[DIFFUSE]\n"     \
  KRO_BUMP_LIGHT("Light", "Attenuation") shadersTerm "		d = Ambient + Color * s;\n" KRO_TANGENT_LIGHT("e") \
  KRO_BUMP_LIGHT("Light2", "Attenuation2") shadersTerm "		oDiffuse = d + Color2 * s;\n"                    \
  KRO_TANGENT_LIGHT("a") "	[SPECULAR]\n		oSpecular = half - half * e;\n" KRO_SURFACE_MAPPING              \
  "\t[MAPPING1]\n" \
  "\t\toTexture1 = half - half * a;\n" \
  "\t[SHADER]\n" \
  "\t\tOut = sample(0,Tex0);\n" \
  "\t\tb = sample(1,Tex0);\n" \
  "\t\tl = coord(Tex1);\n" \
  "\t\tOut = mul(Out,Diffuse);\n" \
  "\t\tl = dotbx2(b,l);\n" \
  "\t\tb = dotbx2(b,Specular);\n" \
  "\t\tl = l + b;\n" \
  "\t\tl = mul(Out,l);\n" \
  "\t\tOut = Out + l;\n" KRO_PIXEL_SHADER_STATES "[TECHNIQUE]	Dot3\n[PASS0]\n	[POSITION]\n" KRO_BUMP_PLACE_WORLD "	[DIFFUSE]\n"   \
  KRO_BUMP_LIGHT("Light", "Attenuation") term "		d = Ambient + Color * s;\n"                             \
  KRO_BUMP_LIGHT("Light2", "Attenuation2") term "		oDiffuse = d + Color2 * s;\n" KRO_SURFACE_MAPPING     \
  KRO_TEXTURE_STATES KRO_DOT3_BUMP_PASS(KRO_BUMP_PLACE_WORLD)                                              \
  "[TECHNIQUE]	All cards\n[PASS0]\n	[POSITION]\n" KRO_BUMP_PLACE_WORLD "	[DIFFUSE]\n"                     \
  KRO_BUMP_LIGHT("Light", "Attenuation") term "		oDiffuse = Ambient + Color * s;\n" KRO_SURFACE_MAPPING   \
  KRO_TEXTURE_STATES "[END]\n"

constexpr char kBumpWorld[] = KRO_BUMP_TEXT(KRO_TWO, KRO_AT_MOST_ONE KRO_SQUARED, "");
constexpr char kBumpAdded[] = KRO_BUMP_TEXT(KRO_DEUX, KRO_AT_MOST_ONE, KRO_AT_MOST_ONE);

// Skinned, light 1 only: Light2, Color2 and Attenuation2 are declared and unused.
constexpr char kWeighted[] =
    KRO_FORMAT_SKINNED "[DEFINES]\n" KRO_BUMP_CONSTANTS(KRO_DEUX) KRO_PALETTE KRO_BUMP_PARAMETERS KRO_BUMP_MACROS
    "[TECHNIQUE]	Shaders\n[PASS0]\n	[POSITION]\n" KRO_BUMP_PLACE_SKINNED KRO_TANGENT_FRAME "	[DIFFUSE]\n"
    KRO_BUMP_LIGHT("Light", "Attenuation") KRO_AT_MOST_ONE "		oDiffuse = Ambient + Color * s;\n"
    KRO_TANGENT_LIGHT("e") "	[SPECULAR]\n		oSpecular = half - half * e;\n" KRO_SURFACE_MAPPING R"(	[SHADER]
		Out = sample(0,Tex0);
		b = sample(1,Tex0);
		Out = mul(Out,Diffuse);
		b = dotbx2(b,Specular);
		Out = mul(Out,b);
)" KRO_PIXEL_SHADER_STATES "[TECHNIQUE]	Dot3\n[PASS0]\n	[POSITION]\n" KRO_BUMP_PLACE_SKINNED "	[DIFFUSE]\n"
    KRO_BUMP_LIGHT("Light", "Attenuation") KRO_AT_MOST_ONE "		oDiffuse = Ambient + half.x * Color * s;\n"
    KRO_SURFACE_MAPPING KRO_TEXTURE_STATES KRO_DOT3_BUMP_PASS(KRO_BUMP_PLACE_SKINNED)
    "[TECHNIQUE]	All cards\n[PASS0]\n	[POSITION]\n" KRO_BUMP_PLACE_SKINNED "	[DIFFUSE]\n"
    KRO_BUMP_LIGHT("Light", "Attenuation") KRO_AT_MOST_ONE "		oDiffuse = Ambient + Color * s;\n"
    KRO_SURFACE_MAPPING KRO_TEXTURE_STATES "[END]\n";

// ---- The TEXBUMPLIGHTDIR family: a projected light through the bump map, added ----

#define KRO_TBL_DEFINES                                                                                \
  "[DEFINES]\n	CONST half=0.5,0.5,0.5,0.0;\n	CONST one=1.0,1.0,1.0,1.0;\n	CONST up=0.0,-1.0,0.0;\n"     \
  "	CONST tt1=-1.0,0.0,0.0;\n	CONST tt2=1.0,0.0,0.0;\n	CONST mini=0.1,0.0,0.0;\n"                       \
  "	CONST SMALLF=0.99,-0.99;\n	PSCONST h=0.5;\n	MATRIX WORLD;\n	MATRIX VIEWPROJ;\n	VECTOR Light;\n"      \
  "	VECTOR Attenuation;\n	VECTOR Color;\n	VECTOR Scale;\n	VECTOR ScaleDir;\n	VECTOR MinW;\n"             \
  "	TEXTURE Tex;\n	TEXTURE Bump;\n	TEXTURE Diff;\n	TEXTURE Vects;\n"

#define KRO_TBL_DIFFUSE "	[DIFFUSE]\n" KRO_INTENSITY "		oDiffuse = w.z * Color;\n"
#define KRO_TBL_DIFFUSE_MIRRORED "	[DIFFUSE]\n" KRO_INTENSITY_MIRRORED "		oDiffuse = w.z * Color;\n"

// The offset d from the light (or its mirrored point) into q and 1 + |s| into k.
#define KRO_TBL_OFFSET(d) "		q = " d ";\n		k = abs(s);\n		k = SCALAR_ONE + k;\n"
#define KRO_TBL_OFFSET_MIRRORED(d) KRO_MIRROR_POINT "		q = " d ";\n		k = SCALAR_ONE + m;\n"
// (d.T, d.B) k into e.xy.
#define KRO_TBL_FRAME "		B = N ^ T;\n		B = normalise(B);\n		e.x = (q | T);\n		e.y = (q | B);\n		e = e * k;\n"
// 0.5 + scale e into the output's x and y.
#define KRO_TBL_COORDS(out, scale)                                                                \
  "		B.x = half.x + " scale ".x * e.x;\n		B.y = half.y + " scale ".y * e.y;\n		" out ".x = B.x;\n" \
  "		" out ".y = B.y;\n"

#define KRO_TBL_ADD_STATES(zwrite) \
  "		Blend					True\n		SrcBlend				One\n		DstBlend				One\n		ZBuffer					True\n		ZBufferWrite			" zwrite "\n"
#define KRO_TBL_MULTIPLY_STATES(zwrite) \
  "		Blend					True\n		SrcBlend				DstColor\n		DstBlend				One\n		ZBuffer					True\n		ZBufferWrite			" zwrite "\n"
// Tex x diffuse on stage 0, x Diff at the light coordinates on stage 1.
#define KRO_TBL_TWO_STAGE_STATES(zwrite)                                                          \
  "\t[RENDER_STATE]\n" \
  "\t\tTexture[0]\t\t\t\tTex\n" \
  "\t\tTexture[1]\t\t\t\tDiff\n" \
  "\t\tAddressU[0]\t\t\t\tRepeat\n" \
  "\t\tAddressV[0]\t\t\t\tRepeat\n" \
  "\t\tAddressU[1]\t\t\t\tClamp\n" \
  "\t\tAddressV[1]\t\t\t\tClamp\n" \
  "\t\tColorOp[0]\t\t\t\tModulate\n" \
  "\t\tColorArg1[0]\t\t\tTexture\n" \
  "\t\tColorArg2[0]\t\t\tDiffuse\n" \
  "\t\tAlphaOp[0]\t\t\t\tDisable\n" \
  "\t\tColorOp[1]\t\t\t\tModulate\n" \
  "\t\tColorArg1[1]\t\t\tTexture\n" \
  "\t\tColorArg2[1]\t\t\tCurrent\n" \
  "\t\tAlphaOp[1]\t\t\t\tDisable\n" \
  "\t\tColorOp[2]\t\t\t\tDisable\n" \
  "\t\tAlphaOp[2]\t\t\t\tDisable\n" \
  "\t\tTextureCoordinate[0]\tTexCoo0\n" \
  "\t\tTextureCoordinate[1]\tTexCoo1\n" KRO_TBL_ADD_STATES(zwrite)
#define KRO_TBL_ONE_STAGE_STATES(texture, address)                                                \
  "	[RENDER_STATE]\n		Texture[0]				" texture "\n		AddressU[0]				" address "\n		AddressV[0]				" address \
  "\n" "\t\tColorOp[0]\t\t\t\tModulate\n" \
  "\t\tColorArg1[0]\t\t\tTexture\n" \
  "\t\tColorArg2[0]\t\t\tDiffuse\n" \
  "\t\tAlphaOp[0]\t\t\t\tDisable\n" \
  "\t\tColorOp[1]\t\t\t\tDisable\n" \
  "\t\tAlphaOp[1]\t\t\t\tDisable\n" \
  "\t\tTextureCoordinate[0]\tTexCoo0\n"

// A whole text: `place` the position section's placement, `diffuse` the
// intensity section, `offset(d)` the offset block, `zwrite` the depth write.
#define KRO_TBL_TEXT(format, defines, place, diffuse, offset, towards, away, zwrite)                      \
  format defines KRO_BUMP_MACROS "[TECHNIQUE]	Shaders\n[PASS0]\n	[POSITION]\n" place KRO_LIGHT_PLANE     \
  diffuse KRO_SURFACE_MAPPING "	[MAPPING1]\n" offset(towards) KRO_TBL_FRAME                              \
  KRO_TBL_COORDS("oTexture1", "Scale") "	[MAPPING2]\n		oTexture2 = iTexture0;\n	[MAPPING3]\n"           \
  KRO_TBL_COORDS("oTexture3", "ScaleDir") "\t[SHADER]\n" \
  "\t\tOut = sample(0,Tex0);\n" \
  "\t\tl = sample(1,Tex1);\n" \
  "\t\tb = sample(2,Tex2);\n" \
  "\t\tv = sample(3,Tex3);\n" \
  "\t\tl = mul(l,Diffuse);\n" \
  "\t\tOut = mul(Out,l);\n" \
  "\t\tb = dotofbx2(b,v);\n" \
  "\t\tOut = mul(Out,b);\n" \
  "\t[RENDER_STATE]\n" \
  "\t\tTexture[0]\t\t\t\tTex\n" \
  "\t\tTexture[1]\t\t\t\tDiff\n" \
  "\t\tTexture[2]\t\t\t\tBump\n" \
  "\t\tTexture[3]\t\t\t\tVects\n" \
  "\t\tAddressU[0]\t\t\t\tRepeat\n" \
  "\t\tAddressV[0]\t\t\t\tRepeat\n" \
  "\t\tAddressU[1]\t\t\t\tClamp\n" \
  "\t\tAddressV[1]\t\t\t\tClamp\n" \
  "\t\tAddressU[2]\t\t\t\tRepeat\n" \
  "\t\tAddressV[2]\t\t\t\tRepeat\n" \
  "\t\tAddressU[3]\t\t\t\tClamp\n" \
  "\t\tAddressV[3]\t\t\t\tClamp\n" \
  "\t\tMin[0]\t\t\t\t\tLinear\n" \
  "\t\tMag[0]\t\t\t\t\tLinear\n" \
  "\t\tMin[1]\t\t\t\t\tLinear\n" \
  "\t\tMag[1]\t\t\t\t\tLinear\n" \
  "\t\tMin[2]\t\t\t\t\tLinear\n" \
  "\t\tMag[2]\t\t\t\t\tLinear\n" \
  "\t\tMin[3]\t\t\t\t\tLinear\n" \
  "\t\tMag[3]\t\t\t\t\tLinear\n" KRO_TBL_ADD_STATES(zwrite)                                                                             \
  "[TECHNIQUE]	Dot3\n[PASS0]\n	[POSITION]\n" place KRO_LIGHT_PLANE diffuse KRO_SURFACE_MAPPING            \
  "	[MAPPING1]\n" offset(away) KRO_TBL_FRAME KRO_TBL_COORDS("oTexture1", "Scale")                         \
  KRO_TBL_TWO_STAGE_STATES(zwrite) "[PASS1]\n	[MAPPING1]\n" offset(away) KRO_TBL_FRAME                    \
  KRO_TBL_COORDS("oTexture1", "ScaleDir") "\t[RENDER_STATE]\n" \
  "\t\tTexture[0]\t\t\t\tBump\n" \
  "\t\tTexture[1]\t\t\t\tVects\n" \
  "\t\tColorOp[0]\t\t\t\tSelectArg1\n" \
  "\t\tColorArg1[0]\t\t\tTexture\n" \
  "\t\tAlphaOp[0]\t\t\t\tDisable\n" \
  "\t\tColorOp[1]\t\t\t\tDot3\n" \
  "\t\tColorArg1[1]\t\t\tTexture\n" \
  "\t\tColorArg2[1]\t\t\tCurrent\n" \
  "\t\tAlphaOp[1]\t\t\t\tDisable\n" \
  "\t\tColorOp[2]\t\t\t\tDisable\n" \
  "\t\tAlphaOp[2]\t\t\t\tDisable\n" \
  "\t\tTextureCoordinate[0]\tTexCoo0\n" \
  "\t\tTextureCoordinate[1]\tTexCoo1\n" KRO_TBL_MULTIPLY_STATES(zwrite)                                                                        \
  "[TECHNIQUE]	Multitexture\n[PASS0]\n	[POSITION]\n" place KRO_LIGHT_PLANE diffuse KRO_SURFACE_MAPPING    \
  "	[MAPPING1]\n" offset(away) KRO_TBL_FRAME KRO_TBL_COORDS("oTexture1", "Scale")                         \
  KRO_TBL_TWO_STAGE_STATES(zwrite) "[TECHNIQUE]	All Cards\n[PASS0]\n	[POSITION]\n" place KRO_LIGHT_PLANE  \
  "	[DIFFUSE]\n		oDiffuse = one;\n" KRO_SURFACE_MAPPING KRO_TBL_ONE_STAGE_STATES("Tex", "Repeat")          \
  KRO_TBL_ADD_STATES(zwrite) "[PASS1]\n" diffuse "	[MAPPING0]\n" offset(away) KRO_TBL_FRAME               \
  KRO_TBL_COORDS("oTexture0", "Scale") KRO_TBL_ONE_STAGE_STATES("Diff", "Clamp")                          \
  KRO_TBL_MULTIPLY_STATES(zwrite) "[END]\n"

constexpr char kTexBumpLightDir[] =
    KRO_TBL_TEXT(KRO_FORMAT, KRO_TBL_DEFINES, KRO_PLACE_WORLD, KRO_TBL_DIFFUSE, KRO_TBL_OFFSET, "Light - tmp",
                 "tmp - Light", "False");
constexpr char kTexBumpLightDirMirrored[] =
    KRO_TBL_TEXT(KRO_FORMAT, KRO_TBL_DEFINES KRO_MIRROR_PARAMETERS, KRO_PLACE_WORLD, KRO_TBL_DIFFUSE_MIRRORED,
                 KRO_TBL_OFFSET_MIRRORED, "q - tmp", "tmp - q", "False");
constexpr char kTexBumpLightDirWeighted[] =
    KRO_TBL_TEXT(KRO_FORMAT_SKINNED, KRO_TBL_DEFINES KRO_PALETTE, KRO_PLACE_SKINNED, KRO_TBL_DIFFUSE,
                 KRO_TBL_OFFSET, "Light - tmp", "tmp - Light", "True");

}  // namespace

const char* surfaceEffectText(int32_t slot) {
  // By slot; slot 13 holds no effect.
  static const char* const kTexts[kEffectSlotCount] = {
      kTexBumpLightDir,  kTexBumpLightDirWeighted, kTexBumpLightDirMirrored, kReflection,
      kBumpAdded,        kBumpWorld,               kLightDir,                kLightDirStart,
      kLightDirMirrored, kLightDirStartMirrored,   kLightDirWeighted,        kLightDirStartWeighted,
      kTextureOnly,      nullptr,                  kWeighted,                kTexOnlyWeighted,
      kShadowsWeighted,  kShadowsInside,           kVoid,
  };
  if (slot < 0 || slot >= kEffectSlotCount || kTexts[slot] == nullptr) return "";
  return kTexts[slot];
}

}  // namespace kro
