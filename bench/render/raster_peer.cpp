// The software rasteriser beside Mesa's llvmpipe (OpenGL in software, the
// stack a user without a GPU would otherwise run) on the scenes of
// bench/render/raster_scene.h: the lightmapped room, 2,000 blended screen quads and
// the room with its two-sided stencil shadow volumes, at 640 x 480 and
// 1024 x 768, on 1, 2 and 4 threads and on one per core.
// OpenGL draws the same vertices, textures and mip chains with the same
// stage operations (GL_COMBINE; RGB_SCALE 2 for the lightmap), depth and
// stencil work, offscreen into a framebuffer object on EGL's surfaceless
// platform; every frame ends with glFinish. llvmpipe reads its thread count
// (LP_NUM_THREADS, 0: the calling thread only) when its screen is made, so
// each thread count of the sweep has its own peer process, this program started again
// with --llvmpipe-peer; it times its own frames and answers on a pipe.
// Ours and the peer take turns (ours, llvmpipe, ours, llvmpipe, ...) under
// one allocator setting, set for the process by starting it again if needed.
// Prints, from the median of the turns, frames per second of each side, the
// ratio ours/llvmpipe and one thread's processor time per frame; and first the
// difference of one frame of each scene (OpenGL shifted by half a pixel to
// Direct3D 9's pixel centres), so the two are seen to draw the same work.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/render/raster_scene.h"
#include "bench/summary/summary_collector.h"

#if KRO_BENCH_OPENGL
#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>
#endif

extern char** environ;

namespace {
using namespace kro;
using namespace kro::raster_bench;

// As installed, glibc maps and unmaps llvmpipe's large per-frame buffers every
// frame and the page faults cost it milliseconds; these thresholds keep them
// in the heap. Ours runs under the same setting.
constexpr char kTunables[] = "glibc.malloc.mmap_threshold=33554432:glibc.malloc.trim_threshold=268435456";
constexpr char kPeerFlag[] = "--llvmpipe-peer";
constexpr int kScenes[] = {kRoom, kQuads, kShadow};  // the bump room needs ps.1.4: no fixed-function peer
constexpr uint32_t kWidths[] = {640, 1024};
constexpr int kRounds = 3;       // turns each side takes per case
constexpr int kWarmUpFrames = 3;  // untimed: thread start-up, and llvmpipe compiles its pipelines

uint32_t heightOf(uint32_t width) { return width * 3 / 4; }

double clockSeconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Wall and whole-process processor time of one frame.
struct FrameTime {
  double wall = 0.0;
  double cpu = 0.0;
};

template <typename Draw>
FrameTime timeFrame(Draw draw) {
  const double wall = clockSeconds(CLOCK_MONOTONIC), cpu = clockSeconds(CLOCK_PROCESS_CPUTIME_ID);
  draw();
  return FrameTime{clockSeconds(CLOCK_MONOTONIC) - wall, clockSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu};
}

#if KRO_BENCH_OPENGL
// The scenes through OpenGL's fixed-function pipeline on llvmpipe.
class GlPeer {
 public:
  ~GlPeer();
  // Empty when OpenGL on llvmpipe is ready; otherwise why not.
  std::string open();
  std::string renderer() const { return reinterpret_cast<const char*>(glGetString(GL_RENDERER)); }
  void renderFrame(int scene, uint32_t width);
  // The last frame at `width`, top row first like ours: colour as A8R8G8B8 words, stencil bytes.
  void readFrame(uint32_t width, std::vector<uint32_t>& color, std::vector<uint8_t>& stencil);

 private:
  struct Target {
    uint32_t width = 0, height = 0;
    GLuint framebuffer = 0, color = 0, depthStencil = 0;
  };
  Target& target(uint32_t width);
  void resetStates();
  void loadClip(const float d3dClip[16], const Target& t);
  void roomFixedFunction(const Target& t);
  void screenQuads(const Target& t);
  void shadowVolumes(const Target& t);

  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  GLuint buffers[4] = {};  // room vertices, room indices, quads, volumes
  GLuint textures[3] = {};  // base, lightmap, sprite
  Target targets[2];
};

GlPeer::~GlPeer() {
  if (context != EGL_NO_CONTEXT) {
    for (const Target& t : targets) {
      glDeleteFramebuffers(1, &t.framebuffer);
      glDeleteRenderbuffers(1, &t.color);
      glDeleteRenderbuffers(1, &t.depthStencil);
    }
    glDeleteBuffers(4, buffers);
    glDeleteTextures(3, textures);
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, context);
  }
  if (display != EGL_NO_DISPLAY) eglTerminate(display);
}

