// World: the one scene of the engine. A single static instance (the global
// `world`) lives for the whole run; every scene empties it, the scene reader
// fills it, the post-load build and the scene draw work on it. Fields, in
// their declared order, carry the defaults a new World starts with.
#pragma once

#include <cstdint>
#include <cstdio>
#include <unordered_map>

#include "foundation/linked_list.h"
#include "foundation/math/matrix4.h"
#include "foundation/math/vec.h"
#include "geometry/bsp/shadow_bsp.h"
#include "geometry/modelling/mesh_accumulator.h"
#include "geometry/tolerances.h"
#include "render/render_callback_set.h"
#include "world/left_out_notices.h"
#include "world/lightmaps/material_image.h"
#include "world/scene_file_header.h"
#include "world/shadow_edge.h"
#include "world/skeleton/bone_segment.h"
#include "world/world_objects.h"

namespace kro {

class Renderer;
struct SceneAnimation;  // the scene player's animation record

constexpr int32_t kMaxWorldObjects = 2048;
constexpr int32_t kMaxMaterials = 128;
constexpr int32_t kMaxBoneSegments = 128;
constexpr int32_t kEffectSlotCount = 19;
constexpr int32_t kPoolVertices = 900000;
constexpr int32_t kPoolFaces = 300000;
constexpr int32_t kWorkBufferBytes = 262144;
constexpr int32_t kSceneTextBytes = 4096;
constexpr int32_t kScriptTextBytes = 131072;
constexpr int32_t kCachePathBytes = 1024;
// A light slot naming the directional light (the sun).
constexpr int32_t kSunLight = -666;
// The lightmap size the free functions put back.
constexpr int32_t kDefaultLightmapSize = 16;
constexpr int32_t kBackBufferRenderTarget = 13;

using ProgressCallback = void (*)(const char* stage, float fraction);

// The direction the sun's light travels by default: from above.
Vec3 defaultSunDirection();

class World {
 public:
  // View, camera and frame values
  float sceneWeldTolerance = 1e-5f;
  float lightWeldTolerance = 1e-5f;
  Vec3 cameraEye{};
  Vec3 cameraTarget{};
  int32_t savedRenderTarget = kBackBufferRenderTarget;
  int32_t rendererModeWord = 0;

  // Values of the scene file kept for the writer
  uint32_t sceneValueA = 0;
  uint32_t sceneValueB = 0;
  uint8_t* extraBlock = nullptr;  // malloc, owned

  // Skin-binding work state
  BoneSegment boneSegments[kMaxBoneSegments]{};
  Vec3 closestSegmentPoint{};
  int32_t boneSegmentCount = 0;
  float backgroundColour[3]{};
  int32_t backgroundTexture = 1023;
  uint8_t skinAllBones = 0;
  int32_t appendLoad = 0;

  // Light colours and global scales
  Vec4 sunColour2{0.35f, 0.35f, 0.8f, 1.0f};
  Vec4 ambientColour{0.07f, 0.05f, 0.15f, 1.0f};
  Vec4 ambientColourCopy{0.07f, 0.05f, 0.15f, 1.0f};
  float sunColour[4]{1.0f, 1.0f, 0.9f, 0.0f};  // the fourth is only carried
  Vec3 sunDirection = defaultSunDirection();
  float sceneVector[4]{};
  float distanceScale = 12.0f;
  uint8_t skinMode = 1;
  Renderer* renderer = nullptr;  // set by the scene-system reset
  int32_t lightmapSize = kDefaultLightmapSize;
  uint8_t noShadowSplit = 0;
  MeshAccumulator accumulator;  // works in the two pools
  SceneFileHeader header{};

  // Materials
  MaterialImage materialTextures[kMaxMaterials]{};
  MaterialImage materialBumpMaps[kMaxMaterials]{};

  // Counts and links
  int32_t lightCount = 0;  // lights the scene file brought
  int32_t objectCount = 0;
  int32_t addedCount = 0;
  int32_t lightmapsOn = 1;
  char* savePath = nullptr;
  uint8_t saveWriteLayers = 0;
  uint32_t saveEncodeTextures = 0;
  uint8_t savePackLightmaps = 0;
  uint32_t saveFlags = 0;
  // Called after each lightmap block the scene writer writes; nothing in the
  // engine sets it.
  void (*blockWrittenCallback)() = nullptr;

  SceneAnimation* animBlock = nullptr;
  uint8_t animBlockLoaded = 0;

