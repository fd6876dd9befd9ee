#pragma once

// Value bags read from XML files (settings, preferences and shortcut files).

#include "platform/base/VFile.h"
#include "platform/base/VValueBag.h"

// The bag of a UTF-8 XML file whose root element has the given name; one reference, or null
// when the file is missing or is no such document.
ulmo::VValueBag* ReadXMLBagFile(const ulmo::VFile& inFile, const ulmo::VString& inRootElementName);
