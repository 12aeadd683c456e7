// The scene effect texts. Each places the vertex, takes the base texture as it
// stands and looks the environment up at 0.5 + 0.5 x the world normal's x and
// z (or, on screen, at the projected position); the pixel stage moves that
// lookup by the bump texture scaled by psone and multiplies the base texture
// by the environment colour.
#include "demo/scene_effect_texts.h"

namespace kro {

namespace {

// Shader texts that tint a mesh's base texture with an environment picture, and the table that
// hands them to the scenes. The vertex part passes the base texture coordinates in set 0 and an
// environment coordinate in set 1. The pixel part reads the bump texture with set 0, scales it by
// psone, combines it with set 1 and, after phase, reads the environment at the result. The number
// in sample is the Texture slot of RENDER_STATE (0 tex, 1 env, 2 bump), so the two must change
// together.
constexpr char kSceneEffectTextsBlendEnvEffect[] = R"([VERTEXFORMAT]
	XYZ BLEND NORMAL TEX0
[DEFINES]
	MATRIX WORLD;
	MATRIX WORLD2;
	MATRIX VIEWPROJ;
	CONST zero;
	CONST one=1.0,1.0,1.0,1.0;
	CONST half=0.5,0.25;
	TEXTURE tex;
	TEXTURE bump;
	TEXTURE env;
	PSCONST psone=0.2,0.2,0.1,1.0;
[TECHNIQUE]	Shaders
[PASS0]
	[POSITION]
		tPos=iWeights.x*iPos*4WORLD + iWeights.y*iPos*4WORLD2;
		tNorm=iWeights.x*iNorm*3WORLD + iWeights.y*iNorm*3WORLD2;
		oPos=tPos*4VIEWPROJ;
	[DIFFUSE]
		oDiffuse=one;
	[MAPPING0]
		oTexture0.x=iTexture0.x;
		oTexture0.y=iTexture0.y;
	[MAPPING1]
		oTexture1.x=half.x+half.x*tNorm.x;
		oTexture1.y=half.x+half.x*tNorm.z;
	[SHADER]
		r1 = coord(Tex1);
		r2 = sample(2,Tex0);
		r1.a = psone.a;
		r2 = r2 * psone;
		r2 = r2 + r1;
		phase;
		Out = sample(0,Tex0);
		r1 = sample(1,r2.rgb);
		Out = Out * r1;
	[RENDER_STATE]
		Blend					True
		SrcBlend				SrcAlpha
		DstBlend				InvSrcAlpha
		ShadeMode				Smooth
		Texture[0]				tex
		Texture[1]				env
		Texture[2]				bump
		Cull					Ccw
		ZBuffer					True
		ZBufferWrite			True
		TextureCoordinate[0]	TexCoo0
		Mip[0]					Linear
		Mip[1]					Linear
		Mip[2]					Linear
		Mag[0]					Linear
		Mag[1]					Linear
		Mag[2]					Linear
		Min[0]					Linear
		Min[1]					Linear
		Min[2]					Linear
[END]
)";

// The environment coordinate comes from the clip-space position u, before any divide by w, times
// 0.15 and with no offset: u.x = 2 gives 0.3. The bump value multiplies that coordinate instead of
// being added, so a texel of 0.5 gives 0.5 x 0.2 x 0.3 = 0.03, and a black texel reads the
// environment at 0, 0. Blending is off, so the result's alpha does not thin the surface.
constexpr char kBlendScreenEnvEffect[] = R"([VERTEXFORMAT]
	XYZ BLEND NORMAL TEX0
[DEFINES]
	MATRIX WORLD;
	MATRIX WORLD2;
	MATRIX VIEWPROJ;
	CONST zero;
	CONST one=1.0,1.0,1.0,1.0;
	CONST half=0.15,0.25;
	TEXTURE tex;
	TEXTURE bump;
	TEXTURE env;
	PSCONST psone=0.2,0.2,0.1,1.0;
[TECHNIQUE]	Shaders
[PASS0]
	[POSITION]
		tPos=iWeights.x*iPos*4WORLD + iWeights.y*iPos*4WORLD2;
		tNorm=iWeights.x*iNorm*3WORLD + iWeights.y*iNorm*3WORLD2;
		u=tPos*4VIEWPROJ;
		oPos=tPos*4VIEWPROJ;
	[DIFFUSE]
		oDiffuse=one;
	[MAPPING0]
		oTexture0.x=iTexture0.x;
		oTexture0.y=iTexture0.y;
	[MAPPING1]
		oTexture1.x=half.x*u.x;
		oTexture1.y=half.x*u.y;
	[SHADER]
		r1 = coord(Tex1);
		r2 = sample(2,Tex0);
		r1.a = psone.a;
		r2 = r2 * psone;
		r2 = r2 * r1;
		phase;
		Out = sample(0,Tex0);
		r1 = sample(1,r2.rgb);
		Out = Out * r1;
	[RENDER_STATE]
		Blend					False
		SrcBlend				SrcAlpha
		DstBlend				InvSrcAlpha
		ShadeMode				Smooth
		Texture[0]				tex
		Texture[1]				env
		Texture[2]				bump
		Cull					Ccw
		ZBuffer					True
		ZBufferWrite			True
		TextureCoordinate[0]	TexCoo0
		Mip[0]					Linear
		Mip[1]					Linear
		Mip[2]					Linear
		Mag[0]					Linear
		Mag[1]					Linear
		Mag[2]					Linear
		Min[0]					Linear
		Min[1]					Linear
		Min[2]					Linear
[END]
)";

