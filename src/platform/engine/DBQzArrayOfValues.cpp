/*
 * Answers, from inside an SQL statement, whether a value is in a list bound to that statement, and
 * stores and restores such lists in streams. The SQL side is a virtual table that takes the list
 * as a pointer and the value as a probe, and yields one row or none. The stream side puts a
 * signature before each list, by which Read picks the reader that RegisterReader recorded. The
 * readers are shared by the process behind one mutex, while the virtual table has to be registered
 * on each connection.
 */
#include "platform/engine/DBQzArrayOfValues.h"

#include "platform/base/VStream.h"
#include "platform/base/VString.h"
#include "platform/base/VTime.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/DBQzTypes.h"

#include <sqlite3.h>

#include <map>
#include <memory>
#include <mutex>
#include <new>

using namespace ulmo;

namespace {

std::mutex sReadersMutex;

// Made at first use, so a reader can be registered during static initialisation whatever the order
// of the source files. Callers hold sReadersMutex while they use the map.
std::map<OsType, DBQzArrayOfValuesReader>& Readers()
{
	static std::map<OsType, DBQzArrayOfValuesReader> readers;
	return readers;
}

// --- qz_values(list, probe): one row when the probe is in the bound list.

enum ValuesColumn {
	// These values are the column positions in the table declared by ValuesConnect and must keep
	// its order.
	kFound = 0,
	kList = 1,
	kProbe = 2
};

struct ValuesCursor {
	// Must stay the first member: SQLite only knows this base, and Cursor casts its address back
	// to the whole struct.
	sqlite3_vtab_cursor fBase;
	bool fFound = false;
	bool fDone = true;
};

ValuesCursor* Cursor(sqlite3_vtab_cursor* inCursor)
{
	return reinterpret_cast<ValuesCursor*>(inCursor);
}

int ValuesConnect(sqlite3* inDB, void*, int, const char* const*, sqlite3_vtab** outTable, char**)
{
	int rc = sqlite3_declare_vtab(inDB, "CREATE TABLE x(found INTEGER, list HIDDEN, probe HIDDEN)");
	if (rc != SQLITE_OK)
		return rc;
	// Allocated with SQLite's allocator, to match the sqlite3_free in ValuesDisconnect.
	auto* table = static_cast<sqlite3_vtab*>(sqlite3_malloc(sizeof(sqlite3_vtab)));
	if (!table)
		return SQLITE_NOMEM;
	*table = sqlite3_vtab{};
	*outTable = table;
	sqlite3_vtab_config(inDB, SQLITE_VTAB_INNOCUOUS);
	return SQLITE_OK;
}

int ValuesDisconnect(sqlite3_vtab* inTable)
{
	sqlite3_free(inTable);
	return SQLITE_OK;
}

int ValuesBestIndex(sqlite3_vtab*, sqlite3_index_info* ioInfo)
{
	// Usable only with both the list and the probe given.
	int list = -1;
	int probe = -1;
	for (int i = 0; i < ioInfo->nConstraint; ++i) {
		const auto& constraint = ioInfo->aConstraint[i];
		if (constraint.op != SQLITE_INDEX_CONSTRAINT_EQ || (constraint.iColumn != kList && constraint.iColumn != kProbe))
			continue;
		// SQLite offers plans in which a value is not available yet; this result rejects the plan
		// and lets it try another join order.
		if (!constraint.usable)
			return SQLITE_CONSTRAINT;
		(constraint.iColumn == kList ? list : probe) = i;
	}
	if (list < 0 || probe < 0)
		return SQLITE_CONSTRAINT;
	// The argvIndex values fix the order in which ValuesFilter gets its arguments: 1 puts the list
	// in inArgs[0] and 2 the probe in inArgs[1]. Setting omit asks SQLite not to compare the
	// columns again, which would fail because ValuesColumn returns null for both.
	ioInfo->aConstraintUsage[list].argvIndex = 1;
	ioInfo->aConstraintUsage[list].omit = 1;
	ioInfo->aConstraintUsage[probe].argvIndex = 2;
	ioInfo->aConstraintUsage[probe].omit = 1;
	ioInfo->idxNum = 1;
	ioInfo->estimatedCost = 1;
	ioInfo->estimatedRows = 1;
	ioInfo->idxFlags = SQLITE_INDEX_SCAN_UNIQUE;
	return SQLITE_OK;
}

int ValuesOpen(sqlite3_vtab*, sqlite3_vtab_cursor** outCursor)
{
	auto* cursor = static_cast<ValuesCursor*>(sqlite3_malloc(sizeof(ValuesCursor)));
	if (!cursor)
		return SQLITE_NOMEM;
	// Runs the member initialisers on the raw memory. ValuesClose frees it without calling a
	// destructor, so the struct may only have members that need none.
	new (cursor) ValuesCursor;
	*outCursor = &cursor->fBase;
	return SQLITE_OK;
}

int ValuesClose(sqlite3_vtab_cursor* inCursor)
{
	sqlite3_free(inCursor);
	return SQLITE_OK;
}

// The probe as a value of the field's kind, read as the engine stores that kind; null for a
// null probe or a kind without values.
std::unique_ptr<VValueSingle> ProbeValue(sqlite3_value* inProbe, sLONG inKind)
{
	if (sqlite3_value_type(inProbe) == SQLITE_NULL)
		return nullptr;
	std::unique_ptr<VValueSingle> value(DBQzMakeFieldValue(inKind));
	if (!value)
		return nullptr;
	value->SetNull(false); // before the value: a date's SetNull clears it
	switch (inKind) {
		case DBK_REAL:
		case DBK_FLOAT:
			value->FromReal(sqlite3_value_double(inProbe));
			break;
		case DBK_DATE:
		case DBK_STRING:
		case DBK_TEXT: {
			// The text is fetched before its byte count, so that the count is that of the UTF-16
			// form: "abc" gives 6 bytes and 3 characters.
			auto* chars = static_cast<const UniChar*>(sqlite3_value_text16(inProbe));
			VString text(chars, VIndex(sqlite3_value_bytes16(inProbe) / int(sizeof(UniChar))));
			if (inKind == DBK_DATE) {
				// Text that does not parse as a date counts as no value, so the probe is simply
				// not found.
				if (!static_cast<VTime&>(*value).FromXMLString(text))
					return nullptr;
			} else {
				value->FromString(text);
			}
			break;
		}
		case DBK_BOOLEAN:
			value->FromBoolean(sqlite3_value_int64(inProbe) != 0);
			break;
		default:
			value->FromLong8(sqlite3_value_int64(inProbe));
			break;
	}
	return value;
}

int ValuesFilter(sqlite3_vtab_cursor* inCursor, int inIndex, const char*, int inCount, sqlite3_value** inArgs)
{
	ValuesCursor* cursor = Cursor(inCursor);
	cursor->fFound = false;
	// The pointer comes back only if it was bound under the same type name; anything else gives
	// null and the query finds no row, without an error.
	const auto* list = inIndex == 1 && inCount == 2 ? static_cast<const DBQzValueList*>(sqlite3_value_pointer(inArgs[0], kDBQzValuesPointer)) : nullptr;
	if (list && list->fList) {
		// Running out of memory becomes an SQLite result code here, because a C++ exception must
		// not pass through SQLite's C code.
		try {
			std::unique_ptr<VValueSingle> probe = ProbeValue(inArgs[1], list->fFieldKind);
			cursor->fFound = probe && list->fList->FindValue(*probe, list->fOptions);
		} catch (const std::bad_alloc&) {
			return SQLITE_NOMEM;
		}
	}
	// A probe that was found leaves the cursor on its single row; otherwise it is at the end at
	// once.
	cursor->fDone = !cursor->fFound;
	return SQLITE_OK;
}

int ValuesNext(sqlite3_vtab_cursor* inCursor)
{
	Cursor(inCursor)->fDone = true;
	return SQLITE_OK;
}

int ValuesEof(sqlite3_vtab_cursor* inCursor)
{
	return Cursor(inCursor)->fDone;
}

int ValuesColumn(sqlite3_vtab_cursor* inCursor, sqlite3_context* inContext, int inColumn)
{
	if (inColumn == kFound)
		sqlite3_result_int(inContext, Cursor(inCursor)->fFound ? 1 : 0);
	else
		sqlite3_result_null(inContext);
	return SQLITE_OK;
}

int ValuesRowid(sqlite3_vtab_cursor*, sqlite3_int64* outRowid)
{
	*outRowid = 1;
	return SQLITE_OK;
}

sqlite3_module MakeValuesModule()
{
	sqlite3_module module{};
	module.xConnect = &ValuesConnect; // no xCreate: eponymous only
	module.xBestIndex = &ValuesBestIndex;
	module.xDisconnect = &ValuesDisconnect;
	module.xOpen = &ValuesOpen;
	module.xClose = &ValuesClose;
	module.xFilter = &ValuesFilter;
	module.xNext = &ValuesNext;
	module.xEof = &ValuesEof;
	module.xColumn = &ValuesColumn;
	module.xRowid = &ValuesRowid;
	return module;
}

// SQLite keeps the pointer it is given at registration, so the module has to live as long as the
// connections that use it.
const sqlite3_module kValuesModule = MakeValuesModule();

} // namespace

