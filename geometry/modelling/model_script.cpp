// The modelling language's interpreter: one run over copies of up to four
// meshes, statement by statement, until END appends the current object to the
// caller's accumulator.
//
// Every run stays within a fixed budget: a primitive, subdivision or merge
// whose result would hold more than kRunVertexRoom vertices or kRunFaceRoom
// faces is refused before anything is made, so a program holds at most its
// input copies and a handful of meshes of that size, whatever it asks.
// BOOLEEN's pieces are bounded by the CSG's own record limit (a null result).
#include "geometry/geometry.h"
#include "geometry/mesh/primitive_shapes.h"
#include "geometry/modelling/model_script.h"

namespace kro {
namespace {

// The budget of a run: the room the object ADD may gather in, and the most
// any made mesh may hold.
constexpr int32_t kRunVertexRoom = 900000;
constexpr int32_t kRunFaceRoom = 300000;

constexpr int kRegisterCount = 4;
// Object slots: OBJ1..OBJ4, then the current object.
constexpr int kCurrentSlot = 4;
constexpr int kSlotCount = 5;
// An operand word that names no object slot.
constexpr int kNoSlot = -1;
// The CSG mode that keeps the pieces of the first mesh outside the second.
constexpr int32_t kCsgKeepOutside = 2;
// The signs of BOOLEEN's two CSG calls, signA and signB of X = (S1, S2) and
// then of Y = (S2, S1), by [operation is ADD][S1's radius above S2's].
constexpr float kBooleanSigns[2][2][4] = {
    {{+1, +1, +1, -1}, {+1, -1, +1, +1}},
    {{-1, +1, -1, -1}, {-1, -1, -1, +1}},
};
// The most arguments a statement reads: DIFFUSE's axis, lo, hi, Ca and Cb.
constexpr int kMaxArguments = 5;

bool fitsRun(int64_t vertices, int64_t faces) { return vertices <= kRunVertexRoom && faces <= kRunFaceRoom; }
bool fitsRun(const PrimitiveSize& size) { return fitsRun(size.vertices, size.faces); }

// The slot an object word names: a register, the current object for any
// word that is no operand, none for the other operands.
int objectSlot(const char* word) {
  const int32_t code = parseModelScriptOperand(word);
  if (code == kOperandNone) return kCurrentSlot;
  if (code >= kOperandObj1 && code <= kOperandObj4) return code - kOperandObj1;
  return kNoSlot;
}

bool isRegister(int32_t code) { return code >= kOperandA0 && code <= kOperandA3; }
bool isColour(int32_t code) { return code >= kOperandRgb0 && code <= kOperandRgb3; }

// The arguments a command reads in the float form; -1 for a command without one.
int floatArgumentCount(int32_t command) {
  switch (command) {
    case kCommandAdd:
    case kCommandSub:
    case kCommandMul:
    case kCommandDiv:
      return 2;
    case kCommandMov:
    case kCommandRadius:
      return 1;
    case kCommandNeg:
      return 0;
    default:
      return -1;
  }
}

// The arguments a command reads in the object form; -1 for a command without one.
int objectArgumentCount(int32_t command) {
  switch (command) {
    case kCommandCenter:
    case kCommandInverse:
    case kCommandTesselate:
    case kCommandNormalize:
    case kCommandReset:
      return 0;
    case kCommandPlane:
    case kCommandTesselateSelected:
    case kCommandDuplicate:
    case kCommandTagNt:
    case kCommandTexture:
      return 1;
    case kCommandSphere:
    case kCommandDuplicateSelected:
    case kCommandAdd:
    case kCommandBooleen:
      return 2;
    case kCommandCube:
    case kCommandCylinder:
    case kCommandPos:
    case kCommandRot:
      return 3;
    case kCommandDiffuse:
      return 5;
    default:
      return -1;
  }
}

struct Colour {
  float red, green, blue;
};

// The colour at d along the diffuse axis: a below lo, b above hi, blended in
// between.
Colour diffuseColour(const Colour& a, const Colour& b, float d, float lo, float hi) {
  if (d < lo) return a;
  if (d > hi) return b;
  // At lo = hi the blend would divide 0 by 0.
  if (hi == lo) return a;
  const float span = hi - lo;
  const float along = d - lo;
  return {a.red + (b.red - a.red) * along / span, a.green + (b.green - a.green) * along / span,
          a.blue + (b.blue - a.blue) * along / span};
}

class ModelScriptRun {
 public:
  ModelScriptRun(const char* program, const MeshObject* const (&inputs)[4], const Tolerances& t)
      : text(program), tolerances(t) {
    for (int k = 0; k < 4; ++k) slots[k] = inputs[k] != nullptr ? inputs[k]->clone() : nullptr;
  }
  ~ModelScriptRun() {
    for (MeshObject*& mesh : slots) releaseMesh(mesh);
  }
  ModelScriptRun(const ModelScriptRun&) = delete;
  ModelScriptRun& operator=(const ModelScriptRun&) = delete;

