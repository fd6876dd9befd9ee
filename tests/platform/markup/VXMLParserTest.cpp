// Files read as calls on element handlers: who receives each element's start, attributes, text
// and end; refused elements skipped whole; documents with a type declaration or malformed ones
// refused.

#include "support/TempFolder.h"

#include "platform/markup/VXMLParser.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// Writes each call it receives, prefixed by its own name, into a shared log; children named
// "skip" are refused, "self" is handled by the same handler.
class LoggingHandler : public IXMLHandler {
public:
	// The log is held by reference and shared by all the handlers of a parse, so it must outlive
	// them.
	LoggingHandler(std::string inName, std::vector<std::string>& ioLog)
		: fName(std::move(inName))
		, fLog(ioLog)
	{}
	IXMLHandler* StartElement(const VString& inName) override
	{
		const std::string name = inName.ToUTF8();
		// Logged before the name is examined, so a refused element still leaves its start in the
		// log.
		fLog.push_back(fName + " <" + name);
		if (name == "skip")
			return nullptr;
		if (name == "self") {
			// The caller receives a reference of its own with the returned handler. A new handler
			// is born with one; this one needs another, or it would be released once too often.
			Retain();
			return this;
		}
		return new LoggingHandler(name, fLog);
	}
	void EndElement(const VString& inName) override { fLog.push_back(fName + " " + inName.ToUTF8() + ">"); }
	void SetAttribute(const VString& inName, const VString& inValue) override { fLog.push_back(fName + " @" + inName.ToUTF8() + "=" + inValue.ToUTF8()); }
	void SetText(const VString& inText) override { fLog.push_back(fName + " '" + inText.ToUTF8() + "'"); }

private:
	std::string fName;
	std::vector<std::string>& fLog;
};

// Parses the text from a file in a folder of its own and gives back the parser's verdict; the log
// keeps whatever calls came before a failure.
bool ParseText(const std::string& inXML, std::vector<std::string>& outLog)
{
	qztest::TempFolder folder("qz-xmlparser");
	const std::filesystem::path file = folder.GetPath() / "doc.xml";
	std::ofstream(file, std::ios::binary) << inXML;
	// False adopts the reference the new handler is born with instead of adding a second.
	VRefPtr<LoggingHandler> root(new LoggingHandler("root", outLog), false);
	return VXMLParser::Parse(VFilePath(VString(file.string().c_str())), root.Get());
}

} // namespace

TEST(VXMLParser, EachElementGoesToTheHandlerItsParentGave)
{
	std::vector<std::string> log;
	ASSERT_TRUE(ParseText("<?xml version=\"1.0\"?>\n<list a=\"1\" b=\"x &amp; y\"><item id=\"7\">t&lt;</item><self k=\"v\"/></list>", log));
	const std::vector<std::string> expected = {
		"root <list", "list @a=1", "list @b=x & y",
		"list <item", "item @id=7", "item 't<'", "list item>",
		"list <self", "list @k=v", "list self>",
		"root list>",
	};
	// Text may come in runs: join consecutive runs of one handler before comparing.
	std::vector<std::string> joined;
	for (const std::string& entry : log) {
		// The runs item 't' and item '<' become item 't<': the closing quote of the first is
		// dropped, and the second is taken from its seventh character, past the prefix and opening
		// quote.
		if (!joined.empty() && entry.rfind("item '", 0) == 0 && joined.back().rfind("item '", 0) == 0)
			joined.back() = joined.back().substr(0, joined.back().size() - 1) + entry.substr(6);
		else
			joined.push_back(entry);
	}
	EXPECT_EQ(joined, expected);
}

TEST(VXMLParser, ARefusedElementIsSkippedWithAllItHolds)
{
	std::vector<std::string> log;
	ASSERT_TRUE(ParseText("<list><skip a=\"1\"><item>in</item>text<skip/></skip><item/></list>", log));
	// After list <skip comes neither its attribute, its content nor its end; the next entry is the
	// sibling item.
	const std::vector<std::string> expected = { "root <list", "list <skip", "list <item", "list item>", "root list>" };
	EXPECT_EQ(log, expected);
}

TEST(VXMLParser, DocumentTypesAndMalformedFilesAreRefused)
{
	qztest::TempFolder folder("qz-xmlparser");
	const std::filesystem::path secret = folder.GetPath() / "secret.txt";
	std::ofstream(secret) << "SECRET";
	const struct {
		const char* what;
		std::string xml;
	} cases[] = {
		{ "external entity", "<!DOCTYPE list [<!ENTITY e SYSTEM \"file://" + secret.string() + "\">]><list a=\"&e;\">&e;</list>" },
		{ "internal entity", "<!DOCTYPE list [<!ENTITY e \"expanded\">]><list>&e;</list>" },
		{ "external DTD", "<!DOCTYPE list SYSTEM \"file://" + secret.string() + "\"><list/>" },
		{ "unclosed", "<list><item></list>" },
		{ "two roots", "<list/><list/>" },
	};
	for (const auto& test : cases) {
		std::vector<std::string> log;
		EXPECT_FALSE(ParseText(test.xml, log)) << test.what;
		// A refused document may still have caused calls before the failure, so the log is
		// searched as well as the result checked.
		for (const std::string& entry : log)
			EXPECT_EQ(entry.find("SECRET"), std::string::npos) << test.what;
	}
	std::vector<std::string> log;
	VRefPtr<LoggingHandler> root(new LoggingHandler("root", log), false);
	EXPECT_FALSE(VXMLParser::Parse(VFilePath(VString((folder.GetPath() / "missing.xml").string().c_str())), root.Get()));
	EXPECT_FALSE(VXMLParser::Parse(VFilePath(VString(secret.string().c_str())), nullptr));
}
