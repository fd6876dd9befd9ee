/*
 * Converts method names to and from the 32-byte Pascal form kept in a list entry, and maps
 * attribute numbers to flag bytes.
 */
#include "database/application/MethodListEntry.h"

using namespace ulmo;

bool NameToMacPascal(const VString& inName, uBYTE (&outPascal)[32])
{
	// Each Mac byte is one character: cut the name first, then convert and convert back.
	VString name = inName.GetLength() > kMaxMethodNameLength ? inName.GetSubString(1, kMaxMethodNameLength) : inName;
	uBYTE bytes[64] = {};
	VSize count = name.IsEmpty() ? 0 : name.ToBlock(bytes, sizeof(bytes), VTC_MacOSAnsi);
	if (count > kMaxMethodNameLength)
		return false;
	VString back;
	if (count)
		back.FromBlock(bytes, count, VTC_MacOSAnsi);
	// Converting back exposes any character the Mac set replaced, before outPascal is touched.
	if (!back.EqualToStringRaw(name))
		return false;
	// Clearing first leaves zeros after the name: "Main" gives 4, its four letters and 27 zeros.
	std::memset(outPascal, 0, sizeof(outPascal));
	outPascal[0] = uBYTE(count);
	std::memcpy(outPascal + 1, bytes, count);
	return true;
}

void MacPascalToName(const uBYTE* inPascal, VString& outName)
{
	// A length byte above 31 would read past the 32-byte field.
	size_t length = inPascal[0] > kMaxMethodNameLength ? kMaxMethodNameLength : inPascal[0];
	outName.Clear();
	if (length)
		outName.FromBlock(inPascal + 1, length, VTC_MacOSAnsi);
}

bool MethodListEntry::SetName(const VString& inName)
{
	uBYTE pascal[32];
	if (!NameToMacPascal(inName, pascal))
		return false;
	std::memcpy(fBytes + kEntryName, pascal, sizeof(pascal));
	return true;
}

int MethodAttributeOffset(sLONG inAttribute)
{
	// Numbers don't follow byte order: 2 gives byte 47, 3 gives 45.
	switch (inAttribute) {
		case 1:
			return kEntryInvisible;
		case 2:
			return kEntryWeb;
		case 3:
			return kEntrySoap;
		case 4:
			return kEntryWsdl;
		case 5:
			return kEntryShared;
		case 6:
			return kEntryParenthesised;
		case 7:
			return kEntrySql;
		case 8:
			return kEntryOnServer;
		default:
			return -1;
	}
}
