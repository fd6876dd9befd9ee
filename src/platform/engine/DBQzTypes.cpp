/*
 * Derives UUIDs for catalog objects and maps field kinds to SQLite column types; nothing here
 * keeps state, and only the generated UUIDs differ from call to call.
 */
#include "platform/engine/DBQzTypes.h"

using namespace ulmo;

VUUID CompanionUUID(const VUUID* inUUID, uBYTE inSalt)
{
	if (!inUUID || inUUID->IsNullUUID())
		return VUUID::Generate();
	VUUID::Bytes bytes = inUUID->GetBytes();
	// XOR with the fixed 0x5A below changes byte 14 even when the salt is 0, so the result always
	// differs from the given UUID.
	bytes[15] = uBYTE(bytes[15] ^ inSalt);
	bytes[14] = uBYTE(bytes[14] ^ 0x5A);
	return VUUID(bytes);
}

VUUID CompanionUUID(const VUUID* inUUID, const std::string& inName)
{
	if (!inUUID || inUUID->IsNullUUID())
		return VUUID::Generate();
	// FNV-1a of the name over the last eight bytes.
	uint64_t hash = 14695981039346656037ull;
	// Unsigned, so that bytes above 0x7F hash alike whether or not plain char is signed.
	for (unsigned char c : inName)
		hash = (hash ^ c) * 1099511628211ull;
	VUUID::Bytes bytes = inUUID->GetBytes();
	// Shifts put the hash's low byte in byte 8 on any byte order; bytes 0 to 7 stay the given
	// UUID's.
	for (int i = 0; i < 8; ++i)
		bytes[size_t(8 + i)] = uBYTE(bytes[size_t(8 + i)] ^ uBYTE(hash >> (8 * i)));
	return VUUID(bytes);
}

VUUID GivenOrNewUUID(const VUUID* inUUID)
{
	return inUUID && !inUUID->IsNullUUID() ? *inUUID : VUUID::Generate();
}

bool IsValidFieldKind(sLONG inKind)
{
	// The numbers have gaps, so a range test would not do: 11, 13 (a string's sub-kind) and 17 are
	// refused.
	switch (inKind) {
		case DBK_BOOLEAN:
		case DBK_BYTE:
		case DBK_WORD:
		case DBK_LONG:
		case DBK_LONG8:
		case DBK_REAL:
		case DBK_FLOAT:
		case DBK_DATE:
		case DBK_DURATION:
		case DBK_STRING:
		case DBK_PICTURE:
		case DBK_TEXT:
		case DBK_SUBTABLE:
		case DBK_SUBTABLE_KEY:
		case DBK_BLOB:
		case DBK_OBJECT:
			return true;
		default:
			return false;
	}
}

const char* GetSQLTypeOfFieldKind(sLONG inKind)
{
	switch (inKind) {
		case DBK_REAL:
		case DBK_FLOAT:
			return "REAL";
		// Dates as ISO 8601 text sort and compare in date order; objects as JSON text.
		case DBK_DATE:
		case DBK_STRING:
		case DBK_TEXT:
		case DBK_OBJECT:
			return "TEXT";
		case DBK_PICTURE:
		case DBK_BLOB:
			return "BLOB";
		// Unknown kinds land here too, so check with IsValidFieldKind first.
		default:
			return "INTEGER"; // booleans, integers, durations in milliseconds, subtable links
	}
}
