// The Renderer: the one global rendering object. It owns the Direct3D device and
// what lives with it (targets, texture managers, built-in containers and effects,
// lights, matrices, the 2D batch) and the named settings that switch features.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/linked_list.h"
#include "foundation/math/matrix4.h"
#include "foundation/math/vec.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/effect.h"
#include "platform/win32/win32_types.h"
#include "render/containers/vertex_buffer_container.h"
#include "render/diagnostic_log.h"

namespace kro {

class MeshObject;
class TextureManager;
struct FixedObject;
struct RenderCallbackSet;
struct Tolerances;

// The answer for a setting that does not exist; readers that test "not 0"
// therefore treat a missing setting as on.
constexpr int32_t kMissingSetting = -666;
// The 2D batch: 512 pre-transformed triangles of 28-byte screen vertices.
constexpr int32_t kBatchTriangleLimit = 512;
constexpr size_t kScreenVertexStride = 28;
constexpr size_t kBatchBytes = kBatchTriangleLimit * 3 * kScreenVertexStride;
// No texture bound on a stage.
constexpr int32_t kNoTexture = -555;
constexpr int32_t kBackBufferTarget = 13;
constexpr int32_t kFirstOffscreenTarget = 38;
// Code 14 selects off-screen target 0 like code 38 but stays recorded as 14.
constexpr int32_t kOffscreenTargetAlias = 14;
constexpr int kOffscreenTargetCount = 10;
constexpr int kLightCount = 1024;
// nearestLight looks at the first 64 lights only.
constexpr int kNearestLightSearch = 64;
constexpr int kLightmapPageCount = 2048;
// drawMeshObject: replace the container's content instead of appending to it.
constexpr int32_t kDecalReplace = 0x10;
constexpr int kSettingNameSize = 64;

// One named integer setting. Names are shorter than 64 characters.
struct RenderSetting {
  char name[kSettingNameSize];
  uint32_t hash;  // hashName of the name
  int32_t value;
  int32_t spare;  // always 0
  uint8_t flag;   // always 1
};

// A setting a draw path reads often, looked up by name once and then kept
// while the renderer's list of settings keeps the same nodes; its value is
// read through the node, so a changed value is seen at once.
struct SettingLookup {
  const char* name;
  uint64_t listVersion = 0;  // the list the node was found in; 0: never looked
  const RenderSetting* setting = nullptr;
};

// One of the 1024 lights, as set; a reset of the device sets every used light
// again from these records.
struct LightRecord {
  Vec3 position;  // point position, or unit direction of a directional light
  Vec3 colour;    // written for point lights only
  float attenuation;
  float range;
  uint8_t type;   // 0 point, 1 directional
  int32_t enabled;
  float diffuse[4];
  float baseDiffuse[4];
  float specular[4];
  float effectVariable;  // handed to the world effects; nothing writes it
};

// One block of the lightmap atlas, named by its index in lightmapBlocks.
struct LightmapBlock {
  int32_t page;          // texture id in the lightmap texture manager
  int32_t unitX;         // cell position / 4, in whole lightmaps
  int32_t unitY;
  uint8_t* pixelCopy;    // last uploaded texels (4 bytes each) when kept; owned
  int32_t cellX;         // cell position % 4
  int32_t cellY;
  int32_t widthCells;
  int32_t heightCells;
};

// A lookup handle that leads to one texture manager.
struct TextureSource {
  TextureManager* manager;
  // The Direct3D texture of the manager's entry of id, null without an entry.
  IDirect3DTexture9* texture(int32_t id) const;
};

// Draw-group callbacks: the group's texture id, second texture id, lightmap id,
// second lightmap id and tag, each widened with its sign; slots 0 to 5 answer the
// texture id to bind, slot -1 is a filter whose 0 skips the group.
using GroupCallback = int32_t (*)(int32_t, int32_t, int32_t, int32_t, int32_t);

class Renderer {
 public:
  LinkedList<RenderSetting> settings;
  // Renewed whenever a node is added to or removed from settings, with a
  // number no list of any renderer had before, so a lookup kept from another
  // list or renderer is never taken as current.
  uint64_t settingsVersion = 0;
  // The point tolerance of the World drawing through this renderer, set by its
  // scene draw, for the effects that build frames from directions; the plain
  // value until a World draws.
  float pointTolerance = 1e-5f;
  int32_t currentTarget = kBackBufferTarget;
  int32_t textureIdOffset = 1;
  uint8_t stencilEnabled = 0;
  int32_t offscreenTargetCount = 0;
  uint8_t lightUsed[kLightCount] = {};
  LinkedList<LightmapBlock> lightmapBlocks;
  uint8_t specularEnabled = 1;
  int32_t textureIdOffset2 = 0;
  int32_t textureIdOffset3 = 0;
  int32_t statVertices = 0;
  int32_t statTriangles = 0;
  uint8_t* lightmapOccupancy[kLightmapPageCount] = {};
  int32_t textureIdBase = 0;
  int32_t textureIdBase2 = 0;
  int32_t targetSize[kOffscreenTargetCount] = {128, 256, 256, 256, 256, 256, 256, 256, 256, 256};
  uint8_t targetSizesSet = 0;
  GroupCallback groupCallbacks[7] = {};  // slots -1 to 5
  RenderCallbackSet* groupCallback8 = nullptr;
  TextureManager* textures = nullptr;
  TextureSource textureSources[3] = {};
  TextureManager* lightmapTextures = nullptr;
  TextureSource lightmapSources[3] = {};
  IDirect3DPixelShader9* combineShader = nullptr;
  IDirect3DVertexDeclaration9* tweenDeclaration = nullptr;
  IDirect3DVertexDeclaration9* tweenEffectDeclaration = nullptr;
  int32_t batchTriangles = 0;
  uint8_t* batchVertices = nullptr;
  ID3DXEffect* activeWorldEffect = nullptr;
  ID3DXEffect* validatedEffect = nullptr;
  ID3DXEffect* envMapEffect = nullptr;
  ID3DXEffect* envMapEffectLit = nullptr;
  ID3DXEffect* blendEffects[4] = {};
  ID3DXEffect* worldEffectA = nullptr;
  ID3DXEffect* worldEffectB = nullptr;
  ID3DXEffect* worldEffectC = nullptr;
  ID3DXEffect* shadowEffects[10] = {};
  uint8_t builtInEffectsCreated = 0;
  int32_t adapter = -1;
  int32_t displayMode = 0;
  D3DFORMAT backBufferFormat = D3DFMT_UNKNOWN;
  D3DFORMAT targetFormat = D3DFMT_UNKNOWN;
  D3DFORMAT targetDepthFormat = D3DFMT_UNKNOWN;
  D3DFORMAT modeFormats[3][2] = {};  // display and depth format: mode 1, mode 2, other modes
  IDirect3DTexture9* blackTexture = nullptr;
  IDirect3DTexture9* whiteTexture = nullptr;
  IDirect3DBaseTexture9* borrowedTextures[6] = {};
  IDirect3D9* direct3d = nullptr;
  IDirect3DDevice9* device = nullptr;
  IDirect3DTexture9* targetTextures[kOffscreenTargetCount] = {};
  IDirect3DSurface9* targetSurfaces[kOffscreenTargetCount] = {};
  IDirect3DSurface9* targetDepthSurfaces[kOffscreenTargetCount] = {};
  D3DVIEWPORT9 targetViewports[kOffscreenTargetCount] = {};
  IDirect3DSurface9* backBuffer = nullptr;
  IDirect3DSurface9* savedRenderTarget = nullptr;
  IDirect3DSurface9* savedDepthSurface = nullptr;
  D3DPRESENT_PARAMETERS presentParams = {};
  D3DVIEWPORT9 viewport = {};
  D3DVIEWPORT9 backBufferViewport = {};
  IDirect3DVertexBuffer9* quadBuffer = nullptr;
  IDirect3DVertexBuffer9* colourQuadBuffer = nullptr;
  int32_t stage0ColorOp = 4;
  int32_t stage1ColorOp = 4;
  HWND window = nullptr;
  HINSTANCE instance = nullptr;
  int32_t displayWidth = 1024;
  int32_t displayHeight = 768;
  float aspectFactor = 1.0f;
  float focalLength = 768.0f;
  float nearPlane = 0.1f;
  float farPlane = 3000.0f;
  uint8_t offscreenTargetsEnabled = 0;
  int32_t offscreenBaseSize = 256;
  LightRecord lights[kLightCount] = {};
  // Lights of the scene in use; setPointLight leaves it alone, so the World's
  // draws can place temporary lights past it.
  int32_t lightCount = 0;
  VertexBufferContainer* currentContainer = nullptr;
  VertexBufferContainer* meshContainer = nullptr;
  VertexBufferContainer builtInContainers[4];
  int32_t currentTexture[2] = {kNoTexture, kNoTexture};
  Matrix4 viewMatrix;
  Matrix4 worldMatrix;
  Matrix4 projectionMatrix;
  Matrix4 screenMatrix;
  Matrix4 worldBaseMatrix;
  float ambient[3] = {};
  VertexBufferContainer* effectOverride = nullptr;
  int32_t lightmapPageIndex = 0;
  int32_t lightmapPageSlots[16] = {};