namespace DBQzArraysOfValues {

void RegisterReader(OsType inSignature, DBQzArrayOfValuesReader inReader)
{
	std::lock_guard lock(sReadersMutex);
	// A second registration for the same signature replaces the first.
	Readers()[inSignature] = inReader;
}

// The signature goes out before the content, the order in which Read takes them back.
VError Write(const DBQzArrayOfValues& inList, VStream* ioStream)
{
	if (!ioStream)
		return VE_INVALID_PARAMETER;
	ioStream->PutLong(sLONG(inList.GetSignature()));
	if (ioStream->GetLastError() != VE_OK)
		return ioStream->GetLastError();
	return inList.WriteToStream(ioStream);
}

DBQzArrayOfValues* Read(VStream* ioStream, VError* outError)
{
	VError err = ioStream ? ioStream->GetLastError() : VE_INVALID_PARAMETER;
	DBQzArrayOfValues* list = nullptr;
	if (err == VE_OK) {
		OsType signature = OsType(ioStream->GetLong());
		DBQzArrayOfValuesReader reader = nullptr;
		{
			// The lock covers just the lookup and is released before the reader runs, so a reader
			// may itself use the registry.
			std::lock_guard lock(sReadersMutex);
			auto found = Readers().find(signature);
			if (found != Readers().end())
				reader = found->second;
		}
		// The stream's own error comes first: after a failed GetLong the signature means nothing,
		// and a missing reader would be the wrong thing to report.
		err = ioStream->GetLastError();
		if (err == VE_OK && !reader)
			err = ioStream->SetError(VE_STREAM_BAD_DATA);
		if (err == VE_OK)
			list = reader(nullptr, ioStream, &err);
		// A list returned together with an error is released, and a null list without an error
		// becomes bad data, so the caller gets either a list or an error.
		if (list && err != VE_OK) {
			list->Release();
			list = nullptr;
		}
		if (!list && err == VE_OK)
			err = VE_STREAM_BAD_DATA;
	}
	if (outError)
		*outError = err;
	return list;
}

int RegisterTable(sqlite3* inDB)
{
	return sqlite3_create_module_v2(inDB, "qz_values", &kValuesModule, nullptr, nullptr);
}

} // namespace DBQzArraysOfValues
