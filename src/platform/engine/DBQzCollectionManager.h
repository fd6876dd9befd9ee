#pragma once

// A collection of rows and columns the engine reads from and writes to, one cell at a time,
// as toolkit values or raw values (DBQzRawValue.h), while it moves records to or from it.
// Rows and columns count from 1.

#include "platform/base/VRefCountable.h"
#include "platform/base/VTypes.h"
#include "platform/base/VValue.h"

namespace ulmo {
class VString;
}
class CDBQzField;

class DBQzCollectionManager : public ulmo::IRefCountable {
public:
	// Every column gets inSize rows.
	[[nodiscard]] virtual ulmo::VError SetCollectionSize(ulmo::sLONG inSize, bool inClear) = 0;
	virtual ulmo::sLONG GetCollectionSize() = 0;
	virtual ulmo::sLONG GetNumberOfColumns() const = 0;
	virtual bool AcceptRawData() const = 0;
	// The field a column is tied to (not retained), or null.
	virtual CDBQzField* GetColumnRef(ulmo::sLONG inColumn) const = 0;
	[[nodiscard]] virtual ulmo::VError SetCollectionData(ulmo::sLONG inRow, ulmo::sLONG inColumn, const ulmo::VValueSingle& inValue) = 0;
	// Bytes of the raw form of a cell as inKind; *outIsNull for a cell without one.
	virtual ulmo::VSize GetRawDataSize(ulmo::sLONG inRow, ulmo::sLONG inColumn, ulmo::ValueKind inKind, bool* outIsNull, ulmo::VError* outError) = 0;
	// Writes the raw form at outDestination; the byte past it.
	virtual void* GetRawDataBlock(ulmo::sLONG inRow, ulmo::sLONG inColumn, void* outDestination, ulmo::ValueKind inKind, bool* outIsNull, ulmo::VError* outError) = 0;
	// A cell from a raw form, or emptied for a null source; *outRefused when the cell refused it.
	[[nodiscard]] virtual ulmo::VError SetRawData(ulmo::sLONG inRow, ulmo::sLONG inColumn, const void* inSource, ulmo::ValueKind inKind, bool* outRefused) = 0;
	// A new value (the caller deletes it when *outOwned).
	[[nodiscard]] virtual ulmo::VError GetCollectionData(ulmo::sLONG inRow, ulmo::sLONG inColumn, ulmo::VValueSingle** outValue, bool* outOwned) = 0;
	// Appends a row to one column holding the value.
	[[nodiscard]] virtual ulmo::VError AddOneElement(ulmo::sLONG inColumn, const ulmo::VValueSingle& inValue) = 0;
	virtual ulmo::OsType GetSignature() const = 0;
	[[nodiscard]] virtual ulmo::VError GetColumnName(ulmo::sLONG inColumn, ulmo::VString& outName) const = 0;
};