  // Runs the statements up to END and appends the current object to result;
  // a text that ends first appends nothing.
  void run(MeshAccumulator& result) {
    while (true) {
      if (!read(word)) return;
      if (parseModelScriptCommand(word.text) == kCommandEnd) break;
      const int32_t target = parseModelScriptOperand(word.text);
      if (!read(word)) return;
      if (isColour(target)) {
        if (!readArguments(2)) return;
        colours[target - kOperandRgb0] = {readModelScriptFloat(word.text), readModelScriptFloat(arguments[0].text),
                                          readModelScriptFloat(arguments[1].text)};
        continue;
      }
      const int32_t command = parseModelScriptCommand(word.text);
      if (isRegister(target)) {
        if (!readArguments(floatArgumentCount(command))) return;
        runFloatForm(registers[target - kOperandA0], command);
      } else {
        if (!readArguments(objectArgumentCount(command))) return;
        runObjectForm(target, command);
      }
    }
    for (int k = 0; k < kCurrentSlot; ++k) releaseMesh(slots[k]);
    MeshObject*& current = slots[kCurrentSlot];
    if (current != nullptr) {
      current->updateWorldTransform();
      result.appendWorldMesh(*current);
    }
  }

 private:
  bool read(ModelScriptToken& token) { return nextModelScriptToken(text, position, token); }

  // Reads count arguments; none for a command without a form (count -1).
  // False when the text ends first.
  bool readArguments(int count) {
    for (int k = 0; k < count; ++k) {
      if (!read(arguments[k])) return false;
    }
    return true;
  }

  // A number argument that may name a float register.
  float number(int k) const {
    const int32_t code = parseModelScriptOperand(arguments[k].text);
    return isRegister(code) ? registers[code - kOperandA0] : readModelScriptFloat(arguments[k].text);
  }
  float plainFloat(int k) const { return readModelScriptFloat(arguments[k].text); }
  int32_t plainInt(int k) const { return readModelScriptInt(arguments[k].text); }

  void runFloatForm(float& a, int32_t command) {
    switch (command) {
      case kCommandAdd:
        a = number(1) + number(0);
        break;
      case kCommandSub:
        a = number(0) - number(1);
        break;
      case kCommandMul:
        a = number(1) * number(0);
        break;
      case kCommandDiv:
        a = number(0) / number(1);
        break;
      case kCommandMov:
        a = number(0);
        break;
      case kCommandNeg:
        a = -a;
        break;
      case kCommandRadius: {
        const int s = objectSlot(arguments[0].text);
        if (s != kNoSlot && slots[s] != nullptr) a = static_cast<float>(slots[s]->boundingRadius());
        break;
      }
      default:
        break;
    }
  }

  void runObjectForm(int32_t target, int32_t command) {
    if (command == kCommandBooleen) {
      runBoolean(target);
      return;
    }
    int t = kNoSlot;
    if (target == kOperandNone) t = kCurrentSlot;
    if (target >= kOperandObj1 && target <= kOperandObj4) t = target - kOperandObj1;
    if (t == kNoSlot) return;
    MeshObject*& mesh = slots[t];
    switch (command) {
      case kCommandCube:
        makePrimitive(mesh, kBoxSize, [this](MeshObject& m) { m.makeBox(plainFloat(0), plainFloat(1), plainFloat(2)); });
        break;
      case kCommandSphere:
        makePrimitive(mesh, sphereSize(plainInt(1)),
                      [this](MeshObject& m) { m.makeSphere(plainFloat(0), plainInt(1)); });
        break;
      case kCommandPlane:
        makePrimitive(mesh, kPlaneSize, [this](MeshObject& m) { m.makePlane(plainFloat(0)); });
        break;
      case kCommandCylinder:
        makePrimitive(mesh, cylinderSize(plainInt(2)),
                      [this](MeshObject& m) { m.makeCylinder(plainFloat(0), plainFloat(1), plainInt(2)); });
        break;
      case kCommandDuplicate:
        duplicate(mesh);
        break;
      case kCommandDuplicateSelected:
        duplicateSelected(mesh);
        break;
      case kCommandAdd:
        merge(mesh);
        break;
      default:
        if (mesh != nullptr) edit(mesh, command);
        break;
    }
  }

