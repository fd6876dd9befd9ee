/*
 * Tests writing a VValueBag as XML text and loading such text back into a bag. Dump turns a bag
 * into UTF-8 for exact comparison, Sample builds a bag full of awkward values, and SameText
 * compares what was written with what was read. The writing tests fix the escaping, layout and
 * name repair. The reading tests feed LoadFromXML foreign, malformed, very large or externally
 * referring text and check the error code as well as what the bag holds afterwards.
 */
#include "platform/base/VNumbers.h"
#include "platform/base/VString.h"
#include "platform/base/VValueBag.h"

#include <gtest/gtest.h>

#include <string>

using namespace ulmo;

namespace {

std::string Dump(const VValueBag& inBag, const char* inRoot, bool inIndent)
{
	VString xml;
	inBag.DumpXML(xml, VString(inRoot), inIndent);
	return xml.ToUTF8();
}

// Attributes as text, elements in order.
bool SameText(const VValueBag& a, const VValueBag& b)
{
	// Equal counts plus finding each attribute of a in b prove that both sets match, so attribute
	// order does not matter. Without the counts, extra attributes in b would go unnoticed.
	if (a.GetAttributesCount() != b.GetAttributesCount() || a.GetElementNamesCount() != b.GetElementNamesCount())
		return false;
	for (VIndex i = 1; i <= a.GetAttributesCount(); ++i) {
		VString name, ta, tb;
		a.GetNthAttribute(i, &name)->GetString(ta);
		// The lookup is by name and the comparison by text, so a long 3 in one bag equals the
		// string "3" that comes back from XML. A missing attribute fails even where a holds an
		// empty string.
		if (!b.GetString(name, tb) || ta != tb)
			return false;
	}
	for (VIndex n = 1; n <= a.GetElementNamesCount(); ++n) {
		VString na, nb;
		// Element names are matched by position, unlike attributes, so a change in their order
		// counts as a difference.
		const VBagArray* ea = a.GetNthElementName(n, &na);
		const VBagArray* eb = b.GetNthElementName(n, &nb);
		// The counts must agree before the loop below, which indexes both arrays with the range of
		// the first.
		if (na != nb || ea->GetCount() != eb->GetCount())
			return false;
		for (VIndex i = 1; i <= ea->GetCount(); ++i)
			if (!SameText(*ea->GetNth(i), *eb->GetNth(i)))
				return false;
	}
	return true;
}

VRefPtr<VValueBag> Sample()
{
	auto bag = VRefPtr<VValueBag>::Make();
	bag->SetLong("table_no", 3);
	bag->SetBool("all_records", true);
	bag->SetString("file_path", VString("C:\\data\\\"quoted\" <file> & 'co'.txt"));
	// An XML parser turns a raw tab or line break in an attribute into a space and reads CR LF as
	// one LF. This value therefore survives only if those characters are written as character
	// references.
	bag->SetString("spaces", VString("  tab\there\nnew line\r\ncrlf  "));
	// Characters of two, three and four UTF-8 bytes; the last lies above U+FFFF and needs a
	// surrogate pair in UTF-16.
	bag->SetString("unicode", VString("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"));
	bag->SetString("empty", VString(""));
	VValueBag* settings = bag->AddNewElement("text_settings");
	settings->SetString("delimiter", VString(";"));
	// Two elements under one name go into the same array, so the comparison has to descend into
	// both by index.
	settings->AddNewElement("field")->SetLong("id", 1);
	settings->AddNewElement("field")->SetLong("id", 2);
	bag->AddNewElement("note")->SetCData(VString(" spaced <text> & \"more\"\n"));
	VValueBag* mixed = bag->AddNewElement("mixed");
	// Text and a child in one element: the indented form must not let its layout white space
	// become part of this text.
	mixed->SetCData(VString("text before children"));
	mixed->AddNewElement("child")->SetString("k", VString("v"));
	// Nothing in the bag declares the zq prefix, so reading back must accept a name with a colon
	// without asking for a namespace declaration.
	bag->AddNewElement("zq:groupName")->SetString("xml:lang", VString("en"));
	return bag;
}

} // namespace