// A texture with the scene's own mip chain, level by level.
GLuint uploadTexture(const Image& image) {
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  for (uint32_t level = 0; level < image.view.levelCount; ++level) {
    const GLsizei size = static_cast<GLsizei>(image.view.width >> level);
    glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), GL_RGBA8, size, size, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                 image.levels[level].data());
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(image.view.levelCount - 1));
  return name;
}

template <typename T>
void uploadBuffer(GLenum target, GLuint name, const std::vector<T>& data) {
  glBindBuffer(target, name);
  glBufferData(target, static_cast<GLsizeiptr>(data.size() * sizeof(T)), data.data(), GL_STATIC_DRAW);
}

std::string GlPeer::open() {
  const auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!getPlatformDisplay) return "EGL has no eglGetPlatformDisplayEXT";
  display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  EGLint major = 0, minor = 0;
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
    display = EGL_NO_DISPLAY;
    return "no EGL surfaceless display (Mesa's EGL missing?)";
  }
  if (!eglBindAPI(EGL_OPENGL_API)) return "EGL offers no desktop OpenGL";
  // A context without a config renders into framebuffer objects only, which is all the peer needs.
  context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, nullptr);
  if (context == EGL_NO_CONTEXT) return "no OpenGL context without a surface";
  if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) return "cannot make the context current";
  const std::string name = renderer();
  if (name.find("llvmpipe") == std::string::npos) return "the renderer is " + name + ", not llvmpipe";

  const World& w = world();
  glGenBuffers(4, buffers);
  uploadBuffer(GL_ARRAY_BUFFER, buffers[0], w.roomVertices);
  uploadBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1], w.roomIndices);
  uploadBuffer(GL_ARRAY_BUFFER, buffers[2], w.quads);
  uploadBuffer(GL_ARRAY_BUFFER, buffers[3], w.volumes);
  textures[0] = uploadTexture(w.base);
  textures[1] = uploadTexture(w.lightmap);
  textures[2] = uploadTexture(w.sprite);
  // Filters as the device's samplers have them: trilinear, but the lightmap bilinear on its top level.
  for (const GLuint t : textures) {
    glBindTexture(GL_TEXTURE_2D, t);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, t == textures[1] ? GL_LINEAR : GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  }
  for (size_t i = 0; i < 2; ++i) target(kWidths[i]);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  if (glGetError() != GL_NO_ERROR) return "OpenGL refused the scene's buffers or textures";
  return "";
}

GlPeer::Target& GlPeer::target(uint32_t width) {
  Target& t = targets[width == kWidths[0] ? 0 : 1];
  if (t.framebuffer != 0) return t;
  t.width = width;
  t.height = heightOf(width);
  glGenFramebuffers(1, &t.framebuffer);
  glGenRenderbuffers(1, &t.color);
  glGenRenderbuffers(1, &t.depthStencil);
  glBindRenderbuffer(GL_RENDERBUFFER, t.color);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, static_cast<GLsizei>(t.width), static_cast<GLsizei>(t.height));
  glBindRenderbuffer(GL_RENDERBUFFER, t.depthStencil);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, static_cast<GLsizei>(t.width),
                        static_cast<GLsizei>(t.height));
  glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.color);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, t.depthStencil);
  return t;
}

// The device's defaults that the scenes rely on: depth test LESSEQUAL with
// writes, triangles kept when clockwise on the screen, no blending, no
// stencil, all colour channels, no texture stages.
void GlPeer::resetStates() {
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);
  glDisable(GL_BLEND);
  glDisable(GL_STENCIL_TEST);
  glStencilMask(0xFFu);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  for (const GLenum unit : {GL_TEXTURE1, GL_TEXTURE0}) {
    glActiveTexture(unit);
    glDisable(GL_TEXTURE_2D);
    glClientActiveTexture(unit);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  glDisableClientState(GL_COLOR_ARRAY);
  glEnableClientState(GL_VERTEX_ARRAY);
}