  // The commands whose target must exist.
  void edit(MeshObject*& mesh, int32_t command) {
    switch (command) {
      case kCommandCenter:
        // Names the centroid, which no statement can read: nothing changes.
        break;
      case kCommandInverse:
        replace(mesh, mesh->invertedCopy());
        break;
      case kCommandTesselate:
        subdivide(mesh, mesh->faceCount, [&mesh] { return mesh->subdivide(); });
        break;
      case kCommandTesselateSelected: {
        const uint32_t mark = static_cast<uint32_t>(plainInt(0));
        int64_t chosen = 0;
        for (int32_t f = 0; f < mesh->faceCount; ++f) chosen += mesh->faces[f].mark == mark ? 1 : 0;
        subdivide(mesh, chosen, [&mesh, mark] { return mesh->subdivideMarked(mark); });
        break;
      }
      case kCommandNormalize:
        replace(mesh, mesh->normalisedCopy());
        break;
      case kCommandTagNt: {
        const int32_t texture = plainInt(0);
        for (int32_t f = 0; f < mesh->faceCount; ++f) {
          if (static_cast<int16_t>(mesh->faces[f].texture) == texture) mesh->faces[f].mark = 0;
        }
        break;
      }
      case kCommandReset:
        for (int32_t f = 0; f < mesh->faceCount; ++f) mesh->faces[f].mark = 0;
        break;
      case kCommandTexture:
        mesh->setFaceTexture(static_cast<uint16_t>(plainInt(0)));
        break;
      case kCommandPos:
        mesh->POS.set(plainFloat(0), plainFloat(1), plainFloat(2));
        break;
      case kCommandRot:
        mesh->ROT.set(plainFloat(0), plainFloat(1), plainFloat(2));
        break;
      case kCommandDiffuse:
        diffuse(*mesh);
        break;
      default:
        break;
    }
  }

  // T := made; the object T held before is released.
  static void replace(MeshObject*& mesh, MeshObject* made) {
    releaseMesh(mesh);
    mesh = made;
  }

  template <typename Fill>
  static void makePrimitive(MeshObject*& mesh, const PrimitiveSize& size, Fill fill) {
    if (!fitsRun(size)) return;
    MeshObject* const made = new MeshObject;
    fill(*made);
    replace(mesh, made);
  }

  // A subdivision splits `chosen` faces one-to-four and adds at most one
  // midpoint per edge of them.
  template <typename Split>
  static void subdivide(MeshObject*& mesh, int64_t chosen, Split split) {
    if (!fitsRun(int64_t{mesh->vertexCount} + 3 * chosen, int64_t{mesh->faceCount} + 3 * chosen)) return;
    replace(mesh, split());
  }

  void duplicate(MeshObject*& mesh) {
    const int s = objectSlot(arguments[0].text);
    if (s == kNoSlot || slots[s] == nullptr) return;
    replace(mesh, slots[s]->clone());
  }

  void duplicateSelected(MeshObject*& mesh) {
    const int s = objectSlot(arguments[0].text);
    if (s == kNoSlot || slots[s] == nullptr) return;
    replace(mesh, slots[s]->extractMarkedFaces(static_cast<uint32_t>(plainInt(1))));
  }

