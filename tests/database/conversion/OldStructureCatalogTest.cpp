// The catalog of an old structure: tables, subtables made tables of their own, names given to
// what had none, indexes, relations (a mismatched one refused with its alert, a self-relation
// skipped), and the UUIDs a catalog of an earlier conversion keeps.

#include "database/conversion/OldResourceContainer.h"
#include "database/conversion/VDatabaseConverter2004.h"
#include "ConversionFixture.h"

#include "platform/base/VValueBag.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

using namespace ulmo;
namespace fs = std::filesystem;

namespace {

class OldStructureCatalog : public ConversionFixture {
protected:
	// The caller owns the converter, so it can hand over an earlier catalog before this call and
	// ask for the dialect and the alerts after it, when the container is already gone. The checks
	// are EXPECT because a gtest ASSERT needs a function that returns void.
	VRefPtr<VValueBag> Catalog(const std::string& inVariant, VDatabaseConverter2004& ioConverter)
	{
		VOldResourceContainer container;
		EXPECT_EQ(container.Open(Write(inVariant)), noErr);
		EXPECT_TRUE(ioConverter.Load(container));
		return VRefPtr<VValueBag>(ioConverter.BuildCatalog(), false);
	}
};

// Tables and fields are found by "name", relations by "name_Nto1", so one search serves them all.
// Elements count from 1; the first match wins, and no match gives null.
const VValueBag* ElementNamed(const VValueBag& inParent, const char* inElement, const char* inName)
{
	for (VIndex i = 1; i <= inParent.GetElementsCount(inElement); ++i) {
		const VValueBag* element = inParent.GetNthElement(inElement, i);
		if (element->GetStringOrDefault("name", VString()).ToUTF8() == inName || element->GetStringOrDefault("name_Nto1", VString()).ToUTF8() == inName)
			return element;
	}
	return nullptr;
}

// A null bag and a bag without the attribute both read as empty text, so an EXPECT_NE of two such
// texts fails.
std::string UUIDText(const VValueBag* inBag)
{
	return inBag ? inBag->GetStringOrDefault("uuid", VString()).ToUTF8() : std::string();
}

// Gives one end of a relation as "[table]field", such as "[Customers]Code". An end of the right
// kind that lacks its field or table reference is passed over; when none is left the text is
// empty.
std::string FieldRefName(const VValueBag& inRelation, const char* inKind)
{
	for (VIndex e = 1; e <= inRelation.GetElementsCount("related_field"); ++e) {
		const VValueBag* end = inRelation.GetNthElement("related_field", e);
		if (end->GetStringOrDefault("kind", VString()).ToUTF8() != inKind)
			continue;
		const VValueBag* ref = end->GetUniqueElement("field_ref");
		const VValueBag* table = ref ? ref->GetUniqueElement("table_ref") : nullptr;
		if (ref && table)
			return "[" + table->GetStringOrDefault("name", VString()).ToUTF8() + "]" + ref->GetStringOrDefault("name", VString()).ToUTF8();
	}
	return std::string();
}

} // namespace

