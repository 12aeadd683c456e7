/*
 * Turns effect text into an object that drives the device through Begin, Pass and End. Creation
 * parses the text, copies its parameter declarations into settable slots and has the device create
 * the shaders; assignments then refer to parameters and shaders by index. The setters only store
 * values, and nothing reaches the device until Pass walks the assignments of the current
 * technique. Vertex constants are skipped when version numbers and the device's change count show
 * that the registers still hold them. Begin must come before Pass, and End puts back the shaders
 * that Begin found.
 */
#include "platform/d3dx9/effect.h"

#include <cstdio>
#include <cstring>

#include "platform/d3d9/shader/bytecode.h"

namespace kro {

HRESULT D3DXCreateEffect(IDirect3DDevice9* device, const void* source, UINT sourceLength,
                         const D3DXMACRO* /*defines*/, ID3DXInclude* /*include*/, DWORD /*flags*/,
                         ID3DXEffectPool* /*pool*/, ID3DXEffect** effect, ID3DXBuffer** errors) {
  // Both outputs are cleared before any check, so a caller that sees a failure doesn't read a
  // stale pointer.
  if (effect != nullptr) *effect = nullptr;
  if (errors != nullptr) *errors = nullptr;
  if (device == nullptr || source == nullptr || effect == nullptr) return D3DERR_INVALIDCALL;
  EffectText text;
  std::string error;
  if (!parseEffectText(static_cast<const char*>(source), sourceLength, text, error)) {
    if (errors != nullptr) *errors = ID3DXBuffer::createText(error.c_str());
    return D3DXERR_INVALIDDATA;
  }
  ID3DXEffect* created = new ID3DXEffect(device, std::move(text));
  if (!created->createShaders()) {
    created->Release();
    if (errors != nullptr) *errors = ID3DXBuffer::createText("(0): error: the device refused a shader");
    return D3DXERR_INVALIDDATA;
  }
  *effect = created;
  return D3D_OK;
}

// The effect keeps a reference on the device for its whole life. The parameter slots are filled in
// declaration order, because assignments find them by index.
ID3DXEffect::ID3DXEffect(IDirect3DDevice9* owner, EffectText effectText) : device(owner), text(std::move(effectText)) {
  device->AddRef();
  for (const EffectParamDecl& decl : text.parameters) {
    EffectParameter p;
    p.decl = decl;
    parameters.push_back(p);
  }
  for (const EffectTechniqueText& technique : text.techniques) {
    std::vector<std::string>& labels = passLabels.emplace_back();
    for (size_t pass = 0; pass < technique.passes.size(); ++pass) {
      const std::string& name = technique.passes[pass].name;
      // An unnamed pass is labelled by its index: the second pass of technique "T0" becomes
      // "T0/1".
      labels.push_back(technique.name + "/" + (name.empty() ? std::to_string(pass) : name));
    }
  }
}

ID3DXEffect::~ID3DXEffect() {
  // Still holds something only when the effect is destroyed between Begin and End.
  releaseFoundShaders();
  for (EffectParameter& p : parameters) {
    if (p.texture != nullptr) p.texture->Release();
  }
  // Null entries are normal here: each index belongs to one kind of shader, and a failed
  // createShaders leaves later slots empty.
  for (IDirect3DVertexShader9* s : vertexShaders) {
    if (s != nullptr) s->Release();
  }
  for (IDirect3DPixelShader9* s : pixelShaders) {
    if (s != nullptr) s->Release();
  }
  device->Release();
}

bool ID3DXEffect::createShaders() {
  // Both arrays span the whole shader list, so an assignment's shader index works on either. A
  // vertex shader followed by a pixel shader gives {vs, null} and {null, ps}.
  vertexShaders.assign(text.shaders.size(), nullptr);
  pixelShaders.assign(text.shaders.size(), nullptr);
  for (size_t i = 0; i < text.shaders.size(); ++i) {
    const EffectShaderCode& code = text.shaders[i];
    const HRESULT hr = code.pixel ? device->CreatePixelShader(code.tokens.data(), &pixelShaders[i])
                                  : device->CreateVertexShader(code.tokens.data(), &vertexShaders[i]);
    // Shaders created before the failure stay in their slots, and the destructor releases them.
    if (FAILED(hr)) return false;
  }
  return true;
}

ULONG ID3DXEffect::AddRef() { return refs.add(); }

ULONG ID3DXEffect::Release() {
  if (refs.count == 0) return 0;
  const ULONG count = refs.drop();
  if (count == 0) delete this;
  return count;
}

HRESULT ID3DXEffect::GetDevice(IDirect3DDevice9** out) {
  if (out == nullptr) return D3DERR_INVALIDCALL;
  device->AddRef();
  *out = device;
  return D3D_OK;
}

int ID3DXEffect::findTechnique(D3DXHANDLE handle) const {
  if (handle == nullptr) return -1;
  // Pointer identity is tried before the text. A handle given out by this effect therefore finds
  // its own technique even if an earlier one has the same name, while a plain name finds the first
  // match. The text comparison is case-sensitive.
  for (size_t i = 0; i < text.techniques.size(); ++i) {
    if (handle == text.techniques[i].name.c_str()) return static_cast<int>(i);
  }
  for (size_t i = 0; i < text.techniques.size(); ++i) {
    if (text.techniques[i].name == handle) return static_cast<int>(i);
  }
  return -1;
}

EffectParameter* ID3DXEffect::findParameter(D3DXHANDLE handle) {
  if (handle == nullptr) return nullptr;
  // strcmp stops at the first differing character, which for most names of
  // an effect is the first: the look-up runs for every parameter set.
  for (EffectParameter& p : parameters) {
    if (std::strcmp(p.decl.name.c_str(), handle) == 0) return &p;
  }
  return nullptr;
}

D3DXHANDLE ID3DXEffect::GetTechniqueByName(const char* name) {
  const int t = findTechnique(name);
  return t < 0 ? nullptr : text.techniques[t].name.c_str();
}

HRESULT ID3DXEffect::SetTechnique(D3DXHANDLE technique) {
  const int t = findTechnique(technique);
  if (t < 0) return D3DERR_INVALIDCALL;
  currentTechnique = t;
  return D3D_OK;
}

D3DXHANDLE ID3DXEffect::GetCurrentTechnique() {
  if (text.techniques.empty()) return nullptr;
  // The index starts at 0, so the first technique is current until SetTechnique succeeds.
  return text.techniques[currentTechnique].name.c_str();
}

// A pass runs when the device has the shader versions, two-sided stencil, the
// texture stages and the texture operations it asks for.
bool ID3DXEffect::techniqueValid(int technique) const {
  D3DCAPS9 caps{};
  if (FAILED(device->GetDeviceCaps(&caps))) return false;
  const bool softwareVertices = (device->behaviourFlags & D3DCREATE_SOFTWARE_VERTEXPROCESSING) != 0;
  for (const EffectPassText& pass : text.techniques[technique].passes) {
    for (const EffectAssignment& a : pass.assignments) {
      switch (a.kind) {
        case EffectAssignment::kPixelShader:
          // A negative shader index means the pass unbinds the shader, which asks nothing of the
          // device. Any real pixel shader needs version 1.4 here, whatever version it was written
          // for.
          if (a.shader >= 0 && caps.PixelShaderVersion < D3DPS_VERSION(1, 4)) return false;
          break;
        case EffectAssignment::kVertexShader:
          // With software vertex processing the vertex shader version in the caps doesn't matter.
          if (a.shader >= 0 && !softwareVertices && caps.VertexShaderVersion < D3DVS_VERSION(1, 1)) return false;
          break;
        case EffectAssignment::kRenderState:
          if (a.state == D3DRS_TWOSIDEDSTENCILMODE && a.value != 0 &&
              (caps.StencilCaps & D3DSTENCILCAPS_TWOSIDED) == 0) {
            return false;
          }
          break;
        case EffectAssignment::kStageState:
          if (a.index >= caps.MaxTextureBlendStages) return false;
          // TextureOpCaps has one bit for each operation, at position value - 1: D3DTOP_MODULATE
          // is 4 and tests bit 3, or 0x8. The range check keeps the shift within 0 to 31. An
          // operation taken from a parameter is passed over, since its value isn't fixed until
          // Pass.
          if ((a.state == D3DTSS_COLOROP || a.state == D3DTSS_ALPHAOP) && a.parameter < 0 && a.value >= 1 &&
              a.value <= 32 && (caps.TextureOpCaps & (1u << (a.value - 1))) == 0) {
            return false;
          }
          break;
        case EffectAssignment::kTexture:
          if (a.index >= caps.MaxSimultaneousTextures) return false;
          break;
        // Sampler states and vertex constants don't rule a technique out.
        default:
          break;
      }
    }
  }
  return true;
}

HRESULT ID3DXEffect::ValidateTechnique(D3DXHANDLE technique) {
  const int t = findTechnique(technique);
  return t >= 0 && techniqueValid(t) ? D3D_OK : E_FAIL;
}

HRESULT ID3DXEffect::FindNextValidTechnique(D3DXHANDLE technique, D3DXHANDLE* next) {
  // To list the valid techniques, start with null and hand each result back in until E_FAIL. An
  // unknown handle gives D3DERR_INVALIDCALL instead, so the two endings can be told apart.
  if (next == nullptr) return D3DERR_INVALIDCALL;
  *next = nullptr;
  int start = 0;
  if (technique != nullptr) {
    const int t = findTechnique(technique);
    if (t < 0) return D3DERR_INVALIDCALL;
    start = t + 1;
  }
  for (int t = start; t < static_cast<int>(text.techniques.size()); ++t) {
    if (techniqueValid(t)) {
      *next = text.techniques[t].name.c_str();
      return D3D_OK;
    }
  }
  return E_FAIL;
}

HRESULT ID3DXEffect::SetMatrix(D3DXHANDLE parameter, const D3DXMATRIX* matrix) {
  EffectParameter* p = findParameter(parameter);
  if (p == nullptr || matrix == nullptr || p->decl.type == EffectParamType::kTexture) return D3DERR_INVALIDCALL;
  // Stored row by row as given; loadVertexConstant transposes it later. The copy takes in all 16
  // floats.
  std::memcpy(p->values, matrix->m, sizeof p->values);
  // The new version is what makes the next Pass load the constant again. A setter that left it
  // alone would have its value ignored while the registers hold.
  ++p->version;
  return D3D_OK;
}

HRESULT ID3DXEffect::SetVector(D3DXHANDLE parameter, const D3DXVECTOR4* vector) {
  EffectParameter* p = findParameter(parameter);
  if (p == nullptr || vector == nullptr || p->decl.type == EffectParamType::kTexture) return D3DERR_INVALIDCALL;
  const float v[4] = {vector->x, vector->y, vector->z, vector->w};
  // Only the first four values change; the other twelve keep what they had.
  std::memcpy(p->values, v, sizeof v);
  ++p->version;
  return D3D_OK;
}

HRESULT ID3DXEffect::SetTexture(D3DXHANDLE parameter, IDirect3DBaseTexture9* texture) {
  EffectParameter* p = findParameter(parameter);
  if (p == nullptr || p->decl.type != EffectParamType::kTexture) return D3DERR_INVALIDCALL;
  // The new reference is taken before the old one is dropped, so setting the same texture again
  // can't bring its count to zero in between. The version isn't moved, because Pass binds textures
  // every time.
  if (texture != nullptr) texture->AddRef();
  if (p->texture != nullptr) p->texture->Release();
  p->texture = texture;
  return D3D_OK;
}

HRESULT ID3DXEffect::SetInt(D3DXHANDLE parameter, INT value) {
  EffectParameter* p = findParameter(parameter);
  if (p == nullptr || p->decl.type == EffectParamType::kTexture) return D3DERR_INVALIDCALL;
  // A DWORD parameter keeps the bits; as a shader constant it reads as a number.
  std::memcpy(&p->values[1], &value, sizeof value);
  // Setting 3 on a DWORD parameter gives 3.0 here for vertex constants and the integer 3 in
  // values[1], which Pass copies out for render, stage and sampler states.
  p->values[0] = static_cast<float>(value);
  ++p->version;
  return D3D_OK;
}

HRESULT ID3DXEffect::SetBool(D3DXHANDLE parameter, BOOL value) { return SetInt(parameter, value ? 1 : 0); }

HRESULT ID3DXEffect::Begin(UINT* passes, DWORD /*flags*/) {
  if (text.techniques.empty()) return D3DERR_INVALIDCALL;
  if (passes != nullptr) *passes = static_cast<UINT>(text.techniques[currentTechnique].passes.size());
  // A second Begin without End keeps what the first one found: the shaders
  // bound now may be this effect's own.
  if (!begun) {
    // The references obtained here are given back by releaseFoundShaders.
    device->GetVertexShader(&foundVertexShader);
    device->GetPixelShader(&foundPixelShader);
  }
  begun = true;
  return D3D_OK;
}

void ID3DXEffect::releaseFoundShaders() {
  if (foundVertexShader != nullptr) foundVertexShader->Release();
  if (foundPixelShader != nullptr) foundPixelShader->Release();
  // Cleared so that the destructor, running after End, doesn't release the same shaders twice.
  foundVertexShader = nullptr;
  foundPixelShader = nullptr;
}

void ID3DXEffect::loadVertexConstant(const EffectAssignment& a) {
  // Room for four registers, so a literal may hold at most 16 floats and registerCount may be at
  // most 4. Components that a shorter literal doesn't give are loaded as zero.
  float registers[16] = {};
  if (a.parameter < 0) {
    std::memcpy(registers, a.literal.data(), a.literal.size() * sizeof(float));
  } else {
    const EffectParameter& p = parameters[a.parameter];
    if (p.decl.type == EffectParamType::kMatrix) {
      // Transposed: register r + i holds column i, so m4x4 oPos, v0, c[r]
      // computes the row vector times the matrix.
      for (int i = 0; i < 4; ++i) {
        // For a translation of 5 along x, values[12] is 5 and lands in registers[3], the w of the
        // first register, where a dot product with (x, y, z, 1) adds it to x.
        for (int j = 0; j < 4; ++j) registers[i * 4 + j] = p.values[j * 4 + i];
      }
    } else if (p.decl.type == EffectParamType::kDword) {
      // The number fills all four components, so a shader can read it through any swizzle.
      registers[0] = registers[1] = registers[2] = registers[3] = p.values[0];
    } else {
      std::memcpy(registers, p.values, sizeof registers);
    }
  }
  device->SetVertexShaderConstantF(a.index, registers, a.registerCount);
}

bool ID3DXEffect::constantsHeld(size_t assignmentCount, UINT pass) {
  // All three must match. The change count catches constants set on the device from outside this
  // pass, such as by another effect. Only one pass is tracked, so an effect that alternates
  // between two passes loads its constants in full each time.
  if (loadedTechnique == currentTechnique && loadedPass == pass &&
      loadedConstantChanges == device->vertexConstantChanges) {
    return true;
  }
  loadedTechnique = currentTechnique;
  loadedPass = pass;
  // Sizes the list to the new pass. The zeros aren't taken as loaded versions, because Pass
  // ignores them when this function returns false.
  loadedVersions.assign(assignmentCount, 0);
  return false;
}

HRESULT ID3DXEffect::Pass(UINT pass) {
  if (!begun) return D3DERR_INVALIDCALL;
  const EffectTechniqueText& technique = text.techniques[currentTechnique];
  if (pass >= technique.passes.size()) return D3DERR_INVALIDCALL;
  const EffectPassText& p = technique.passes[pass];
  // Asked once before the loop, since the loads below may move the device's change count
  // themselves.
  const bool held = constantsHeld(p.assignments.size(), pass);
  for (size_t i = 0; i < p.assignments.size(); ++i) {
    const EffectAssignment& a = p.assignments[i];
    DWORD value = a.value;
    // A DWORD parameter replaces the value written in the text with the bits that SetInt stored.
    if (a.parameter >= 0 && parameters[a.parameter].decl.type == EffectParamType::kDword) {
      std::memcpy(&value, &parameters[a.parameter].values[1], sizeof value);
    }
    switch (a.kind) {
      case EffectAssignment::kRenderState:
        device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(a.state), value);
        break;
      case EffectAssignment::kStageState:
        device->SetTextureStageState(a.index, static_cast<D3DTEXTURESTAGESTATETYPE>(a.state), value);
        break;
      case EffectAssignment::kSamplerState:
        device->SetSamplerState(a.index, static_cast<D3DSAMPLERSTATETYPE>(a.state), value);
        break;
      case EffectAssignment::kTexture:
        device->SetTexture(a.index, parameters[a.parameter].texture);
        break;
      case EffectAssignment::kVertexConstant: {
        // A literal's version stays 0: loaded once while the registers hold.
        const uint32_t version = a.parameter >= 0 ? parameters[a.parameter].version : 0;
        // Both conditions are needed: the registers must be untouched since this pass last ran,
        // and the parameter must not have been set since. A parameter that was never set has
        // version 0 and is still loaded on the first run, as held is false then.
        if (held && loadedVersions[i] == version) break;
        loadVertexConstant(a);
        loadedVersions[i] = version;
        break;
      }
      case EffectAssignment::kVertexShader:
        // A negative index binds null, which returns vertex processing to the fixed-function
        // pipeline.
        device->SetVertexShader(a.shader >= 0 ? vertexShaders[a.shader] : nullptr);
        break;
      case EffectAssignment::kPixelShader:
        device->SetPixelShader(a.shader >= 0 ? pixelShaders[a.shader] : nullptr);
        break;
    }
  }
  // Read after the loop so that this pass's own loads don't count as outside changes. If they
  // moved the count from 10 to 12, then 12 is kept, and the next run of the same pass can skip
  // them while the count stays at 12.
  loadedConstantChanges = device->vertexConstantChanges;
  device->effectPass = passLabels[currentTechnique][pass];
  return D3D_OK;
}

