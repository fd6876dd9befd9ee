#pragma once

// Data sources: where a value is read from and written to (a variable, a field, a command
// parameter). Interim form with what array parameters need: reading a value cell and
// writing one back. The form runtime replaces it with the full family.

#include "language/values/LanguageValue.h"

#include "platform/base/VRefCountable.h"

class VDataSource : public ulmo::IRefCountable {
public:
	// Mode of SetValue: the source takes the cell's storage (2) or copies it (4).
	static constexpr int32_t kSetMove = 2;
	static constexpr int32_t kSetCopy = 4;

	// A value of the caller's own (to be cleared); 0 on success.
	virtual int32_t GetValue(LanguageValue& outCell) = 0;
	virtual int32_t SetValue(LanguageValue& ioCell, int32_t inMode) = 0;
};

// A data source over a cell that its owner keeps (a variable's storage).
class VDataSource_cell : public VDataSource {
public:
	explicit VDataSource_cell(LanguageValue& ioCell) : fCell(ioCell) {}
	int32_t GetValue(LanguageValue& outCell) override;
	int32_t SetValue(LanguageValue& ioCell, int32_t inMode) override;
	int32_t GetWriteCount() const { return fWrites; }

private:
	LanguageValue& fCell;
	int32_t fWrites = 0;
};