TEST_F(OldStructureCatalog, TablesSubtablesAndTheirProperties)
{
	VDatabaseConverter2004 converter;
	VRefPtr<VValueBag> base = Catalog("invoices", converter);
	ASSERT_TRUE(base);
	EXPECT_EQ(converter.GetDialectCode(), 1032);
	// Two tables of the structure itself and one made from the subtable field Lines.
	ASSERT_EQ(base->GetElementsCount("table"), 3);

	const VValueBag* invoice = ElementNamed(*base, "table", "Invoice-2024");
	ASSERT_NE(invoice, nullptr);
	EXPECT_EQ(invoice->GetLongOrDefault("id", 0), 1);
	EXPECT_TRUE(invoice->GetBoolOrDefault("leave_tag_on_delete", false));
	const VValueBag* extra = invoice->GetUniqueElement("table_extra");
	ASSERT_NE(extra, nullptr);
	EXPECT_TRUE(extra->GetBoolOrDefault("trigger_insert", false));
	// The attribute has to be absent: a trigger that is off is not written as false.
	EXPECT_FALSE(extra->AttributeExists("trigger_update"));
	EXPECT_TRUE(extra->GetBoolOrDefault("trigger_delete", false));
	const VValueBag* coordinates = extra->GetUniqueElementByPath(VString("editor_table_info/coordinates"));
	ASSERT_NE(coordinates, nullptr);
	EXPECT_EQ(coordinates->GetLongOrDefault("left", 0), 20);
	EXPECT_EQ(coordinates->GetLongOrDefault("width", 0), 200);
	EXPECT_EQ(coordinates->GetLongOrDefault("height", 0), 100);

	// Types, lengths and flags of the fields.
	const VValueBag* number = ElementNamed(*invoice, "field", "Number");
	ASSERT_NE(number, nullptr);
	EXPECT_EQ(number->GetLongOrDefault("type", 0), 3);
	// The false defaults make sure that a true comes from the catalog and not from a missing
	// attribute.
	EXPECT_TRUE(number->GetBoolOrDefault("unique", false));
	EXPECT_TRUE(number->GetBoolOrDefault("never_null", false));
	const VValueBag* customer = ElementNamed(*invoice, "field", "Customer");
	ASSERT_NE(customer, nullptr);
	EXPECT_EQ(customer->GetLongOrDefault("type", 0), 10);
	EXPECT_EQ(customer->GetLongOrDefault("limiting_length", 0), 40);
	EXPECT_EQ(ElementNamed(*invoice, "field", "Lines")->GetLongOrDefault("type", 0), 15);
	EXPECT_EQ(ElementNamed(*invoice, "field", "Total")->GetLongOrDefault("type", 0), 6);

	// The second table is invisible and in the trash list.
	const VValueBag* customers = ElementNamed(*base, "table", "Customers");
	ASSERT_NE(customers, nullptr);
	const VValueBag* customersExtra = customers->GetUniqueElement("table_extra");
	EXPECT_FALSE(customersExtra->GetBoolOrDefault("visible", true));
	EXPECT_TRUE(customersExtra->GetBoolOrDefault("trashed", false));

	// The subtable: named after its parent and field, numbered n + 1, with its id field last.
	const VValueBag* lines = ElementNamed(*base, "table", "Invoice_2024_Lines");
	// Parent name, underscore, field name, with the hyphen of "Invoice-2024" turned into an
	// underscore. The structure has n = 2 tables, so the id is 3.
	ASSERT_NE(lines, nullptr);
	EXPECT_EQ(lines->GetLongOrDefault("id", 0), 3);
	ASSERT_EQ(lines->GetElementsCount("field"), 3);
	const VValueBag* idField = lines->GetNthElement("field", 3);
	EXPECT_EQ(idField->GetStringOrDefault("name", VString()).ToUTF8(), "id_added_by_converter");
	EXPECT_EQ(idField->GetLongOrDefault("type", 0), 16);
	EXPECT_FALSE(idField->AttributeExists("id"));
	EXPECT_FALSE(idField->GetUniqueElement("field_extra")->GetBoolOrDefault("visible", true));
}

