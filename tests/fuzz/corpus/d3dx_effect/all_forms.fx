TEXTURE Tex0;
TEXTURE Bump;
MATRIX matWorld;
VECTOR Light;
DWORD Flags;

TECHNIQUE Shaders
{
PASS P0
{
Texture[0] = <Tex0>;
Texture[1] = <Bump>;
ColorOp[1] = Modulate;
colorarg1[1] = TEXTURE;
DestBlend = invDestColor;
AlphaRef = 0x80;
ZEnable = ;
Zbias = 3;
TexCoordIndex[1] = 0;
TwoSidedStencilMode = True;
StencilMask = 0xffffffff;
CCW_StencilPass = Decr;
VertexShaderConstant4[0] = <matWorld>;
VertexShaderConstant1[4] = <Light>;
VertexShaderConstant1[5] = { 1.5700f,0.0000f,0.0000f,0.0000f };
VertexShader =
decl
{
}
asm
{
vs.1.1
dcl_position v0
dcl_texcoord0 v7
m4x4 oPos, v0, c0
mov oT0, v7
};
PixelShader =
asm
{
ps.1.4

def  c0, 0.5000,0.5000,0.5000,1.0000
texld r0,t0
mul r0,r0,c0
};
}
}
TECHNIQUE Fallback
{
PASS P0
{
ColorOp[0] = DotProduct3;
VertexShader = decl { stream 0; float v0[3]; ubyte v2[4]; d3dcolor v5[1]; } asm { vs.1.1
mov oPos, v0
mov oD0, v5
};
}
PASS P1
{
CullMode = Ccw;
ShadeMode = Flat;
}
}
TECHNIQUE Plain
{
PASS P0
{
ColorOp[0] = SelectArg1;
}
}
