#pragma once

// A list of values a query criterion tests a field against ("is in array"). The maker
// prepares it sorted and typed like the field; the engine searches it once per record. It
// reaches SQL as the eponymous table qz_values over a pointer bound with sqlite3_bind_pointer:
//   EXISTS (SELECT 1 FROM qz_values(?list, column))
// answers one row when the column's value is found in the list, none otherwise (never for a
// null). Lists are written to streams after their signature and read back by the reader
// registered for it.

#include "platform/base/VCompareOptions.h"
#include "platform/base/VRefCountable.h"
#include "platform/base/VTypes.h"

namespace ulmo {
class VIntlMgr;
class VStream;
class VValueSingle;
}
struct sqlite3;

class DBQzArrayOfValues : public ulmo::IRefCountable {
public:
	// The value is of the list's value kind (or converts to it).
	virtual bool FindValue(const ulmo::VValueSingle& inValue, const ulmo::VCompareOptions& inOptions) const = 0;
	// The same from a raw value of the list's value kind (DBQzRawValue.h).
	virtual bool FindRawValue(const void* inRawValue, const ulmo::VCompareOptions& inOptions) const = 0;
	// The values as one block of machine values, or null when the list has none.
	virtual const void* GetFirstRawData() const = 0;
	virtual ulmo::sLONG GetCount() const = 0;
	// The list's own stream form (without its signature).
	[[nodiscard]] virtual ulmo::VError WriteToStream(ulmo::VStream* ioStream) const = 0;
	virtual ulmo::OsType GetSignature() const = 0;
	// Whether every text of the list can be searched by dichotomy under the manager's collation.
	virtual bool IsPatternCompatibleWithDichotomy(ulmo::VIntlMgr* inIntlMgr) const = 0;
};

// Makes a list from its stream form: a new list with one reference, or null with *outError
// set. inUnused is kept for the readers' registered form.
using DBQzArrayOfValuesReader = DBQzArrayOfValues* (*)(void* inUnused, ulmo::VStream* ioStream, ulmo::VError* outError);

namespace DBQzArraysOfValues {

// Readers by signature, registered at start-up (a second registration replaces the first).
void RegisterReader(ulmo::OsType inSignature, DBQzArrayOfValuesReader inReader);
// The signature, then the list's own form.
[[nodiscard]] ulmo::VError Write(const DBQzArrayOfValues& inList, ulmo::VStream* ioStream);
// A list written by Write: null with *outError for an unknown signature or a read failure.
DBQzArrayOfValues* Read(ulmo::VStream* ioStream, ulmo::VError* outError);

// Registers qz_values on a connection; a SQLite result code.
int RegisterTable(sqlite3* inDB);

} // namespace DBQzArraysOfValues

// What a query binds for qz_values: the list, the kind of the field tested and the options.
struct DBQzValueList {
	const DBQzArrayOfValues* fList = nullptr;
	ulmo::sLONG fFieldKind = 0;
	ulmo::VCompareOptions fOptions;
};

constexpr const char* kDBQzValuesPointer = "qz_values";
