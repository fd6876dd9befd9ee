/*
 * Exposes a cell as a data source, handing out copies whose second byte is reset to 0.
 */
#include "forms/datasources/VDataSource_value.h"

#include "language/values/LanguageConversions.h"

int32_t VDataSource_const_value::GetValue(LanguageValue& outCell)
{
	outCell.fKind = lkUndefined;
	if (!AssignLanguageValue(fCell, outCell))
		return kDsNoMemory;
	outCell.fUnused = 0;
	return kDsOK;
}

int32_t VDataSource_value::GetValue(LanguageValue& outCell)
{
	outCell.fKind = lkUndefined;
	if (!AssignLanguageValue(fCell, outCell))
		return kDsNoMemory;
	outCell.fUnused = 0;
	return kDsOK;
}

int32_t VDataSource_value::SetValue(LanguageValue& ioCell, int32_t inMode)
{
	uBYTE mark = fCell.fUnused;
	// The second byte belongs to the destination, so it is saved before the store and restored
	// whatever the result.
	int32_t result = StoreLanguageValue(fCell, ioCell, CanChangeKind(), inMode);
	fCell.fUnused = mark;
	return result;
}
