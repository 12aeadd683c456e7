// The shared plant effects. Tube levels are lit by the vertex normal and get a
// Dot3 bump pass; card and leaf levels are blended by the texture's alpha. The
// bending effects place each vertex between WORLD and DISTORT by its first two
// blend weights, so the base of a plant stays put while its top sways. The
// vertex code reuses its few named variables: vs.1.1 has twelve temporaries.
#include "geometry/plants/plant_effects.h"

#include "render/containers/vertex_buffer_container.h"

namespace kro {

// Indexed by PlantEffect. The empty initialiser makes every slot null before any code runs, and
// createPlantEffects relies on that: null is its only sign that an effect still has to be made.
VertexBufferContainer* plantEffects[kPlantEffectCount] = {};

namespace {

// The tube effect's bump pass takes the light vector from the light towards the
// surface, the reverse of its lit pass; the plant scenes are lit for that sign.
const char kTubesText[] = R"([VERTEXFORMAT]
	XYZ NORMAL TEX0
[DEFINES]
	CONST zero;
	CONST up=0.0,-1.0,0.0,0.0;
	CONST med=0.5,0.5,0.5,0.5;
	TEXTURE Tex;
	TEXTURE Bump;
	MATRIX WORLD;
	MATRIX VIEWPROJ;
	VECTOR Light;
	VECTOR Ambient;
	VECTOR Color;
	VECTOR Camera;
[TECHNIQUE]	All cards
[PASS0]
	[POSITION]
		tPos=iPos*4WORLD;
		N=iNorm*3WORLD;
		oPos=tPos*4VIEWPROJ;
	[DIFFUSE]
		u=normalise(Light-tPos);
		s=max((u|N),zero);
		oDiffuse=Ambient+Color*s;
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
		Cull					Ccw
		ZBuffer					True
		ZBufferWrite			True
		TextureCoordinate[0]	TexCoo0
[PASS1]
	[POSITION]
		tPos=iPos*4WORLD;
		N=iNorm*3WORLD;
		oPos=tPos*4VIEWPROJ;
	[DIFFUSE]
		u=normalise(tPos-Light);
		T=tgt(up,N);
		T=normalise(T);
		B=N^T;
		s=zero;
		s.x=(u|T);
		s.y=(u|B);
		s.z=(u|N);
		oDiffuse=med+s;
	[MAPPING0]
		oTexture0=iTexture0;
	[RENDER_STATE]
		Texture[0]				Bump
		ColorOp[0]				Dot3
		ColorArg1[0]			Texture
		ColorArg2[0]			Diffuse
		AlphaOp[0]				Disable
		ColorOp[1]				Disable
		AlphaOp[1]				Disable
		Blend					True
		SrcBlend				DstColor
		DstBlend				One
		ZBuffer					True
		ZBufferWrite			False
		TextureCoordinate[0]	TexCoo0
[END]
)";

// The alpha stage passes the texture's alpha through unchanged, and the blend weighs the lit
// colour by it: at alpha 0.25 a pixel gets a quarter of the card's colour and three quarters of
// what was drawn before. A vertex facing away from the light has its negative dot product raised
// to zero and keeps Ambient alone. Culling drops back faces, so a card shows from both sides only
// because placeCards lays down a second one facing the other way.
const char kCardsText[] = R"([VERTEXFORMAT]
	XYZ NORMAL TEX0
[DEFINES]
	CONST zero;
	TEXTURE Tex;
	MATRIX WORLD;
	MATRIX VIEWPROJ;
	VECTOR Light;
	VECTOR Ambient;
	VECTOR Color;
	VECTOR Camera;
[TECHNIQUE]	All cards
[PASS0]
	[POSITION]
		tPos=iPos*4WORLD;
		N=iNorm*3WORLD;
		oPos=tPos*4VIEWPROJ;
	[DIFFUSE]
		u=normalise(Light-tPos);
		s=max((u|N),zero);
		oDiffuse=Ambient+Color*s;
	[MAPPING0]
		oTexture0=iTexture0;
	[RENDER_STATE]
		ShadeMode				Smooth
		Texture[0]				Tex
		ColorOp[0]				Modulate
		ColorArg1[0]			Texture
		ColorArg2[0]			Diffuse
		AlphaOp[0]				SelectArg1
		AlphaArg1[0]			Texture
		ColorOp[1]				Disable
		AlphaOp[1]				Disable
		Blend					True
		SrcBlend				SrcAlpha
		DstBlend				InvSrcAlpha
		Cull					Ccw
		ZBuffer					True
		ZBufferWrite			True
		TextureCoordinate[0]	TexCoo0
[END]
)";

