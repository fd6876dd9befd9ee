/*
 * Keeps one handler per open element above a bottom one, so the stack's depth is the number of
 * open elements plus one. StartElement pushes and EndTop pops; attributes, prefixes and problems
 * are dropped here.
 */
#include "platform/markup/SAX_Handlers.h"

namespace ulmo {

SAX_Handlers::SAX_Handlers(XML_Handlers* inBottom)
{
	// A null bottom becomes a plain handler, because the other methods use the top of the stack
	// without testing for an empty one.
	fStack.emplace_back(inBottom ? inBottom : new XML_Handlers);
}

SAX_Handlers::~SAX_Handlers()
{
	// The handlers go top first, as their elements would have ended.
	while (!fStack.empty())
		fStack.pop_back();
}

void SAX_Handlers::EndTop()
{
	// The bottom handler stands for no element, so an end without a start leaves it in place.
	if (fStack.size() <= 1)
		return;
	fStack.back()->EndOfElement();
	fStack.pop_back();
}

void SAX_Handlers::ResetDocument()
{
	while (fStack.size() > 1)
		fStack.pop_back();
}

void SAX_Handlers::XmlDeclaration(const VString&, const VString&, const VString&) {}

void SAX_Handlers::Comment(const VString&) {}

void SAX_Handlers::ProcessingInstruction(const VString&, const VString&) {}

void SAX_Handlers::StartElement(const VString& inLocalName, const VString&, const std::vector<VString>&, const std::vector<VString>&, bool inEmpty)
{
	XML_Handlers* child = fStack.back()->StartChild(inLocalName);
	// The stack deletes what it pushes, so StartChild must hand over a handler nobody else owns.
	fStack.emplace_back(child ? child : new XML_Handlers);
	// An empty-element tag has no end of its own.
	if (inEmpty)
		EndTop();
}

void SAX_Handlers::EndElement(const VString&, const VString&)
{
	EndTop();
}

void SAX_Handlers::Characters(const UniChar* inChars, size_t inLength, bool)
{
	fStack.back()->AddCharacters(inChars, inLength);
}

void SAX_Handlers::EndEntityReference(const VString&, const VString&, const VString&) {}

void SAX_Handlers::EndDocument() {}

void SAX_Handlers::Problem(int32_t, const VString&, uint64_t, uint64_t) {}

} // namespace ulmo