  // The object ADD: both sources in world coordinates, merged into a new mesh
  // at the origin. The gathering gets the room this merge needs, within the
  // run's budget, rather than the whole budget at once.
  void merge(MeshObject*& mesh) {
    const int s1 = objectSlot(arguments[0].text);
    const int s2 = objectSlot(arguments[1].text);
    if (s1 == kNoSlot || s2 == kNoSlot) return;
    int64_t vertices = 0;
    int64_t faces = 0;
    for (const int s : {s1, s2}) {
      if (slots[s] == nullptr) continue;
      vertices += slots[s]->vertexCount;
      faces += slots[s]->faceCount;
    }
    if (!fitsRun(vertices, faces)) return;
    MeshAccumulator work;
    work.attach(new MeshVertex[vertices], new MeshFace[faces], static_cast<int32_t>(vertices),
                static_cast<int32_t>(faces));
    for (const int s : {s1, s2}) {
      if (slots[s] == nullptr) continue;
      slots[s]->updateWorldTransform();
      work.appendWorldMesh(*slots[s]);
    }
    replace(mesh, work.buildMesh());
    work.releaseArrays();
  }

  // CSG of S1 and S2 both ways round, always keeping the outside pieces
  // (mode 2); the signs follow the operation and which operand is larger.
  // Each slot receives its operand's result re-triangulated, or nothing.
  void runBoolean(int32_t operation) {
    const int s1 = objectSlot(arguments[0].text);
    const int s2 = objectSlot(arguments[1].text);
    if (s1 == kNoSlot || s2 == kNoSlot || s1 == s2 || slots[s1] == nullptr || slots[s2] == nullptr) return;
    MeshObject& a = *slots[s1];
    MeshObject& b = *slots[s2];
    const float* signs = kBooleanSigns[operation == kOperandAdd][a.boundingRadius() > b.boundingRadius()];
    MeshObject* const x = csg.csgBoolean(a, b, kCsgKeepOutside, signs[0], signs[1], tolerances);
    MeshObject* const y = csg.csgBoolean(b, a, kCsgKeepOutside, signs[2], signs[3], tolerances);
    releaseMesh(slots[s1]);
    releaseMesh(slots[s2]);
    slots[s1] = retriangulated(x);
    slots[s2] = retriangulated(y);
  }

  // The mesh welded and re-triangulated; the mesh itself is released.
  MeshObject* retriangulated(MeshObject* mesh) const {
    if (mesh == nullptr) return nullptr;
    MeshObject* const result = mesh->weldAndRetriangulate(tolerances);
    releaseMesh(mesh);
    return result;
  }

  void diffuse(MeshObject& mesh) {
    const int32_t ca = parseModelScriptOperand(arguments[3].text);
    const int32_t cb = parseModelScriptOperand(arguments[4].text);
    if (!isColour(ca) || !isColour(cb)) return;
    switch (parseModelScriptOperand(arguments[0].text)) {
      case kOperandX:
        diffuseAxis.set(1, 0, 0);
        break;
      case kOperandY:
        diffuseAxis.set(0, 1, 0);
        break;
      case kOperandZ:
        diffuseAxis.set(0, 0, 1);
        break;
      default:
        break;
    }
    const float lo = number(1);
    const float hi = number(2);
    const Colour& a = colours[ca - kOperandRgb0];
    const Colour& b = colours[cb - kOperandRgb0];
    for (int32_t i = 0; i < mesh.vertexCount; ++i) {
      MeshVertex& v = mesh.vertices[i];
      const Vec3& p = v.position;
      const float d = p.x * diffuseAxis.x + p.y * diffuseAxis.y + p.z * diffuseAxis.z;
      const Colour c = diffuseColour(a, b, d, lo, hi);
      v.setColor(c.red, c.green, c.blue, 1.0f);
    }
  }

  const char* text;
  size_t position = 0;
  ModelScriptToken word{};
  ModelScriptToken arguments[kMaxArguments]{};
  MeshObject* slots[kSlotCount]{};
  float registers[kRegisterCount]{};
  Colour colours[kRegisterCount]{};
  Vec3 diffuseAxis{};
  // The work record of every BOOLEEN.
  SolidBsp csg;
  const Tolerances tolerances;
};

}  // namespace

void MeshAccumulator::runModelScript(const char* text, const MeshObject* mesh1, const MeshObject* mesh2,
                                     const MeshObject* mesh3, const MeshObject* mesh4, const Tolerances& t) {
  const MeshObject* const inputs[4] = {mesh1, mesh2, mesh3, mesh4};
  ModelScriptRun(text, inputs, t).run(*this);
}

void MeshAccumulator::runModelScriptOnMesh(const char* text, const MeshObject* mesh, const Tolerances& t) {
  runModelScript(text, mesh, nullptr, nullptr, nullptr, t);
}

}  // namespace kro