  // The world objects and the added objects, each record owning what it holds.
  WorldObject objects[kMaxWorldObjects];
  AddedObject addedObjects[kMaxWorldObjects];

  // Release switches and build state
  int32_t freeObjects = 1;
  int32_t freeAdded = 1;
  int32_t freeLights = 1;
  int32_t freeExtra = 1;
  int32_t freeTextures = 1;
  int32_t lightMode = 0;
  int32_t buildStepCounter = 0;
  float vertexAlpha = 1.0f;
  Matrix4 viewMatrix;  // identity from the constructor

  // Shadow trees and set-up lists
  LightShadowSets lightShadows[kMaxWorldObjects];  // by light
  ShadowBsp sceneShadowBsp;
  LinkedList<ShadowEdge> edgeList;
  uint8_t* workBuffer = nullptr;  // kWorkBufferBytes, kept until exit

  // Camera, scene parameters and lighting switches
  int32_t orbitAngleX = 0;
  int32_t orbitAngleY = -512;
  float orbitDistance = 500000.0f;
  ProgressCallback progressCallback = nullptr;
  int32_t focusIndex = -1;
  int32_t carriedCameraValue = -1;  // carried from the scene file to the writer
  int32_t lightingEnabled = 0;
  int32_t carriedSceneValues[2]{};  // carried from the scene file to the writer
  int32_t phongTexture = -1;
  int32_t sceneBspMode = -1;
  int32_t reflectionTarget = 38;
  int32_t subdivideLayers = 0;
  BranchPair branches[kMaxWorldObjects]{};
  int32_t branchCount = 0;
  int32_t lightModeValue = 1;
  int32_t scriptParams[16]{};
  VertexBufferContainer* effectSlots[kEffectSlotCount]{};  // kept for the whole run
  float lightRangeScale = 1.0f;
  float objectDrawFloat = 4.0f;
  int32_t* randomTable = nullptr;  // 128 x 128, new[], built once per run
  int32_t lightmapFullSize = 0;
  int32_t reflectionCopies = 1;
  int32_t lightmapReduced = 0;
  int32_t sunSampling = 1;
  int32_t uvMapOption = 0;
  int32_t bumpSunTextures = 0;
  int32_t drawAddedObjects = 1;
  int32_t lightmapCacheOn = 0;
  int32_t forceMaterialAlpha = 0;
  char cachePath[kCachePathBytes]{};
  int32_t cacheState = 1;
  int32_t materialAlpha[kMaxMaterials];  // 100 each from the constructor
  int32_t singleLayer = 0;
  RenderCallbackSet sceneDrawCallbacks;  // reset by the constructor
  int32_t kind2Pass = 0;
  char sceneText[kSceneTextBytes]{};
  char scriptText[kScriptTextBytes]{};
  int32_t reflectionTexture = -1;
  int32_t plantBoxTest = 0;  // isPointFree tests the plants' boxes, not their shadow maps
  int32_t keepSettings = 0;
  uint8_t* blob = nullptr;
  uint32_t blobSize = 0;
  int32_t skipWorldPass = 0;
  int32_t sceneByte = 0;
  uint8_t* voxelGrid = nullptr;
  int32_t voxelDims[3]{-1, -1, -1};
  float voxelScale[3]{};   // cells per world unit
  float voxelOrigin[3]{};  // corner of cell (0, 0, 0)
  int32_t buildVertexBuffers = 1;
  // Set by nothing in the show: with appendLoad, a load takes no material
  // pictures and names texture 0 on every appended face.
  int32_t skipTextures = 0;
  int32_t precisionMode = 0;  // 1 while the loaded scene asked for the fine tolerances
  Tolerances tolerances;      // the loaded scene's, put in use by the load
  bool sceneLoadFailed = false;
  LeftOutNotices leftOutNotices;  // started by each scene load

  World();
  // The program's exit: the pools, workBuffer and randomTable. A World used
  // by a scene is emptied with freeAll first.
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // Options and setters
  void setOption(int32_t code);
  void setOptionCode(int32_t code);
  void setSavedRenderValue(int32_t value);
  void setObjectDrawFloat(float value);
  void setKind2Pass(uint8_t on);
  void setCamera(float ex, float ey, float ez, float tx, float ty, float tz);
  // Hands the skinned object's bone matrices to its effect before a draw of
  // world object i with world matrix w.
  void setSkinPalette(int32_t i, const Matrix4& w);

