#pragma once

// A reader of plain XML, so that the common documents (settings, localized texts, definitions,
// property lists) are read without loading the XML parsers' module. Plain means: an optional
// XML declaration, a document type declaration that only names an external one (never read),
// comments, processing instructions, elements with ASCII names, attributes, character data,
// CDATA sections, character references and the five predefined entities. Anything else (an
// internal subset, another entity, a non-ASCII name, a malformed document) is left to the full
// parser, which also gives the error messages: on what it reads, this reader hands over what
// the full parser reports.

#include "platform/base/VString.h"

#include <string>
#include <string_view>
#include <vector>

namespace ulmo {

class VValueBag;

struct VPlainXMLAttribute {
	std::u16string_view fName;
	std::u16string fValue; // references replaced, white space made spaces
};

// What the reader finds inside the root element, in document order. A false answer stops the
// reading: the document goes to the full parser.
class IPlainXMLHandler {
public:
	virtual ~IPlainXMLHandler() = default;
	// inDepth: 0 for the root.
	virtual bool StartElement(std::u16string_view inName, const std::vector<VPlainXMLAttribute>& inAttributes, size_t inDepth) = 0;
	// Character data, line ends made LF, references replaced; a run may come in several calls.
	virtual void Characters(std::u16string_view inText) = 0;
	virtual bool CDataSection(std::u16string_view inText) = 0;
	// A comment or processing instruction: it ends a run of text.
	virtual void Boundary() = 0;
	virtual void EndElement() = 0;
};

// True when inXML is plain and well formed and the handler took all of it. inFromUTF8: the text
// was decoded from bytes as UTF-8, so an XML declaration must not name another encoding.
bool ScanPlainXML(const VString& inXML, IPlainXMLHandler& ioHandler, bool inFromUTF8);

// True with outBag built as the parsers' module builds it when inXML is plain, its root is named
// inRootName (any name when empty) and elements nest at most inMaxDepth deep; false, outBag
// unspecified, when the full parser must read it.
bool ReadPlainXMLBag(const VString& inXML, const VString& inRootName, sLONG inMaxDepth, VValueBag& outBag);

} // namespace ulmo
