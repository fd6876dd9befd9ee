/*
 * Drives the XML writer through its calls and compares the exact text it gives, then loads that
 * text into a bag to show that the escapes turn back into the original characters. Elements nest
 * by call order: each end call closes the innermost open element, and attributes must come before
 * any content of theirs.
 */
#include "platform/markup/VSaxWriter.h"

#include "platform/base/VValueBag.h"
#include "../base/VStringPrinter.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

TEST(VSaxWriter, WritesEscapedWellFormedXml)
{
	// False turns off line breaks and tabs, so the expected text is one unbroken line.
	VSaxWriter writer(false);
	writer.StartDocument();
	writer.StartElement("root");
	EXPECT_TRUE(writer.AddAttribute("name", "a \"quoted\" <value> & more"));
	writer.StartElement("empty");
	// Nothing came between start and end, so the element is written as <empty/>.
	writer.EndElement();
	writer.StartElement("text");
	writer.AddCharacters("1 < 2 & 3 > 2");
	EXPECT_FALSE(writer.AddAttribute("late", "x")) << "attributes only right after the start tag";
	writer.EndElement();
	writer.StartElement("open");
	writer.EndDocument(); // closes what is still open
	EXPECT_EQ(writer.GetDepth(), 0);
	EXPECT_EQ(writer.GetText(), VString("<?xml version=\"1.0\" encoding=\"UTF-8\"?><root name=\"a &quot;quoted&quot; &lt;value&gt; &amp; more\"><empty/><text>1 &lt; 2 &amp; 3 &gt; 2</text><open/></root>"));

	// What it writes reads back as it was meant.
	VValueBag bag;
	ASSERT_EQ(bag.LoadFromXML(writer.GetText(), "root"), VE_OK);
	EXPECT_EQ(bag.GetStringOrDefault("name", ""), VString("a \"quoted\" <value> & more"));
	VString text;
	ASSERT_TRUE(bag.GetUniqueElement("text")->GetCData(text));
	EXPECT_EQ(text, VString("1 < 2 & 3 > 2"));
}

TEST(VSaxWriter, IndentsNestedElementsButNotText)
{
	VSaxWriter writer;
	writer.StartElement("a");
	writer.StartElement("b");
	writer.AddCharacters("t");
	writer.EndElement();
	writer.EndElement();
	// Without StartDocument there is no declaration. The end tag of b follows its text directly,
	// since a line break there would become part of the text.
	EXPECT_EQ(writer.GetText(), VString("<a>\n\t<b>t</b>\n</a>"));
}

TEST(VSaxWriter, ValidNames)
{
	for (const char* name : { "a", "_x", "com.qz", "ns:tag", "a-1" })
		EXPECT_TRUE(VSaxWriter::IsValidName(name)) << name;
	for (const char* name : { "", "1a", "-a", ".a", "a b", "a<b" })
		EXPECT_FALSE(VSaxWriter::IsValidName(name)) << name;
}

} // namespace