TEST(VValueBagXML, DumpsAttributesElementsAndText)
{
	auto bag = VRefPtr<VValueBag>::Make();
	bag->SetLong("a", 1);
	bag->SetString("b", VString("x\"y<z"));
	VValueBag* child = bag->AddNewElement("child");
	child->SetBool("on", true);
	child->AddNewElement("leaf");
	bag->AddNewElement("text")->SetCData(VString("a & b"));

	EXPECT_EQ(Dump(*bag, "root", false), "<root a=\"1\" b=\"x&quot;y&lt;z\"><child on=\"true\"><leaf/></child><text>a &amp; b</text></root>");
	// An element that holds only text stays on one line, since line breaks or tabs around "a & b"
	// would change its value. Elements with neither text nor children close themselves in both
	// layouts.
	EXPECT_EQ(Dump(*bag, "root", true),
		"<root a=\"1\" b=\"x&quot;y&lt;z\">\n"
		"\t<child on=\"true\">\n"
		"\t\t<leaf/>\n"
		"\t</child>\n"
		"\t<text>a &amp; b</text>\n"
		"</root>");
	EXPECT_EQ(Dump(VValueBag(), "empty", true), "<empty/>");

	// DumpXML appends, so a declaration can come first.
	VString xml("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
	VValueBag().DumpXML(xml, VString("r"), false);
	EXPECT_EQ(xml, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r/>");
}

TEST(VValueBagXML, NamesThatXMLCannotHoldAreMadeSafe)
{
	auto bag = VRefPtr<VValueBag>::Make();
	bag->SetLong("a\"><evil x=\"", 1);
	bag->AddNewElement("1st item");
	std::string xml = Dump(*bag, "root", false);
	// Each character that a name cannot hold becomes one underscore: the quote and two angle
	// brackets after "a" give three. A digit is valid inside a name but not at its start, so "1st
	// item" becomes "_st_item".
	EXPECT_EQ(xml, "<root a___evil_x__=\"1\"><_st_item/></root>");
	VValueBag back;
	// Matching the expected text is not enough; the repaired names must also get through the
	// parser.
	EXPECT_EQ(back.LoadFromXML(VString(xml.c_str()), VString("root")), VE_OK);
}

TEST(VValueBagXML, WrittenAndReadBackIsEqual)
{
	auto bag = Sample();
	// Both layouts must load to the same content, which shows that indentation carries no data.
	for (bool indent : { false, true }) {
		VString xml("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
		bag->DumpXML(xml, VString("settings-import-export"), indent);
		VValueBag back;
		VString message;
		ASSERT_EQ(back.LoadFromXML(xml, VString("settings-import-export"), &message), VE_OK) << message.ToUTF8() << "\n"
																							 << xml.ToUTF8();
		EXPECT_TRUE(SameText(*bag, back)) << xml.ToUTF8();
		VString cdata;
		EXPECT_TRUE(back.GetNthElement("note", 1)->GetCData(cdata));
		EXPECT_EQ(cdata, " spaced <text> & \"more\"\n");
		EXPECT_EQ(back.GetAttribute("table_no")->GetValueKind(), VK_STRING); // XML carries text
	}
}

TEST(VValueBagXML, ReadsWhatOthersWrite)
{
	const char* xml =
		"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n" // declared encoding is moot: the text is already decoded
		"<!DOCTYPE base SYSTEM \"http://127.0.0.1:9/dtd/2007/base.dtd\">\n"
		"<!-- a comment -->\n"
		"<base uuid='0123' name=\"&#233;t&#xE9; &amp; co\">\n"
		"  <table name=\"T1\">\n"
		"    <field uuid=\"F1\"/>\n"
		"    <field uuid=\"F2\"><![CDATA[<raw> & text]]></field>\n"
		"  </table>\n"
		"  <?pi ignored?>\n"
		"  <table name=\"T2\"/>\n"
		"</base>\n";
	VValueBag bag;
	VString message;
	// The load must succeed without anything answering at the address in the document type.
	ASSERT_EQ(bag.LoadFromXML(VString(xml), VString("base"), &message), VE_OK) << message.ToUTF8();
	EXPECT_EQ(bag.GetStringOrDefault("uuid", VString()), "0123");
	// 233 and hexadecimal E9 are the same code point, so the decimal and hexadecimal references
	// both give the same accented letter.
	EXPECT_EQ(bag.GetStringOrDefault("name", VString()), "\xC3\xA9t\xC3\xA9 & co");
	EXPECT_FALSE(bag.AttributeExists(VValueBag::CDataAttributeName)); // layout white space is not text
	// The processing instruction between the two tables must neither fail the load nor split them
	// into separate groups.
	ASSERT_EQ(bag.GetElementsCount("table"), 2);
	VValueBag* t1 = bag.GetNthElement("table", 1);
	EXPECT_FALSE(t1->AttributeExists(VValueBag::CDataAttributeName));
	ASSERT_EQ(t1->GetElementsCount("field"), 2);
	VString text;
	EXPECT_TRUE(t1->GetNthElement("field", 2)->GetCData(text));
	EXPECT_EQ(text, "<raw> & text");

	// Any root is taken when none is asked for.
	VValueBag any;
	EXPECT_EQ(any.LoadFromXML(VString("<whatever x=\"1\"/>")), VE_OK);
	EXPECT_EQ(any.GetLongOrDefault("x", 0), 1);
}

TEST(VValueBagXML, MalformedInputFailsCleanly)
{
	struct Case {
		const char* what;
		const char* xml;
		VError expected;
	};
	// All but one of these break well-formedness or, for the last, expand too far; "wrong root" is
	// valid XML with another root name and has its own error. In the last case five levels of ten
	// references turn "f" into 100000 copies of "a".
	const Case cases[] = {
		{ "empty text", "", VE_BAG_XML_MALFORMED },
		{ "plain text", "just text", VE_BAG_XML_MALFORMED },
		{ "unclosed element", "<base a=\"1\">", VE_BAG_XML_MALFORMED },
		{ "cut inside a tag", "<base a=\"1", VE_BAG_XML_MALFORMED },
		{ "mismatched end", "<base></table>", VE_BAG_XML_MALFORMED },
		{ "duplicate attribute", "<base a=\"1\" a=\"2\"/>", VE_BAG_XML_MALFORMED },
		{ "two roots", "<base/><base/>", VE_BAG_XML_MALFORMED },
		{ "undefined entity", "<base>&nothing;</base>", VE_BAG_XML_MALFORMED },
		{ "bad character reference", "<base a=\"&#0;\"/>", VE_BAG_XML_MALFORMED },
		{ "unquoted attribute", "<base a=1/>", VE_BAG_XML_MALFORMED },
		{ "wrong root", "<other/>", VE_BAG_XML_WRONG_ROOT },
		{ "entity expansion bomb",
			"<!DOCTYPE base [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
			"<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
			"<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">]><base x=\"&f;\"/>",
			VE_BAG_XML_MALFORMED },
	};
	for (const Case& c : cases) {
		VValueBag bag;
		// The bag starts with content so that the IsEmpty check below proves a failed load drops
		// the old values instead of leaving them or mixing in part of the new ones.
		bag.SetLong("previous", 1);
		VString message;
		EXPECT_EQ(bag.LoadFromXML(VString(c.xml), VString("base"), &message), c.expected) << c.what;
		EXPECT_TRUE(bag.IsEmpty()) << c.what;
		EXPECT_FALSE(message.IsEmpty()) << c.what;
	}

	// Nesting deeper than a bag may hold.
	std::string deep;
	// The text is well formed, with 1000 start tags and 1000 matching end tags, so only its depth
	// can cause the refusal.
	for (int i = 0; i < 1000; ++i)
		deep += "<base>";
	for (int i = 0; i < 1000; ++i)
		deep += "</base>";
	VValueBag bag;
	EXPECT_EQ(bag.LoadFromXML(VString(deep.c_str()), VString("base")), VE_BAG_XML_MALFORMED);

	// An unpaired surrogate in the text.
	VString broken("<base a=\"x\"/>");
	// Counted from 1, position 10 is the x inside the quotes. Half a surrogate pair is no
	// character, so the text has no valid encoding; the check asks for failure without fixing the
	// code.
	broken.SetUniChar(10, 0xD800);
	EXPECT_NE(bag.LoadFromXML(broken, VString("base")), VE_OK);
}

// The parser bounds the number of entity references; what they add up to is bounded here, in
// characters, before the parser runs, together with the length of the document type
// declaration. Entities within the bounds still expand.
TEST(VValueBagXML, EntityExpansionIsBoundedInCharacters)
{
	auto repeat = [](const std::string& inText, int inCount) {
		std::string out;
		for (int i = 0; i < inCount; ++i)
			out += inText;
		return out;
	};
	// With 20000 characters per entity, 2000 references make 40 million characters from a document
	// of only some 28000.
	const std::string big(20000, 'a');
	struct Case {
		const char* what;
		std::string xml;
		const char* refusal; // a word of the message, or null when the text is read
	};
	// The nested case reaches the same 40 million as 20 times 100 times 20000. Its &#38; becomes
	// an ampersand when "f" is declared, so the references to "e" exist only in the replacement
	// text and a search of the raw declaration would miss them. The long declaration is a comment
	// of 80000 characters and expands nothing. In the last case, comments and CDATA sections hold
	// references that XML does not recognise, so they must not be counted.
	const Case cases[] = {
		{ "one large entity many times in the text", "<!DOCTYPE base [<!ENTITY e \"" + big + "\">]><base>" + repeat("&e;", 2000) + "</base>", "entity" },
		{ "one large entity many times in an attribute", "<!DOCTYPE base [<!ENTITY e \"" + big + "\">]><base a=\"" + repeat("&e;", 2000) + "\"/>", "entity" },
		{ "nesting spelled with character references",
			"<!DOCTYPE base [<!ENTITY e \"" + big + "\"><!ENTITY f \"" + repeat("&#38;e;", 100) + "\">]><base>" + repeat("&f;", 20) + "</base>", "entity" },
		{ "an entity declared by a parameter entity",
			"<!DOCTYPE base [<!ENTITY % p \"<!ENTITY e '" + big + "'>\"> %p;]><base>" + repeat("&e;", 2000) + "</base>", "entity" },
		{ "a parameter entity repeated in the subset",
			"<!DOCTYPE base [<!ENTITY % p \"<!ENTITY e '" + big + "'>\">" + repeat("%p;", 2000) + "]><base/>", "entity" },
		{ "a long document type declaration", "<!DOCTYPE base [<!-- " + repeat(big, 4) + " -->]><base/>", "document type declaration" },
		{ "within the bounds", "<!DOCTYPE base [<!ENTITY who \"world\"><!ENTITY e \"" + std::string(1000, 'a') + "\">]><base a=\"&who;\">hello &who;" + repeat("&e;", 500) + "</base>", nullptr },
		{ "references in comments and sections count for nothing",
			"<!DOCTYPE base [<!ENTITY e \"" + big + "\">]><base><!--" + repeat("&e;", 2000) + "--><![CDATA[" + repeat("&e;", 2000) + "]]></base>", nullptr },
	};
	for (const Case& c : cases) {
		VValueBag bag;
		VString message;
		VError err = bag.LoadFromXML(VString(c.xml.c_str()), VString("base"), &message);
		if (c.refusal) {
			EXPECT_EQ(err, VE_BAG_XML_MALFORMED) << c.what;
			// The word in the message tells which bound was hit, as the error code is the same for
			// both.
			EXPECT_NE(message.ToUTF8().find(c.refusal), std::string::npos) << c.what << ": " << message.ToUTF8();
			EXPECT_TRUE(bag.IsEmpty()) << c.what;
		} else {
			EXPECT_EQ(err, VE_OK) << c.what << ": " << message.ToUTF8();
		}
	}
	VValueBag bag;
	// Index 6 is the "within the bounds" row, so a row inserted above it in the table would make
	// this load a different text.
	ASSERT_EQ(bag.LoadFromXML(VString(cases[6].xml.c_str())), VE_OK);
	VString text;
	bag.GetCData(text);
	// 500 references to 1000 characters give 500000, after the 11 characters of "hello world".
	EXPECT_EQ(text.ToUTF8(), "hello world" + std::string(500000, 'a'));
	EXPECT_EQ(bag.GetStringOrDefault("a", VString()), "world");
}

TEST(VValueBagXML, ManyDistinctChildNamesAreReadInOrder)
{
	// Distinct names are the costly case for a reader that searches the known names for each new
	// element: 20000 of them would take about 200 million comparisons. No time is measured here.
	constexpr int kCount = 20000;
	std::string xml = "<base>";
	for (int i = 0; i < kCount; ++i)
		xml += "<n" + std::to_string(i) + " v=\"" + std::to_string(i) + "\"/>";
	xml += "</base>";
	VValueBag bag;
	ASSERT_EQ(bag.LoadFromXML(VString(xml.c_str())), VE_OK);
	ASSERT_EQ(bag.GetElementNamesCount(), kCount);
	VString name;
	bag.GetNthElementName(kCount, &name);
	EXPECT_EQ(name, "n19999");
	// The default of -1 matches none of the expected numbers, so a lost attribute cannot pass as a
	// value.
	for (int i : { 0, 7, 12345, kCount - 1 })
		EXPECT_EQ(bag.GetUniqueElement("n" + std::to_string(i))->GetLongOrDefault("v", -1), i) << i;
}

TEST(VValueBagXML, ExternalEntitiesAreNeverRead)
{
	const char* xml =
		"<!DOCTYPE base [<!ENTITY secret SYSTEM \"file:///etc/hostname\"><!ENTITY remote SYSTEM \"http://127.0.0.1:9/x\">]>"
		"<base a=\"1\">&secret;&remote;</base>";
	VValueBag bag;
	VError err = bag.LoadFromXML(VString(xml), VString("base"));
	// Refusing the text and accepting it with the references left empty are both fine; what must
	// not happen is that content from outside shows up in the bag.
	if (err == VE_OK) {
		VString text;
		bag.GetCData(text);
		EXPECT_TRUE(text.IsEmpty()) << text.ToUTF8();
	}
	const char* parameterEntity = "<!DOCTYPE base [<!ENTITY % p SYSTEM \"file:///etc/passwd\"> %p;]><base/>";
	err = bag.LoadFromXML(VString(parameterEntity), VString("base"));
	EXPECT_TRUE(err == VE_OK || err == VE_BAG_XML_MALFORMED);
	// The bag is reused, and the first load may have left its attribute "a" there. The count must
	// be 0 whether this load succeeds or fails, so old content has to go in both cases.
	EXPECT_EQ(bag.GetAttributesCount(), 0);
}
