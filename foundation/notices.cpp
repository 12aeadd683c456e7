// Notice lines on stderr.
#include "foundation/notices.h"

#include <cstdio>

namespace kro {

void showNotice(const char* text) { std::fprintf(stderr, "orvimanta: %s\n", text); }

void dataNotice(const char* path, const char* outcome) { std::fprintf(stderr, "orvimanta: %s: %s\n", path, outcome); }

}  // namespace kro