HRESULT ID3DXEffect::End() {
  if (!begun) return D3DERR_INVALIDCALL;
  begun = false;
  // Draws made after the effect must not carry the label of its last pass.
  device->effectPass.clear();
  // The passes' shaders give way to the ones Begin found: a vertex shader
  // left bound would transform the screen-space quads and fixed-function
  // passes drawn after the effect.
  device->SetVertexShader(foundVertexShader);
  device->SetPixelShader(foundPixelShader);
  // Comes after both shaders are bound again, so the effect's references keep them alive up to
  // that point.
  releaseFoundShaders();
  return D3D_OK;
}

// Shaders and parameters live in managed memory here: nothing to give up or
// rebuild. The calls go into the device's call log beside its Reset, so the
// order of a loss and reset can be inspected.
namespace {
void logDeviceCall(IDirect3DDevice9* device, const char* call, const ID3DXEffect* effect) {
  if (device == nullptr) return;
  char line[64];
  // snprintf cuts the text to fit, so a long line is shortened rather than overrunning the buffer.
  // The address tells effects apart in the log.
  std::snprintf(line, sizeof line, "%s %p", call, static_cast<const void*>(effect));
  device->callLog.emplace_back(line);
}
}  // namespace

HRESULT ID3DXEffect::OnLostDevice() {
  logDeviceCall(device, "OnLostDevice", this);
  return D3D_OK;
}

HRESULT ID3DXEffect::OnResetDevice() {
  logDeviceCall(device, "OnResetDevice", this);
  return D3D_OK;
}

}  // namespace kro
