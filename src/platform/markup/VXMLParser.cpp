/*
 * Reads an XML file by turning a scanner's events into calls on nested element handlers. Parse
 * opens the file as a byte source, hands it with an event adapter to a scanner from the DOM
 * wrapper, and steps the scan until it ends or throws. The adapter keeps the handlers of the open
 * elements on a stack, whose top receives text and child starts. The scanner uses the source and
 * the adapter through plain pointers; being declared after them in Parse, it is destroyed first.
 */
#include "platform/markup/VXMLParser.h"

#include "platform/markup/IXMLDomWrapper.h"
#include "platform/markup/IXMLSaxStreams.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace ulmo {

namespace {

class FileByteSource final : public IXMLByteSource {
public:
	explicit FileByteSource(const std::string& inPath)
		: fStream(inPath, std::ios::binary)
	{}
	bool IsOpen() const { return bool(fStream); }
	bool ReadBytes(void* outBuffer, size_t inMax, size_t& outRead) override
	{
		fStream.read(static_cast<char*>(outBuffer), std::streamsize(inMax));
		outRead = size_t(fStream.gcount());
		fPosition += outRead;
		// Reaching the end sets the end and fail bits but not the bad bit, so a short or empty
		// last read still succeeds with its count.
		return !fStream.bad();
	}
	uint64_t GetPosition() const override { return fPosition; }

private:
	std::ifstream fStream;
	uint64_t fPosition = 0;
};

// The events of the scan turned into handler calls. fStack holds the handler of each open
// element (the bottom one is the caller's); elements below a refused one are only counted.
class HandlerEvents final : public IXMLSaxEvents {
public:
	explicit HandlerEvents(IXMLHandler* inRoot) { fStack.emplace_back(inRoot); }

	bool Failed() const { return fFailed; }

	void XmlDeclaration(const VString&, const VString&, const VString&) override {}
	void Comment(const VString&) override {}
	void ProcessingInstruction(const VString&, const VString&) override {}
	void StartElement(const VString& inLocalName, const VString&, const std::vector<VString>& inNames, const std::vector<VString>& inValues, bool inEmpty) override
	{
		// Inside a refused element only the depth is kept. For a refused <a><b/><c></c></a>, a
		// makes it 1, b leaves it, c takes it to 2 and back, and a's end gives 0. An empty element
		// adds nothing because no end event is awaited for it.
		if (fSkipped > 0) {
			fSkipped += inEmpty ? 0 : 1;
			return;
		}
		IXMLHandler* child = fStack.back()->StartElement(inLocalName);
		if (!child) {
			fSkipped += inEmpty ? 0 : 1;
			return;
		}
		// The handler comes already retained, so false takes over that reference instead of adding
		// one.
		fStack.emplace_back(child, false);
		fNames.push_back(inLocalName);
		for (size_t i = 0; i < inNames.size() && i < inValues.size(); ++i)
			child->SetAttribute(inNames[i], inValues[i]);
		// The end of an empty element is made here, so its handler is popped and its parent told
		// as for any other element.
		if (inEmpty)
			EndElement(inLocalName, VString());
	}
	void EndElement(const VString&, const VString&) override
	{
		if (fSkipped > 0) {
			--fSkipped;
			return;
		}
		// The caller's own handler at the bottom is never popped.
		if (fStack.size() <= 1)
			return;
		// The element's handler goes first, so that the end call reaches the enclosing handler,
		// which gave it.
		fStack.pop_back();
		const VString name = fNames.back();
		fNames.pop_back();
		fStack.back()->EndElement(name);
	}
	void Characters(const UniChar* inChars, size_t inLength, bool) override
	{
		// Text outside the document element finds only the caller's handler on the stack and is
		// dropped.
		if (fSkipped == 0 && fStack.size() > 1)
			fStack.back()->SetText(VString(inChars, VIndex(inLength)));
	}
	void EndEntityReference(const VString&, const VString&, const VString&) override {}
	void EndDocument() override {}
	// Severities below 2 are let pass; once set, the failure stays.
	void Problem(int32_t inSeverity, const VString&, uint64_t, uint64_t) override { fFailed = fFailed || inSeverity >= 2; }

private:
	std::vector<VRefPtr<IXMLHandler>> fStack;
	std::vector<VString> fNames;
	size_t fSkipped = 0;
	bool fFailed = false;
};

VString FileURLOf(const std::string& inPath)
{
	std::error_code error;
	const std::string path = std::filesystem::absolute(inPath, error).string();
	std::string url = "file://";
	static const char kHex[] = "0123456789ABCDEF";
	for (const unsigned char c : path) {
		if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
			url.push_back(char(c));
		} else {
			url.push_back('%');
			url.push_back(kHex[c >> 4]);
			url.push_back(kHex[c & 15]);
		}
	}
	return VString(url.c_str());
}

} // namespace

bool VXMLParser::Parse(const VFilePath& inFile, IXMLHandler* inHandler, uLONG)
{
	if (!inHandler)
		return false;
	const std::string path = inFile.GetPath().ToUTF8();
	FileByteSource source(path);
	IXMLDomWrapper* dom = source.IsOpen() ? GetXMLDomWrapper() : nullptr;
	if (!dom)
		return false;
	HandlerEvents events(inHandler);
	VXMLSaxScanRequest request;
	request.fSystemId = FileURLOf(path);
	request.fSource = &source;
	request.fEvents = &events;
	request.fRefuseDocumentType = true;
	const std::unique_ptr<IXMLSaxScanner> scanner(dom->CreateSaxScanner(request));
	if (!scanner)
		return false;
	bool exception = false;
	VString message;
	while (scanner->ScanStep(exception, message) && !exception) {
	}
	// The scan can end without an exception and still have reported an error through Problem, so
	// both are checked.
	return !exception && !events.Failed();
}

} // namespace ulmo
