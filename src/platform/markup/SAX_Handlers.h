#pragma once

// A SAX reader as a stack of element handlers: each element start asks the handler on top
// for the handler of its child and pushes it (a plain one, which ignores everything below it,
// when there is none); character data goes to the top; each element end tells the top handler
// its element has ended, where it does its element's work, then pops and deletes it. A reset
// deletes handlers without ending them: an element cut short does no work.

#include "platform/markup/IXMLSaxStreams.h"

#include <memory>
#include <vector>

namespace ulmo {

class XML_Handlers {
public:
	virtual ~XML_Handlers() = default;
	// The handler of a child element; none (null) ignores the child and all it holds.
	virtual XML_Handlers* StartChild(const VString& /*inName*/) { return nullptr; }
	virtual void AddCharacters(const UniChar* /*inChars*/, size_t /*inLength*/) {}
	virtual void EndOfElement() {}
};

class SAX_Handlers : public IXMLSaxEvents {
public:
	// The stack starts with the bottom handler, which it owns.
	explicit SAX_Handlers(XML_Handlers* inBottom);
	~SAX_Handlers() override;
	SAX_Handlers(const SAX_Handlers&) = delete;
	SAX_Handlers& operator=(const SAX_Handlers&) = delete;

	// Every handler above the bottom one popped and deleted (a document read again).
	void ResetDocument();
	XML_Handlers* GetBottom() const { return fStack.front().get(); }
	size_t GetDepth() const { return fStack.size(); }

	void XmlDeclaration(const VString& inVersion, const VString& inEncoding, const VString& inStandalone) override;
	void Comment(const VString& inText) override;
	void ProcessingInstruction(const VString& inTarget, const VString& inData) override;
	void StartElement(const VString& inLocalName, const VString& inPrefix, const std::vector<VString>& inAttributeNames, const std::vector<VString>& inAttributeValues, bool inEmpty) override;
	void EndElement(const VString& inLocalName, const VString& inPrefix) override;
	void Characters(const UniChar* inChars, size_t inLength, bool inCData) override;
	void EndEntityReference(const VString& inName, const VString& inValue, const VString& inNotation) override;
	void EndDocument() override;
	void Problem(int32_t inSeverity, const VString& inMessage, uint64_t inLine, uint64_t inColumn) override;

private:
	void EndTop();

	std::vector<std::unique_ptr<XML_Handlers>> fStack;
};

} // namespace ulmo