  // Settings, then the defaults; the texture managers are made last.
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Named settings
  void initSettings();
  void clearSettings();
  RenderSetting* findSetting(const char* name);
  int32_t getSetting(const char* name);
  int32_t getSetting(SettingLookup& lookup);
  int32_t readSetting(const char* name);
  RenderSetting* addSetting(const char* name);
  int32_t* settingRef(const char* name);
  LinkedList<RenderSetting>::Node* appendSettingNode(const RenderSetting& record);
  void setDefaultSettings();

  // Frame, viewport, matrices and lights
  void setWindow(HWND newWindow);
  void setInstance(HINSTANCE newInstance);
  void setAspectFactor(float factor);
  void resetViewport();
  void beginFrame();
  void clearStencil();
  HRESULT present();
  void setWorldBaseMatrix(const float m[16]);
  void setWorldMatrix(const float m[16]);
  void setViewMatrix(const float m[16]);
  void setAmbient(float r, float g, float b);
  void setPointLight(int32_t index, Vec3 position, float r, float g, float b, float attenuation,
                     float range);
  void setDirectionalLight(int32_t index, Vec3 direction, float r, float g, float b);
  void enableLight(int32_t index);
  void disableLight(int32_t index);
  void setGroupCallback(int32_t slot, GroupCallback function);
  void setGroupCallback8(RenderCallbackSet* set);
  // Size of the current render target (off-screen targets are square).
  int32_t targetWidth() const;
  int32_t targetHeight() const;
  void freeAllTextures();
  bool textureExists(int32_t id);
  void freeTexture(int32_t id);
  int32_t textureWidth(int32_t id);
  int32_t textureHeight(int32_t id);
  void setTextureGroup(const char* group);
  const char* textureGroup();

