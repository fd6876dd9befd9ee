// The structure description's text and its two index forms, on small bags written as XML.

#include "database/access/StructureDescriptions.h"
#include "platform/base/VValueBag.h"

#include <gtest/gtest.h>

#include <string>

using namespace ulmo;

namespace {

VRefPtr<VValueBag> BagOf(const char* inXML)
{
	VRefPtr<VValueBag> bag(new VValueBag, false);
	VString message;
	EXPECT_EQ(bag->LoadFromXML(VString(inXML), VString("base"), &message), VE_OK) << message.ToUTF8();
	return bag;
}

// The names of the root's children in the text, in order (child elements of "base" only).
std::string RootChildren(const std::string& inText)
{
	std::string names;
	size_t at = inText.find("<base");
	int depth = 0;
	for (at = inText.find('<', at + 1); at != std::string::npos; at = inText.find('<', at + 1)) {
		bool closing = inText[at + 1] == '/';
		size_t end = inText.find_first_of(" />", at + 1 + (closing ? 1 : 0));
		size_t close = inText.find('>', at);
		bool empty = inText[close - 1] == '/';
		if (closing) {
			--depth;
			continue;
		}
		if (depth == 0)
			names += (names.empty() ? "" : " ") + inText.substr(at + 1, end - at - 1);
		if (!empty)
			++depth;
	}
	return names;
}

TEST(StructureDescriptions, TheTextLeavesDeletedTablesOutAndSortsTheElements)
{
	VRefPtr<VValueBag> bag = BagOf(
		"<base>"
		"<index name=\"of old\"><field_ref name=\"A\"><table_ref name=\"(Old)\"/></field_ref></index>"
		"<base_extra/>"
		"<table name=\"(Old)\"><field name=\"A\"/></table>"
		"<index name=\"of half\"><field_ref name=\"B\"><table_ref name=\"(Half\"/></field_ref></index>"
		"<relation name=\"r\"/>"
		"<table name=\"(Half\"><field_extra/><field name=\"B\"/></table>"
		"</base>");
	std::string text = MakeStructureDescriptionText(*bag, VString("dtd.example.invalid")).ToUTF8();
	EXPECT_EQ(text.substr(0, text.find("<base")), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!DOCTYPE base SYSTEM \"http://dtd.example.invalid/dtd/2007/base.dtd\" >");
	EXPECT_EQ(text.find('\n'), std::string::npos);
	EXPECT_EQ(RootChildren(text), "table relation index base_extra");
	// Only the table whose whole name is in parentheses goes, with the indexes of its fields.
	EXPECT_EQ(text.find("(Old)"), std::string::npos);
	EXPECT_EQ(text.find("of old"), std::string::npos);
	EXPECT_NE(text.find("name=\"(Half\""), std::string::npos);
	EXPECT_NE(text.find("of half"), std::string::npos);
}

TEST(StructureDescriptions, IndexFieldsConvertBothWays)
{
	VRefPtr<VValueBag> bag = BagOf(
		"<base><table name=\"T\"><field name=\"A\"><index_ref uuid=\"11\"/></field></table>"
		"<index name=\"AB\" table=\"T\"><field name=\"A\"/><field name=\"B\"/></index></base>");
	WriteIndexFieldRefs(*bag);
	const VValueBag* index = bag->GetNthElement("index", 1);
	EXPECT_FALSE(index->AttributeExists("table"));
	EXPECT_EQ(index->GetElementsCount("field"), 0);
	ASSERT_EQ(index->GetElementsCount("field_ref"), 2);
	EXPECT_EQ(index->GetNthElement("field_ref", 2)->GetStringOrDefault("name", VString()).ToUTF8(), "B");
	EXPECT_EQ(index->GetNthElement("field_ref", 2)->GetNthElement("table_ref", 1)->GetStringOrDefault("name", VString()).ToUTF8(), "T");

	ReadIndexFieldRefs(*bag);
	index = bag->GetNthElement("index", 1);
	EXPECT_EQ(index->GetStringOrDefault("table", VString()).ToUTF8(), "T");
	EXPECT_EQ(index->GetElementsCount("field_ref"), 0);
	ASSERT_EQ(index->GetElementsCount("field"), 2);
	EXPECT_EQ(index->GetNthElement("field", 1)->GetStringOrDefault("name", VString()).ToUTF8(), "A");
	EXPECT_EQ(bag->GetNthElement("table", 1)->GetNthElement("field", 1)->GetElementsCount("index_ref"), 0);
}

} // namespace