// Loads a Direct3D clip transform (row vectors) for OpenGL: Direct3D's pixel
// centres sit on whole coordinates, OpenGL's half a pixel further right and
// (rows read top first) further down, so x moves by +1/width and y by
// -1/height in clip space; Direct3D's depth range 0..w becomes OpenGL's -w..w,
// which keeps both the clipping and the stored depth.
void GlPeer::loadClip(const float d3dClip[16], const Target& t) {
  const float shift[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 1.0f / static_cast<float>(t.width),
                           -1.0f / static_cast<float>(t.height), -1, 1};
  float m[16];
  multiply(d3dClip, shift, m);
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(m);  // a row-vector matrix row by row is OpenGL's column-major layout of the same transform
}

// One fixed-function stage: `rgbOp` of the texture and `rgbArg`, scaled; alpha by `alphaOp`.
void setStage(GLenum unit, GLuint texture, GLenum rgbOp, GLenum rgbArg, GLfloat rgbScale, GLenum alphaOp,
              GLenum alphaArg0, GLenum alphaArg1) {
  glActiveTexture(unit);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, static_cast<GLint>(rgbOp));
  glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GL_TEXTURE);
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
  glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_RGB, static_cast<GLint>(rgbArg));
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
  glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, rgbScale);
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, static_cast<GLint>(alphaOp));
  glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, static_cast<GLint>(alphaArg0));
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
  glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_ALPHA, static_cast<GLint>(alphaArg1));
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA, GL_SRC_ALPHA);
  glTexEnvf(GL_TEXTURE_ENV, GL_ALPHA_SCALE, 1.0f);
}

void texCoordArray(GLenum unit, GLsizei stride, size_t offset) {
  glClientActiveTexture(unit);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glTexCoordPointer(2, GL_FLOAT, stride, reinterpret_cast<const void*>(offset));
}

// Base texture times diffuse, then twice the lightmap times that.
void GlPeer::roomFixedFunction(const Target& t) {
  resetStates();
  loadClip(roomCamera(t.width, t.height).viewProjection, t);
  setStage(GL_TEXTURE0, textures[0], GL_MODULATE, GL_PRIMARY_COLOR, 1.0f, GL_REPLACE, GL_TEXTURE, GL_TEXTURE);
  setStage(GL_TEXTURE1, textures[1], GL_MODULATE, GL_PREVIOUS, 2.0f, GL_REPLACE, GL_PREVIOUS, GL_PREVIOUS);
  constexpr GLsizei stride = sizeof(RoomVertex);
  glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
  glVertexPointer(3, GL_FLOAT, stride, reinterpret_cast<const void*>(offsetof(RoomVertex, x)));
  glEnableClientState(GL_COLOR_ARRAY);
  glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, reinterpret_cast<const void*>(offsetof(RoomVertex, color)));
  texCoordArray(GL_TEXTURE0, stride, offsetof(RoomVertex, u0));
  texCoordArray(GL_TEXTURE1, stride, offsetof(RoomVertex, u1));
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(world().roomIndices.size()), GL_UNSIGNED_SHORT, nullptr);
}

// Screen-space quads: sprite times diffuse in colour and alpha, blended over, no depth, no culling.
void GlPeer::screenQuads(const Target& t) {
  resetStates();
  const float w = static_cast<float>(t.width), h = static_cast<float>(t.height);
  const float screenToClip[16] = {2 / w, 0, 0, 0, 0, -2 / h, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1};
  loadClip(screenToClip, t);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  setStage(GL_TEXTURE0, textures[2], GL_MODULATE, GL_PRIMARY_COLOR, 1.0f, GL_MODULATE, GL_TEXTURE, GL_PRIMARY_COLOR);
  constexpr GLsizei stride = sizeof(ScreenVertex);
  glBindBuffer(GL_ARRAY_BUFFER, buffers[2]);
  glVertexPointer(3, GL_FLOAT, stride, reinterpret_cast<const void*>(offsetof(ScreenVertex, x)));
  glEnableClientState(GL_COLOR_ARRAY);
  glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, reinterpret_cast<const void*>(offsetof(ScreenVertex, color)));
  texCoordArray(GL_TEXTURE0, stride, offsetof(ScreenVertex, u));
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(world().quads.size()));
}