TEST_F(OldStructureCatalog, IndexesAndRelations)
{
	VDatabaseConverter2004 converter;
	VRefPtr<VValueBag> base = Catalog("invoices", converter);
	ASSERT_TRUE(base);

	// Number (unique), Code, Product, the parent's subtable field and the id field.
	ASSERT_EQ(base->GetElementsCount("index"), 5);
	const VValueBag* first = base->GetNthElement("index", 1);
	EXPECT_TRUE(first->GetBoolOrDefault("unique_keys", false));
	EXPECT_EQ(first->GetLongOrDefault("type", 0), 7);
	// Indexes 4 and 5 cover the two ends of the subtable's relation: the parent's field and the
	// added id field.
	EXPECT_EQ(base->GetNthElement("index", 4)->GetUniqueElement("field_ref")->GetStringOrDefault("name", VString()).ToUTF8(), "Lines");
	EXPECT_EQ(base->GetNthElement("index", 5)->GetLongOrDefault("type", 0), 3);
	EXPECT_EQ(base->GetNthElement("index", 5)->GetUniqueElement("field_ref")->GetStringOrDefault("name", VString()).ToUTF8(), "id_added_by_converter");

	// Customer -> Code made; Self skipped silently; Flagged (alpha) -> Flag (boolean) refused.
	ASSERT_EQ(base->GetElementsCount("relation"), 2);
	// The name joins the source field and the destination field; name_1toN holds the same two in
	// reverse order.
	const VValueBag* toCustomers = ElementNamed(*base, "relation", "Customer_1_Code");
	ASSERT_NE(toCustomers, nullptr);
	EXPECT_EQ(toCustomers->GetStringOrDefault("name_1toN", VString()).ToUTF8(), "Code_1_Customer");
	EXPECT_EQ(toCustomers->GetStringOrDefault("integrity", VString()).ToUTF8(), "delete");
	EXPECT_TRUE(toCustomers->GetBoolOrDefault("auto_load_Nto1", false));
	EXPECT_EQ(FieldRefName(*toCustomers, "source"), "[Invoice-2024]Customer");
	EXPECT_EQ(FieldRefName(*toCustomers, "destination"), "[Customers]Code");
	// Only the mismatched pair raises an alert, the self-relation none. The size is asserted first
	// because the next check reads fAlerts[0]. The converter keeps the alert as well as showing
	// it.
	ASSERT_EQ(fDialogs.fAlerts.size(), 1u);
	EXPECT_EQ(fDialogs.fAlerts[0], "Data type of the field [Invoice-2024]Flagged does not match the data type of related field [Customers]Flag. Relation will not be created.");
	EXPECT_EQ(converter.GetAlerts().size(), 1u);

	// The subtable's relation: from its id field to the parent's subtable field.
	const VValueBag* subtable = ElementNamed(*base, "relation", "Lines_subtable_1_id_added_by_converter");
	// This is the second of the two relations. The subtable is the source and its parent the
	// destination, as Invoice-2024 is the source towards Customers.
	ASSERT_NE(subtable, nullptr);
	EXPECT_EQ(FieldRefName(*subtable, "source"), "[Invoice_2024_Lines]id_added_by_converter");
	EXPECT_EQ(FieldRefName(*subtable, "destination"), "[Invoice-2024]Lines");
	const VValueBag* color = subtable->GetUniqueElementByPath(VString("relation_extra/editor_relation_info/color"));
	ASSERT_NE(color, nullptr);
	EXPECT_EQ(color->GetLongOrDefault("red", 0), 110);
	EXPECT_EQ(color->GetLongOrDefault("blue", 0), 136);
}

TEST_F(OldStructureCatalog, TablesWithoutNamesAreNamedByNumber)
{
	VDatabaseConverter2004 converter;
	VRefPtr<VValueBag> base = Catalog("nonames", converter);
	ASSERT_TRUE(base);
	// Both tables stay in the catalog, each with its own number in its name, so no two share one.
	// They are fetched by position, having no name of their own to search for.
	ASSERT_EQ(base->GetElementsCount("table"), 2);
	EXPECT_EQ(base->GetNthElement("table", 1)->GetStringOrDefault("name", VString()).ToUTF8(), "bad_table_no_1");
	EXPECT_EQ(base->GetNthElement("table", 2)->GetStringOrDefault("name", VString()).ToUTF8(), "bad_table_no_2");
}

