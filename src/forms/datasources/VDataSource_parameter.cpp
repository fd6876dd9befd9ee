/*
 * Reads and writes one parameter cell of a method frame. The cell is looked up afresh through
 * GetCell on each access, and a missing frame or cell becomes kDsNoValue.
 */
#include "forms/datasources/VDataSource_parameter.h"

#include "language/interpreter/calcblock.h"
#include "language/values/LanguageConversions.h"

LanguageValue* VDataSource_parameter::GetCell() const
{
	if (!fFrame || fNumber < 0 || fNumber > fFrame->GetParameterCount())
		return nullptr;
	MemHandle cells = reinterpret_cast<MemHandle>(fFrame->GetParameters());
	// The block must really hold the cell: parameter 2 needs room for three. The returned pointer
	// goes straight into that block, so it must not be kept across anything that could move it.
	if (!cells || !*cells || GetMemHandleSize(cells) < int32_t((fNumber + 1) * sizeof(LanguageValue)))
		return nullptr;
	return &reinterpret_cast<LanguageValue*>(*cells)[fNumber];
}

int32_t VDataSource_parameter::GetValue(LanguageValue& outCell)
{
	outCell.fKind = lkUndefined;
	LanguageValue* cell = GetCell();
	if (!cell)
		return kDsNoValue;
	if (!AssignLanguageValue(*cell, outCell))
		return kDsNoMemory;
	outCell.fMode = 0;
	return kDsOK;
}

int32_t VDataSource_parameter::SetValue(LanguageValue& ioCell, int32_t inMode)
{
	LanguageValue* cell = GetCell();
	if (!cell) {
		if (inMode & kHandOver)
			ClearLanguageValue(ioCell);
		return kDsNoValue;
	}
	uBYTE mark = cell->fMode;
	// A nonzero mark forbids a change of kind. It is put back afterwards in case the store
	// overwrote it.
	int32_t result = StoreLanguageValue(*cell, ioCell, mark == 0, inMode);
	cell->fMode = mark;
	return result;
}

bool VDataSource_parameter::CanChangeKind()
{
	LanguageValue* cell = GetCell();
	return cell && cell->fMode == 0;
}

VDBLanguageContext* VDataSource_parameter::GetLanguageContext()
{
	return fFrame ? fFrame->GetLanguageContext() : nullptr;
}
