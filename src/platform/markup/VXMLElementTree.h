#pragma once

// A small XML document as a tree of elements, for the program's own settings files (property
// lists, the keyboard mapping): names, texts and child elements in document order. Read with
// external entities and DTDs off and entity expansion bounded, so a file never makes the parser
// fetch anything or grow without bound.

#include "platform/base/VFilePath.h"
#include "platform/base/VString.h"

#include <string>
#include <utility>
#include <vector>

namespace ulmo {

struct VXMLElement {
	VString fName; // the local name when namespaces are on
	// The text of the element's first child when that child is a text node.
	bool fFirstChildIsText = false;
	VString fFirstText;
	// Every text directly inside the element, joined.
	VString fText;
	std::vector<VXMLElement> fChildren;
	// The attributes in the parser's order (local names when namespaces are on).
	std::vector<std::pair<VString, VString>> fAttributes;

	// False (and the text emptied) when the element has no such attribute.
	bool GetAttribute(const char* inName, VString& outValue) const;
};

// The document element of the file; false (with the parser's message) when the file is missing
// or not well formed. A plain file (VPlainXMLReader.h) in UTF-8 is read without the parsers'
// module.
bool ReadXMLElementTree(const VFilePath& inFile, VXMLElement& outRoot, bool inNamespaces, VString* outMessage = nullptr);

// The plain reading alone: false when the file cannot be read so (then the full parser must),
// or is missing.
bool ReadPlainXMLElementTree(const std::string& inPath, bool inNamespaces, sLONG inMaxDepth, VXMLElement& outRoot);

} // namespace ulmo
