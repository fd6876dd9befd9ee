/*
 * Parses the message again, this time into a DOM, to fill the arguments that the scan only noted
 * in fComplexArguments. The work depends on state the scan left: the method name finds the
 * declared kinds, and each noted slot index is paired with the qualified name its element is
 * searched by. Problems of the parser are gathered in a local list first and then copied to the
 * same fErrorText and fErrorState the scan uses.
 */
#include "web/soap/VSOAPContext.h"

#include "platform/markup/IXMLDomWrapper.h"
#include "web/soap/SOAPRawXML.h"
#include "web/soap/VProcInfoManager.h"
#include "xml/dom/ProcessXMLObjects.h"
#include "xml/dom/VXMLMgr.h"
#include "xml/dom/XMLQzDoc.h"

#include <memory>
#include <vector>

using namespace ulmo;

namespace {

class ProblemsToContext final : public IXMLParseProblems {
public:
	explicit ProblemsToContext(std::vector<VString>& outMessages)
		: fMessages(outMessages)
	{}
	bool HandleProblem(int32_t inSeverity, const VString& inMessage, int64_t inLine, int64_t inColumn) override
	{
		// Severities below 2 are passed over. A single kept message is enough for
		// ParseComplexArguments to give up, even if a document was built.
		if (inSeverity < 2)
			return true;
		fMessages.push_back(VString::Printf("error at line %ld, column %ld: ", long(inLine), long(inColumn)) + inMessage);
		return false;
	}

private:
	std::vector<VString>& fMessages;
};

class NoExternalResources final : public IXMLResourceResolver {
public:
	// Ignores the identifiers it is given and answers with a default input, so nothing is opened
	// here for an external reference.
	void ResolveResource(bool, const VString&, const VString&, const VString&, VXMLInput& outInput) override { outInput = VXMLInput(); }
};

// The first element in document order whose qualified name is inName.
XMLDomNode FindFirstElement(IXMLDomDocument& inDocument, XMLDomNode inFrom, const VString& inName)
{
	// An explicit stack replaces recursion, so a deeply nested message doesn't use up the call
	// stack.
	std::vector<XMLDomNode> stack { inFrom };
	while (!stack.empty()) {
		XMLDomNode node = stack.back();
		stack.pop_back();
		if (inDocument.GetNodeType(node) != kXMLElementNode)
			continue;
		if (inDocument.GetNodeName(node) == inName)
			return node;
		std::vector<XMLDomNode> children;
		for (XMLDomNode child = inDocument.GetFirstChild(node); child; child = inDocument.GetNextSibling(child))
			children.push_back(child);
		// Pushed in reverse because the last one pushed is taken first: children A and B go in as
		// B, A, so A and all below it are visited before B.
		stack.insert(stack.end(), children.rbegin(), children.rend());
	}
	return nullptr;
}

} // namespace

void VSOAPContext::ParseComplexArguments(const void* inBytes, size_t inLength, VDBLanguageContext* inContext)
{
	// Does nothing unless a scan without errors has noted raw XML arguments, so Parse has to come
	// first.
	if (fComplexArguments.empty() || fErrorState != kNoError)
		return;
	VProcInfoManager* registry = VProcInfoManager::Get();
	ProcInfoCellRef cell = registry ? registry->FindPublishedMethodByName(fMethodName) : nullptr;
	// A failed lookup leaves a method set earlier in place.
	if (cell)
		fPublishedMethod = cell;
	IXMLDomWrapper* dom = GetXMLDomWrapper();
	if (!dom) {
		fErrorState = kXMLError;
		fErrorText.AppendCString("The XML module cannot be loaded.\r\n");
		return;
	}
	// The scan refused document types, so the bytes have none; nothing external is read.
	VXMLParseRequest request;
	request.fSource = VXMLParseRequest::kBytes;
	request.fBytes = inBytes;
	request.fLength = inLength;
	std::vector<VString> messages;
	// The request keeps plain pointers to this object and to the resolver, so both must live until
	// Parse returns.
	ProblemsToContext problems(messages);
	NoExternalResources resolver;
	request.fProblems = &problems;
	request.fResolver = &resolver;
	std::unique_ptr<IXMLDomDocument> document(dom->Parse(request));
	XMLDomNode root = document ? document->GetDocumentElement() : nullptr;
	if (!messages.empty() || !root) {
		fErrorState = kXMLError;
		for (const VString& message : messages) {
			fErrorText.AppendString(message);
			fErrorText.AppendCString("\r\n");
		}
		// A missing root without any message would otherwise leave an error state with no text.
		if (messages.empty())
			fErrorText.AppendCString("The message has no document element.\r\n");
		return;
	}
	XMLQzDoc* registered = nullptr;
	for (const auto& [index, name] : fComplexArguments) {
		VSOAPArgument& slot = fResult.GetArgument(index);
		XMLDomNode element = FindFirstElement(*document, root, name);
		if (!element) {
			slot.fValue.Clear();
			continue;
		}
		// The declared kind replaces the raw XML kind the scan gave the slot. Without a
		// declaration the slot keeps kind 36 and receives text.
		if (const VProcInfoArgument* declared = cell ? cell->FindInputArgumentByName(slot.fName) : nullptr)
			slot.fKind = declared->fKind;
		// Set before the value is known: if the steps below yield nothing, the argument counts as
		// present but empty, and GetValue doesn't return null.
		slot.fHasValue = true;
		slot.fValue.Clear();
		if (slot.fKind == kSOAPKindXMLElement) {
			// The document goes to the process's XML documents once, with its first reference.
			VXMLMgr* manager = inContext ? GetXMLManager(*inContext) : nullptr;
			if (!registered && manager) {
				IXMLDomDocument* owned = document.release();
				registered = manager->RegisterDocument(owned, root, nullptr);
				if (!registered)
					break;
			}
			// Without a language context or an XML manager nothing is registered, and the value
			// stays empty.
			if (registered)
				slot.fValue = MakeNodeReference(registered, element);
		} else if (slot.fKind == kSOAPKindXMLText) {
			IXMLDomDocument& source = registered ? *registered->GetDomDocument() : *document;
			std::string bytes;
			// The element is written out as UTF-8 bytes and decoded into the value. If writing
			// fails the value stays empty, and the declaration is stripped only after a successful
			// decode.
			if (source.Serialize(element, VString("UTF-8"), false, false, bytes) && DecodeTextGuessingCharSet(bytes.data(), bytes.size(), VTC_UTF_8, slot.fValue))
				StripXMLDeclaration(slot.fValue);
		}
	}
}