// Weights 0.75 and 0.25 put a vertex a quarter of the way from its WORLD to its DISTORT place;
// they must sum to 1, or the position is scaled too. Order matters because u is reused: distorted
// position, distorted normal, then light direction, which SPECULAR still reads after DIFFUSE.
// There med+med*s packs -1..1 into 0..1 (-1 gives 0, 0 gives 0.5), and dotbx2 unpacks it. Dot3's
// PASS1 multiplies the drawn colour by one plus its own output, so 0.5 brightens it by half. Both
// passes must compute the same position, or their depths part.
const char kBendingTubesText[] = R"([VERTEXFORMAT]
	XYZ NORMAL BLEND TEX0
[DEFINES]
	CONST zero;
	CONST up=0.0,-1.0,0.0,0.0;
	CONST med=0.5,0.5,0.5,0.5;
	TEXTURE Tex;
	TEXTURE Bump;
	MATRIX WORLD;
	MATRIX DISTORT;
	MATRIX VIEWPROJ;
	VECTOR Light;
	VECTOR Ambient;
	VECTOR Color;
	VECTOR Camera;
[TECHNIQUE]	Shaders
[PASS0]
	[POSITION]
		tPos=iPos*4WORLD;
		u=iPos*4DISTORT;
		tPos=iWeights.x*tPos+iWeights.y*u;
		N=iNorm*3WORLD;
		u=iNorm*3DISTORT;
		N=iWeights.x*N+iWeights.y*u;
		oPos=tPos*4VIEWPROJ;
	[DIFFUSE]
		u=normalise(Light-tPos);
		s=max((u|N),zero);
		oDiffuse=Ambient+Color*s;
	[SPECULAR]
		T=tgt(up,N);
		T=normalise(T);
		B=N^T;
		s=zero;
		s.x=(u|T);
		s.y=(u|B);
		s.z=(u|N);
		oSpecular=med+med*s;
	[MAPPING0]
		oTexture0=iTexture0;
	[SHADER]
		Out=sample(0,Tex0);
		b=sample(1,Tex0);
		Out=mul(Out,Diffuse);
		b=dotbx2(b,Specular);
		Out=mul(Out,b);
	[RENDER_STATE]
		Texture[0]				Tex
		Texture[1]				Bump
		Mip[0]					Linear
		Mip[1]					Linear
		Blend					False
		ZBuffer					True
		ZBufferWrite			True
[TECHNIQUE]	Dot3
[PASS0]
	[POSITION]
		tPos=iPos*4WORLD;
		u=iPos*4DISTORT;
		tPos=iWeights.x*tPos+iWeights.y*u;
		N=iNorm*3WORLD;
		u=iNorm*3DISTORT;
		N=iWeights.x*N+iWeights.y*u;
		oPos=tPos*4VIEWPROJ;
	[DIFFUSE]
		u=normalise(Light-tPos);
		s=max((u|N),zero);
		oDiffuse=Ambient+Color*s;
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
		Cull					Ccw
		ZBuffer					True
		ZBufferWrite			True
		TextureCoordinate[0]	TexCoo0
[PASS1]
	[POSITION]
		tPos=iPos*4WORLD;
		u=iPos*4DISTORT;
		tPos=iWeights.x*tPos+iWeights.y*u;
		N=iNorm*3WORLD;
		u=iNorm*3DISTORT;
		N=iWeights.x*N+iWeights.y*u;
		oPos=tPos*4VIEWPROJ;
	[DIFFUSE]
		u=normalise(Light-tPos);
		T=tgt(up,N);
		T=normalise(T);
		B=N^T;
		s=zero;
		s.x=(u|T);
		s.y=(u|B);
		s.z=(u|N);
		oDiffuse=med+Color*s;
	[MAPPING0]
		oTexture0=iTexture0;
	[RENDER_STATE]
		Texture[0]				Bump
		ColorOp[0]				Dot3
		ColorArg1[0]			Texture
		ColorArg2[0]			Diffuse
		AlphaOp[0]				Disable
		ColorOp[1]				Disable
		AlphaOp[1]				Disable
		Blend					True
		SrcBlend				DstColor
		DstBlend				One
		ZBuffer					True
		ZBufferWrite			False
		TextureCoordinate[0]	TexCoo0
