#include "platform/engine/DBQzCollation.h"

#include <cstdio>
#include <cstring>
#include <exception>

using namespace ulmo;

namespace {

// SQLITE_UTF16 (native byte order): texts reach the collator as the UTF-16 it reads.
constexpr int kTextEncoding = 4;

int Compare(void* inCollator, int inBytes1, const void* inText1, int inBytes2, const void* inText2)
{
	auto* collator = static_cast<const VCollator*>(inCollator);
	std::u16string_view text1(static_cast<const char16_t*>(inText1), size_t(inBytes1) / sizeof(char16_t));
	std::u16string_view text2(static_cast<const char16_t*>(inText2), size_t(inBytes2) / sizeof(char16_t));
	CompareResult order = collator->CompareString(text1, text2, false);
	return order == CR_SMALLER ? -1 : (order == CR_BIGGER ? 1 : 0);
}

void Destroy(void* inCollator)
{
	delete static_cast<VCollator*>(inCollator);
}

}	// namespace

namespace DBQzCollation {

std::string MakeName(DialectCode inDialect, uBYTE inOptions)
{
	char name[32];
	std::snprintf(name, sizeof(name), "qz_%04x_%02x", unsigned(inDialect & 0xFFFFF), unsigned(inOptions));
	return name;
}

bool ParseName(const char* inName, DialectCode* outDialect, uBYTE* outOptions)
{
	unsigned dialect = 0, options = 0;
	int consumed = 0;
	if (std::strncmp(inName, "qz_", 3) != 0 || std::sscanf(inName, "qz_%5x_%2x%n", &dialect, &options, &consumed) != 2 || inName[consumed] != 0)
		return false;
	// Only the canonical spelling: one collation, one name.
	if (MakeName(dialect, uBYTE(options)) != inName)
		return false;
	*outDialect = dialect;
	*outOptions = uBYTE(options);
	return true;
}

void Install(sqlite3* inDB, const char* inName, CreateFunction inCreate)
{
	DialectCode dialect = 0;
	uBYTE options = 0;
	if (!inName || !ParseName(inName, &dialect, &options))
		return;
	VCollator* collator = nullptr;
	try {
		collator = new VCollator(dialect, options);
	} catch (const std::exception&) {
		return;	// SQLite then reports the collation as missing
	}
	// Unlike its other calls, SQLite leaves the data to the caller when this one fails.
	if (inCreate(inDB, inName, kTextEncoding, collator, &Compare, &Destroy) != 0)
		Destroy(collator);
}

}	// namespace DBQzCollation