// Depth-fail volumes: stencil only, decrement on clockwise faces whose depth
// test fails, increment on counter-clockwise ones, both wrapping.
void GlPeer::shadowVolumes(const Target& t) {
  resetStates();
  loadClip(roomCamera(t.width, t.height).viewProjection, t);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_FALSE);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glDisable(GL_CULL_FACE);
  glEnable(GL_STENCIL_TEST);
  glStencilFunc(GL_ALWAYS, 0, 0xFFu);
  glStencilOpSeparate(GL_FRONT, GL_KEEP, GL_DECR_WRAP, GL_KEEP);
  glStencilOpSeparate(GL_BACK, GL_KEEP, GL_INCR_WRAP, GL_KEEP);
  glBindBuffer(GL_ARRAY_BUFFER, buffers[3]);
  glVertexPointer(3, GL_FLOAT, sizeof(RoomVertex), reinterpret_cast<const void*>(offsetof(RoomVertex, x)));
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(world().volumes.size()));
}

void GlPeer::renderFrame(int scene, uint32_t width) {
  const Target& t = target(width);
  glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
  glViewport(0, 0, static_cast<GLsizei>(t.width), static_cast<GLsizei>(t.height));
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glStencilMask(0xFFu);
  const auto channel = [](int shift) { return static_cast<float>((kClearColor >> shift) & 0xFFu) / 255.0f; };
  glClearColor(channel(16), channel(8), channel(0), channel(24));
  glClearDepth(1.0);
  glClearStencil(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  if (scene == kQuads) {
    screenQuads(t);
  } else {
    roomFixedFunction(t);
    if (scene == kShadow) shadowVolumes(t);
  }
  glFinish();
}

void GlPeer::readFrame(uint32_t width, std::vector<uint32_t>& color, std::vector<uint8_t>& stencil) {
  const Target& t = target(width);
  const size_t w = t.width, h = t.height;
  std::vector<uint32_t> rgba(w * h);
  std::vector<uint8_t> s(w * h);
  glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, GLsizei(w), GLsizei(h), GL_BGRA, GL_UNSIGNED_BYTE, rgba.data());
  glReadPixels(0, 0, GLsizei(w), GLsizei(h), GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, s.data());
  color.resize(w * h);
  stencil.resize(w * h);
  for (size_t y = 0; y < h; ++y) {  // OpenGL's rows run bottom up
    std::copy_n(&rgba[(h - 1 - y) * w], w, &color[y * w]);
    std::copy_n(&s[(h - 1 - y) * w], w, &stencil[y * w]);
  }
}
#endif  // KRO_BENCH_OPENGL

// The peer process: one command a line on standard input, answers on what was
// standard output (Mesa's messages go to standard error with everything else):
//   frame SCENE WIDTH    -> "WALL CPU" seconds of one frame
//   picture SCENE WIDTH  -> "picture", then the colour words and stencil bytes of one frame
// It first answers "ready RENDERER" or "fail REASON".
int peerMain() {
  FILE* answers = fdopen(dup(STDOUT_FILENO), "w");
  if (!answers) return 1;
  dup2(STDERR_FILENO, STDOUT_FILENO);
#if KRO_BENCH_OPENGL
  GlPeer gl;
  const std::string failure = gl.open();
  if (!failure.empty()) {
    std::fprintf(answers, "fail %s\n", failure.c_str());
    std::fclose(answers);
    return 0;
  }
  std::fprintf(answers, "ready %s\n", gl.renderer().c_str());
  std::fflush(answers);
  char line[128];
  while (std::fgets(line, sizeof(line), stdin)) {
    char command[16] = {};
    int scene = 0;
    unsigned width = 0;
    if (std::sscanf(line, "%15s %d %u", command, &scene, &width) != 3 ||
        std::find(std::begin(kScenes), std::end(kScenes), scene) == std::end(kScenes) ||
        std::find(std::begin(kWidths), std::end(kWidths), width) == std::end(kWidths)) {
      break;
    }
    if (std::strcmp(command, "frame") == 0) {
      const FrameTime t = timeFrame([&] { gl.renderFrame(scene, width); });
      std::fprintf(answers, "%.9f %.9f\n", t.wall, t.cpu);
    } else if (std::strcmp(command, "picture") == 0) {
      std::vector<uint32_t> color;
      std::vector<uint8_t> stencil;
      gl.renderFrame(scene, width);
      gl.readFrame(width, color, stencil);
      std::fprintf(answers, "picture\n");
      std::fwrite(color.data(), sizeof(uint32_t), color.size(), answers);
      std::fwrite(stencil.data(), 1, stencil.size(), answers);
    } else {
      break;
    }
    std::fflush(answers);
  }
#else
  std::fprintf(answers, "fail this build has no EGL or OpenGL (their development packages were missing)\n");
#endif
  std::fclose(answers);
  return 0;
}

