// The script interpreter against Lua 5.4 in the same binary, on five
// workloads: a counting loop and a small sum, nested loops over float arrays,
// a million calls of a two-parameter function, a million steps of the
// recursive search, and vector and matrix expressions and methods. Each script
// function has a Lua twin that must give the same checksum. Prints statements
// per second, the time ratio ours/Lua and the allocations per statement.
#include <benchmark/benchmark.h>

#include <lua5.4/lauxlib.h>
#include <lua5.4/lua.h>
#include <lua5.4/lualib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "bench/summary/summary_collector.h"
#include "script/builtins/binding_table.h"
#include "script/script.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// The test for __has_feature has its own #if around the one that calls it, since a compiler
// without it could not parse the call even behind a defined() in the same condition.
#define KRO_BENCH_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// GCC announces its sanitizers through these macros. Should both branches apply, the repeated
// definition is identical and therefore allowed.
#define KRO_BENCH_SANITIZED 1
#endif

// Every allocation of the process is counted, so a run can show how many
// allocations its statements made. Sanitizer builds keep their own allocator
// and count nothing.
std::atomic<long> benchAllocations{0};
#ifndef KRO_BENCH_SANITIZED
extern "C" {
// These are glibc's own entry points. The replacements below must forward to them, as calling
// malloc() from inside malloc() would recurse without end.
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);

// Defining malloc in the program overrides the C library's for the whole process, so operator new
// and the Lua state are counted as well. free() needs no replacement because the memory still
// comes from glibc's allocator.
void* malloc(size_t size) {
  // Relaxed order is enough, since the counter guards no other data. It needs no run-time
  // construction either, so allocations made before main() can already use it.
  benchAllocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
  benchAllocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(count, size);
}
void* realloc(void* pointer, size_t size) {
  // Each call counts once, even if the block is resized in place, so the counter gives calls and
  // not bytes or live blocks.
  benchAllocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(pointer, size);
}
}
#endif

