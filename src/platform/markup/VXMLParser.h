#pragma once

// A reader of XML files as calls on element handlers: each element start asks the handler of
// the enclosing element for the handler of the new one, which then receives the element's
// attributes, its text and its children's starts; the element's end goes back to the handler
// that was asked for it. No DTD, internal or external, and no external entity is read.

#include "platform/base/VFilePath.h"
#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"

namespace ulmo {

class IXMLHandler : public IRefCountable {
public:
	// The handler of the element's content, retained for the parser; null skips the element
	// and all it holds (no call follows for it, not even its end).
	virtual IXMLHandler* StartElement(const VString& /*inElementName*/) { return nullptr; }
	// Called on the handler whose StartElement gave the element's handler.
	virtual void EndElement(const VString& /*inElementName*/) {}
	virtual void SetAttribute(const VString& /*inName*/, const VString& /*inValue*/) {}
	// A run of the element's character data (a run may come in several calls).
	virtual void SetText(const VString& /*inText*/) {}
};

class VXMLParser {
public:
	// The file's document element is started on inHandler. False when the file cannot be
	// read, is not well formed, declares a document type, or the parsers' module is missing.
	static bool Parse(const VFilePath& inFile, IXMLHandler* inHandler, uLONG inFlags = 0);
};

} // namespace ulmo
