/*
 * Serves a value straight from a cell, as a copy for each reader. Both sources read and build
 * their literal formula in the same way; VDataSource_value can also store into its cell. Every
 * read ends with mode 0, whatever mark the cell carries.
 */
#include "language/datasources/VDataSource_value.h"

#include "values/tokens/VQzFormulaBuilder.h"
#include "values/LanguageConversions.h"

int32_t VDataSource_const_value::GetValue(LanguageValue& outCell)
{
	outCell.fKind = lkUndefined;
	if (!AssignLanguageValue(fCell, outCell))
		return kDsNoMemory;
	outCell.fMode = 0;
	return kDsOK;
}

int32_t VDataSource_value::GetValue(LanguageValue& outCell)
{
	outCell.fKind = lkUndefined;
	if (!AssignLanguageValue(fCell, outCell))
		return kDsNoMemory;
	outCell.fMode = 0;
	return kDsOK;
}

int32_t VDataSource_value::SetValue(LanguageValue& ioCell, int32_t inMode)
{
	uBYTE mark = fCell.fMode;
	// A cell without a value takes the value as it is: nothing to convert to.
	bool empty = fCell.fKind == lkUndefined || fCell.fKind == 12;
	// With an empty cell, a mode of 7 becomes 3: the conversion bit, 4, is removed and the others
	// stay.
	int32_t mode = empty ? (inMode & ~int32_t(kConvert)) : inMode;
	int32_t result = StoreLanguageValue(fCell, ioCell, CanChangeKind(), mode);
	// The store must not alter the cell's mark.
	fCell.fMode = mark;
	return result;
}

namespace {

MemHandle MakeValueFormula(const LanguageValue& inCell)
{
	VQzFormulaBuilder builder;
	return builder.AppendValueLiteral(inCell) ? builder.MakeFormulaHandle() : nullptr;
}

} // namespace

MemHandle VDataSource_const_value::MakeFormula() { return MakeValueFormula(fCell); }

MemHandle VDataSource_value::MakeFormula() { return MakeValueFormula(fCell); }
