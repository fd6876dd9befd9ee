#pragma once

// Data sources over a free-standing cell that their maker owns and keeps alive: a constant
// (read-only) and a value cell such as a command's result or a writable temporary.

#include "language/datasources/VDataSource.h"

// Reads copy the constant; writes are refused (-6).
class VDataSource_const_value : public VDataSource {
public:
	VDataSource_const_value(const LanguageValue& inCell, uint32_t inFlags)
		: VDataSource(inFlags)
		, fCell(inCell)
	{}
	~VDataSource_const_value() override = default;

	int32_t GetValue(LanguageValue& outCell) override;
	uBYTE GetKind(int16_t* outLength) override { return GetCellKindAndLength(fCell, outLength); }
	bool IsWritable() override { return false; }
	// A formula of one constant token for the value; null when no constant writes it.
	MemHandle MakeFormula() override;

private:
	const LanguageValue& fCell;
};

// Writes assign into the cell, converting to its kind; the kind may change when the source
// was made free-kind or the cell holds no value yet (kind 5 or 12). The cell's second byte
// is left as it is.
class VDataSource_value : public VDataSource {
public:
	VDataSource_value(LanguageValue& ioCell, bool inMayChangeKind, uint32_t inFlags)
		: VDataSource(inFlags)
		, fCell(ioCell)
		, fFreeKind(inMayChangeKind)
	{}
	// Public: result setters build one on the stack.
	~VDataSource_value() override = default;

	int32_t GetValue(LanguageValue& outCell) override;
	int32_t SetValue(LanguageValue& ioCell, int32_t inMode) override;
	uBYTE GetKind(int16_t* outLength) override { return GetCellKindAndLength(fCell, outLength); }
	bool CanChangeKind() override { return fFreeKind || fCell.fKind == lkUndefined || fCell.fKind == 12; }
	// A formula that yields the cell's value; null when no constant writes it.
	MemHandle MakeFormula() override;

private:
	LanguageValue& fCell;
	bool fFreeKind;
};
