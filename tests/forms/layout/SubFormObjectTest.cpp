// Subform areas of stored forms: the "MULT" chunk in both byte orders, older and shorter
// chunks, the older record, the compiled record and the properties.

#include "forms/layout/SubFormObject.h"
#include "forms/layout/VLayoutDocument.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "StoredFormBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

class SubformBytes : public StoredFormBytes {
public:
	using StoredFormBytes::StoredFormBytes;
	// Items 1 to 7: rectangle, name, painter, border, flags, table, detail and list forms.
	std::string Head(uint16_t inFlags) const
	{
		return Word(10) + Word(20) + Word(110) + Word(220) + std::string("\x05Lines", 6) + Long(0) + Word(1) + Word(int16_t(inFlags)) + Word(-3) + std::string("\x06" "Detail", 7)
			+ std::string("\x04List", 5);
	}
	std::string Full() const
	{
		std::string source;
		for (char16_t unit : std::u16string(u"$r\u00e9f"))
			source += Word(int16_t(unit));
		return Chunk("MULT", Head(0x1900) + std::string("\x02\x01\x03\x00", 4) + std::string("\x0C\x0E\x02", 3) + std::string("\x00\x00", 2) + std::string("\x00", 1) + Long(41)
								 + Long(4) + source + Word(0) + Long(8) + Long(0x00100000) + Long(0x2) + std::string("\x26", 1));
	}
};

using SubformData = StoredFormData;

const SubFormObject& SubformAt(const VLayoutDocument& inDocument, size_t inIndex)
{
	return dynamic_cast<const SubFormObject&>(*inDocument.GetPageList()->GetPage(1).at(inIndex));
}

class SubformOrders : public ::testing::TestWithParam<bool> {};

TEST_P(SubformOrders, ChunkReadWrittenAndCompiled)
{
	SubformBytes b(GetParam());
	SubformData data(b.Form({ b.Full() }));
	VLayoutDocument document(nullptr, 0);
	ASSERT_TRUE(document.ReadFormData(data.fHandle, -1)) << document.GetLastError();
	const SubFormObject& subform = SubformAt(document, 0);
	EXPECT_EQ(subform.GetName().ToUTF8(), "Lines");
	EXPECT_EQ(subform.GetRect(), (MacRect{ 10, 20, 110, 220 }));
	EXPECT_EQ(subform.GetBorderStyle(), 1);
	// The vertical bar comes from its own byte (0 here), not from the flags word.
	EXPECT_EQ(subform.GetFlags(), 0x1900);
	EXPECT_EQ(subform.GetTableReference(), -3);
	EXPECT_EQ(subform.GetDetailForm().ToUTF8(), "Detail");
	EXPECT_EQ(subform.GetListForm().ToUTF8(), "List");
	EXPECT_EQ(subform.GetResizingOptions(), 2);
	EXPECT_EQ(subform.GetLayer(), 3);
	EXPECT_EQ(subform.GetRowAction().ToUTF8(), "editSubrecord");
	EXPECT_EQ(subform.GetEmptyAreaAction().ToUTF8(), "addSubrecord");
	EXPECT_EQ(subform.GetSelectionMode(), 2);
	EXPECT_EQ(subform.GetMethodNumber(), 41);
	// Its method is one of the page's object methods.
	std::vector<sLONG> methods;
	document.GetObjectMethodIDs(1, methods);
	EXPECT_EQ(methods, (std::vector<sLONG>{ 41 }));
	EXPECT_EQ(subform.GetDataSource().ToUTF8(), "$r\xC3\xA9" "f");
	EXPECT_EQ(subform.GetEvents().fWords[0], 0x00100000u);
	EXPECT_EQ(subform.GetEvents().fWords[1], 2u);

	SubformData written("");
	ASSERT_TRUE(document.WriteLayoutIFF(written.fHandle, true)) << document.GetLastError();
	VLayoutDocument second(nullptr, 0);
	ASSERT_TRUE(second.ReadFormData(written.fHandle, -1));
	EXPECT_EQ(SubformAt(second, 0).GetFlags(), 0x1900);
	EXPECT_EQ(SubformAt(second, 0).GetDataSource(), subform.GetDataSource());
	SubformData again("");
	ASSERT_TRUE(second.WriteLayoutIFF(again.fHandle, true));
	EXPECT_EQ(again.Bytes(), written.Bytes());

	MemHandle form = nullptr;
	ASSERT_TRUE(second.BuildRuntimeFormRecord(written.fHandle, form));
	const ObjectDescriptionRecord* record = GetObjectRecord(GetFormPage(form, 1)->fFirst);
	ASSERT_NE(record, nullptr);
	EXPECT_EQ(record->fHeader.fKind, kRecordKindSubform);
	EXPECT_EQ(record->fTable, -3);
	EXPECT_EQ(record->fSubformFlags, 0x1900);
	EXPECT_EQ(record->fRowDoubleClickAction, 12);
	EXPECT_EQ(record->fEmptyAreaDoubleClickAction, 14);
	EXPECT_EQ(record->fSelectionMode, 2);
	EXPECT_EQ(record->fMethodReference, 41);
	EXPECT_EQ(record->fValueKind, 0x26);
	EXPECT_EQ(record->fParts->GetListForm().ToUTF8(), "List");
	EXPECT_EQ(record->fParts->GetDetailForm().ToUTF8(), "Detail");
	EXPECT_EQ(record->fParts->fVariableName, subform.GetDataSource());
	DisposeFormHeaderRecord(form);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, SubformOrders, ::testing::Values(false, true), [](const auto& inInfo) { return inInfo.param ? std::string("Big") : std::string("Little"); });

