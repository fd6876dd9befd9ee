// The plain XML reader against the full parser: whatever it reads gives the bag the full
// parser gives, and whatever it is not sure of it leaves to the full parser.

#include "RandomXML.h"

#include "platform/base/VPlainXMLReader.h"
#include "platform/base/VValueBag.h"
#include "platform/base/VXMLParsers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

using namespace ulmo;

namespace {

constexpr sLONG kDepth = 256;

std::string Dump(const VValueBag& inBag)
{
	VString xml;
	inBag.DumpXML(xml, "dump", false);
	return xml.ToUTF8();
}

// Whether the plain reader read the text; when it did, its bag is the full parser's.
bool ReadsAsTheParser(const VString& inXML, const VString& inRoot, const std::string& inWhat, sLONG inDepth = kDepth)
{
	VValueBag plain;
	if (!ReadPlainXMLBag(inXML, inRoot, inDepth, plain))
		return false;
	IXMLParsers* parsers = GetXMLParsers();
	EXPECT_NE(parsers, nullptr);
	if (!parsers)
		return true;
	VValueBag full;
	VString message;
	EXPECT_EQ(parsers->ReadBag(inXML, inRoot, inDepth, full, message), VE_OK) << inWhat << ": read plain, refused by the parser: " << message.ToUTF8();
	EXPECT_EQ(Dump(plain), Dump(full)) << inWhat;
	return true;
}

std::string ReadFile(const std::filesystem::path& inPath)
{
	std::ifstream in(inPath, std::ios::binary);
	std::ostringstream content;
	content << in.rdbuf();
	return content.str();
}

} // namespace

TEST(VPlainXMLReader, ReadsWhatIsPlainAsTheParserAndLeavesTheRest)
{
	struct Case {
		const char* fXML;
		bool fPlain;
	};
	const Case cases[] = {
		{ "<r/>", true },
		{ "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone='yes'?>\n<r a='1' b=\"two\"/>\n", true },
		// White space between children is dropped, white space alone in a leaf kept.
		{ "<r>\n  <c>x</c>\n  <c>  </c>\n  <d/>\n</r>", true },
		{ "<r> lead <c/> mid <c/> </r>", true },
		// Line ends and attribute normalization; references are taken as written.
		{ "<r a=\"x\r\ny\tz\n\" b=\"&#10;&#13;&#9;\">one\r\ntwo\rthree&#13;</r>", true },
		{ "<r a=\"&lt;&gt;&amp;&apos;&quot;\">&lt;a&gt; &amp; &#x1F600; &#233;</r>", true },
		{ "<r><![CDATA[<not> & a tag]]>tail<![CDATA[]]></r>", true },
		{ "<!-- before --><?pi data?><r><!-- in -->a<!---->b<?p?>c</r><!-- after -->\n", true },
		{ "<r xmlns=\"urn:x\" xmlns:q=\"urn:q\" q:a=\"1\"><q:c q:b=\"2\">t</q:c></r >", true },
		{ "<r><a><b><c>deep</c></b></a><a/>text after</r>", true },
		{ "<r>]]</r>", true },
		{ "<!DOCTYPE r PUBLIC \"-//Q//DTD R 1.0//EN\" \"http://example.com/r.dtd\"><r/>", true },
		{ "<!-- c --><!DOCTYPE r SYSTEM 'r.dtd' ><r/>", true },
		// Left to the full parser.
		{ "<!DOCTYPE r [<!ENTITY e \"x\">]><r>&e;</r>", false },
		{ "<!DOCTYPE r SYSTEM \"r.dtd\" [ ]><r/>", false },
		{ "<r/><!DOCTYPE r>", false },
		{ "<r>&nbsp;</r>", false },
		{ "<r>&#0;</r>", false },
		{ "<r>&#xFFFE;</r>", false },
		{ "<r>&#;</r>", false },
		{ "<r>\x01</r>", false },
		{ "<r>a]]>b</r>", false },
		{ "<r><!-- a -- b --></r>", false },
		{ "<r><!-- a ---></r>", false },
		{ "<r a=\"1\" a=\"2\"/>", false },
		{ "<r a=\"1\"b=\"2\"/>", false },
		{ "<r a=\"<\"/>", false },
		{ "<r a=1/>", false },
		{ "<r></s>", false },
		{ "<r>", false },
		{ "<r/><r/>", false },
		{ "<r/>text", false },
		{ "text<r/>", false },
		// Nothing may come before the root's start tag.
		{ "</target>get>\x13on=\"1", false },
		{ "</r>", false },
		{ "<![CDATA[x]]><r/>", false },
		{ "<r>\xC3\xA9</r>", true },
		{ "<\xC3\xA9/>", false },
		{ "<?xml version=\"1.1\"?><r/>", false },
		{ "<?xml version=\"1.0\" encoding?><r/>", false },
		{ "<?xml version=\"1.0\" standalone=\"maybe\"?><r/>", false },
		{ " <?xml version=\"1.0\"?><r/>", false },
		{ "<r><?xml version=\"1.0\"?></r>", false },
		{ "\xEF\xBB\xBF<r/>", false },
		{ "", false },
	};
	for (const Case& c : cases) {
		VString xml;
		xml.FromUTF8(std::string(c.fXML));
		EXPECT_EQ(ReadsAsTheParser(xml, VString(), c.fXML), c.fPlain) << c.fXML;
	}

	// The root's name and the depth are checked as the parser checks them.
	EXPECT_TRUE(ReadsAsTheParser(VString("<xliff/>"), VString("xliff"), "named root"));
	EXPECT_FALSE(ReadsAsTheParser(VString("<other/>"), VString("xliff"), "another root"));
	EXPECT_TRUE(ReadsAsTheParser(VString("<r><a><b/></a></r>"), VString(), "at the depth", 2));
	EXPECT_FALSE(ReadsAsTheParser(VString("<r><a><b><c/></b></a></r>"), VString(), "past the depth", 2));
}

// The shipped texts and property lists and the fixtures are plain (but one fixture that
// declares entities), and read as the parser reads them.
TEST(VPlainXMLReader, ShippedAndFixtureDocumentsReadAsTheParserReadsThem)
{
	size_t plain = 0;
	for (const char* folder : { QZ_SOURCE_SHARE_DIR, QZ_FIXTURES_DIR }) {
		for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
			std::string extension = entry.path().extension().string();
			if (!entry.is_regular_file() || (extension != ".xml" && extension != ".xlf" && extension != ".plist"))
				continue;
			VString xml;
			xml.FromUTF8(ReadFile(entry.path()));
			bool read = ReadsAsTheParser(xml, VString(), entry.path().string());
			bool declaresEntities = xml.ToUTF8().find("<!ENTITY") != std::string::npos;
			EXPECT_EQ(read, !declaresEntities) << entry.path();
			plain += read;
		}
	}
	EXPECT_GE(plain, 4u);
}

// Random documents mixing every construct, plain or not: the two readers never disagree.
TEST(VPlainXMLReader, RandomDocumentsReadAsTheParserReadsThem)
{
	std::mt19937 random(36);
	size_t plain = 0;
	for (int n = 0; n < 2000; ++n) {
		std::string text = qztest::RandomXMLDocument(random);
		VString xml;
		xml.FromUTF8(text);
		plain += ReadsAsTheParser(xml, VString(), text);
	}
	// Many of them are plain: the comparison is not vacuous.
	EXPECT_GT(plain, 300u);
}