// This program started again as an llvmpipe peer with its thread count, and the pipes to it.
class PeerProcess {
 public:
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;
  // `lpThreads` is llvmpipe's LP_NUM_THREADS: 0 renders on the calling thread alone.
  explicit PeerProcess(int lpThreads);
  ~PeerProcess();
  bool ready() const { return failure.empty(); }
  bool frame(int scene, uint32_t width, FrameTime& time);
  bool picture(int scene, uint32_t width, std::vector<uint32_t>& color, std::vector<uint8_t>& stencil);

  std::string renderer;
  std::string failure;

 private:
  pid_t pid = -1;
  FILE* commands = nullptr;
  FILE* answers = nullptr;
};

PeerProcess::PeerProcess(int lpThreads) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    if (name != "LIBGL_ALWAYS_SOFTWARE" && name != "GALLIUM_DRIVER" && name != "LP_NUM_THREADS") env.push_back(entry);
  }
  env.push_back("LIBGL_ALWAYS_SOFTWARE=1");
  env.push_back("GALLIUM_DRIVER=llvmpipe");
  env.push_back("LP_NUM_THREADS=" + std::to_string(lpThreads));
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string self = "/proc/self/exe", flag = kPeerFlag;
  char* argv[] = {self.data(), flag.data(), nullptr};

  // Close-on-exec, so a peer started later holds no end of this peer's pipes:
  // an inherited write end of its input kept it from ever seeing the end of
  // its commands, and the benchmark waited for it at exit for ever.
  int toPeer[2], fromPeer[2];
  if (pipe2(toPeer, O_CLOEXEC) != 0) {
    failure = "no pipe";
    return;
  }
  if (pipe2(fromPeer, O_CLOEXEC) != 0) {
    close(toPeer[0]);
    close(toPeer[1]);
    failure = "no pipe";
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, toPeer[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fromPeer[1], STDOUT_FILENO);
  for (const int fd : {toPeer[0], toPeer[1], fromPeer[0], fromPeer[1]}) posix_spawn_file_actions_addclose(&actions, fd);
  const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(toPeer[0]);
  close(fromPeer[1]);
  commands = fdopen(toPeer[1], "w");
  answers = fdopen(fromPeer[0], "r");
  if (spawned != 0) pid = -1;
  char line[512] = {};
  if (spawned != 0 || !commands || !answers || !std::fgets(line, sizeof(line), answers)) {
    failure = "the peer process did not start";
    return;
  }
  line[std::strcspn(line, "\n")] = '\0';
  if (std::strncmp(line, "ready ", 6) == 0) {
    renderer = line + 6;
  } else {
    failure = std::strncmp(line, "fail ", 5) == 0 ? line + 5 : line;
  }
}

PeerProcess::~PeerProcess() {
  if (commands) std::fclose(commands);  // end of input ends the peer
  if (answers) std::fclose(answers);
  if (pid > 0) waitpid(pid, nullptr, 0);
}

bool PeerProcess::frame(int scene, uint32_t width, FrameTime& time) {
  char line[64];
  return std::fprintf(commands, "frame %d %u\n", scene, width) > 0 && std::fflush(commands) == 0 &&
         std::fgets(line, sizeof(line), answers) && std::sscanf(line, "%lf %lf", &time.wall, &time.cpu) == 2;
}

bool PeerProcess::picture(int scene, uint32_t width, std::vector<uint32_t>& color, std::vector<uint8_t>& stencil) {
  char line[64];
  const size_t pixels = size_t(width) * heightOf(width);
  color.resize(pixels);
  stencil.resize(pixels);
  return std::fprintf(commands, "picture %d %u\n", scene, width) > 0 && std::fflush(commands) == 0 &&
         std::fgets(line, sizeof(line), answers) && std::strcmp(line, "picture\n") == 0 &&
         std::fread(color.data(), sizeof(uint32_t), pixels, answers) == pixels &&
         std::fread(stencil.data(), 1, pixels, answers) == pixels;
}