TEST(SubformChunks, ShorterChunksAndTheOlderRecord)
{
	SubformBytes b(false);
	// Ending after the form names: the defaults, the flags as stored (with the vertical bar).
	// Ending after the layout bytes: the flags converted, actions from them.
	SubformData data(b.Form({ b.Chunk("MULT", b.Head(0x0800)), b.Chunk("MULT", b.Head(0x1800) + std::string("\x00\x00\x00\x00", 4)),
		b.Chunk("MULT", b.Head(0x0400 | 0x1000) + std::string("\x00\x00\x00\x00", 4)) }));
	VLayoutDocument document(nullptr, 0);
	ASSERT_TRUE(document.ReadFormData(data.fHandle, -1)) << document.GetLastError();
	EXPECT_EQ(SubformAt(document, 0).GetFlags(), 0x0A00);
	EXPECT_TRUE(SubformAt(document, 0).GetRowAction().IsEmpty());
	EXPECT_EQ(SubformAt(document, 1).GetFlags(), 0x1A00);
	EXPECT_EQ(SubformAt(document, 1).GetRowAction().ToUTF8(), "editSubrecord");
	EXPECT_EQ(SubformAt(document, 1).GetEmptyAreaAction().ToUTF8(), "addSubrecord");
	EXPECT_EQ(SubformAt(document, 2).GetSelectionMode(), 1);
	EXPECT_EQ(SubformAt(document, 2).GetRowAction().ToUTF8(), "displaySubrecord");
	EXPECT_TRUE(SubformAt(document, 2).GetEmptyAreaAction().IsEmpty());

	// A data source count past the chunk is refused.
	SubformData cut(b.Form({ b.Chunk("MULT", b.Head(0) + std::string(10, '\0') + b.Long(0) + b.Long(500)) }));
	VLayoutDocument refused(nullptr, 0);
	EXPECT_FALSE(refused.ReadFormData(cut.fHandle, -1));

	SubFormObject older(*FindLayoutObjectKind(MakeIFFID("MULT")));
	std::vector<uint8_t> record(48, 0);
	record[0] = 4;
	record[8] = 0x00;
	record[9] = 0x18; // focusable with actions
	record[12] = 0xFE;
	record[13] = 0xFF; // table -2
	std::memcpy(record.data() + 14, "\x02Li", 3);
	std::memcpy(record.data() + 30, "\x02" "De", 3);
	EXPECT_EQ(older.ReadBinary(record.data(), 47), 48);
	EXPECT_EQ(older.GetRect(), (MacRect{ 0, 0, 0, 0 }));
	EXPECT_EQ(older.ReadBinary(record.data(), 48), 48);
	EXPECT_EQ(older.GetRect().fTop, 4);
	EXPECT_EQ(older.GetTableReference(), -2);
	EXPECT_EQ(older.GetListForm().ToUTF8(), "Li");
	EXPECT_EQ(older.GetDetailForm().ToUTF8(), "De");
	EXPECT_EQ(older.GetFlags() & (kSubformFocusable | kSubformEnterable), kSubformFocusable | kSubformEnterable);
	EXPECT_EQ(older.GetRowAction().ToUTF8(), "editSubrecord");
}

