// The Renderer's named settings: a list of integer settings looked up by name,
// with the byte-sum hash compared before the text, and the table of defaults.
#include <cstring>

#include "render/renderer.h"

namespace kro {

namespace {

struct SettingDefault {
  const char* name;
  int32_t value;
};

// Every setting the engine creates, in creation order, with its default.
constexpr SettingDefault kDefaultSettings[] = {
    {"PC", 1}, {"B", 1},  {"H", 1}, {"I", 0}, {"J", 20}, {"K", 1}, {"L", 1},   {"Q", 1},
    {"M", 1},  {"N", 0},  {"O", 0}, {"P", 0}, {"R", 1},  {"T", 0}, {"S", 0},   {"U", 0},
    {"W", 0},  {"X", 0},  {"Y", 0}, {"Z", 0}, {"D", 256}, {"a", 0}, {"c", 0},  {"b", 0},
    {"E", 1},  {"G", 0},  {"F", 0}, {"d", 1}, {"e", 1},  {"V", 1}, {"A", 0},
    {"Pixel Shaders 2.0", 0},
};

// The record of a new setting: a name cut to the 63 characters the record
// holds, its hash, value 0.
// Copies name into a record-sized buffer, cut to the 63 characters it holds.
void copyName(char (&out)[kSettingNameSize], const char* name) {
  const size_t length = strnlen(name, kSettingNameSize - 1);
  std::memcpy(out, name, length);
  out[length] = '\0';
}

RenderSetting makeSetting(const char* name) {
  RenderSetting record{};
  copyName(record.name, name);
  record.hash = hashName(record.name);
  record.value = 0;
  record.spare = 0;
  record.flag = 1;
  return record;
}

uint64_t freshSettingsVersion() {
  static uint64_t last = 0;
  return ++last;
}

}  // namespace

uint32_t hashName(const char* text) {
  uint32_t sum = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) sum += *p;
  return sum;
}

void Renderer::initSettings() {
  settings.head = nullptr;
  settings.tail = nullptr;
  settings.current = nullptr;
  settings.count = 0;
  settings.cursorNode = nullptr;
  settings.cursorIndex = -1;
  settingsVersion = freshSettingsVersion();
}

void Renderer::clearSettings() {
  settings.clear();
  settingsVersion = freshSettingsVersion();
}

RenderSetting* Renderer::findSetting(const char* name) {
  char key[kSettingNameSize];
  copyName(key, name);
  const uint32_t hash = hashName(key);
  for (settings.current = settings.head; settings.current != nullptr;
       settings.current = settings.current->next) {
    RenderSetting& setting = settings.current->payload;
    if (setting.hash == hash && std::strcmp(setting.name, key) == 0) return &setting;
  }
  return nullptr;
}

int32_t Renderer::getSetting(const char* name) {
  const RenderSetting* const setting = findSetting(name);
  return setting != nullptr ? setting->value : kMissingSetting;
}

int32_t Renderer::getSetting(SettingLookup& lookup) {
  if (lookup.listVersion != settingsVersion) {
    lookup.setting = findSetting(lookup.name);
    lookup.listVersion = settingsVersion;
  }
  return lookup.setting != nullptr ? lookup.setting->value : kMissingSetting;
}

int32_t Renderer::readSetting(const char* name) { return getSetting(name); }

RenderSetting* Renderer::addSetting(const char* name) {
  RenderSetting* const existing = findSetting(name);
  if (existing != nullptr) return existing;
  return &appendSettingNode(makeSetting(name))->payload;
}

int32_t* Renderer::settingRef(const char* name) { return &addSetting(name)->value; }

LinkedList<RenderSetting>::Node* Renderer::appendSettingNode(const RenderSetting& record) {
  settingsVersion = freshSettingsVersion();
  return settings.append(record);
}

void Renderer::setDefaultSettings() {
  for (const SettingDefault& entry : kDefaultSettings) *settingRef(entry.name) = entry.value;
}

}  // namespace kro
