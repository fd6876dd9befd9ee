#pragma once

// Value bags read from XML files (settings, preferences and shortcut files).

#include "platform/base/VFile.h"
#include "platform/base/VValueBag.h"

#include <cstddef>
#include <string>

// The bag of a UTF-8 XML file whose root element has the given name; one reference, or null
// when the file is missing or is no such document.
ulmo::VValueBag* ReadXMLBagFile(const ulmo::VFile& inFile, const ulmo::VString& inRootElementName);

// The largest file read from anywhere (shortcut, location and favourites files).
inline constexpr size_t kMaxUntrustedXMLFileSize = 1024 * 1024;

// Whether an XML text that came from anywhere may be parsed: no document type declaration
// (so no entity of its own or from outside), at most kMaxUntrustedXMLFileSize bytes.
bool IsAcceptableUntrustedXML(const std::string& inUTF8);
// The file's text when it is there and acceptable so; false otherwise.
bool ReadUntrustedXMLText(const ulmo::VFilePath& inFile, std::string& outUTF8);
// ReadXMLBagFile for such files: null as well when the text is not acceptable.
ulmo::VValueBag* ReadUntrustedXMLBagFile(const ulmo::VFile& inFile, const ulmo::VString& inRootElementName);
// The bag of such a text already read; null when it is not acceptable or does not parse.
ulmo::VValueBag* ParseUntrustedXMLBag(const std::string& inUTF8, const ulmo::VString& inRootElementName);

// The bag as a UTF-8 XML document (declaration, then the root element).
std::string MakeXMLBagText(const ulmo::VValueBag& inBag, const ulmo::VString& inRootElementName);
// Writes that document over the file; false when it cannot be written.
bool WriteXMLBagFile(const ulmo::VFilePath& inFile, const ulmo::VValueBag& inBag, const ulmo::VString& inRootElementName);