TEST(SubformProperties, OptionsActionsAndEvents)
{
	SubFormObject subform(*FindLayoutObjectKind(MakeIFFID("MULT")));
	bool relayout = false, refresh = false;
	VLayoutPropertyValue display = VLayoutPropertyValue::Choice(3);
	ASSERT_TRUE(subform.SetProperty(346, display, relayout, refresh));
	EXPECT_EQ(subform.GetRowAction().ToUTF8(), "displaySubrecord");
	VLayoutPropertyValue page = VLayoutPropertyValue::Boolean(false);
	ASSERT_TRUE(subform.SetProperty(349, page, relayout, refresh));
	EXPECT_TRUE(relayout);
	EXPECT_EQ(subform.GetFlags() & kSubformPage, kSubformPage);
	EXPECT_EQ(subform.HasProperty(221), 0);
	VLayoutPropertyValue hide = VLayoutPropertyValue::Boolean(true);
	ASSERT_TRUE(subform.SetProperty(255, hide, relayout, refresh));
	EXPECT_EQ(subform.GetFlags() & kSubformFocusRing, 0);
	VLayoutPropertyValue event = VLayoutPropertyValue::Boolean(true);
	ASSERT_TRUE(subform.SetProperty(370 + 33, event, relayout, refresh));
	EXPECT_EQ(subform.GetEvents().fWords[1], 2u);
	VLayoutPropertyValue answer;
	subform.GetProperty(403, answer);
	EXPECT_TRUE(answer.fBoolean);
	VLayoutPropertyValue wrong = VLayoutPropertyValue::Choice(4);
	EXPECT_FALSE(subform.SetProperty(344, wrong, relayout, refresh));

	// A page subform compiles without its list form.
	MemHandle h = subform.BuildRuntimeObject();
	ASSERT_NE(h, nullptr);
	EXPECT_TRUE(GetObjectRecord(h)->fParts->GetListForm().IsEmpty());
	DisposeDescriptionRecord(h);
}

} // namespace

#include "platform/paint/VImage.h"

