// Linked into every test program: the program, and every program it starts, keeps its
// settings, state, data, cache and documents in the test process's own folder unless the
// environment names others, so that a test run leaves the user's home as it was (the fonts'
// cache that text drawn in the process fills, a file dialog's documents folder).

#include "support/ShellRun.h"

namespace {

[[maybe_unused]] const bool sProcessHome = (qztest::UseProcessFolderHomeWhereUnset(), true);

} // namespace
