#include "platform/markup/VXMLElementTree.h"

#include "platform/base/VXMLParsers.h"

namespace ulmo {

namespace {

constexpr sLONG kMaxDepth = 256;

}	// namespace

bool VXMLElement::GetAttribute(const char* inName, VString& outValue) const
{
	for (const auto& [name, value] : fAttributes) {
		if (name.EqualToUSASCIICString(inName)) {
			outValue = value;
			return true;
		}
	}
	outValue.Clear();
	return false;
}

bool ReadXMLElementTree(const VFilePath& inFile, VXMLElement& outRoot, bool inNamespaces, VString* outMessage)
{
	outRoot = VXMLElement();
	VString message;
	IXMLParsers* parsers = GetXMLParsers(&message);
	bool read = parsers && parsers->ReadElementTree(inFile.GetNativePath(), inNamespaces, kMaxDepth, outRoot, message);
	if (!read && outMessage)
		*outMessage = message;
	return read;
}

}	// namespace ulmo