TEST_F(OldStructureCatalog, AnEarlierCatalogKeepsItsUUIDsButRelationsAreNew)
{
	VDatabaseConverter2004 first;
	VRefPtr<VValueBag> one = Catalog("invoices", first);
	ASSERT_TRUE(one);
	VString xml;
	one->DumpXML(xml, VString("base"), true);
	std::string catalogPath = (fFolder / "catalog.xml").string();
	// The unnamed stream closes at the end of this statement, so the file is complete before the
	// second converter reads it.
	std::ofstream(catalogPath) << xml.ToUTF8();

	VDatabaseConverter2004 second;
	// This must come before Catalog, which builds the tree and gives out the UUIDs.
	second.ReuseCatalogUUIDs(catalogPath);
	VRefPtr<VValueBag> two = Catalog("invoices", second);
	ASSERT_TRUE(two);
	EXPECT_EQ(UUIDText(one.Get()), UUIDText(two.Get()));
	for (VIndex t = 1; t <= 3; ++t) {
		const VValueBag* a = one->GetNthElement("table", t);
		const VValueBag* b = two->GetNthElement("table", t);
		EXPECT_EQ(UUIDText(a), UUIDText(b)) << "table " << t;
		// The fields include id_added_by_converter in the third table, so an added field has to
		// get its earlier UUID back too.
		for (VIndex f = 1; f <= a->GetElementsCount("field"); ++f)
			EXPECT_EQ(UUIDText(a->GetNthElement("field", f)), UUIDText(b->GetNthElement("field", f))) << "table " << t << " field " << f;
	}
	// The loop ends before the fifth index, the one on id_added_by_converter, and leaves its UUID
	// unchecked.
	for (VIndex i = 1; i <= 4; ++i)
		EXPECT_EQ(UUIDText(one->GetNthElement("index", i)), UUIDText(two->GetNthElement("index", i))) << "index " << i;
	for (VIndex r = 1; r <= one->GetElementsCount("relation"); ++r)
		EXPECT_NE(UUIDText(one->GetNthElement("relation", r)), UUIDText(two->GetNthElement("relation", r))) << "relation " << r;

	// An unreadable catalog leaves every UUID new.
	std::ofstream(catalogPath) << "<base uuid=";
	VDatabaseConverter2004 third;
	// The file now holds an unfinished tag in place of the first catalog. Reading it must not stop
	// the conversion, only leave nothing to reuse.
	third.ReuseCatalogUUIDs(catalogPath);
	VRefPtr<VValueBag> three = Catalog("invoices", third);
	EXPECT_NE(UUIDText(one.Get()), UUIDText(three.Get()));
}

TEST_F(OldStructureCatalog, TheCompanionResourceFileIsReadInPlaceOfTheStructure)
{
	// With these arguments the resources go to Old.rsr and the structure file stays empty, so
	// whatever the converter loads can only come from the companion. The container is opened with
	// the structure's path and reports the companion's.
	std::string path = Write("invoices", "Old.QzB", true);
	EXPECT_EQ(fs::file_size(path), 0u);
	VOldResourceContainer container;
	ASSERT_EQ(container.Open(path), noErr);
	EXPECT_EQ(container.GetPath(), (fFolder / "Old.rsr").string());
	VDatabaseConverter2004 converter;
	EXPECT_TRUE(converter.Load(container));
}

TEST_F(OldStructureCatalog, DamagedStructuresNeverReadOutsideTheirResources)
{
	std::string path = Write("invoices");
	std::ifstream in(path, std::ios::binary);
	// The extra parentheses around the first iterator are needed: without them the line would
	// declare a function.
	std::vector<uint8_t> whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	// The damage below takes a remainder by the size less 256, so the file must be longer than
	// that.
	ASSERT_GT(whole.size(), 500u);
	// A fixed seed gives the same damage on each run, so a failure can be repeated.
	std::mt19937 random(125);
	// Follows the normal path from bytes to catalog but compares nothing. A refused fork or a
	// failed Load is a proper answer to damaged data; the catalog is built only after a Load that
	// succeeded, and released at once.
	auto convert = [](const std::vector<uint8_t>& inBytes) {
		MacResourceFork fork;
		if (ReadMacResourceFork(inBytes.data(), inBytes.size(), fork) != noErr)
			return;
		VOldResourceContainer container;
		container.Adopt(std::move(fork));
		VDatabaseConverter2004 converter;
		if (converter.Load(container))
			VRefPtr<VValueBag>(converter.BuildCatalog(), false);
	};
	// Cuts at 97, 194, 291 and so on. As 97 is odd, they fall on even and odd offsets alike, also
	// in the middle of numbers and lengths.
	for (size_t cut = 97; cut < whole.size(); cut += 97)
		convert(std::vector<uint8_t>(whole.begin(), whole.begin() + long(cut)));
	// Bytes flipped inside the resources' data (past the 256-byte header area).
	for (int round = 0; round < 300; ++round) {
		// Each round starts from the undamaged bytes, so damage does not pile up and at most four
		// bytes differ.
		std::vector<uint8_t> damaged = whole;
		for (int flip = 0; flip < 4; ++flip)
			damaged[256 + random() % (damaged.size() - 256)] = uint8_t(random());
		convert(damaged);
	}
	// Reaching this line is the result: the test fails by a crash, or by a memory checker if it
	// runs under one.
	SUCCEED();
}
