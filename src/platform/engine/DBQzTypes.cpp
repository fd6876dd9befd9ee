#include "platform/engine/DBQzTypes.h"

#include <openssl/rand.h>

#include <cstring>
#include <random>

using namespace ulmo;

bool IsValidFieldKind(sLONG inKind)
{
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
		default:
			return "INTEGER";	// booleans, integers, durations in milliseconds, subtable links
	}
}

DBQzUUID DBQzUUID::Generate()
{
	DBQzUUID uuid;
	if (RAND_bytes(uuid.fBytes.data(), int(kSize)) != 1) {
		// OpenSSL's generator should not fail; fall back on the system's source.
		std::random_device device;
		for (auto& b : uuid.fBytes)
			b = uBYTE(device());
	}
	uuid.fBytes[6] = uBYTE((uuid.fBytes[6] & 0x0F) | 0x40);
	uuid.fBytes[8] = uBYTE((uuid.fBytes[8] & 0x3F) | 0x80);
	return uuid;
}

DBQzUUID DBQzUUID::FromBytes(const void* inBytes, VSize inCount)
{
	DBQzUUID uuid;
	if (inBytes && inCount == kSize)
		std::memcpy(uuid.fBytes.data(), inBytes, kSize);
	return uuid;
}

bool DBQzUUID::IsNull() const
{
	for (auto b : fBytes)
		if (b != 0)
			return false;
	return true;
}

std::string DBQzUUID::ToHex() const
{
	static const char digits[] = "0123456789ABCDEF";
	std::string hex;
	hex.reserve(32);
	for (auto b : fBytes) {
		hex += digits[b >> 4];
		hex += digits[b & 0x0F];
	}
	return hex;
}