namespace {

// A subform draws the form it shows from its rectangle's corner, clipped to it: a page
// subform its detail form, a list subform its table's list form (none of the form's own
// table; the reference -n names table n). A form shown inside itself, directly or through
// another, is drawn once.
TEST(SubformDrawing, TheShownFormInsideTheRectangle)
{
	SubformBytes b(false);
	// A framed rectangle at 5,5 to 15,60 of its form, and one that crosses the subform's right
	// edge (at 175 of the shown form, 195 to 250 of the host's; the bar lies at 205 to 220).
	auto rectangle = [&](int16_t inLeft) { return b.Chunk("RECT", b.Word(5) + b.Word(inLeft) + b.Word(15) + b.Word(int16_t(inLeft + 55)) + std::string("\x01R", 2) + b.Long(0) + b.Word(1) + std::string(5, '\0')); };
	// The subform at 10,20 to 110,220, showing "Detail" as a page, or "List" of table 3.
	auto subform = [&](uint16_t inFlags, int16_t inTable) {
		return b.Chunk("MULT", b.Word(10) + b.Word(20) + b.Word(110) + b.Word(220) + std::string("\x05Lines", 6) + b.Long(0) + b.Word(0) + b.Word(int16_t(inFlags)) + b.Word(inTable)
								   + std::string("\x06" "Detail", 7) + std::string("\x04List", 5));
	};
	const std::string detail = b.Form({ rectangle(5), rectangle(175) });
	const struct {
		const char* fCase;
		uint16_t fFlags;
		int16_t fTable, fFormTable;
		const char* fDetailIs; // what "Detail" names: the detail form, or the host itself
		bool fShown;
	} kCases[] = {
		{ "page subform", kSubformPage, 0, 0, "detail", true },
		{ "list subform", 0, -3, 0, "detail", true },
		{ "list subform of the form's own table", 0, -3, 3, "detail", false },
		{ "list subform of a subtable field without a structure", 0, 3, 0, "detail", false },
		{ "a page subform showing its own form", kSubformPage, 0, 0, "host", false },
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.fCase);
		// A rectangle far off makes the picture hold what lies right of the subform.
		StoredFormData host(b.Form({ subform(test.fFlags, test.fTable), b.Chunk("RECT", b.Word(150) + b.Word(300) + b.Word(160) + b.Word(310) + std::string("\x01S", 2) + b.Long(0) + b.Word(0) + std::string(5, '\0')) })),
			shown(detail);
		const bool self = std::strcmp(test.fDetailIs, "host") == 0;
		auto source = [&](int32_t inNumber) -> MemHandle { return inNumber == 1 ? host.fHandle : inNumber == 2 ? shown.fHandle : nullptr; };
		auto locate = [&](int16_t inTable, const VString& inName) -> int32_t {
			if (inName == VString("Detail") && inTable == 0)
				return self ? 1 : 2;
			return inName == VString("List") && inTable == 3 ? 2 : 0;
		};
		VLayoutDocument document(nullptr, 1);
		document.SetFormDataSource(source);
		document.SetInheritedFormLocator(locate);
		document.SetFormTable(test.fFormTable);
		ASSERT_TRUE(document.ReadForm(-1)) << document.GetLastError();
		VRefPtr<VImage> picture = document.RenderPicture(false, 1, true, true, nullptr, 0);
		ASSERT_TRUE(picture);
		auto dark = [&](int32_t inX, int32_t inY) { const VColor pixel = picture->GetPixel(inX, inY); return pixel.fAlpha == 255 && pixel.fRed < 0x80; };
		// The first rectangle's top edge at 20 + 5 + 20 across, 10 + 5 down.
		EXPECT_EQ(dark(45, 15), test.fShown);
		// The second one's top edge: inside the subform (left of its bar) when shown, never past
		// its right edge.
		EXPECT_EQ(dark(200, 15), test.fShown) << "inside";
		EXPECT_FALSE(dark(240, 15)) << "clipped";
		const auto* area = dynamic_cast<const SubFormObject*>(document.GetPageList()->GetPage(1).at(0).get());
		ASSERT_NE(area, nullptr);
		EXPECT_EQ(area->LoadSubDocument() != nullptr, test.fShown);
	}
}

} // namespace

#include "runtime/RuntimeTestSupport.h"
#include "support/CatalogHostDatabase.h"