  // Textures, render targets and camera
  // Creates the texture of id (0..2047) in the main manager: "X" adds a mip
  // chain, "Y" clamped addressing, sizes are lowered to "D". sourceBytes, when
  // known, refuses a picture shorter than its stated size.
  void createTexture(int32_t id, int32_t width, int32_t height, const uint8_t* pixels, int32_t sourceWidth,
                     int32_t sourceHeight, int32_t flags, size_t sourceBytes = SIZE_MAX);
  void createSquareTexture(int32_t id, int32_t size, const uint8_t* pixels, int32_t sourceSize, int32_t flags,
                           size_t sourceBytes = SIZE_MAX);
  // Binds id on stage 0 (flushing the 2D batch when the id changes) or stage 1;
  // -1 to -10 bind the off-screen targets.
  void setTexture(int32_t id);
  void setTexture2(int32_t id);
  void bindTexture(DWORD stage, int32_t id);
  // World and view to identity, the projection from focalLength, the aspect and the planes.
  void resetCamera();
  // A normal map for id from width x height 8-bit heights, neighbours wrapping.
  void createNormalMap(int32_t id, const uint8_t* heights, int32_t width, int32_t height, float strength);

  // 2D batch and screen quads
  void drawQuad2D(float x, float y, float w, float h, float tu0, float tv0, float tu1, float tv1, float r, float g,
                  float b);
  void drawQuadColor2D(float x, float y, float w, float h, float tu0, float tv0, float tu1, float tv1, float r,
                       float g, float b, float a);
  void addDepthQuad(float z, float rhw, float x, float y, float w, float h, float tu0, float tv0, float tu1,
                    float tv1, float r, float g, float b, float a);
  void addDepthQuadOpaque(float z, float rhw, float x, float y, float w, float h, float tu0, float tv0, float tu1,
                          float tv1, float r, float g, float b);
  // Queued in the batch when it exists, else drawn at once.
  void addQuad(float z, float rhw, float x, float y, float w, float h, float tu0, float tv0, float tu1, float tv1,
               uint32_t colour);
  void drawBackgroundQuad(int32_t x, int32_t y, float w, float h, float tu0, float tv0, float tu1, float tv1, float r,
                          float g, float b);
  void drawLine2D(float x1, float y1, float x2, float y2, float r, float g, float b);
  void flush2D();
  // Flushes the batch, returns to the back buffer, uploads the frame's dirty
  // rectangles of both texture managers and ends the scene.
  void endFrame();

  // Render-state categories
  // The one switch of device state and of the settings that mirror it.
  void setState(int32_t category, int32_t value);
  // Back to the back buffer saved when rendering left it for an off-screen
  // target; the saved surfaces' references are given back.
  void restoreBackBuffer();

  // Device creation and capabilities
  // 1 when the full-screen device exists, 0 when it cannot be made; a second
  // call resets the existing device to the new size.
  int32_t createFullscreenDevice(int32_t width, int32_t height, int32_t mode);
  // The windowed variant: 1, 0, or E_FAIL when the desktop mode cannot be read.
  int32_t createWindowedDevice(int32_t width, int32_t height, int32_t mode);
  // Target sizes, the four built-in containers and the two 16 x 16 textures.
  void createDeviceResources();
  // What the device offers (1 to 8), 0 or 1; 0 without a device.
  uint8_t capability(int32_t n);
  // Techniques of worldEffectA, worldEffectB and worldEffectC from the settings.
  void chooseTechniques();

