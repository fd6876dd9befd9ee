/*
 * Reads and writes a value cell that belongs to someone else, counting each write.
 */
#include "forms/datasources/VDataSource.h"

int32_t VDataSource_cell::GetValue(LanguageValue& outCell)
{
	outCell.fKind = lkUndefined;
	return AssignLanguageValue(fCell, outCell) ? kLvOK : kLvNoMemory;
}

int32_t VDataSource_cell::SetValue(LanguageValue& ioCell, int32_t inMode)
{
	++fWrites;
	if (inMode == kSetMove) {
		ClearLanguageValue(fCell);
		// The storage passes to fCell, so ioCell is marked undefined to leave one owner.
		CopyLanguageValue(ioCell, fCell);
		ioCell.fKind = lkUndefined;
		return kLvOK;
	}
	return AssignLanguageValue(ioCell, fCell) ? kLvOK : kLvNoMemory;
}
