#pragma once

// A process's database context: its current tables, records and selections, shared by the
// host context and every component context of the process. Table contexts and selections
// are added with the data access code; here is what the language contexts reset.

#include "platform/base/VRefCountable.h"

#include <cstdint>

class VDBBaseContext : public ulmo::IRefCountable {
public:
	VDBBaseContext() = default;

	// Forgets the current records and tables of the process (end of code run at the top).
	void ResetTableContexts() { ++fTableContextResets; }
	// Drops the process's own selections (the process is reset for another job).
	void ResetProcessSelections() { ++fSelectionResets; }
	int32_t CountTableContextResets() const { return fTableContextResets; }
	int32_t CountSelectionResets() const { return fSelectionResets; }

private:
	int32_t fTableContextResets = 0;
	int32_t fSelectionResets = 0;
};