  // Drawing a container
  // Draws currentContainer (nothing when it is null) by its draw groups, with
  // its own or effectOverride's effect, or plainly; the texture stages are put
  // back afterwards.
  void renderWithMaterial();

  // Device loss and reset
  // The per-frame guard: true when the scene has begun and the frame may be
  // drawn; false while lost, on errors and on the frame of a reset.
  bool checkLostDevice();

  // Lightmap pages and atlas
  // An empty 128 x 128 page texture of id (0..2047) with a fresh occupancy map.
  void createLightmapPage(int32_t id);
  // A 16 x 16 page of one colour, without an occupancy map.
  void fillLightmapSolid(int32_t id, float r, float g, float b);
  // Solid page 0, empty pages 1 to "B" and the reserved block of page 1.
  void resetLightmapAtlas(float r, float g, float b);
  // Solid pages 0 to 7 from the three colours and white, empty pages from 8 and
  // the reserved block of page 8.
  void resetLayeredLightmapAtlas(float r1, float g1, float b1, float r2, float g2, float b2, float r3, float g3,
                                 float b3);
  // The index of a new block of n x n cells (n = 1, 2 or 4); a full page opens
  // the next one. -1 when no page can hold the block.
  int32_t allocLightmapBlock(int32_t n);
  int32_t allocLightmapBlock4();
  // Writes a block's texels from width x height RGBA or RGB texels, keeping a
  // copy unless "V" is 0. Block indices outside the list write nothing.
  void uploadLightmapBlock(int32_t block, const uint8_t* rgba);
  void uploadLightmapBlockRGB(int32_t block, const uint8_t* rgb);
  void freeLightmapCopies();
  // Blocks, copies, page textures and occupancy maps all go.
  void freeLightmapAtlas();
  void freeLightmapOccupancy();

  // Mesh compiler
  // A new container (the caller destroys and deletes it) with one draw group
  // per key and face mark; null for a mesh without faces or that cannot be
  // compiled. table, when given, holds the lightmap blocks by index.
  VertexBufferContainer* compileMeshWith(MeshObject* mesh, uint32_t flags, LightmapBlock** table);
  VertexBufferContainer* compileMesh(MeshObject* mesh, uint32_t flags);

  // Shadow decals (render/decals/, a library above the mesh and physics code)
  // Writes into meshContainer the parts of the receiver's faces lit by the
  // light that the caster hides from it, as world-space triangles carrying the
  // receiver's texture and lightmap coordinates, one draw group per cell group.
  // kDecalReplace empties the container first; without it the decal goes after
  // the container's drawn vertices and indices. Draws nothing. A light outside
  // the table, no device, no meshContainer, no receiver mesh or a caster
  // without faces leave everything as it was. t holds the tolerances of the
  // cut: those of the light's volumes and their cut, the point one for the
  // caster's corners, the coarse one for the kept corners.
  void drawMeshObject(int32_t lightNumber, MeshObject* object, FixedObject* receiver, int32_t flags,
                      const Tolerances& t);

  // Four-texture combine pass
  // A screen quad of the stage-0 texture summed over four corner rectangles
  // of side 1 - t, weighted by the colour: one ps.1.4 pass when the device has
  // it, else four quads that the caller's blending adds up.
  void drawFourTextureQuad(float x, float y, float w, float h, float t, float r, float g, float b, float a);
};

// Byte sum of the text, each byte taken as 0 to 255.
uint32_t hashName(const char* text);

// Texture stage 1 off, its arguments back to texture over current: how a
// frame starts and how a container draw leaves it.
void disableStageOne(IDirect3DDevice9* device);

// The viewport mapping of screenMatrix: integer half sizes, depth range, origin.
Matrix4 screenMatrixFor(const D3DVIEWPORT9& viewport);

// The device light of a record, as setting and resetting a light send it:
// colours with alpha 0, black ambient.
D3DLIGHT9 deviceLight(const LightRecord& record);

// The nearest enabled light among lights 0 to 63 (lower index on a tie), -1 when none.
int32_t nearestLight(const Renderer& r, float x, float y, float z);
// The same, never answering the skipped index.
int32_t nearestOtherLight(const Renderer& r, int32_t skipped, float x, float y, float z);

// Capabilities of the device in use and how it processes vertices.
extern uint8_t capMultiTexture;
extern uint8_t capDot3;
extern uint8_t capPixelShader14;
extern uint8_t capBumpEnvMap;
extern uint8_t hardwareVertexProcessing;
// The first Renderer that entered a device creation and the first device made;
// containers created without a renderer or device take these.
extern Renderer* firstRenderer;
extern IDirect3DDevice9* firstDevice;

// The engine's Renderer, constructed before every other singleton.
extern Renderer renderer;

}  // namespace kro
