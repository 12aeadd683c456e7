MATRIX matWorld;
MATRIX matViewProj;
VECTOR Light;
VECTOR Len;

TECHNIQUE T0
{
PASS P0
{
TwoSidedStencilMode = True;
CullMode = None;
StencilFunc = Always;
SrcBlend = Zero;
DestBlend = One;
AlphaBlendEnable = True;
ColorOp[0] = Disable;
AlphaOp[0] = Disable;
ZWriteEnable = False;
ShadeMode = Flat;
StencilRef = 0x1;
StencilMask = 0xffffffff;
StencilWriteMask = 0xffffffff;
StencilPass = Incr;
CCW_StencilPass = Decr;
ClipPlaneEnable = 0;
VertexShaderConstant4[0] = <matWorld>;
VertexShaderConstant4[4] = <matViewProj>;
VertexShaderConstant1[8] = <Light>;
VertexShaderConstant1[10] = <Len>;
VertexShaderConstant1[11] = { 0.0000f,1.0000f,0.0000f,0.0000f };
VertexShader =
decl
{
stream 0;
float v0[3];
float v3[3];
float v7[2];
}
asm
{
vs.1.1
m4x4 r0, v0, c0
sub r1, r0, c8
dp3 r2.x, r1, r1
rsq r2.x, r2.x
mul r1, r1, r2.x
mad r0, r1, c10, r0
m4x4 oPos, r0, c4
};
}
}
