#pragma once

// A reader of plain XML into a value bag, so that the common documents (settings, localized
// texts, definitions) are read without loading the XML parsers' module. Plain means: an
// optional XML declaration, comments, processing instructions, elements with ASCII names,
// attributes, character data, CDATA sections, character references and the five predefined
// entities. Anything else (a document type declaration, another entity, a non-ASCII name, a
// malformed document) is left to the full parser, which also gives the error messages: on
// what it reads, this reader builds the bag the full parser builds.

#include "platform/base/VString.h"

namespace ulmo {

class VValueBag;

// True with outBag built when inXML is plain and well formed, its root is named inRootName
// (any name when empty) and elements nest at most inMaxDepth deep; false, outBag unspecified,
// when the full parser must read it.
bool ReadPlainXMLBag(const VString& inXML, const VString& inRootName, sLONG inMaxDepth, VValueBag& outBag);

}	// namespace ulmo