namespace {

// The workloads. Sums stay below 16,777,216: plain assignments compute in
// float. Names avoid the keywords the parser finds inside words (int, if,
// for, do, vector...).
const char kScript[] =
    "int n;\nint s;\nint t;\nint c;\nfloat total;\nfloat a[256];\nfloat b[256];\nfloat acc[256];\n"
    "vector v;\nvector w;\nvector u;\nmatrix m;\nmatrix r;\nfloat e;\nfloat g;\nfloat dd;\n"
    "void LOOP()\n{\n}\n"
    "void OPEN()\n{\n  int i;\n  for (i = 0; i < 256; i++)\n  {\n    a[i] = i % 5;\n    b[i] = i % 3;\n"
    "  }\n}\n"
    "int countLoop()\n{\n  int i;\n  n = 0;\n  for (i = 0; i < 1000000; i++)\n  {\n    n++;\n  }\n"
    "  return n;\n}\n"
    "int sumLoop()\n{\n  int i;\n  s = 0;\n  for (i = 0; i < 1000000; i++)\n  {\n    s = s + i % 7;\n"
    "  }\n  return s;\n}\n"
    "int nested()\n{\n  int i;\n  int j;\n  total = 0;\n  for (i = 0; i < 256; i++)\n  {\n"
    "    acc[i] = 0;\n    for (j = 0; j < 256; j++)\n    {\n      acc[i] = acc[i] + a[j] * b[i];\n"
    "    }\n    total = total + acc[i];\n  }\n  return total;\n}\n"
    "int add(int x, int y)\n{\n  return x + y;\n}\n"
    "int callLoop()\n{\n  int i;\n  t = 0;\n  for (i = 0; i < 1000000; i++)\n  {\n    t = add(t, 1);\n"
    "  }\n  return t;\n}\n"
    "int term()\n{\n  if (c == 1000000)\n    return 1;\n  return 0;\n}\n"
    "int step()\n{\n  c = c + 1;\n  return 0;\n}\n"
    "int recLoop()\n{\n  c = 0;\n  registerRecursive(\"term\", \"step\");\n  callRecursiveFunction();\n"
    "  return c;\n}\n"
    "int vecLoop()\n{\n  int i;\n  dd = 0;\n  for (i = 0; i < 100000; i++)\n  {\n    v.Init(1, 2, 3);\n"
    "    m.Translation(4, 5, 6);\n    r.Rotation(0, 0, 0);\n    w = v * m;\n    w = w * r;\n"
    "    u = w ^ v;\n    e = w | v;\n    dd = dd + e;\n    g = u | u;\n    dd = dd + g;\n  }\n"
    "  return dd;\n}\n";

// Lua's loop bounds are inclusive, so 0 to 999999 matches the script's i < 1000000. One vecLoop
// pass gives w = (5, 7, 9), u = (3, -6, 3), e = 46 and g = 54, adding 100, so the checksum is
// 10,000,000. The cosines make dd a float, and math.tointeger turns it back into an integer for
// the comparison. Only the functions the host calls by name have to be global; the vector helpers
// are local.
const char kLua[] = R"(
function countLoop()
  n = 0
  for i = 0, 999999 do n = n + 1 end
  return n
end
function sumLoop()
  s = 0
  for i = 0, 999999 do s = s + i % 7 end
  return s
end
a, b, acc = {}, {}, {}
for i = 0, 255 do a[i] = i % 5; b[i] = i % 3 end
function nested()
  total = 0
  for i = 0, 255 do
    acc[i] = 0
    for j = 0, 255 do acc[i] = acc[i] + a[j] * b[i] end
    total = total + acc[i]
  end
  return math.tointeger(total)
end
function add(x, y) return x + y end
function callLoop()
  t = 0
  for i = 0, 999999 do t = add(t, 1) end
  return t
end
function term() if c == 1000000 then return 1 end return 0 end
function step() c = c + 1 return 0 end
function callRecursive(endTest, stepFunction)
  REC_DEPTH = 0
  while endTest() == 0 do stepFunction(); REC_DEPTH = REC_DEPTH + 1 end
  return 0
end
function recLoop()
  c = 0
  callRecursive(term, step)
  return c
end
v, w, u, m, r = {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {}, {}
local function identity(x) for k = 1, 16 do x[k] = (k % 5 == 1) and 1 or 0 end end
local function init(x, p, q, z) x[1] = p; x[2] = q; x[3] = z end
local function translation(x, p, q, z) identity(x); x[13] = p; x[14] = q; x[15] = z end
local function rotation(x, p, q, z)
  local ca, sa, cb, sb, cc, sc = math.cos(p), math.sin(p), math.cos(q), math.sin(q), math.cos(z), math.sin(z)
  identity(x)
  x[1], x[2], x[3] = cc * cb, -sc * cb, sb
  x[5], x[6], x[7] = sc * ca + sa * cc * sb, cc * ca - sa * sc * sb, -sa * cb
  x[9], x[10], x[11] = sc * sa - ca * cc * sb, cc * sa + ca * sc * sb, ca * cb
end
local function timesMatrix(out, p, x)
  local px, py, pz = p[1], p[2], p[3]
  out[1] = px * x[1] + py * x[5] + pz * x[9] + x[13]
  out[2] = px * x[2] + py * x[6] + pz * x[10] + x[14]
  out[3] = px * x[3] + py * x[7] + pz * x[11] + x[15]
end
local function cross(out, p, q)
  out[1], out[2], out[3] = p[2] * q[3] - p[3] * q[2], p[3] * q[1] - p[1] * q[3], p[1] * q[2] - p[2] * q[1]
end
local function dot(p, q) return p[1] * q[1] + p[2] * q[2] + p[3] * q[3] end
function vecLoop()
  dd = 0
  for i = 0, 99999 do
    init(v, 1, 2, 3)
    translation(m, 4, 5, 6)
    rotation(r, 0, 0, 0)
    timesMatrix(w, v, m)
    timesMatrix(w, w, r)
    cross(u, w, v)
    e = dot(w, v)
    dd = dd + e
    g = dot(u, u)
    dd = dd + g
  end
  return math.tointeger(dd)
end
)";

// The name does several jobs: it finds the script function and the Lua global, keys the allocation
// map and forms the benchmark names read back at the end. A renamed workload must change in both
// scripts too.
struct Workload {
  const char* name;     // the script function and its Lua twin
  // For countLoop this is n = 0, the for and the return, plus the body and TYPE_NEXT a million
  // times: 2,000,003. A pass of nested's outer loop has 4 statements and 256 * 2 inner ones, so
  // 256 * 516 + 3 = 132,099. In recLoop the 6 are four statements of its own and the two of the
  // final end test, which returns 1. Changing a script body means recounting here.
  double statements;    // statements one run executes
};

// Statements counted from the script: loop bodies plus their TYPE_NEXT, the
// callee's return per call, the two runs (end test, step) per search step.
const Workload kWorkloads[] = {
    {"countLoop", 1e6 * 2 + 3},
    {"sumLoop", 1e6 * 2 + 3},
    {"nested", 256.0 * (4 + 256 * 2) + 3},
    {"callLoop", 1e6 * 3 + 3},
    {"recLoop", 1e6 * 4 + 6},
    {"vecLoop", 1e5 * 11 + 3},
};

// Walks the engine's linked list and returns the first exact match, or null. main() checks every
// workload's name before it registers the benchmarks, which is why ours() can use the result
// directly.
kro::ScriptFunction* scriptFunction(const char* name) {
  for (kro::ScriptFunction* f = kro::scriptEngine.functionList; f != nullptr; f = f->next) {
    if (strcmp(f->name, name) == 0) return f;
  }
  return nullptr;
}

// Created in main() before the first runLua() and closed after the last benchmark; both the
// checksum pass and the timed runs use this one state.
lua_State* lua = nullptr;

long runLua(const char* name) {
  lua_getglobal(lua, name);
  // The call replaces the function on the stack with one result, or with the error message. An
  // error ends the program, as there would be no value to compare or time.
  if (lua_pcall(lua, 0, 1, 0) != LUA_OK) {
    std::fprintf(stderr, "lua %s: %s\n", name, lua_tostring(lua, -1));
    std::exit(1);
  }
  // A value that is no integer, such as the nil math.tointeger gives for a fraction, reads as 0
  // here and then shows up as a checksum mismatch.
  const long value = static_cast<long>(lua_tointeger(lua, -1));
  // Keeps the Lua stack level; otherwise each timed run would leave one more value on it.
  lua_pop(lua, 1);
  return value;
}

void ours(benchmark::State& state, const Workload* workload) {
  // Looked up once outside the loop, so the list search is not part of the measured time.
  kro::ScriptFunction* f = scriptFunction(workload->name);
  // Each workload first resets the global it adds up in, so repeated runs do the same work and
  // return the same sum.
  for (auto _ : state) benchmark::DoNotOptimize(f->run(nullptr, nullptr));
  state.counters["statements/s"] = benchmark::Counter(workload->statements * state.iterations(),
                                                      benchmark::Counter::kIsRate);
}

void peer(benchmark::State& state, const Workload* workload) {
  // The global lookup is timed here, but it happens once per run against many thousands of Lua
  // steps.
  for (auto _ : state) benchmark::DoNotOptimize(runLua(workload->name));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  kro::scriptEngine.clear();
  // The parser gets the script inside one outer pair of braces. The string is a local of main(),
  // so the text the stream was opened on lives through parsing.
  const std::string wrapped = std::string("{\n") + kScript + "\n}\n";
  kro::ScriptTextStream stream;
  stream.openText(wrapped.c_str());
  kro::scriptEngine.parse(&stream);
  if (!kro::scriptEngine.link(kro::scriptBindingTable, kro::scriptNamedConstants)) {
    std::fprintf(stderr, "script did not link\n");
    return 1;
  }
  // OPEN is the one script function that fills a and b, so it has to run before nested. With those
  // values nested returns 510 * 255 = 130,050.
  kro::scriptEngine.openFunction->invoke(nullptr, nullptr);
  lua = luaL_newstate();
  luaL_openlibs(lua);
  // Running the chunk defines the twins and also fills Lua's a and b, so no separate opening call
  // is needed on this side.
  if (luaL_dostring(lua, kLua) != LUA_OK) {
    std::fprintf(stderr, "lua: %s\n", lua_tostring(lua, -1));
    return 1;
  }

  // Checksums, and the allocations one run of each workload makes.
  std::map<std::string, long> allocations;
  for (const Workload& w : kWorkloads) {
    kro::ScriptFunction* f = scriptFunction(w.name);
    if (f == nullptr) {
      std::fprintf(stderr, "no script function %s\n", w.name);
      return 1;
    }
    // Taken right before the run so that parsing, linking and Lua's start-up stay out of the
    // count.
    const long before = benchAllocations.load();
    const long ourSum = f->run(nullptr, nullptr);
    // Under C++17 rules the right side is evaluated before the left, so the counter is read before
    // the map allocates its key and node.
    allocations[w.name] = benchAllocations.load() - before;
    const long luaSum = runLua(w.name);
    // Unequal sums mean the two sides did different work, and a time ratio between them would say
    // nothing, so the program stops before timing.
    if (ourSum != luaSum) {
      std::fprintf(stderr, "%s: checksum %ld, Lua %ld\n", w.name, ourSum, luaSum);
      return 1;
    }
    std::printf("%s checksum: %ld\n", w.name, ourSum);
  }

  for (const Workload& w : kWorkloads) {
    // The pointer stays valid because w refers to an element of the static table. The library
    // copies the name, so the temporary string may go at the end of the statement.
    benchmark::RegisterBenchmark((std::string("ours/") + w.name).c_str(), ours, &w)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("lua/") + w.name).c_str(), peer, &w)
        ->Unit(benchmark::kMillisecond);
  }
  kro::SummaryCollector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  for (const Workload& w : kWorkloads) {
    const double ourSeconds = collector.realSeconds(std::string("ours/") + w.name);
    const double luaSeconds = collector.realSeconds(std::string("lua/") + w.name);
    // Without both times there is no ratio, so a workload with only one side measured is left out
    // entirely.
    if (ourSeconds <= 0.0 || luaSeconds <= 0.0) continue;
    std::printf("script_%s: %.1f Mstatements/s\n", w.name, w.statements / ourSeconds / 1e6);
    // Lua's rate uses the script's statement count too. It shows how fast Lua gets through the
    // same work, not how many statements of its own it executes.
    std::printf("script_%s_lua: %.1f Mstatements/s\n", w.name, w.statements / luaSeconds / 1e6);
    // A ratio of times, so lower is better for the interpreter: 0.2 s against 0.1 s prints 2.00.
    std::printf("script_%s_ratio: %.2f ours/peer\n", w.name, ourSeconds / luaSeconds);
    // Comes from the single untimed run above. In sanitizer builds the counter never moves and
    // this prints zero.
    std::printf("script_%s_allocations: %.4f per statement\n", w.name,
                static_cast<double>(allocations[w.name]) / w.statements);
  }
  const double callSeconds = collector.realSeconds("ours/callLoop");
  // One run makes a million calls, so the inverse of its seconds is already in millions: 0.25 s
  // gives 4.00 Mcalls/s.
  if (callSeconds > 0.0) std::printf("script_calls: %.2f Mcalls/s\n", 1.0 / callSeconds);
  lua_close(lua);
  return collector.errorCount() == 0 ? 0 : 1;
}
