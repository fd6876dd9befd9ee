/*
 * Load keeps the top dictionary of a property list, and the getters look a key up in it and check
 * the kind of its value element before they write the answer. They find nothing until a Load has
 * succeeded.
 */
#include "platform/markup/VInfoPlistTools.h"

#include <charconv>
#include <string>

namespace ulmo {

const VXMLElement* FindDictValue(const VXMLElement& inDict, const char* inKey)
{
	// Stops one short of the end, so a last <key> without a value is not matched. With duplicate
	// keys the first one wins.
	for (size_t i = 0; i + 1 < inDict.fChildren.size(); ++i) {
		const VXMLElement& key = inDict.fChildren[i];
		if (key.fName.EqualToUSASCIICString("key") && key.fText.ToUTF8() == inKey)
			return &inDict.fChildren[i + 1];
	}
	return nullptr;
}

bool VInfoPlistTools::Load(const VFilePath& inFile)
{
	// Cleared first, so that after a failed reload the getters do not answer from the dictionary
	// of an earlier file.
	fLoaded = false;
	VXMLElement root;
	if (!ReadXMLElementTree(inFile, root, false))
		return false;
	if (!root.fName.EqualToUSASCIICString("plist") || root.fChildren.size() != 1 || !root.fChildren[0].fName.EqualToUSASCIICString("dict"))
		return false;
	fRoot = std::move(root.fChildren[0]);
	fLoaded = true;
	return true;
}

bool VInfoPlistTools::GetString(const char* inKey, VString& outValue) const
{
	const VXMLElement* value = fLoaded ? FindDictValue(fRoot, inKey) : nullptr;
	if (!value || !value->fName.EqualToUSASCIICString("string"))
		return false;
	outValue = value->fText;
	return true;
}

bool VInfoPlistTools::GetBool(const char* inKey, bool& outValue) const
{
	const VXMLElement* value = fLoaded ? FindDictValue(fRoot, inKey) : nullptr;
	if (!value)
		return false;
	if (value->fName.EqualToUSASCIICString("true"))
		outValue = true;
	else if (value->fName.EqualToUSASCIICString("false"))
		outValue = false;
	else
		return false;
	return true;
}

bool VInfoPlistTools::GetLong(const char* inKey, sLONG& outValue) const
{
	const VXMLElement* value = fLoaded ? FindDictValue(fRoot, inKey) : nullptr;
	if (!value || !value->fName.EqualToUSASCIICString("integer"))
		return false;
	std::string text = value->fText.ToUTF8();
	size_t first = text.find_first_not_of(" \t\r\n");
	size_t last = text.find_last_not_of(" \t\r\n");
	// Tested before last is used, as a blank text has no last character either.
	if (first == std::string::npos)
		return false;
	sLONG number = 0;
	auto [end, error] = std::from_chars(text.data() + first, text.data() + last + 1, number);
	// The whole trimmed text must be the number: " 42 " is read as 42, while "42x" and a value too
	// large for sLONG are refused.
	if (error != std::errc() || end != text.data() + last + 1)
		return false;
	outValue = number;
	return true;
}

} // namespace ulmo
