#pragma once

// One entry of a project method list as the resource "TPQz" stores it: 76 bytes, multi-byte
// fields in the machine's byte order. The name is a Pascal string in the Mac character set.

#include "platform/base/VString.h"
#include "platform/base/VTypes.h"

#include <cstring>

constexpr ulmo::sLONG kMethodListEntrySize = 76;
constexpr ulmo::sLONG kMethodListHeaderSize = 8;
constexpr ulmo::uBYTE kMaxMethodNameLength = 31;

// Byte offsets in an entry.
enum : size_t {
	kEntryName = 0,
	kEntryCodeID = 32,
	kEntryOwner = 36,
	kEntryAccess = 40,
	kEntryInvisible = 44,
	kEntrySoap = 45,
	kEntryWsdl = 46,
	kEntryWeb = 47,
	kEntryParenthesised = 48,
	kEntryPreemptive = 49,
	kEntryShared = 50,
	kEntrySql = 51,
	kEntryOnServer = 52,
	kEntryMobileScope = 53,
	kEntryMobileTable = 54
};

// Preemptive modes of kEntryPreemptive (any other value: incapable).
constexpr ulmo::uBYTE kPreemptiveIndifferent = 0;
constexpr ulmo::uBYTE kPreemptiveCapable = 2;

// The Mac bytes of a name cut to 31 characters; false (nothing written) when a character has
// no Mac equivalent.
bool NameToMacPascal(const ulmo::VString& inName, ulmo::uBYTE (&outPascal)[32]);
void MacPascalToName(const ulmo::uBYTE* inPascal, ulmo::VString& outName);

struct MethodListEntry {
	ulmo::uBYTE fBytes[kMethodListEntrySize] = {};

	void GetName(ulmo::VString& outName) const { MacPascalToName(fBytes + kEntryName, outName); }
	// False (the name unchanged) when it does not convert to the Mac set without loss.
	bool SetName(const ulmo::VString& inName);
	ulmo::sLONG GetCodeID() const { return Long(kEntryCodeID); }
	void SetCodeID(ulmo::sLONG inID) { SetLong(kEntryCodeID, inID); }
	ulmo::sLONG GetOwner() const { return Long(kEntryOwner); }
	void SetOwner(ulmo::sLONG inGroup) { SetLong(kEntryOwner, inGroup); }
	ulmo::sLONG GetAccess() const { return Long(kEntryAccess); }
	void SetAccess(ulmo::sLONG inGroup) { SetLong(kEntryAccess, inGroup); }
	bool Flag(size_t inOffset) const { return fBytes[inOffset] != 0; }
	void SetFlag(size_t inOffset, bool inOn) { fBytes[inOffset] = inOn ? 1 : 0; }
	ulmo::sWORD GetMobileTable() const
	{
		ulmo::sWORD table;
		std::memcpy(&table, fBytes + kEntryMobileTable, sizeof(table));
		return table;
	}
	void SetMobileTable(ulmo::sWORD inTable) { std::memcpy(fBytes + kEntryMobileTable, &inTable, sizeof(inTable)); }

private:
	ulmo::sLONG Long(size_t inOffset) const
	{
		ulmo::sLONG value;
		std::memcpy(&value, fBytes + inOffset, sizeof(value));
		return value;
	}
	void SetLong(size_t inOffset, ulmo::sLONG inValue) { std::memcpy(fBytes + inOffset, &inValue, sizeof(inValue)); }
};

// The flag byte a method attribute number selects (1 invisible, 2 web, 3 SOAP, 4 WSDL,
// 5 shared, 6 parenthesised name, 7 SQL, 8 executed on the server); -1 for another number.
int MethodAttributeOffset(ulmo::sLONG inAttribute);
