// Reading the body of a code section or of the [MACROS] section out of a
// description, and the growing-but-bounded text the readers build.
#pragma once

#include <initializer_list>

namespace kro {

class ShaderTranslator;
class BranchAssignmentList;

// A heap text of fixed capacity that refuses any piece that does not fit.
class SectionText {
 public:
  explicit SectionText(int capacity);
  ~SectionText();
  SectionText(const SectionText&) = delete;
  SectionText& operator=(const SectionText&) = delete;

  // Appends the pieces as one: all of them or, when they do not fit, none.
  bool append(std::initializer_list<const char*> pieces);
  const char* text() const { return buffer; }
  // A heap copy of the exact length; the caller frees it with free().
  char* copy() const;

 private:
  char* buffer;
  int length;
  int capacity;
};

// The statements of a code section from pos up to the next section header,
// blank-free and rewritten by compileIfElse, one per line. pos is left in
// front of the header. The caller frees the text with free().
char* readSectionText(ShaderTranslator& translator, const char* text, int* pos);
// The same for the [MACROS] section, read line by line.
char* readMacroSectionText(ShaderTranslator& translator, const char* text, int* pos);
// Records one assignment of an if/else branch.
void parseBranchLine(const char* statement, BranchAssignmentList& list, bool thenBranch);

}  // namespace kro