constexpr char kSceneEffectTextsEnvEffect[] = R"([VERTEXFORMAT]
	XYZ NORMAL TEX0
[DEFINES]
	MATRIX WORLD;
	MATRIX VIEWPROJ;
	CONST zero;
	CONST one=1.0,1.0,1.0,1.0;
	CONST half=0.5,0.25;
	TEXTURE tex;
	TEXTURE bump;
	TEXTURE env;
	PSCONST psone=0.8,0.8,0.8,1.0;
[TECHNIQUE]	Shaders
[PASS0]
	[POSITION]
		tPos=iPos*4WORLD;
		tNorm=iNorm*3WORLD;
		oPos=tPos*4VIEWPROJ;
	[DIFFUSE]
		oDiffuse=one;
	[MAPPING0]
		oTexture0.x=iTexture0.x;
		oTexture0.y=iTexture0.y;
	[MAPPING1]
		oTexture1.x=half.x+half.x*tNorm.x;
		oTexture1.y=half.x+half.x*tNorm.z;
	[SHADER]
		r1 = coord(Tex1);
		r2 = sample(2,Tex0);
		r1.a = psone.a;
		r2 = r2 * psone;
		r2 = r2 + r1;
		phase;
		Out = sample(0,Tex0);
		r1 = sample(1,r2.rgb);
		Out = Out * r1;
	[RENDER_STATE]
		Blend					True
		SrcBlend				SrcAlpha
		DstBlend				InvSrcAlpha
		ShadeMode				Smooth
		Texture[0]				tex
		Texture[1]				env
		Texture[2]				bump
		Cull					Ccw
		ZBuffer					True
		ZBufferWrite			True
		TextureCoordinate[0]	TexCoo0
		Mip[0]					Linear
		Mip[1]					Linear
		Mip[2]					Linear
		Mag[0]					Linear
		Mag[1]					Linear
		Mag[2]					Linear
		Min[0]					Linear
		Min[1]					Linear
		Min[2]					Linear
[END]
)";

// Normals go through WORLDN and positions through WORLD, so both matrices must be set for each
// mesh. The base texture repeats 1.5 x 1.5 = 2.25 times across and 1.5 times down. A unit normal
// reaches only 0.35 to 0.65 of the environment (0.5 plus or minus 0.15) before the bump shift. No
// blend state is named here, unlike in the other texts.
constexpr char kSceneEffectTextsNormalMatrixEnvEffect[] = R"([VERTEXFORMAT]
	XYZ NORMAL TEX0
[DEFINES]
	MATRIX WORLD;
	MATRIX WORLDN;
	MATRIX VIEWPROJ;
	CONST zero;
	CONST one=1.0,1.0,1.0,1.0;
	CONST half=0.5,0.15,1.5;
	TEXTURE tex;
	TEXTURE bump;
	TEXTURE env;
	PSCONST psone=0.2,0.2,0.1,1.0;
[TECHNIQUE]	Shaders
[PASS0]
	[POSITION]
		tPos=iPos*4WORLD;
		tNorm=iNorm*3WORLDN;
		oPos=tPos*4VIEWPROJ;
	[DIFFUSE]
		oDiffuse=one;
	[MAPPING0]
		oTexture0.x=half.z*half.z*iTexture0.x;
		oTexture0.y=half.z*iTexture0.y;
	[MAPPING1]
		oTexture1.x=half.x+half.y*tNorm.x;
		oTexture1.y=half.x+half.y*tNorm.z;
	[SHADER]
		r1 = coord(Tex1);
		r2 = sample(2,Tex0);
		r1.a = psone.a;
		r2 = r2 * psone;
		r2 = r2 + r1;
		phase;
		Out = sample(0,Tex0);
		r1 = sample(1,r2.rgb);
		Out = Out * r1;
	[RENDER_STATE]
		ShadeMode				Smooth
		Texture[0]				tex
		Texture[1]				env
		Texture[2]				bump
		Cull					Ccw
		ZBuffer					True
		ZBufferWrite			True
		TextureCoordinate[0]	TexCoo0
		Mip[0]					Linear
		Mip[1]					Linear
		Mip[2]					Linear
		Mag[0]					Linear
		Mag[1]					Linear
		Mag[2]					Linear
		Min[0]					Linear
		Min[1]					Linear
		Min[2]					Linear
[END]
)";

}  // namespace

// The position is the index the scenes use, so the nulls hold the later texts in place and must
// not be closed up. A text left out at the end would silently become null, while one too many does
// not compile.
const char* const sceneEffectTexts[kSceneEffectTextCount] = {
    kSceneEffectTextsBlendEnvEffect, kBlendScreenEnvEffect, nullptr, nullptr, kSceneEffectTextsEnvEffect, nullptr, kSceneEffectTextsNormalMatrixEnvEffect,
    nullptr,         nullptr,
};

}  // namespace kro