  // Scene draw
  // The whole World once for the camera at eye into the current target. The
  // caller has set the camera, the target and rendererModeWord; the draw only
  // narrows the world objects' visible flags. target, closingShadowPass and
  // reserved are not read.
  void drawScene(const Vec3& eye, const Vec3& target, float targetWidth, float targetHeight,
                 int32_t closingShadowPass, int32_t reserved, uint8_t collectMirrors, uint8_t shadowGroups,
                 uint8_t drawMirrors, int32_t secondaryLights);
  // The final draw-group callback of sceneDrawCallbacks: the bump draw's textures and
  // light colours for a group of (texture id, second texture id, light mask).
  static void setObjectColourParams(VertexBufferContainer* effect, int32_t textureId, int32_t textureId2,
                                    int32_t lightMask);
  // Marks the reflective kind-2 surfaces and puts their reflection into the
  // base matrix; true when the caller should draw the reflected world.
  bool drawKind2Prepass();
  // Stamps the depth of the reflective kind-2 surfaces (only with kind2Pass).
  void drawKind2Objects();
  // Adds the lights that added objects carry, with the stencil shadows of
  // nearby added objects when shadows is set.
  void drawBumpLightPass(uint8_t shadows);

  // Added-object draws (m, n: 16 floats each; bones: 9 matrices or null)
  void renderReflectiveAddedSkinned(int32_t i, const Vec3& p, const Matrix4& m, const Matrix4& n,
                                    int32_t excluded1, int32_t excluded2, int32_t targetSwitch,
                                    int32_t offsetAfter, const Matrix4* bones);
  void renderReflectiveAdded(int32_t i, int32_t light, const Vec3& p, const Matrix4& m, const Matrix4& n,
                             int32_t ignored1, int32_t environmentSwitch, int32_t ignored2, const Matrix4* bones);
  void drawReflectiveAddedSkinned(int32_t i, const Vec3& p, const Matrix4& m, const Matrix4& n, int32_t excluded1,
                                  int32_t excluded2, int32_t targetSwitch, int32_t offsetAfter);
  void drawReflectiveAdded(int32_t i, int32_t light, const Vec3& p, const Matrix4& m, const Matrix4& n,
                           int32_t ignored1, int32_t environmentSwitch, int32_t ignored2);
  // Added object i's shadow volume extruded from light with matrix.
  void drawObjectRecord(int32_t i, int32_t light, const Matrix4& matrix);
  // The world around added object i, looking towards e, into the current target.
  void renderEnvironmentView(const Vec3& e, int32_t i);

  // Skin binding (load time)
  // closestSegmentPoint := p projected on the line through a and b; 1 when
  // its parameter t lies in [0, 1), else 0 (a degenerate segment gives 0).
  int32_t projectOntoSegment(const Vec3& a, const Vec3& b, const Vec3& p);
  // Fills boneSegments for the bone's subtree; at the root it first poses the
  // skeleton (stored matrices with skinMode set, else its bones) and empties
  // the table. Segments past kMaxBoneSegments are dropped. The matrix is passed on unused.
  void walkBonesForSkin(Skeleton& skeleton, Bone* bone, Matrix4 matrix);
  // Binds every vertex of the mesh to one or two bones of the skeleton placed
  // by placement: bones[0..3], weights, flag (last face) and newIndex (1 for an
  // end segment). Leaves the placement inside the pivots and bindOnLoad 1.
  void bindSkinVertices(MeshObject* mesh, Skeleton& skeleton, Matrix4 placement);
  // Takes the skeleton's current pose as the one the skin is bound against
  // (its bind matrices) and refreshes the mesh's world transform.
  void measureBoneExtents(Skeleton& skeleton, Matrix4 placement, MeshObject* mesh, float factor);

  // The last scene load (formats/scene_read/scene_load.h) refused its file.
  bool lastLoadFailed() const { return sceneLoadFailed; }

  // Release
  void freeScene();
  void freeBeforeLoad(int32_t freeMaterials);
  void freeAll();
  void resetContents();
  // Every plant pair with its record and parameters; branchCount 0.
  void releasePlants();
  void releaseObjectResources();
  void freeObjectEffects(int32_t n);
  void finishLoad();

  // Material look-ups by the first matching face; -1 when none.
  int32_t findMaterialOfKind(const MeshObject& m) const;
  int32_t findFaceMaterialOfKind(const MeshObject& m) const;

  // Lightmap atlas of a new scene
  void createLightmapTextures();
  void createLightmapTexture();