namespace {

// A subform that shows no form says why, in its rectangle: item 46 of list 8021 when a list
// subform names no table, one the structure lacks or the form's own; item 47 when the form it
// shows is not found; nothing when the form is found but would show itself. A positive
// reference is a subtable field of the form's table; a list subform without a list form shows
// its detail form.
class SubformMessages : public RuntimeServicesTest {};

TEST_F(SubformMessages, WhyNoFormIsShown)
{
	SubformBytes b(false);
	auto subform = [&](uint16_t inFlags, int16_t inTable, const std::string& inList) {
		return b.Chunk("MULT", b.Word(10) + b.Word(20) + b.Word(110) + b.Word(220) + std::string("\x05Lines", 6) + b.Long(0) + b.Word(0) + b.Word(int16_t(inFlags)) + b.Word(inTable)
								   + std::string("\x06" "Detail", 7) + std::string(1, char(inList.size())) + inList);
	};
	const std::string detail = b.Form({ b.Chunk("RECT", b.Word(5) + b.Word(5) + b.Word(15) + b.Word(60) + std::string("\x01R", 2) + b.Long(0) + b.Word(1) + std::string(5, '\0')) });
	const struct {
		const char* fCase;
		uint16_t fFlags;
		int16_t fTable, fFormTable;
		const char* fList;
		bool fStructure;
		int32_t fMessage; // -1: the form is shown
	} kCases[] = {
		{ "page subform", kSubformPage, 0, 0, "List", false, -1 },
		{ "page subform of a missing form", kSubformPage, -1, 0, "List", false, 47 },
		{ "page subform showing its own form", kSubformPage, 0, 7, "List", false, 0 },
		{ "list subform", 0, -3, 0, "List", false, -1 },
		{ "list subform without a list form", 0, -3, 0, "", false, -1 },
		{ "list subform without a table", 0, 0, 0, "List", false, 46 },
		{ "list subform of the form's own table", 0, -3, 3, "List", false, 46 },
		{ "list subform of a form the table lacks", 0, -4, 0, "List", false, 47 },
		{ "list subform of a table the structure lacks", 0, -9, 0, "List", true, 46 },
		{ "list subform of a subtable field", 0, 18, 2, "List", true, -1 },
		{ "list subform of a field that is no subtable", 0, 17, 2, "List", true, 46 },
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.fCase);
		std::unique_ptr<qztest::CatalogHostDatabase> structure;
		if (test.fStructure) {
			structure = std::make_unique<qztest::CatalogHostDatabase>("qz-subform-messages");
			ASSERT_NO_FATAL_FAILURE(structure->Open());
		}
		StoredFormData host(b.Form({ subform(test.fFlags, test.fTable, test.fList) })), shown(detail);
		const bool self = test.fFormTable == 7;
		VLayoutDocument document(nullptr, 1);
		document.SetFormDataSource([&](int32_t inNumber) -> MemHandle { return inNumber == 1 ? host.fHandle : inNumber == 2 ? shown.fHandle : nullptr; });
		document.SetInheritedFormLocator([&](int16_t inTable, const VString& inName) -> int32_t {
			if (inTable == 0 && inName == VString("Detail"))
				return self ? 1 : 2;
			return inTable == 3 && (inName == VString("List") || inName == VString("Detail")) ? 2 : 0;
		});
		document.SetFormTable(self ? 0 : test.fFormTable);
		ASSERT_TRUE(document.ReadForm(-1)) << document.GetLastError();
		const auto& area = SubformAt(document, 0);
		// A table beyond the structure's reads as reference 1 (no subtable field here).
		EXPECT_EQ(area.GetTableReference(), test.fTable == -9 ? 1 : test.fTable);
		EXPECT_EQ(area.LoadSubDocument() != nullptr, test.fMessage < 0);
		EXPECT_EQ(area.GetMissingFormMessage(), std::max(test.fMessage, 0));
		// Drawn: the message's dark text inside the frame, or nothing but the frame.
		VRefPtr<VImage> picture = document.RenderPicture(false, 1, true, true, nullptr, 0);
		ASSERT_TRUE(picture);
		size_t dark = 0;
		for (int32_t y = 12; y < 108; ++y)
			for (int32_t x = 22; x < 200; ++x)
				if (const VColor pixel = picture->GetPixel(x, y); pixel.fAlpha == 255 && pixel.fRed < 0x80)
					++dark;
		EXPECT_EQ(dark > 20, test.fMessage != 0) << dark;
	}
	// The texts come from the program's localization.
	VString text;
	EXPECT_TRUE(GetListStringOrDefault(8021, 46, text, nullptr));
	EXPECT_EQ(text.ToUTF8(), "Table missing or wrong");
	EXPECT_TRUE(GetListStringOrDefault(8021, 47, text, nullptr));
	EXPECT_EQ(text.ToUTF8(), "Form not found");
}

} // namespace
