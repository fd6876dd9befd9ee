// The structure description's text and its two index forms, on small bags written as XML.

#include "database/access/StructureDescriptions.h"

#include "AccessTestSupport.h"
#include "../../support/CatalogFixture.h"
#include "database/application/VQzDatabase.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzIndex.h"
#include "platform/base/VValueBag.h"

#include <gtest/gtest.h>

#include <string>

using namespace ulmo;

namespace {

// The bag returned is the root element itself, so callers ask it directly for "table" or "index".
// Bad XML is recorded as a failure with the parser's message, but the test goes on with the bag as
// it is.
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
	// Neither the XML declaration nor the DOCTYPE contains "<base", so the search lands on the
	// root's opening tag and the loop starts at the first tag after it.
	size_t at = inText.find("<base");
	// Number of elements open below the root; a tag met at 0 is a child of "base".
	int depth = 0;
	for (at = inText.find('<', at + 1); at != std::string::npos; at = inText.find('<', at + 1)) {
		bool closing = inText[at + 1] == '/';
		// A closing tag starts with a slash, which would end its name at once, so the search
		// begins one character later.
		size_t end = inText.find_first_of(" />", at + 1 + (closing ? 1 : 0));
		size_t close = inText.find('>', at);
		// An element closed in its own tag, such as <base_extra/>, opens no level. The test looks
		// at the character before the next '>', so attribute values must not contain one.
		bool empty = inText[close - 1] == '/';
		if (closing) {
			// The root's own closing tag takes depth to -1, which does no harm as no tag follows
			// it.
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
	// The elements are out of order on purpose: an index stands before the table it refers to, and
	// base_extra comes second.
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
	// The text is one single line, header included.
	EXPECT_EQ(text.find('\n'), std::string::npos);
	// Tables come first, then relations, indexes and the extra element. The one "table" and one
	// "index" left are those of "(Half".
	EXPECT_EQ(RootChildren(text), "table relation index base_extra");
	// Only the table whose whole name is in parentheses goes, with the indexes of its fields.
	EXPECT_EQ(text.find("(Old)"), std::string::npos);
	// This index does not carry the table's name itself; it goes because its field_ref leads to
	// "(Old)".
	EXPECT_EQ(text.find("of old"), std::string::npos);
	EXPECT_NE(text.find("name=\"(Half\""), std::string::npos);
	EXPECT_NE(text.find("of half"), std::string::npos);
}

TEST(StructureDescriptions, IndexFieldsConvertBothWays)
{
	VRefPtr<VValueBag> bag = BagOf(
		"<base><table name=\"T\"><field name=\"A\"><index_ref uuid=\"11\"/></field></table>"
		"<index name=\"AB\" table=\"T\"><field name=\"A\"/><field name=\"B\"/></index></base>");
	// The table's name moves from the index into each of its fields: the "table" attribute goes,
	// and every "field" becomes a "field_ref" holding a "table_ref" of its own.
	WriteIndexFieldRefs(*bag);
	const VValueBag* index = bag->GetNthElement("index", 1);
	EXPECT_FALSE(index->AttributeExists("table"));
	EXPECT_EQ(index->GetElementsCount("field"), 0);
	ASSERT_EQ(index->GetElementsCount("field_ref"), 2);
	// Elements are counted from 1, so the second is B: the order of an index's fields is kept.
	EXPECT_EQ(index->GetNthElement("field_ref", 2)->GetStringOrDefault("name", VString()).ToUTF8(), "B");
	EXPECT_EQ(index->GetNthElement("field_ref", 2)->GetNthElement("table_ref", 1)->GetStringOrDefault("name", VString()).ToUTF8(), "T");

	ReadIndexFieldRefs(*bag);
	// Fetched again because the conversion has rewritten the index since the pointer was taken.
	index = bag->GetNthElement("index", 1);
	EXPECT_EQ(index->GetStringOrDefault("table", VString()).ToUTF8(), "T");
	EXPECT_EQ(index->GetElementsCount("field_ref"), 0);
	ASSERT_EQ(index->GetElementsCount("field"), 2);
	EXPECT_EQ(index->GetNthElement("field", 1)->GetStringOrDefault("name", VString()).ToUTF8(), "A");
	// The two conversions do not restore the bag exactly: the index_ref that the table's field
	// came with is gone.
	EXPECT_EQ(bag->GetNthElement("table", 1)->GetNthElement("field", 1)->GetElementsCount("index_ref"), 0);
}

// The database's export: the engine's tables, fields and indexes in the exchange form under
// "base", only when the flags ask for them; a structure no description can hold fails.
TEST(StructureDescriptions, TheDatabaseExportsItsEngineStructureWhenAskedFor)
{
	accesstest::TempFolder folder;
	accesstest::HostDatabase host;
	// With false the fixture's tables are not created, so People is the single table counted in
	// the export below.
	ASSERT_TRUE(host.Create(folder.Path("s.qzs"), folder.Path("d.qzd"), false));
	auto people = qztest::NewTable(host.Engine(), "People");
	qztest::NewField(people.Get(), "Name", qztest::Def(DBK_STRING, 40));
	VError err = VE_OK;
	// Field 1 is Name; this index gives the field its index_ref and the base its "index" element.
	VRefPtr<CDBQzIndex> index(host.Engine()->CreateIndex(nullptr, people.Get(), { 1 }, false, VString("By name"), &err), false);
	ASSERT_EQ(err, VE_OK);

	VRefPtr<VValueBag> none(new VValueBag, false);
	// 0x18 contains none of the bits 1, 2 and 4. That is a success with nothing to add, not an
	// error.
	EXPECT_TRUE(host.Host()->ExportStructureDescription(*none, 0x18));
	EXPECT_EQ(none->GetElementsCount("base"), 0);

	// Any one of the three bits is enough for tables, fields and indexes together. A new bag per
	// flag keeps the count of "base" at 1.
	for (uLONG flags : { 1u, 2u, 4u }) {
		VRefPtr<VValueBag> bag(new VValueBag, false);
		ASSERT_TRUE(host.Host()->ExportStructureDescription(*bag, flags)) << flags;
		ASSERT_EQ(bag->GetElementsCount("base"), 1) << flags;
		const VValueBag* base = bag->GetNthElement("base", 1);
		ASSERT_EQ(base->GetElementsCount("table"), 1);
		const VValueBag* field = base->GetNthElement("table", 1)->GetNthElement("field", 1);
		EXPECT_EQ(field->GetStringOrDefault("name", VString()).ToUTF8(), "Name");
		EXPECT_EQ(field->GetElementsCount("index_ref"), 1);
		const VValueBag* exported = base->GetNthElement("index", 1);
		ASSERT_NE(exported, nullptr);
		EXPECT_EQ(exported->GetElementsCount("field_ref"), 1);
		EXPECT_FALSE(exported->AttributeExists("table"));
	}

	// A subtable is no part of a description: the export fails and adds nothing.
	qztest::NewField(people.Get(), "Children", qztest::Def(DBK_SUBTABLE), 0, "People_Children");
	VRefPtr<VValueBag> refused(new VValueBag, false);
	// Flag 1 exported this structure in the loop above; the subtable field added since is what
	// makes it fail.
	EXPECT_FALSE(host.Host()->ExportStructureDescription(*refused, 1));
	EXPECT_EQ(refused->GetElementsCount("base"), 0);
}

} // namespace
