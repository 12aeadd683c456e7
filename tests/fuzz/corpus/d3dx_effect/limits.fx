VECTOR v;
DWORD d;
TECHNIQUE T0
{
PASS P0
{
AlphaRef = 2147483647;
StencilRef = -2147483648;
StencilMask = 4294967296;
Zbias = 536870912;
TexCoordIndex[1] = -1;
AlphaRef = <d>;
VertexShaderConstant1[95] = { 1e39f,nan,-1,536870912 };
VertexShaderConstant1[96] = <v>;
VertexShaderConstant4[2147483647] = <v>;
VertexShaderConstant1[-2147483648] = <v>;
Texture[2147483647] = <v>;
VertexShader =
asm
{
vs.1.1
def c95, 2147483647, -2147483648, 1e39, nan
mov a0.x, c95.x
mov oPos, c[a0.x + 2147483647]
mov oD0, c[536870912 + a0.x]
};
PixelShader =
asm
{
ps.1.4
def c7, 1e39, -1e39, nan, 0
texld r0, t0
mul r0, r0, c7
};
}
}