  // Bump textures of material n from its w x h height bytes (kept by the
  // caller): the normal map, and as the switches say the sun-lit picture, the
  // blurred height and the horizon map. Sizes of 0 make none.
  void buildBumpMap(int32_t n, const uint8_t* height, int32_t w, int32_t h);
  // A flat 16 x 16 bump map for material n when its bump record is not in use.
  void ensureBumpMap(int32_t n);
  void ensureAllBumpMaps();
  // load 0 saves the pictures and bump maps of the materials in use to
  // cachePath and frees their pixels; otherwise loads them back and deletes
  // the file. -1 with no path, a file that cannot be written or read, one that
  // ends early (records unchanged) or a stored index that differs; 0 when the
  // cache is off or all went well.
  int32_t lightmapCache(int32_t load);

  // Lightmaps of world object i: eight atlas blocks per chart (colour layers
  // of the first three light slots' combinations and a direction block).
  void computeObjectLightmaps(int32_t i);
  // The 128 x 128 table of 700s and 0s of the sun's plant-shadow samples,
  // made on the first call of the run and kept.
  void buildRandomSampleTable();
  // Colour of the sunlight reaching point through mesh's tinted faces: the
  // texel of the last tinted face the segment point -> point - 100 sunDirection
  // crosses, each channel / 255; 0, 0, 0 when none. World positions of mesh.
  void tintShadowRay(MeshObject& mesh, const Vec3& point, float& red, float& green, float& blue);

  // Bounds, links and visibility
  bool objectsAdjacent(int32_t i, int32_t j);
  void buildLinks();
  // Link steps from current to target, or -1; the last neighbour that arrives
  // decides, not the shortest path.
  int32_t linkDistance(int32_t from, int32_t current, int32_t target, int32_t depth) const;
  void findLightRoom(int32_t light);
  void floodVisibility(int32_t from, int32_t current, int32_t depth, int32_t maxDepth);
  void markLinkedObjects(int32_t from, int32_t current, int32_t depth, int32_t maxDepth);
  void markObjectsNearLight(int32_t room, float x, float y, float z, float radius, int32_t maxDepth);
  void computeBoundsAndLinks();

  // Spatial queries
  int32_t objectContainingPoint(float x, float y, float z) const;
  int32_t findObjectAtPoint(float x, float y, float z);
  bool isPointFree(float x, float y, float z) const;
  bool plantShadesPoint(int32_t n, float x, float y, float z, float halfSize) const;
  bool plantBoxShadesPoint(int32_t n, float x, float y, float z, float halfSize) const;
  bool voxelFree(float x, float y, float z) const;
  bool objectBoxVisible(int32_t j, int32_t useFar) const;

  // Post-load build, one step per call: the scene-wide shadow tree (step 0),
  // then with lighting on each light's tree, each object's lightmaps and each
  // object's render layers. True once the build is complete.
  void resetBuildSteps();
  bool buildStep(int32_t step);
  bool buildNextStep();

  // Render layers of world object i: mode 1 splits its faces by the shadows of
  // its lights, any other mode makes one unsplit layer. What an earlier build
  // of i made is released first.
  void buildObjectLayers(int32_t i, int32_t mode);
  // Places added object i in the world and makes its containers and shadow
  // volume; what an earlier build of i made is released first.
  void buildAddedObject(int32_t i, int32_t mode);
  void buildAddedObjectDefault(int32_t i);
  // The mirror-side copy of layer mesh m (its faces above its mirror plane),
  // compiled; c itself when no copy is made. Sets m's effectFlag.
  VertexBufferContainer* buildLayerVertexBufferPlain(MeshObject* m, VertexBufferContainer* c);
  VertexBufferContainer* buildLayerVertexBufferBump(MeshObject* m, VertexBufferContainer* c);

  // Shadow trees: the scene-wide set for the sun and one set per light, built
  // from the merged occluders in the accumulator.
  void buildSceneShadowBsp(int32_t mode);
  // setFactor > 0 builds into the light's shadowBsp, else its spareShadowBsp.
  void buildLightShadowBsp(int32_t light, float setFactor, float radiusFactor);
  // Fills the accumulator with the occluders near the light at (x, y, z).
  void mergeObjectsNearLight(int32_t room, float x, float y, float z, float radius, int32_t maxDepth);
  // The outline loops of edgeList as side polygons along sunDirection, or
  // through the light at (x, y, z).
  void buildSceneEdgeFaceLists(LinkedList<BspPolygon>& list);
  void buildLightEdgeFaceLists(LinkedList<BspPolygon>& list, float x, float y, float z);
  // The first record of edgeList not yet used whose keyA is key; null if none.
  ShadowEdge* findEdgeNode(int32_t key);