// Frames timed one by one, the same way for both sides; per-frame processor time as a counter.
template <typename Draw>
void timeFrames(benchmark::State& state, Draw draw) {
  for (int i = 0; i < kWarmUpFrames; ++i) {
    if (!draw().wall) return state.SkipWithError("the peer stopped answering");
  }
  double cpu = 0.0;
  for (auto _ : state) {
    const FrameTime t = draw();
    if (t.wall <= 0.0) return state.SkipWithError("the peer stopped answering");
    state.SetIterationTime(t.wall);
    cpu += t.cpu;
  }
  state.counters["cpu_seconds"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}

void oursBenchmark(benchmark::State& state) {
  const int scene = static_cast<int>(state.range(0));
  const uint32_t width = static_cast<uint32_t>(state.range(1));
  rasterSetThreadCount(static_cast<int>(state.range(2)));
  Frame frame(width, heightOf(width));
  timeFrames(state, [&] { return timeFrame([&] { renderFrame(frame, scene); }); });
  benchmark::DoNotOptimize(frame.color.data());
  rasterSetThreadCount(0);
}

void peerBenchmark(benchmark::State& state, PeerProcess* peer) {
  const int scene = static_cast<int>(state.range(0));
  const uint32_t width = static_cast<uint32_t>(state.range(1));
  timeFrames(state, [&] {
    FrameTime t;
    return peer->frame(scene, width, t) ? t : FrameTime{};
  });
}

std::string key(const char* side, int scene, uint32_t width, int threads, int round) {
  return std::string(side) + "/" + std::to_string(scene) + "/" + std::to_string(width) + "/" +
         std::to_string(threads) + "/" + std::to_string(round);
}

std::string caseName(int scene, uint32_t width) {
  return std::string(kSceneNames[scene]) + "_" + std::to_string(width) + "x" + std::to_string(heightOf(width));
}

// The median over the rounds that ran of a side's seconds per frame (or counter); 0 when none ran.
double median(const kro::SummaryCollector& c, const char* side, int scene, uint32_t width, int threads,
              const char* counterName) {
  std::vector<double> v;
  for (int r = 0; r < kRounds; ++r) {
    const std::string k = key(side, scene, width, threads, r);
    const double value = counterName ? c.counter(k, counterName) : c.realSeconds(k);
    if (value > 0.0) v.push_back(value);
  }
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Mean absolute difference per colour channel (red, green, blue) in levels of 255.
double meanChannelDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  uint64_t sum = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    for (const int shift : {0, 8, 16}) {
      sum += static_cast<uint64_t>(std::abs(static_cast<int>((a[i] >> shift) & 0xFFu) -
                                            static_cast<int>((b[i] >> shift) & 0xFFu)));
    }
  }
  return static_cast<double>(sum) / (3.0 * static_cast<double>(a.size()));
}

// One frame of each scene from both sides: the pictures (and for the shadow
// volumes the stencil counts) show that both draw the same work.
bool comparePictures(PeerProcess& peer) {
  for (const int scene : kScenes) {
    for (const uint32_t width : kWidths) {
      std::vector<uint32_t> color;
      std::vector<uint8_t> stencil;
      if (!peer.picture(scene, width, color, stencil)) return false;
      Frame ours(width, heightOf(width));
      renderFrame(ours, scene);
      const std::string name = caseName(scene, width);
      std::printf("%s_picture_difference: %.3f levels per channel (mean, ours against llvmpipe)\n", name.c_str(),
                  meanChannelDifference(ours.color, color));
      if (scene != kShadow) continue;
      size_t differing = 0;
      for (size_t i = 0; i < stencil.size(); ++i) differing += (ours.depth[i] & 0xFFu) != stencil[i];
      std::printf("%s_stencil_difference: %.3f %% of pixels\n", name.c_str(),
                  100.0 * static_cast<double>(differing) / static_cast<double>(stencil.size()));
    }
  }
  return true;
}

void printLoad(const char* when) {
  double load[1] = {0.0};
  if (getloadavg(load, 1) == 1) std::printf("load_average_%s: %.2f (1 minute)\n", when, load[0]);
}

}  // namespace

