// Notices on stderr.
#include "platform/crt/notice.h"

#include <cstdio>

namespace kro {

void platformNotice(const char* text) { std::fprintf(stderr, "orvimanta: %s\n", text); }

}  // namespace kro