 private:
  // Releases what a build of world object i's layers made.
  void releaseObjectLayers(int32_t i);
  // Releases what a build of added object i made.
  void releaseAddedBuild(int32_t i);
  // The first world object whose box holds p, else the one whose POS lies
  // nearest; -1 when there is none.
  int32_t containingWorldObject(const Vec3& p) const;
  // linkDistance with its answers for one target kept by (from, current,
  // depth): the walk visits every neighbour to depth 6, and the same
  // sub-walks recur for every object a light reaches.
  int32_t linkDistanceMemo(int32_t from, int32_t current, int32_t target, int32_t depth,
                           std::unordered_map<uint32_t, int32_t>& memo) const;
  // The object whose POS lies nearest to p, closer than 1e7; the first on a
  // tie; -1 when none.
  int32_t nearestObjectByPosition(const Vec3& p) const;
  // The room of a light at p for the light assignment.
  int32_t lightRoom(const Vec3& p) const;
  bool hasOpenAirNeighbour(int32_t i) const;
  // When c is open air: marks every unmarked open-air object whose POS lies
  // within 1.0 of c's box, or whose box holds c's POS within 1.0.
  void markOpenAirAround(int32_t c);
  // Appends an occluder's welded world copy; one that does not fit the pools
  // is left out with a log line naming object index.
  void appendOccluder(const MeshObject& mesh, float tolerance, int32_t index);
  // Regions, groups, outline edges and one tree per group into set; light is
  // null for the sun.
  void buildShadowGroups(ShadowBsp& set, const Vec3* light);
  // The side polygons of edgeList's loops (light null: along sunDirection).
  void buildEdgeFaceLists(LinkedList<BspPolygon>& list, const Vec3* light);
  // Frees texture id when it exists and creates it from the RGBA image.
  void replaceTexture(int32_t id, int32_t width, int32_t height, const uint8_t* pixels);
  // Releases the materials (item 7 of freeScene, without its final clearing).
  void releaseMaterials();
  // objectCount := 0 and every link record cleared: the links of an emptied
  // World would name objects that are gone.
  void forgetObjects();
  void setLightCountZero();
  // Nothing without a Renderer: a World that was never reset holds no textures.
  void freeTextureId(int32_t id);
};

// The lightmap edge to work with: powers of two from 4 to 128 (an N x N RGBA
// image must fit the work buffer); any other value counts as the default 16.
int32_t usableLightmapSize(int32_t n);

// The engine's one World, defined with the other singletons.
extern World world;

// World bounds of the mesh from its local vertex positions.
void computeObjectBounds(MeshObject& mesh);
// a is not b and a's POS lies strictly inside b's world bounds grown by margin.
bool positionInBounds(const MeshObject& a, const MeshObject& b, float margin);
// The segment from s to e crosses the quad q0..q3 (normal n) with its ends
// strictly on opposite sides of its plane; points on an edge (within
// pointTolerance) count as inside.
bool segmentCrossesQuad(const Vec3& s, const Vec3& e, const Vec3& q0, const Vec3& q1, const Vec3& q2,
                        const Vec3& q3, const Vec3& n, float pointTolerance);

// The N x N RGBA lightmap (N the World's usable lightmapSize) point-sampled
// to half or a quarter of its side, in the World's workBuffer, which is
// returned and stays valid until the next call.
uint8_t* halveLightmapLayer(const World& w, const uint8_t* image);
uint8_t* quarterLightmapLayer(const World& w, const uint8_t* image);
// 1-2-1 blur of a byte image in place; neighbours outside are left out, so
// borders darken.
void blurByteImage(uint8_t* image, int32_t width, int32_t height);

// The plant's prepared box: its level meshes 0..lastLevel scaled by 1.5 and
// moved to its position, with the box's centre; prepared := 1.
void prepareBranchBounds(BranchObject& plant);

// Applies the INIT lines of added object i's text (its shadow switch and its
// carried light). The third word is not read; the scene loader passes 0.
void applyAddedObjectInit(World& w, int32_t i, int32_t unused);

// Appends a point to a loop of points; returns the new record.
Vec3* appendShadowEdge(LinkedList<Vec3>& list, float x, float y, float z);
// Appends an outline edge record to a list of them; returns the new record.
ShadowEdge* appendShadowFace(LinkedList<ShadowEdge>& list, const ShadowEdge& edge);

}  // namespace kro
