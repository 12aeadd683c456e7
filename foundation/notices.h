// Notices to the user: one line each on stderr, "orvimanta: ...". The demo
// tells data files it cannot use with them, and the scene world the content
// of a scene it leaves out.
#pragma once

namespace kro {

// Writes "orvimanta: <text>" as one line on stderr.
void showNotice(const char* text);
// Writes "orvimanta: <path>: <outcome>" as one line on stderr.
void dataNotice(const char* path, const char* outcome);

}  // namespace kro
