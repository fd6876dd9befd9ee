// Scans one after the other on one thread, as a server's main task runs them: each scan
// sees only its own document and settings, whatever the scan before it did (refused a
// document type, stopped halfway, failed), and a scan started inside another one's events
// leaves the outer one going.

#include "platform/markup/IXMLDomWrapper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

class TextSource final : public IXMLByteSource {
public:
	explicit TextSource(std::string inText)
		: fText(std::move(inText))
	{}
	bool ReadBytes(void* outBuffer, size_t inMax, size_t& outRead) override
	{
		outRead = std::min(inMax, fText.size() - fAt);
		std::memcpy(outBuffer, fText.data() + fAt, outRead);
		fAt += outRead;
		return true;
	}
	uint64_t GetPosition() const override { return fAt; }

private:
	const std::string fText;
	size_t fAt = 0;
};

// What a scan reported: its elements (local name, with "@" and the attribute names), its
// texts and whether a fatal problem came.
class Recorder final : public IXMLSaxEvents {
public:
	void XmlDeclaration(const VString&, const VString&, const VString&) override {}
	void Comment(const VString&) override {}
	void ProcessingInstruction(const VString&, const VString&) override {}
	void StartElement(const VString& inLocalName, const VString&, const std::vector<VString>& inNames, const std::vector<VString>&, bool) override
	{
		std::string entry = inLocalName.ToUTF8();
		for (const VString& name : inNames)
			entry += "@" + name.ToUTF8();
		fElements.push_back(entry);
		if (fInner && fElements.size() == 1)
			fInnerElements = fInner();
	}
	void EndElement(const VString&, const VString&) override {}
	void Characters(const UniChar* inChars, size_t inLength, bool) override { fText += VString(inChars, VIndex(inLength)).ToUTF8(); }
	void EndEntityReference(const VString&, const VString&, const VString&) override {}
	void EndDocument() override {}
	void Problem(int32_t inSeverity, const VString&, uint64_t, uint64_t) override { fFatal = fFatal || inSeverity == 3; }

	std::vector<std::string> fElements;
	std::string fText;
	bool fFatal = false;
	// Run at the first element: a scan inside this one's events.
	std::vector<std::string> (*fInner)() = nullptr;
	std::vector<std::string> fInnerElements;
};

struct Scan {
	std::string fText;
	bool fRefuseDocumentType = false;
	bool fQualifiedNames = false;
	// Steps taken before the scanner is dropped, -1 for all of them.
	int fSteps = -1;
};

void RunScan(const Scan& inScan, Recorder& ioEvents)
{
	TextSource source(inScan.fText);
	VXMLSaxScanRequest request;
	request.fSystemId = VString("scan");
	request.fSource = &source;
	request.fEvents = &ioEvents;
	request.fRefuseDocumentType = inScan.fRefuseDocumentType;
	request.fQualifiedAttributeNames = inScan.fQualifiedNames;
	std::unique_ptr<IXMLSaxScanner> scanner(GetXMLDomWrapper()->CreateSaxScanner(request));
	ASSERT_TRUE(scanner);
	bool exception = false;
	VString message;
	for (int step = 0; (inScan.fSteps < 0 || step < inScan.fSteps) && scanner->ScanStep(exception, message); ++step) {
	}
}

std::vector<std::string> InnerScan()
{
	Recorder events;
	RunScan({ "<inner><leaf/></inner>" }, events);
	return events.fElements;
}

} // namespace

TEST(XMLSaxScans, EachScanHasItsOwnDocumentAndSettings)
{
	const std::string doctype = "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY e \"expanded\">]><a>&e;</a>";
	struct Case {
		const char* fLabel;
		Scan fScan;
		std::vector<std::string> fElements;
		std::string fText;
		bool fFatal;
	};
	const Case cases[] = {
		{ "a document type refused", { doctype, true }, {}, "", true },
		{ "then allowed", { doctype, false }, { "a" }, "expanded", false },
		{ "refused again", { doctype, true }, {}, "", true },
		{ "qualified attribute names", { "<r xmlns:p=\"urn:p\" p:x=\"1\"/>", false, true }, { "r@xmlns:p@p:x" }, "", false },
		{ "local names again", { "<r xmlns:p=\"urn:p\" p:x=\"1\"/>", false, false }, { "r@p@x" }, "", false },
		{ "dropped after its first element", { "<first><second/><third/></first>", false, false, 2 }, { "first" }, "", false },
		{ "after the dropped one", { "<other>text</other>" }, { "other" }, "text", false },
		{ "malformed", { "<open><unclosed></open>" }, { "open", "unclosed" }, "", true },
		{ "after the malformed one", { "<fine/>" }, { "fine" }, "", false },
	};
	for (const Case& c : cases) {
		Recorder events;
		RunScan(c.fScan, events);
		EXPECT_EQ(events.fElements, c.fElements) << c.fLabel;
		EXPECT_EQ(events.fText, c.fText) << c.fLabel;
		EXPECT_EQ(events.fFatal, c.fFatal) << c.fLabel;
	}
}

TEST(XMLSaxScans, AScanInsideAnothersEventsLeavesItGoing)
{
	Recorder outer;
	outer.fInner = &InnerScan;
	RunScan({ "<outer><a/><b/></outer>" }, outer);
	EXPECT_EQ(outer.fInnerElements, (std::vector<std::string>{ "inner", "leaf" }));
	EXPECT_EQ(outer.fElements, (std::vector<std::string>{ "outer", "a", "b" }));
	EXPECT_FALSE(outer.fFatal);
}