[TECHNIQUE]	All cards
[PASS0]
	[POSITION]
		tPos=iPos*4WORLD;
		u=iPos*4DISTORT;
		tPos=iWeights.x*tPos+iWeights.y*u;
		N=iNorm*3WORLD;
		u=iNorm*3DISTORT;
		N=iWeights.x*N+iWeights.y*u;
		oPos=tPos*4VIEWPROJ;
	[DIFFUSE]
		u=normalise(Light-tPos);
		s=max((u|N),zero);
		oDiffuse=Ambient+Color*s;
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
		Cull					Ccw
		ZBuffer					True
		ZBufferWrite			True
		TextureCoordinate[0]	TexCoo0
[END]
)";

// The bending arithmetic is the same as in the bending tube text, and a change to one belongs in
// the other: cards and tubes with equal weights must move alike, or leaves would part from their
// branches. Lighting comes after the blend, so it follows the bent position and normal. The format
// includes BLEND, so the meshes drawn with it must carry weights.
const char kBendingCardsText[] = R"([VERTEXFORMAT]
	XYZ NORMAL BLEND TEX0
[DEFINES]
	CONST zero;
	TEXTURE Tex;
	MATRIX WORLD;
	MATRIX DISTORT;
	MATRIX VIEWPROJ;
	VECTOR Light;
	VECTOR Ambient;
	VECTOR Color;
	VECTOR Camera;
[TECHNIQUE]	All cards
[PASS0]
	[POSITION]
		tPos=iPos*4WORLD;
		u=iPos*4DISTORT;
		tPos=iWeights.x*tPos+iWeights.y*u;
		N=iNorm*3WORLD;
		u=iNorm*3DISTORT;
		N=iWeights.x*N+iWeights.y*u;
		oPos=tPos*4VIEWPROJ;
	[DIFFUSE]
		u=normalise(Light-tPos);
		s=max((u|N),zero);
		oDiffuse=Ambient+Color*s;
	[MAPPING0]
		oTexture0=iTexture0;
	[RENDER_STATE]
		ShadeMode				Smooth
		Texture[0]				Tex
		ColorOp[0]				Modulate
		ColorArg1[0]			Texture
		ColorArg2[0]			Diffuse
		AlphaOp[0]				SelectArg1
		AlphaArg1[0]			Texture
		ColorOp[1]				Disable
		AlphaOp[1]				Disable
		Blend					True
		SrcBlend				SrcAlpha
		DstBlend				InvSrcAlpha
		Cull					Ccw
		ZBuffer					True
		ZBufferWrite			True
		TextureCoordinate[0]	TexCoo0
[END]
)";

}  // namespace

// The order must follow PlantEffect, since createPlantEffects uses one index for both the text and
// the container slot; swapping two entries would, for instance, draw tubes with the alpha-blended
// card effect. A new enumerator without a text here would leave a null entry.
const char* const kPlantEffectTexts[kPlantEffectCount] = {kTubesText, kCardsText, kBendingTubesText,
                                                          kBendingCardsText};

// Can be called before every plant build: once all slots are filled it does nothing. The renderer
// matters only for slots still empty; effects made earlier keep the one they were bound to.
void createPlantEffects(Renderer* renderer) {
  for (int i = 0; i < kPlantEffectCount; ++i) {
    // Tests for a container, not for a compiled effect, so a text that failed once is skipped here
    // as well.
    if (plantEffects[i] != nullptr) continue;
    VertexBufferContainer* const container = new VertexBufferContainer();
    // Neither of the next two calls takes a renderer, so the container has to be given it first.
    container->bindRenderer(renderer);
    container->makeDefaultCube();
    container->loadEffect(kPlantEffectTexts[i]);
    // Stored last and whatever the load gave, so a filled slot means that all the set-up calls
    // have returned. From here the slot owns the container, and level drawables only borrow it.
    plantEffects[i] = container;
  }
}

}  // namespace kro
