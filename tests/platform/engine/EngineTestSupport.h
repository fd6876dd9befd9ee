#pragma once

// Temporary folders and the sqlite3 command-line tool for the engine's tests.

#include "support/TempFolder.h"

namespace enginetest {

using qztest::RunSQLite3;

class TempFolder : public qztest::TempFolder {
public:
	TempFolder() : qztest::TempFolder("qz-engine") {}
};

}	// namespace enginetest