int main(int argc, char** argv) {
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  if (!tunables || std::strcmp(tunables, kTunables) != 0) {
    // The allocator reads its tunables at start-up only.
    setenv("GLIBC_TUNABLES", kTunables, 1);
    execv("/proc/self/exe", argv);
    std::fprintf(stderr, "cannot start again with GLIBC_TUNABLES set: %s\n", std::strerror(errno));
    return 1;
  }
  if (argc > 1 && std::strcmp(argv[1], kPeerFlag) == 0) return peerMain();
  signal(SIGPIPE, SIG_IGN);  // a peer that dies shows as a failed read, not a killed benchmark

  benchmark::Initialize(&argc, argv);
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const std::vector<int> counts = threadSweep(cores);
  // A peer for each thread count: llvmpipe's calling thread alone for one, else that many of its own threads.
  std::vector<std::unique_ptr<PeerProcess>> peers;
  std::string failure;
  for (const int threads : counts) {
    peers.push_back(std::make_unique<PeerProcess>(threads == 1 ? 0 : threads));
    if (failure.empty() && !peers.back()->ready()) failure = peers.back()->failure;
  }
  const bool withPeer = failure.empty();
  std::printf("allocator: %s GLIBC_TUNABLES\n", kTunables);
  if (withPeer) {
    std::printf("llvmpipe_renderer: %s\n", peers[0]->renderer.c_str());
  } else {
    std::printf("llvmpipe: unavailable (%s): ours alone\n", failure.c_str());
  }
  printLoad("start");
  if (withPeer && !comparePictures(*peers[0])) {
    std::fprintf(stderr, "the llvmpipe peer stopped answering\n");
    return 1;
  }

  for (const int scene : kScenes) {
    for (const uint32_t width : kWidths) {
      for (size_t t = 0; t < counts.size(); ++t) {
        for (int round = 0; round < kRounds; ++round) {
          const std::vector<int64_t> args = {scene, width, counts[t], round};
          const auto timed = [&args](benchmark::internal::Benchmark* b) {
            b->Args(args)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(0.5);
          };
          timed(benchmark::RegisterBenchmark("ours", oursBenchmark));
          if (withPeer) timed(benchmark::RegisterBenchmark("llvmpipe", peerBenchmark, peers[t].get()));
        }
      }
    }
  }
  kro::SummaryCollector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  printLoad("end");
  for (const int scene : kScenes) {
    for (const uint32_t width : kWidths) {
      for (const int threads : counts) {
        const std::string name = caseName(scene, width) + "_" + std::to_string(threads) +
                                 (threads == 1 ? "_thread" : "_threads");
        const double ours = median(collector, "ours", scene, width, threads, nullptr);
        if (ours <= 0.0) continue;  // filtered out or failed: the table says which
        std::printf("%s_ours: %.1f fps\n", name.c_str(), 1.0 / ours);
        const double peer = withPeer ? median(collector, "llvmpipe", scene, width, threads, nullptr) : 0.0;
        if (peer > 0.0) {
          std::printf("%s_llvmpipe: %.1f fps\n", name.c_str(), 1.0 / peer);
          std::printf("%s_ratio: %.2f ours/llvmpipe (frame rates)\n", name.c_str(), peer / ours);
        }
        if (threads != 1) continue;
        // One thread's processor time is what a busy machine disturbs least.
        const double oursCpu = median(collector, "ours", scene, width, threads, "cpu_seconds");
        const double peerCpu = withPeer ? median(collector, "llvmpipe", scene, width, threads, "cpu_seconds") : 0.0;
        std::printf("%s_cpu_ours: %.2f ms per frame\n", name.c_str(), oursCpu * 1e3);
        if (peerCpu > 0.0 && oursCpu > 0.0) {
          std::printf("%s_cpu_llvmpipe: %.2f ms per frame\n", name.c_str(), peerCpu * 1e3);
          std::printf("%s_cpu_ratio: %.2f ours/llvmpipe (speed by processor time)\n", name.c_str(), peerCpu / oursCpu);
        }
      }
    }
  }
  if (collector.errorCount() > 0) {
    std::fprintf(stderr, "%d benchmark runs failed: see the table\n", collector.errorCount());
    return 1;
  }
  return 0;
}
