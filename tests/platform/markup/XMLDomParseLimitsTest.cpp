// The limits of a DOM parse against documents built to exhaust memory: the replacement text
// that entity references expand to is bounded in bytes, whatever their number.

#include "platform/markup/IXMLDomWrapper.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

class FatalProblems final : public IXMLParseProblems {
public:
	bool HandleProblem(int32_t inSeverity, const VString& inMessage, int64_t, int64_t) override
	{
		if (inSeverity == 3)
			fMessages.push_back(inMessage.ToUTF8());
		return inSeverity < 3;
	}

	std::vector<std::string> fMessages;
};

// One entity of inEntityChars characters referenced inReferences times in the root element,
// or in its attribute v.
std::string Amplifying(size_t inEntityChars, int inReferences, bool inAttribute)
{
	std::string references;
	for (int i = 0; i < inReferences; ++i)
		references += "&e;";
	const std::string doctype = "<!DOCTYPE a [<!ENTITY e \"" + std::string(inEntityChars, 'x') + "\">]>\n";
	return doctype + (inAttribute ? "<a v=\"" + references + "\"/>" : "<a>" + references + "</a>") + "\n";
}

// The parse of the text with the limit; the messages of its fatal problems.
std::unique_ptr<IXMLDomDocument> Parsed(const std::string& inText, uint64_t inMaxBytes, std::vector<std::string>& outFatal)
{
	FatalProblems problems;
	VXMLParseRequest request;
	request.fSource = VXMLParseRequest::kBytes;
	request.fBytes = inText.data();
	request.fLength = inText.size();
	request.fProblems = &problems;
	request.fMaxEntityExpansionBytes = inMaxBytes;
	std::unique_ptr<IXMLDomDocument> document(GetXMLDomWrapper()->Parse(request));
	outFatal = problems.fMessages;
	return document;
}

int32_t CountChildren(IXMLDomDocument& inDocument, XMLDomNode inNode)
{
	int32_t count = 0;
	for (XMLDomNode child = inDocument.GetFirstChild(inNode); child; child = inDocument.GetNextSibling(child))
		++count;
	return count;
}

} // namespace

TEST(XMLDomParse, EntityExpansionIsBoundedInBytes)
{
	ASSERT_NE(GetXMLDomWrapper(), nullptr);
	struct Row {
		const char* fWhat;
		size_t fEntityChars;
		int fReferences;
		uint64_t fMaxBytes;
		bool fRead;
	};
	const uint64_t kDefault = VXMLParseRequest().fMaxEntityExpansionBytes;
	EXPECT_EQ(kDefault, kMaxXmlEntityExpansionBytes);
	for (const Row& row : std::vector<Row>{
			 // 20 MB of UTF-16 from 100 references, far below the library's count limit.
			 { "past the default", 100000, 100, kDefault, false },
			 { "within the default", 1000, 1000, kDefault, true },
			 { "a raised limit", 100000, 100, kDefault * 4, true },
			 { "no limit", 100000, 100, 0, true },
			 // 1024 characters are 2048 bytes: the limit reached exactly, then passed by one.
			 { "the limit reached", 1024, int(kDefault / 2048), kDefault, true },
			 { "one reference too many", 1024, int(kDefault / 2048) + 1, kDefault, false },
		 }) {
		std::vector<std::string> fatal;
		std::unique_ptr<IXMLDomDocument> document = Parsed(Amplifying(row.fEntityChars, row.fReferences, false), row.fMaxBytes, fatal);
		if (row.fRead) {
			ASSERT_NE(document, nullptr) << row.fWhat;
			EXPECT_TRUE(fatal.empty()) << row.fWhat;
			EXPECT_EQ(CountChildren(*document, document->GetDocumentElement()), row.fReferences) << row.fWhat;
		} else {
			EXPECT_EQ(document, nullptr) << row.fWhat;
			ASSERT_EQ(fatal.size(), 1u) << row.fWhat;
			EXPECT_NE(fatal[0].find("Excessive entity expansion"), std::string::npos) << fatal[0];
		}
	}
}

TEST(XMLDomParse, EntitiesInAttributeValuesAreBoundedByTheParsesMemory)
{
	// The scanner expands entities in attribute values unseen: the memory the parse may hold,
	// from the source's size and the entity limit, stops them.
	ASSERT_NE(GetXMLDomWrapper(), nullptr);
	constexpr uint64_t kLimit = 64 << 10;
	std::vector<std::string> fatal;
	EXPECT_EQ(Parsed(Amplifying(10000, 2000, true), kLimit, fatal), nullptr);
	ASSERT_EQ(fatal.size(), 1u);
	EXPECT_NE(fatal[0].find("Excessive memory"), std::string::npos) << fatal[0];

	std::unique_ptr<IXMLDomDocument> document = Parsed(Amplifying(10000, 3, true), kLimit, fatal);
	ASSERT_NE(document, nullptr);
	EXPECT_TRUE(fatal.empty());
	XMLDomNode value = document->FindAttributeNode(document->GetDocumentElement(), VString("v"));
	EXPECT_EQ(document->GetNodeValue(value).GetLength(), 30000);

	// A document may grow past the bound once it is parsed.
	for (int i = 0; i < 50; ++i)
		ASSERT_TRUE(document->InsertBefore(document->GetDocumentElement(), document->CreateTextNode(VString(std::string(10000, 'y').c_str())), nullptr));
}
