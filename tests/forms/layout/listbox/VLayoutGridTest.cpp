// List boxes of form definitions: the layout frame they are, their sub-objects, the
// description bag, the "LBOX" chunk and the older records in both byte orders, the editor's
// edits and conversions, and the columns' JSON description.

#include "forms/layout/LayoutObjectDefaults.h"
#include "forms/layout/VLayoutDocument.h"
#include "forms/layout/VLayoutObjectFontSpec.h"
#include "forms/layout/VarObject.h"
#include "forms/layout/VariableChecker.h"
#include "forms/layout/VariableVisitor.h"
#include "forms/layout/listbox/VGridSubObject.h"
#include "forms/layout/listbox/VLayoutGrid.h"
#include "forms/listbox/cells/VGridColor.h"
#include "forms/listbox/cells/VGridFormat.h"
#include "forms/listbox/gridview/GridData.h"
#include "forms/listbox/gridview/GridVariable.h"
#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridView.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VPtrStream.h"
#include "platform/base/VValueBag.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/panes/VColorPanel.h"
#include "platform/panes/VContextualMenu.h"
#include "platform/panes/VMenu.h"
#include "platform/panes/VScrap.h"
#include "platform/panes/VModalEventSink.h"
#include "platform/panes/VWindow.h"
#include "../StoredFormBytes.h"

#include <gtest/gtest.h>

#include <optional>

#include <algorithm>
#include <functional>
#include <memory>
#include <tuple>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// The list box comes back bare. Tests that need a column call SetDefaults on it first, since that
// is the step that gives it Column1 with its header and footer; tests of reading fill it from a
// description instead.
std::unique_ptr<VLayoutGrid> NewGrid()
{
	return std::make_unique<VLayoutGrid>(VLayoutGrid::GetListBoxKind());
}

// Turns a whole bag into one text, so two descriptions compare with a single string comparison and
// a failure prints both in readable form.
std::string BagXML(const VValueBag& inBag)
{
	VString xml;
	inBag.DumpXML(xml, VString("listbox"), true);
	return xml.ToUTF8();
}

// Describes the list box into a new bag and returns its XML. The result code and the kind name are
// checked here as well, so a test that only compares two texts also fails when writing goes wrong.
std::string DescriptionXML(const VLayoutGrid& inGrid)
{
	VRefPtr<VValueBag> bag(new VValueBag, false);
	VString kind;
	// EXPECT and not ASSERT: this function returns a string, and ASSERT's bare return compiles
	// only in functions that return void.
	EXPECT_EQ(inGrid.WriteDescription(*bag, kind), 0);
	EXPECT_EQ(kind.ToUTF8(), "listbox");
	return BagXML(*bag);
}

// The bag's stream form, as an "LBOX" chunk holds it after its length.
std::string BagBytes(const VValueBag& inBag)
{
	VPtrStream stream;
	EXPECT_EQ(stream.OpenWriting(), VE_OK);
	EXPECT_EQ(inBag.WriteToStream(&stream), VE_OK);
	// Writing is closed before the data is looked at, so the pointer and size taken next describe
	// the finished stream.
	EXPECT_EQ(stream.CloseWriting(), VE_OK);
	// The bytes are copied out because the stream ends with this function. The size is given
	// explicitly, as the serialized bag may hold zero bytes that would end a C string early.
	return std::string(static_cast<const char*>(stream.GetDataPtr()), size_t(stream.GetDataSize()));
}

// Builds pieces of a stored form in the byte order given to the constructor: true is the order the
// parameterized tests call Big, false the one they call Little. Its helpers return byte strings,
// so records are put together by concatenation, and the order of the terms is the order in the
// file.
class GridBytes : public StoredFormBytes {
public:
	using StoredFormBytes::StoredFormBytes;
	// Encodes a text as a long with its character count, one word per character, and a closing
	// zero word that the count leaves out. "h1" gives the long 2 and the words 'h', '1', 0, ten
	// bytes in all; an empty text is the four-byte zero count alone, without the closing word.
	// Meant for ASCII, since a char is widened straight to a signed word.
	std::string Wide(const std::string& inText) const
	{
		std::string out = Long(uint32_t(inText.size()));
		for (char c : inText)
			out += Word(int16_t(c));
		return inText.empty() ? out : out + Word(0);
	}
	// The frame's head: rectangle, name, painter, border, layout flags, level, variable, kind.
	std::string Head(const std::string& inName, const std::string& inVariable, uint8_t inKind = 1) const
	{
		// The rectangle's words run top, left, bottom, right, so the object reads back as { 10,
		// 20, 110, 220 }. The name has a one-byte length and must stay below 256 characters. The
		// two flag bytes get an explicit length because a plain literal would stop at its zero.
		// The last byte is the variable's kind: 1 for a process variable, 2 for an interprocess
		// one.
		return Word(10) + Word(20) + Word(110) + Word(220) + std::string(1, char(inName.size())) + inName + Word(6) + Word(2) + std::string("\x0A\x00", 2) + Wide(inVariable) + std::string(1, char(inKind));
	}
};

// The document's first object on page 1 as a list box; null for another kind.
VLayoutGrid* FirstGrid(const VLayoutDocument& inDocument)
{
	// The pointer returned belongs to the document's page and is good only while the document
	// lives. An empty page also gives null, so callers assert on the result before they use it.
	const auto& page = inDocument.GetPageList()->GetPage(1);
	return page.empty() ? nullptr : dynamic_cast<VLayoutGrid*>(page.front().get());
}

VLayoutPropertyValue Text(const char* inText)
{
	// The value's other members keep their defaults. Comparisons that look at the number and the
	// string together rely on that, since they check the unused member too.
	VLayoutPropertyValue value;
	value.fKind = VLayoutPropertyValue::kString;
	value.fString = VString(inText);
	return value;
}

// Sets one property and drops the relayout and refresh answers; tests that care about those call
// SetProperty themselves. The value is taken by copy, so whatever SetProperty does to its argument
// leaves the caller's table of cases as it was.
bool Set(LayoutObject& ioObject, int32_t inNumber, VLayoutPropertyValue inValue)
{
	bool relayout = false, refresh = false;
	return ioObject.SetProperty(inNumber, inValue, relayout, refresh);
}

// Names in member order, which the tests index directly: column, header, footer of column 1, then
// the same three of column 2, and so on. The entry for a column c and a kind k (1 to 3) is at (c -
// 1) * 3 + k - 1, so index 3 is column 2 itself and index 8 is the footer of column 3.
std::vector<std::string> SubObjectNames(const VLayoutGrid& inGrid)
{
	std::vector<std::string> names;
	for (const auto& member : inGrid.GetMembers())
		names.push_back(member->GetName().ToUTF8());
	return names;
}

// A grid with three columns named as the fixture writer names them.
std::unique_ptr<VLayoutGrid> ThreeColumns()
{
	auto grid = NewGrid();
	grid->SetDefaults();
	// The first argument is the number of columns that stay in front of the new ones. With
	// SetDefaults' single column, 1 and 2 give columns 2 and 3, nine sub-objects in all.
	EXPECT_TRUE(grid->InsertColumns(1, 2));
	return grid;
}

} // namespace

// --- The frame

TEST(LayoutFrame, VariableKindsAndPrefix)
{
	// One row: the name and kind given to SetVariable, the name and kind the frame then holds, and
	// the text that property 241 shows for them.
	struct Case {
		const char* fName;
		uint8_t fKind;
		const char* fStored;
		uint8_t fStoredKind;
		const char* fShown;
	};
	// Only kKindFromName looks at the text: "<>shared" loses its prefix and becomes kind 2. With
	// an explicit kind the text is stored untouched, so "<>kept" stays whole as kind 1. Property
	// 241 puts "<>" in front for kind 2, so "given" shows as "<>given", while "<>kept" shows the
	// prefix that is part of its stored name.
	const Case cases[] = {
		{ "<>shared", VLayoutFrame::kKindFromName, "shared", 2, "<>shared" },
		{ "plain", VLayoutFrame::kKindFromName, "plain", 1, "plain" },
		{ "given", VLayoutFrame::kInterprocessVariable, "given", 2, "<>given" },
		{ "<>kept", VLayoutFrame::kProcessVariable, "<>kept", 1, "<>kept" },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fName);
		auto grid = NewGrid();
		grid->SetVariable(VString(c.fName), c.fKind);
		EXPECT_EQ(grid->GetVariable().ToUTF8(), c.fStored);
		EXPECT_EQ(grid->GetVariableKind(), c.fStoredKind);
		VLayoutPropertyValue value;
		// Reads through the property and not through GetVariable, because the prefix is put back
		// only in the shown text.
		grid->GetProperty(241, value);
		EXPECT_EQ(value.fString.ToUTF8(), c.fShown);
	}
	// Property 241 takes the text and decides the kind from it.
	auto grid = NewGrid();
	EXPECT_TRUE(Set(*grid, 241, Text("<>other")));
	EXPECT_EQ(grid->GetVariable().ToUTF8(), "other");
	EXPECT_EQ(grid->GetVariableKind(), 2);
}

TEST(LayoutFrame, HostedFrameFollowsMovesAndDrawingClearsPendingChanges)
{
	auto grid = NewGrid();
	// A MacRect lists top, left, bottom, right, whereas the hosted frame speaks of x and y. The
	// second number, 20, is therefore the x and the first, 10, the y; the width is 220 - 20 = 200.
	grid->SetFrameRect({ 10, 20, 110, 220 });
	VFrame* frame = grid->GetHostedFrame();
	ASSERT_NE(frame, nullptr);
	EXPECT_EQ(frame->GetX(), 20);
	EXPECT_EQ(frame->GetY(), 10);
	EXPECT_EQ(frame->GetWidth(), 200);
	// The horizontal distance comes first. Left goes from 20 to 25 and right from 220 to 225, top
	// from 10 to 13 and bottom from 110 to 113. The frame pointer fetched before the move is used
	// again after it, so the move has to shift the same frame and not make another.
	grid->OffsetBy(5, 3);
	EXPECT_EQ(grid->GetRect(), (MacRect{ 13, 25, 113, 225 }));
	EXPECT_EQ(frame->GetX(), 25);
	EXPECT_EQ(frame->GetY(), 13);
	// A rectangle change counts; drawing (not edited in place) clears the count.
	const int32_t before = grid->GetPendingChanges();
	// Compared with the count read just before, because the earlier rectangle and move may have
	// been counted already.
	grid->SetFrameRect({ 0, 0, 50, 80 });
	EXPECT_EQ(grid->GetPendingChanges(), before + 1);
	std::unique_ptr<VGraphicContext> context = VGraphicContext::CreateForComputingMetrics(0);
	ASSERT_NE(context, nullptr);
	// Needs no window: a context made for measuring is enough for Draw to go through and reset the
	// count.
	grid->Draw(*context, 0, 0);
	EXPECT_EQ(grid->GetPendingChanges(), 0);
}

// --- The list box's model

TEST(LayoutGrid, NewListBoxFieldsAndEditorDefaults)
{
	// The values up to SetDefaults are those of a newly constructed list box. What concerns the
	// grid view, the border and the highlight set is looked at after SetDefaults, which brings the
	// first column and the editor's settings.
	auto grid = NewGrid();
	EXPECT_EQ(grid->GetDataKind(), 0);
	EXPECT_EQ(grid->GetTableNumber(), 1);
	EXPECT_EQ(grid->GetCurrentColumn(), 1);
	EXPECT_TRUE(grid->GetShowInvisibleColumns());
	EXPECT_TRUE(grid->GetDrawScrollbarWhenLinked());
	for (bool flag : { grid->IsFromScrollArea(), grid->GetSelectWithElement0(), grid->GetExtendsSingleColumnVisible(), grid->GetDragColumn(), grid->GetSingleClickEdit(), grid->GetHideEmptyRows() })
		EXPECT_FALSE(flag);
	grid->SetDefaults();
	VGridView* view = grid->GetGridView();
	ASSERT_NE(view, nullptr);
	EXPECT_EQ(view->GetColumnCount(), 1);
	EXPECT_TRUE(view->IsColHeadersVisible());
	EXPECT_FALSE(view->IsColFootersVisible());
	EXPECT_EQ(view->GetHorizontalLineColor().GetColor(), VColor::FromRGB(0xAAAAAA));
	EXPECT_EQ(view->GetVerticalLineColor().GetColor(), VColor::FromRGB(0xAAAAAA));
	EXPECT_EQ(view->GetHScrollbarMode(), 1);
	EXPECT_EQ(view->GetVScrollbarMode(), 1);
	EXPECT_EQ(grid->GetHighlightSetName().ToUTF8(), "$ListboxSet");
	EXPECT_EQ(grid->GetBorderStyle(), 6);
	// Fixes both the default names and the member order, column then header then footer, that
	// SubObjectNames' callers count on.
	EXPECT_EQ(SubObjectNames(*grid), (std::vector<std::string>{ "Column1", "Header1", "Footer1" }));
}

TEST(LayoutGrid, NewListBoxDescriptionWritesOnlyWhatDiffersFromTheDefaults)
{
	auto grid = NewGrid();
	grid->SetName(VString("LB"));
	grid->SetDefaults();
	VRefPtr<VValueBag> bag(new VValueBag, false);
	VString kind;
	(void)grid->WriteDescription(*bag, kind);
	EXPECT_EQ(bag->GetStringOrDefault("object_name", VString()).ToUTF8(), "LB");
	EXPECT_EQ(bag->GetLongOrDefault("version", 0), 1);
	// A new list box has data kind 0, and the kind is left out of the description when it is 0.
	EXPECT_FALSE(bag->AttributeExists("data_kind"));
	const VValueBag* common = bag->GetUniqueElement("common");
	ASSERT_NE(common, nullptr);
	// The count of one shows that the flags that are off, such as drag_column or hide_empty_rows,
	// are not written as false but left out.
	EXPECT_EQ(common->GetAttributesCount(), 1);
	EXPECT_TRUE(common->GetBoolOrDefault("draw_scrollbar_when_linked", false));
	const VValueBag* arrays = bag->GetUniqueElement("arrays");
	ASSERT_NE(arrays, nullptr);
	EXPECT_FALSE(arrays->AttributeExists("select_with_elem0"));
	// The elements follow the data kind: an array list box writes "arrays" and has no "database".
	EXPECT_EQ(bag->GetUniqueElement("database"), nullptr);
	// A collection list box with an empty expression: the element, bare.
	grid->SetDataKind(VLayoutGrid::kDataCollection);
	// A new bag for each description. Written into the first one, the "arrays" element already
	// there would remain and the check for its absence would fail.
	VRefPtr<VValueBag> collection(new VValueBag, false);
	(void)grid->WriteDescription(*collection, kind);
	const VValueBag* element = collection->GetUniqueElement("collection");
	ASSERT_NE(element, nullptr);
	EXPECT_EQ(element->GetAttributesCount(), 0);
	EXPECT_EQ(collection->GetUniqueElement("arrays"), nullptr);
	grid->SetCollectionExpression(VString("Form.items"));
	VRefPtr<VValueBag> named(new VValueBag, false);
	(void)grid->WriteDescription(*named, kind);
	// The attribute appears once there is an expression to store. The element alone already tells
	// a reader that the list box shows a collection.
	EXPECT_EQ(named->GetUniqueElement("collection")->GetStringOrDefault("collection_expr", VString()).ToUTF8(), "Form.items");
}

TEST(LayoutGrid, DescriptionReadingRules)
{
	// One reading rule: fBuild fills an empty bag with the attributes that matter, fCheck looks at
	// the list box that has read it. The loop below puts each case through the same read, write
	// and read again.
	struct Case {
		const char* fLabel;
		std::function<void(VValueBag&)> fBuild;
		std::function<void(const VLayoutGrid&)> fCheck;
	};
	const std::vector<Case> cases = {
		{ "scroll-area mode without from_scrollarea",
			[](VValueBag& ioBag) {
				// Scroll-area mode is not stated here but follows from three settings together:
				// extends_single_col_vis, drag_column and select_with_elem0. The next case leaves
				// out the first of them and must not get the mode.
				VValueBag* common = ioBag.AddNewElement("common");
				common->SetBool("extends_single_col_vis", true);
				common->SetBool("drag_column", true);
				ioBag.AddNewElement("arrays")->SetBool("select_with_elem0", true);
			},
			[](const VLayoutGrid& inGrid) { EXPECT_TRUE(inGrid.IsFromScrollArea()); } },
		{ "two of the three: no scroll-area mode",
			[](VValueBag& ioBag) {
				ioBag.AddNewElement("common")->SetBool("drag_column", true);
				ioBag.AddNewElement("arrays")->SetBool("select_with_elem0", true);
			},
			[](const VLayoutGrid& inGrid) { EXPECT_FALSE(inGrid.IsFromScrollArea()); } },
		{ "kind 1 without a table keeps its table",
			[](VValueBag& ioBag) {
				ioBag.SetLong("data_kind", 1);
				ioBag.AddNewElement("database")->SetString("set_name", VString("S"));
			},
			[](const VLayoutGrid& inGrid) {
				// The table stays at 1, the number a new list box starts with, since a missing
				// attribute is not taken as table 0.
				EXPECT_EQ(inGrid.GetTableNumber(), 1);
				EXPECT_EQ(inGrid.GetHighlightSetName().ToUTF8(), "S");
			} },
		{ "kind 1 with a table",
			[](VValueBag& ioBag) {
				ioBag.SetLong("data_kind", 1);
				ioBag.AddNewElement("database")->SetLong("table", 4);
			},
			[](const VLayoutGrid& inGrid) { EXPECT_EQ(inGrid.GetTableNumber(), 4); } },
		{ "kind 2 derives the action name from its code",
			[](VValueBag& ioBag) {
				ioBag.SetLong("data_kind", 2);
				VValueBag* database = ioBag.AddNewElement("database");
				database->SetString("selection_name", VString("$sel"));
				database->SetLong("doubleclic_action", 2);
			},
			[](const VLayoutGrid& inGrid) {
				EXPECT_EQ(inGrid.GetSelectionName().ToUTF8(), "$sel");
				EXPECT_EQ(inGrid.GetDoubleClickAction(), 2);
				// Only the code is in the bag. The name has to be made from it while reading, or
				// the list box would have action 2 and an empty action name.
				EXPECT_FALSE(inGrid.GetDoubleClickActionName().IsEmpty());
			} },
		{ "hidden, events and method",
			[](VValueBag& ioBag) {
				ioBag.AddNewElement("object_properties")->SetBool("visible", false);
				VValueBag* language = ioBag.AddNewElement("language");
				language->SetLong("script", 77);
				// The flags are a text of digits whose position is the event number. In "0001" the
				// digit at position 3, counted from 0, is set, which is bit 3 of the first event
				// word, hence the 8 checked below.
				language->SetString("script_flags", VString("0001"));
			},
			[](const VLayoutGrid& inGrid) {
				EXPECT_TRUE(inGrid.IsHidden());
				EXPECT_EQ(inGrid.GetMethodNumber(), 77);
				EXPECT_EQ(inGrid.GetEvents().fWords[0], 8u);
			} },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fLabel);
		auto grid = NewGrid();
		VRefPtr<VValueBag> bag(new VValueBag, false);
		c.fBuild(*bag);
		EXPECT_EQ(grid->ReadDescription(*bag), 0);
		c.fCheck(*grid);
		// What is read is written back and reads to the same description.
		auto again = NewGrid();
		VRefPtr<VValueBag> written(new VValueBag, false);
		VString kind;
		(void)grid->WriteDescription(*written, kind);
		(void)again->ReadDescription(*written);
		// The comparison is between what was written first and what the re-read list box writes.
		// Attributes the case left out are therefore no matter, as long as writing and reading
		// agree.
		EXPECT_EQ(DescriptionXML(*again), BagXML(*written));
	}
}

// The copy constructor has to give the copy its own grid view and its own sub-objects bound to
// that view. Sharing either would let an edit of the copy reach the source.
TEST(LayoutGrid, CopyHasItsOwnSubObjectsNamedUniquely)
{
	auto grid = ThreeColumns();
	grid->SetName(VString("LB"));
	const VLayoutGrid copy(*grid);
	EXPECT_EQ(copy.GetColumnCount(), 3);
	ASSERT_EQ(copy.GetMembers().size(), 9u);
	// Nine members, three per column. For i = 4 the kind is 4 % 3 + 1 = 2, a header, and the
	// column is 4 / 3 + 1 = 2.
	for (size_t i = 0; i < 9; ++i) {
		const auto* object = dynamic_cast<const VGridSubObject*>(copy.GetMembers()[i].get());
		ASSERT_NE(object, nullptr);
		EXPECT_EQ(object->GetSubObjectKind(), int32_t(i % 3) + 1);
		EXPECT_EQ(object->GetColumnIndex(), int32_t(i / 3) + 1);
		// A sub-object still pointing at the source's view would change the wrong list box, and
		// would dangle once the source is gone.
		EXPECT_NE(object->GetView(), grid->GetGridView());
	}
	// Unique among themselves.
	std::vector<std::string> names = SubObjectNames(copy);
	// adjacent_find sees only equal neighbours, so the names are sorted first to bring duplicates
	// together.
	std::sort(names.begin(), names.end());
	EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
	// Found by kind and index, a header even after its column.
	EXPECT_EQ(copy.FindSubObject(VGridSubObject::kHeader, 2)->GetSubObjectKind(), VGridSubObject::kHeader);
	EXPECT_EQ(copy.FindSubObject(VGridSubObject::kHeader, 2)->GetColumnIndex(), 2);
	// Past the last column the lookup answers null and does not fall back on the nearest one.
	EXPECT_EQ(copy.FindSubObject(VGridSubObject::kFooter, 4), nullptr);
}

// Covers CopyFrom in three situations: from a list box, from an object of another kind, and from
// the editor's stored default when no source is given. It takes over settings and leaves the
// target's columns alone.
TEST(LayoutGrid, CopyFromAnotherListBoxOrTheEditorsDefault)
{
	auto source = ThreeColumns();
	VRefPtr<VValueBag> settings(new VValueBag, false);
	VValueBag* common = settings->AddNewElement("common");
	common->SetBool("hide_empty_rows", true);
	common->SetBool("single_click_edit", true);
	common->SetBool("drag_column", true);
	settings->AddNewElement("arrays")->SetBool("select_with_elem0", true);
	settings->AddNewElement("object_properties")->SetBool("visible", false);
	(void)source->ReadDescription(*settings);
	// Makes sure the flag really is on in the source. Without this the table round, which expects
	// it off in the target, would pass for no reason.
	ASSERT_TRUE(source->GetSelectWithElement0());
	source->GetGridView()->SetSortable(false);
	// Element 0 selection only for arrays; the target keeps its own columns.
	for (const auto& [kind, elementZero] : { std::pair{ VLayoutGrid::kDataArrays, true }, std::pair{ VLayoutGrid::kDataTable, false } }) {
		SCOPED_TRACE(kind);
		// The order of the two rounds matters further down: the source leaves the loop as a table
		// list box, and that is the kind the stored default and the list box copied from it are
		// expected to have.
		source->SetDataKind(kind);
		auto target = NewGrid();
		target->SetDefaults();
		ASSERT_TRUE(target->CopyFrom(source.get()));
		EXPECT_EQ(target->GetDataKind(), kind);
		EXPECT_TRUE(target->GetHideEmptyRows());
		EXPECT_TRUE(target->GetSingleClickEdit());
		EXPECT_TRUE(target->GetDragColumn());
		EXPECT_TRUE(target->IsHidden());
		EXPECT_FALSE(target->GetGridView()->IsSortable());
		EXPECT_EQ(target->GetSelectWithElement0(), elementZero);
		// The source has three columns and the target still has the one SetDefaults made.
		EXPECT_EQ(target->GetColumnCount(), 1);
	}
	auto target = NewGrid();

	// Another kind of object is refused; without a source, the editor's default list box,
	// which has no method.
	VarObject variable(*FindLayoutObjectKind(MakeIFFID("VAR ")));
	// Refused by its answer, not by an assertion, so a caller can offer any layout object and look
	// at the result.
	EXPECT_FALSE(target->CopyFrom(&variable));
	// A method number is given first so that the 0 found in the stored default shows it was taken
	// out and not merely never set.
	source->SetMethodNumber(12);
	ASSERT_TRUE(source->MakeDefaultTemplate());
	const auto* stored = dynamic_cast<const VLayoutGrid*>(GetObjectDefault(kIFF_GDTL));
	// Unlike CopyFrom, the stored default is a whole list box with its columns, here three.
	ASSERT_NE(stored, nullptr);
	EXPECT_EQ(stored->GetMethodNumber(), 0);
	EXPECT_EQ(stored->GetColumnCount(), 3);
	auto fresh = NewGrid();
	fresh->SetDefaults();
	ASSERT_TRUE(fresh->CopyFrom(nullptr));
	EXPECT_EQ(fresh->GetDataKind(), VLayoutGrid::kDataTable);
	EXPECT_TRUE(fresh->GetHideEmptyRows());
	EXPECT_FALSE(fresh->GetGridView()->IsSortable());
	(void)LoadObjectDefaults(nullptr);
	// LoadObjectDefaults(nullptr) has dropped the stored default, so there is nothing to copy and
	// CopyFrom says so. The defaults are reached through free functions and not through a
	// document, so leaving the template in place would let it reach tests that run later.
	EXPECT_FALSE(fresh->CopyFrom(nullptr));
}

// The record made for the running form carries the list box's kind, its drag and drop flags and
// its description. The first part sets these through a description; the second starts from a
// converted area.
TEST(LayoutGrid, RecordOfTheListBox)
{
	struct Case {
		int32_t fKind;
		bool fDraggable;
		bool fDroppable;
		uint8_t fListKind;
	};
	// Data kind 0 gives list kind 34 and the two other kinds tried give 35. The drag and drop
	// flags take different values between the cases, so a record that mixed up the two would be
	// noticed.
	for (const Case& c : { Case { 0, true, false, 34 }, Case { 1, false, true, 35 }, Case { 3, false, false, 35 } }) {
		SCOPED_TRACE(c.fKind);
		auto grid = ThreeColumns();
		grid->SetName(VString("LB"));
		VRefPtr<VValueBag> settings(new VValueBag, false);
		settings->SetLong("data_kind", c.fKind);
		VValueBag* dragDrop = settings->AddNewElement("drag_and_drop");
		dragDrop->SetBool("draggable", c.fDraggable);
		dragDrop->SetBool("droppable", c.fDroppable);
		(void)grid->ReadDescription(*settings);
		MemHandle h = grid->MakeLegacyRecord();
		ASSERT_NE(h, nullptr);
		const ObjectDescriptionRecord* record = GetObjectRecord(h);
		EXPECT_EQ(record->fHeader.fKind, kRecordKindListBox);
		EXPECT_EQ(record->fListBoxKind, c.fListKind);
		EXPECT_EQ(record->fDragDrop.fDragEnabled, c.fDraggable);
		EXPECT_EQ(record->fDragDrop.fDropEnabled, c.fDroppable);
		ASSERT_TRUE(record->fParts->fBag);
		// The bag in the record holds the same description that the form stores, so both can be
		// read by the same code.
		EXPECT_EQ(BagXML(*record->fParts->fBag), DescriptionXML(*grid));
		// The record is a plain handle with no owning wrapper, so the test disposes of it in each
		// round.
		DisposeDescriptionRecord(h);
	}
	// A converted area's column reaches the record, which the first build makes.
	VarObject area(*FindLayoutObjectKind(MakeIFFID("VAR ")));
	area.SetName(VString("Area"));
	area.SetSourceName(VString("arrArea"));
	VLayoutGrid converted(VLayoutGrid::GetListBoxKind(), area);
	// No CompleteUpgrade call comes before this. The area's column has to be made while the
	// runtime object is built, or the record would describe a list box without columns.
	MemHandle h = converted.BuildRuntimeObject();
	ASSERT_NE(h, nullptr);
	const VValueBag* view = GetObjectRecord(h)->fParts->fBag->GetUniqueElement("view");
	ASSERT_NE(view, nullptr);
	ASSERT_EQ(view->GetElementsCount("column"), 1);
	// The column's name is the area's name followed by "_Column1".
	EXPECT_EQ(view->GetNthElement("column", 1)->GetStringOrDefault("object_name", VString()).ToUTF8(), "Area_Column1");
	DisposeDescriptionRecord(h);
}

// SyncGridFont brings the grid view's font and the object's own font spec together. Name, size and
// style go from the grid to the object; colour goes the other way, except for an older
// description, where the grid's colour wins once.
TEST(LayoutGrid, GridFontBecomesTheObjectsFont)
{
	auto grid = ThreeColumns();
	VGridView* view = grid->GetGridView();
	VGridFont font;
	font.SetName(VString("Courier"));
	font.SetSize(15);
	font.SetBold(true);
	font.SetUnderline(true);
	font.SetColor(VGridDynamicColor(VQzColor(kColorCodePlain, 0x336699FF)));
	view->SetGridFont(font, 0x3FF);
	// A red different from the blue-grey just given to the grid font, so the checks after the sync
	// can tell which side won.
	grid->GetDrawingSpec().SetLineColor(VQzColor(kColorCodePlain, 0xAA0000FF));
	grid->SyncGridFont();
	EXPECT_EQ(grid->GetFontSpec().fName.ToUTF8(), "Courier");
	EXPECT_EQ(grid->GetFontSpec().fSize, 15);
	// The mask keeps the three lowest style bits. Bold is 1 and underline 4, and bit 2, italic,
	// has to be off.
	EXPECT_EQ(grid->GetFontSpec().fFace & 7, 1 | 4);
	// The object's text colour is the grid font's colour.
	VGridFont now;
	view->GetFont(now);
	// 0xAA0000FF does not fit a positive 32-bit signed number. The cast makes the expected value
	// negative in the same way as the getter's, so the comparison is bit for bit.
	EXPECT_EQ(now.GetRGBAColor(), sLONG(0xAA0000FF));
	// A style sheet is taken as it is.
	font.SetStyleSheet(3);
	// The mask limits the copy to the style sheet, so the other attributes in font do not matter
	// for this step.
	view->SetGridFont(font, VGridFont::kCopyStyleSheet);
	grid->SyncGridFont();
	EXPECT_EQ(grid->GetFontSpec().fStyleSheet, 3);

	// An older description's grid font colour becomes the object's colour first.
	auto older = ThreeColumns();
	// Tells the list box that its view came from an older description. From here SyncGridFont
	// takes the colour from the grid font first, so the object's line colour becomes 0x336699FF
	// and the grid font keeps that colour.
	older->OnLegacyViewDescription();
	older->GetGridView()->SetGridFont(font, 0x3FF);
	older->SyncGridFont();
	EXPECT_EQ(older->GetDrawingSpec().GetLineColor().GetRGBA(), 0x336699FFu);
	older->GetGridView()->GetFont(now);
	EXPECT_EQ(now.GetRGBAColor(), sLONG(0x336699FF));
}

// Builds a one-object form in memory, copies its list box to a scrap and reads it back into the
// same document, where the original still holds its names.
TEST(LayoutGrid, PastedListBoxTakesNamesTheFormDoesNotHave)
{
	GridBytes b(false);
	auto source = ThreeColumns();
	source->SetName(VString("Box"));
	VRefPtr<VValueBag> bag(new VValueBag, false);
	VString kind;
	(void)source->WriteDescription(*bag, kind);
	const std::string bytes = BagBytes(*bag);
	// The "LBOX" chunk starts with the length of the bag's bytes as a long, then come the bytes.
	// The "GDTL" chunk before it supplies the frame that the description belongs to.
	StoredFormData data(b.Form({ b.Chunk("GDTL", b.Head("Box", "arr")) + b.Chunk("LBOX", b.Long(uint32_t(bytes.size())) + bytes) }));
	VLayoutDocument document(nullptr, 0);
	ASSERT_TRUE(document.ReadFormData(data.fHandle, -1)) << document.GetLastError();
	VLayoutGrid* original = FirstGrid(document);
	ASSERT_NE(original, nullptr);
	original->FindSubObject(VGridSubObject::kColumn, 2)->SetMethodNumber(5);
	// Given to both the sub-object and the grid column, because each keeps a number of its own;
	// the end of the test checks that both have been cleared.
	original->GetGridView()->GetGridColumn(2)->SetScript(5);
	VScrap scrap;
	ASSERT_EQ(document.WriteObjectsToScrap(scrap, false), 0);
	// The chain read is owned by the test and is not placed on the page, so the names are compared
	// with those of the original still in the document.
	LayoutObjectChain pasted = document.ReadObjectsFromScrap(scrap);
	ASSERT_EQ(pasted.size(), 1u);
	auto* copy = dynamic_cast<VLayoutGrid*>(pasted.front().get());
	ASSERT_NE(copy, nullptr);
	ASSERT_EQ(copy->GetMembers().size(), 9u);
	const std::vector<std::string> before = SubObjectNames(*original), after = SubObjectNames(*copy);
	for (const std::string& name : after) {
		SCOPED_TRACE(name);
		EXPECT_FALSE(name.empty());
		// Two separate demands: a pasted name must not be in use by the original, and must not
		// occur twice within the copy. Renaming sub-objects one at a time against the form alone
		// would satisfy the first and could miss the second.
		EXPECT_EQ(std::count(before.begin(), before.end(), name), 0);
		EXPECT_EQ(std::count(after.begin(), after.end(), name), 1);
	}
	// The grid view's items carry the names; a method the document's resources do not hold
	// is not the pasted column's.
	EXPECT_EQ(copy->GetGridView()->GetGridColumn(1)->GetName().ToUTF8(), after[0]);
	EXPECT_EQ(copy->FindSubObject(VGridSubObject::kColumn, 2)->GetMethodNumber(), 0);
	EXPECT_EQ(copy->GetGridView()->GetGridColumn(2)->GetScript(), 0);
}

// --- Stored forms

class GridOrders : public ::testing::TestWithParam<bool> {};

// Takes one description through the whole life of a form: stored bytes, document, written again,
// read again, compiled. It runs once for each byte order of the incoming form.
TEST_P(GridOrders, DescriptionChunkReadsWritesAndCopiesByteForByte)
{
	GridBytes b(GetParam());
	auto source = ThreeColumns();
	source->SetName(VString("Box"));
	// A width that differs from the 120 of a new column, so finding 77 later shows that the
	// description was read.
	source->GetGridView()->GetGridColumn(2)->SetWidth(77);
	// An unnamed footer stays unnamed through a copy.
	source->GetGridView()->GetGridFooter(3)->SetName(VString());
	VRefPtr<VValueBag> bag(new VValueBag, false);
	VString kind;
	(void)source->WriteDescription(*bag, kind);
	const std::string bytes = BagBytes(*bag);
	// Variable kind 2 is stored beside the bare name "arr"; the text shown for it becomes "<>arr".
	StoredFormData data(b.Form({ b.Chunk("GDTL", b.Head("Box", "arr", 2)) + b.Chunk("LBOX", b.Long(uint32_t(bytes.size())) + bytes) }));
	VLayoutDocument document(nullptr, 0);
	ASSERT_TRUE(document.ReadFormData(data.fHandle, -1)) << document.GetLastError();
	VLayoutGrid* grid = FirstGrid(document);
	ASSERT_NE(grid, nullptr);
	EXPECT_EQ(grid->GetRect(), (MacRect{ 10, 20, 110, 220 }));
	EXPECT_EQ(grid->GetName().ToUTF8(), "Box");
	EXPECT_EQ(grid->GetVariable().ToUTF8(), "arr");
	EXPECT_EQ(grid->GetVariableText().ToUTF8(), "<>arr");
	EXPECT_EQ(grid->GetColumnCount(), 3);
	EXPECT_EQ(grid->GetGridView()->GetColumnWidth(2), 77);
	EXPECT_EQ(grid->GetMembers().size(), 9u);
	EXPECT_EQ(grid->FindSubObject(VGridSubObject::kFooter, 3)->GetName().ToUTF8(), "");
	EXPECT_GE(grid->GetGridView()->GetCellRowCount(), 1);
	// Written back: "GDTL" then "LBOX" holding n and exactly n bytes; a second copy is the same.
	StoredFormData written("");
	ASSERT_TRUE(document.WriteLayoutIFF(written.fHandle, true)) << document.GetLastError();
	const std::string out = written.Bytes();
	// The identifiers are looked for with their letters reversed, "XOBL" for "LBOX" and "LTDG" for
	// "GDTL". Written forms therefore have the low byte first, whichever order the form was read
	// in.
	const size_t at = out.find("XOBL");
	ASSERT_NE(at, std::string::npos);
	EXPECT_LT(out.find("LTDG"), at);
	uint32_t chunk = 0, length = 0;
	// From the identifier, the chunk's size is 4 bytes on and the bag's length 8 bytes on. memcpy
	// is used because the positions in a byte string need not be aligned for a 32-bit read. A bag
	// of 100 bytes gives the length 100 and the chunk size 104.
	std::memcpy(&chunk, out.data() + at + 4, 4);
	std::memcpy(&length, out.data() + at + 8, 4);
	EXPECT_EQ(chunk, length + 4);
	VLayoutDocument second(nullptr, 0);
	ASSERT_TRUE(second.ReadFormData(written.fHandle, -1));
	EXPECT_EQ(DescriptionXML(*FirstGrid(second)), DescriptionXML(*grid));
	StoredFormData again("");
	ASSERT_TRUE(second.WriteLayoutIFF(again.fHandle, true));
	// EXPECT_TRUE on the comparison keeps a failure from printing two whole binary forms, which
	// EXPECT_EQ would do.
	EXPECT_TRUE(again.Bytes() == out);
	// Compiled: a list box record holding the description.
	MemHandle form = nullptr;
	// The compiled form is built from the bytes just written, with the second document, so the
	// path tested is that of a form saved and opened again.
	ASSERT_TRUE(second.BuildRuntimeFormRecord(written.fHandle, form));
	const ObjectDescriptionRecord* record = GetObjectRecord(GetFormPage(form, 1)->fFirst);
	ASSERT_NE(record, nullptr);
	EXPECT_EQ(record->fHeader.fKind, kRecordKindListBox);
	ASSERT_TRUE(record->fParts->fBag);
	const VValueBag* view = record->fParts->fBag->GetUniqueElement("view");
	ASSERT_NE(view, nullptr);
	EXPECT_EQ(view->GetElementsCount("column"), 3);
	DisposeFormHeaderRecord(form);
}

// Decides which lengths in front of the bag are accepted. Zero and a negative length mean that
// there is no description and the form still opens; a length the bytes cannot satisfy, or bytes
// that are no bag, make the whole form fail.
TEST_P(GridOrders, DescriptionChunkLengths)
{
	GridBytes b(GetParam());
	struct Case {
		const char* fLabel;
		std::string fChunk;
		bool fReads;
	};
	// 0x7FFFFFF0 is 16 below the 32-bit signed limit, so a check that adds it to a position could
	// wrap around; comparing it with the bytes left does not. The length 9 over 8 bytes tests the
	// exact boundary, and the last case has a correct length so that only the content can be at
	// fault.
	const std::vector<Case> cases = {
		{ "length 0", b.Long(0), true },
		{ "negative length", b.Long(uint32_t(-5)), true },
		{ "length past the chunk", b.Long(0x7FFFFFF0) + "VBAG", false },
		{ "length one past the bytes", b.Long(9) + std::string(8, '\0'), false },
		{ "bytes that are no bag", b.Long(8) + std::string(8, '\x7F'), false },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fLabel);
		StoredFormData data(b.Form({ b.Chunk("GDTL", b.Head("Box", "")) + b.Chunk("LBOX", c.fChunk) }));
		VLayoutDocument document(nullptr, 0);
		EXPECT_EQ(document.ReadFormData(data.fHandle, -1), c.fReads);
		if (c.fReads) {
			VLayoutGrid* grid = FirstGrid(document);
			ASSERT_NE(grid, nullptr);
			// Without a description there are no columns, not even the one that SetDefaults would
			// make, yet the view still has at least one row.
			EXPECT_EQ(grid->GetColumnCount(), 0);
			EXPECT_GE(grid->GetGridView()->GetCellRowCount(), 1);
		}
	}
}

namespace {

// An older list box: the head, the inline record, the "GRID" chunk and the columns' chunks.
std::string OlderListBox(const GridBytes& b, int32_t inColumns, int32_t inColumnsWritten, const std::string& inEvents)
{
	// In order: draggable on and droppable off, visibility mode 2, the caller's event bytes, and
	// at the end the dialect 3 and the method number 900. The events are passed in whole, count
	// included, so a test can supply a count that does not match what follows.
	const std::string inlineRecord = std::string("\x01\x00", 2) + std::string(1, '\x02') + inEvents + b.Word(5) + std::string(1, '\x00') + b.Long(3) + b.Long(900);
	// Starts with the number of columns announced, which may differ from the number of column
	// records that follow, and the row height 24.
	std::string grid = b.Long(uint32_t(inColumns)) + b.Word(24) + b.Word(0) + std::string("\x01\x01\x00\x00\x01", 5) + b.Word(1) + std::string("\x01\x00", 2) + b.Long(0x00FF00FF) + b.Long(0x0000FFFF);
	// Three texts for the list-wide style arrays. Only the second is filled, so the reader has to
	// put "styles" at index 1 of the style sources.
	grid += std::string(1, '\x01') + b.Wide("") + b.Wide("styles") + b.Wide("") + b.Long(1) + std::string(1, '\0');
	// The object's chunk comes first, then "GRID", and each column follows as "GHDR", "GFON",
	// "GVDT" and "GCLM". The names and numbers carry the column's index, so a record given to the
	// wrong column shows up.
	std::string out = b.Chunk("GDTL", b.Head("Old", "arr") + inlineRecord) + b.Chunk("GRID", grid);
	for (int32_t i = 1; i <= inColumnsWritten; ++i) {
		const std::string n = std::to_string(i);
		// Header: name, variable and scope 0 (counts as 1), title, a byte, icon location.
		// The second also has its icon (source, name, a byte) and its tip (number, two words).
		const std::string iconAndTip = i == 2 ? std::string(1, '\x03') + b.Wide("pIcon") + std::string(1, '\0') + b.Word(7) + b.Word(0) + b.Word(0) : std::string();
		out += b.Chunk("GHDR", b.Wide("h" + n) + b.Wide("vh" + n) + std::string(1, '\0') + b.Wide("Title " + n) + std::string("\x00\x02", 2) + iconAndTip);
		// Font: style sheet, Mac font number, size 10 + i, bold, alignment, colour.
		out += b.Chunk("GFON", b.Word(-1) + b.Word(3) + b.Word(int16_t(10 + i)) + std::string("\x01\x00", 2) + b.Long(0));
		// After the array's name come its scope, 2, and its value kind, 12, which the reader turns
		// into 0.
		out += b.Chunk("GVDT", b.Wide("arr" + n) + std::string("\x02\x0C", 2));
		// Column: name, visible, width and limits, resizable, enterable, filter, excluded list,
		// an event mask of 12 bytes (events 3 and 33, then a skipped long), the script word,
		// the format kind and the script long.
		out += b.Chunk("GCLM", b.Wide("c" + n) + std::string(1, '\x01') + b.Word(int16_t(50 * i)) + b.Word(10) + b.Word(400) + std::string("\x01\x00", 2) + b.Wide("") + b.Word(-1) + b.Long(12) + b.Long(8) + b.Long(2) + b.Long(0xFFFFFFFF) + b.Word(4) + std::string(1, '\x01') + b.Long(uint32_t(1000 + i)));
	}
	return out;
}

} // namespace

TEST_P(GridOrders, OlderRecordsReadToTheirColumns)
{
	GridBytes b(GetParam());
	// The event mask is 8 bytes long, two longs, and holds 0x11 in the first. The announced and
	// the written number of columns agree.
	StoredFormData data(b.Form({ OlderListBox(b, 2, 2, b.Long(8) + b.Long(0x11) + b.Long(0)) }));
	VLayoutDocument document(nullptr, 0);
	ASSERT_TRUE(document.ReadFormData(data.fHandle, -1)) << document.GetLastError();
	VLayoutGrid* grid = FirstGrid(document);
	ASSERT_NE(grid, nullptr);
	EXPECT_TRUE(grid->IsDraggable());
	EXPECT_FALSE(grid->IsDroppable());
	EXPECT_EQ(grid->GetVisibilityMode(), 2);
	EXPECT_EQ(grid->GetEvents().fWords[0], 0x11u);
	EXPECT_EQ(grid->GetDialect(), 3);
	EXPECT_EQ(grid->GetMethodNumber(), 900);
	VGridView* view = grid->GetGridView();
	EXPECT_EQ(view->GetDefaultRowHeight(), 24);
	EXPECT_TRUE(view->IsColHeadersVisible());
	EXPECT_EQ(view->GetHScrollbarMode(), 2);
	EXPECT_EQ(view->GetFixedColumnCount(), 1);
	ASSERT_NE(view->GetStyleSources().Get(1), nullptr);
	ASSERT_EQ(grid->GetColumnCount(), 2);
	for (int32_t i = 1; i <= 2; ++i) {
		SCOPED_TRACE(i);
		VGridColumn* column = view->GetGridColumn(i);
		EXPECT_EQ(column->GetName().ToUTF8(), "c" + std::to_string(i));
		EXPECT_EQ(view->GetColumnWidth(i), 50 * i);
		EXPECT_EQ(view->GetColumnMaxWidth(i), 400);
		EXPECT_FALSE(column->IsEnterable());
		// Events 3 and 33 kept, the third long skipped.
		EXPECT_EQ(column->GetEventMask(), (uint64_t(1) << 3) | (uint64_t(1) << 33));
		EXPECT_EQ(column->GetScript(), 1000 + i);
		VGridFont font;
		column->GetFont(font);
		EXPECT_EQ(font.GetSize(), 10 + i);
		EXPECT_NE(font.GetFace() & VGridFont::kBold, 0);
		EXPECT_EQ(column->GetHeader()->GetName().ToUTF8(), "h" + std::to_string(i));
		EXPECT_EQ(column->GetHeader()->GetTitle().ToUTF8(), "Title " + std::to_string(i));
		EXPECT_EQ(column->GetHeader()->GetIconLocation(), 2);
		EXPECT_EQ(column->GetHeader()->GetVariable()->GetScope(), 1);
		const VTipRef* tip = column->GetHeader()->GetTip();
		// Only the second column's header record goes on to an icon and a tip. The first ends
		// before them, so the reader has to stop at the chunk's end and leave the icon source at 0
		// and the tip unset.
		EXPECT_EQ(tip ? tip->GetNumber() : 0, i == 2 ? 7 : 0);
		EXPECT_EQ(column->GetHeader()->GetIconSource(), i == 2 ? 3 : 0);
		auto* array = dynamic_cast<VGridDataArray*>(column->GetData());
		ASSERT_NE(array, nullptr);
		VString name;
		array->GetLevelNameWithoutPrefix(name, 0);
		EXPECT_EQ(name.ToUTF8(), "arr" + std::to_string(i));
		EXPECT_EQ(array->GetLevelScope(0), 2);
		// Value kind 12 becomes 0.
		EXPECT_EQ(array->GetDeclaredType(), 0);
	}
	// The sub-objects take the names found in the records, not the default "Column1".
	EXPECT_EQ(SubObjectNames(*grid)[0], "c1");
}

// Each kind of damage has an error of its own, so the codes are compared and not just the failure.
TEST_P(GridOrders, OlderRecordsRefuseBadCountsAndMissingColumns)
{
	GridBytes b(GetParam());
	struct Case {
		const char* fLabel;
		std::string fForm;
		int32_t fError;
	};
	// A count of -1 is refused for its value. 4000 is a possible count that the chunk does not
	// have the bytes for. In the last case three columns are announced and the form ends after
	// two.
	const std::vector<Case> cases = {
		{ "negative event count", OlderListBox(b, 1, 1, b.Long(uint32_t(-1))), kIFFClientError },
		{ "event count past the chunk", OlderListBox(b, 1, 1, b.Long(4000)), kIFFChunkTooShort },
		{ "fewer columns than announced", OlderListBox(b, 3, 2, b.Long(0)), kIFFBadIFF },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fLabel);
		StoredFormData data(b.Form({ c.fForm }));
		VLayoutDocument document(nullptr, 0);
		EXPECT_FALSE(document.ReadFormData(data.fHandle, -1));
		EXPECT_EQ(document.GetLastError(), c.fError);
	}
	// A column record cut after its enterable byte reads, the rest at its defaults.
	std::string cut = OlderListBox(b, 1, 0, b.Long(0));
	// The builder wrote no column records, so this one stands alone, without header, font or data
	// chunks. It ends after the resizable byte, 0, and the enterable byte, 1; the filter, events
	// and script that would follow have to keep their defaults.
	cut += b.Chunk("GCLM", b.Wide("short") + std::string(1, '\x01') + b.Word(90) + b.Word(10) + b.Word(300) + std::string("\x00\x01", 2));
	StoredFormData data(b.Form({ cut }));
	VLayoutDocument document(nullptr, 0);
	ASSERT_TRUE(document.ReadFormData(data.fHandle, -1)) << document.GetLastError();
	VGridColumn* column = FirstGrid(document)->GetGridView()->GetGridColumn(1);
	ASSERT_NE(column, nullptr);
	EXPECT_EQ(column->GetName().ToUTF8(), "short");
	EXPECT_FALSE(column->IsResizable());
	EXPECT_EQ(column->GetEventMask(), 0u);
	EXPECT_EQ(column->GetScript(), 0);
}

// The lambda names the two runs "Little" and "Big" in place of 0 and 1, so a failure tells the
// byte order. googletest wants such names to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(ByteOrders, GridOrders, ::testing::Values(false, true), [](const auto& inInfo) { return inInfo.param ? std::string("Big") : std::string("Little"); });

// --- The editor

TEST(LayoutGridEditor, LockedColumnsColumnCountAndRowHeight)
{
	// The number of locked columns is held between 0 and the column count: 10 becomes 3 in a list
	// box of three columns and -1 becomes 0. Row headers are there when at least one column is
	// locked.
	struct Locked {
		int32_t fValue;
		int32_t fLocked;
		bool fRowHeaders;
	};
	for (const Locked& c : { Locked{ 10, 3, true }, Locked{ 2, 2, true }, Locked{ -1, 0, false } }) {
		SCOPED_TRACE(c.fValue);
		auto grid = ThreeColumns();
		EXPECT_TRUE(Set(*grid, 566, VLayoutPropertyValue::Long(c.fValue)));
		EXPECT_EQ(grid->GetGridView()->GetLockedColumnCount(), c.fLocked);
		EXPECT_EQ(grid->GetGridView()->HasRowHeaders(), c.fRowHeaders);
	}
	// Fewer columns: the third and its sub-objects go.
	auto grid = ThreeColumns();
	EXPECT_TRUE(Set(*grid, 434, VLayoutPropertyValue::Long(2)));
	EXPECT_EQ(grid->GetColumnCount(), 2);
	EXPECT_EQ(grid->GetMembers().size(), 6u);
	EXPECT_EQ(grid->FindSubObject(VGridSubObject::kColumn, 3), nullptr);
	// Property 434 works in both directions: from two columns to four it adds two, with three
	// sub-objects each, so the members go from 6 to 12.
	EXPECT_TRUE(Set(*grid, 434, VLayoutPropertyValue::Long(4)));
	EXPECT_EQ(grid->GetMembers().size(), 12u);
	struct Height {
		const char* fText;
		int32_t fValue;
		int32_t fUnit;
	};
	// A suffix p means pixels and L means lines. "40" has neither and is taken as lines; the grid
	// is shared by the three rounds and was in lines after "3L", so keep the order of the cases
	// when adding one.
	for (const Height& c : { Height{ "12p", 12, VGridDynamicHeight::kPixels }, Height{ "3L", 3, VGridDynamicHeight::kLines }, Height{ "40", 40, VGridDynamicHeight::kLines } }) {
		SCOPED_TRACE(c.fText);
		EXPECT_TRUE(Set(*grid, 433, Text(c.fText)));
		const VGridDynamicHeight& rows = grid->GetGridView()->GetRowsDynamicHeight();
		EXPECT_EQ(rows.GetUnit(), c.fUnit);
		EXPECT_EQ(rows.GetHeight(c.fUnit), c.fValue);
		// Whatever the unit entered, the view's default row height is the same height in pixels.
		EXPECT_EQ(grid->GetGridView()->GetDefaultRowHeight(), rows.GetHeight(VGridDynamicHeight::kPixels));
	}
	// A text that is no height is refused through the result, so the caller knows that nothing was
	// set.
	EXPECT_FALSE(Set(*grid, 433, Text("tall")));
}

TEST(LayoutGridEditor, ViewPropertiesReadBackAsSet)
{
	struct Case {
		int32_t fNumber;
		VLayoutPropertyValue fValue;
		VLayoutPropertyValue fExpected;
	};
	// Number, value set and value expected back. Most come back unchanged; choices outside the
	// range do not: 7 for property 444 reads as 2, and 9 for property 538 reads as 3.
	const Case cases[] = {
		{ 442, VLayoutPropertyValue::Long(0x102030), VLayoutPropertyValue::Long(0x102030) },
		{ 443, VLayoutPropertyValue::Long(0x405060), VLayoutPropertyValue::Long(0x405060) },
		{ 444, VLayoutPropertyValue::Choice(1), VLayoutPropertyValue::Choice(1) },
		{ 444, VLayoutPropertyValue::Choice(3), VLayoutPropertyValue::Choice(3) },
		{ 444, VLayoutPropertyValue::Choice(7), VLayoutPropertyValue::Choice(2) },
		{ 445, Text("styles"), Text("styles") },
		{ 447, Text(""), Text("") },
		{ 537, VLayoutPropertyValue::Choice(1), VLayoutPropertyValue::Choice(1) },
		{ 538, VLayoutPropertyValue::Choice(9), VLayoutPropertyValue::Choice(3) },
		{ 569, VLayoutPropertyValue::Long(30), VLayoutPropertyValue::Long(30) },
		{ 450, Text("$set"), Text("$set") },
		{ 448, VLayoutPropertyValue::Long(2), VLayoutPropertyValue::Long(2) },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fNumber);
		// A new list box for each case, so a property cannot pass on a value left by the case
		// before.
		auto grid = ThreeColumns();
		EXPECT_TRUE(Set(*grid, c.fNumber, c.fValue));
		VLayoutPropertyValue value;
		grid->GetProperty(c.fNumber, value);
		EXPECT_EQ(value.fKind, c.fExpected.fKind);
		EXPECT_EQ(value.fLong, c.fExpected.fLong);
		EXPECT_EQ(value.fString.ToUTF8(), c.fExpected.fString.ToUTF8());
	}
	// The background reaches the columns and footers, not the headers.
	auto grid = ThreeColumns();
	EXPECT_TRUE(Set(*grid, 442, VLayoutPropertyValue::Long(0x102030)));
	// Looks at the column's own displayer and not at the view, to show that the list box's
	// background was handed down to its parts.
	const VGridColor* column = grid->GetGridView()->GetGridColumn(2)->GetCellDisplayer().GetBackColor();
	ASSERT_NE(column, nullptr);
	EXPECT_EQ(column->GetEvenColor().GetColor(), VColor::FromRGB(0x102030));
	const VGridColor* footer = grid->GetGridView()->GetGridFooter(3)->GetDisplayer().GetBackColor();
	ASSERT_NE(footer, nullptr);
	EXPECT_EQ(footer->GetEvenColor().GetColor(), VColor::FromRGB(0x102030));
}

TEST(LayoutGridEditor, ColumnCountAndDataKindEditsUndoAndRedo)
{
	VLayoutDocument document(nullptr, 0);
	// Declared after the document, so it is destroyed before it; the list box holds a pointer to
	// the document from the next line on.
	auto grid = ThreeColumns();
	grid->SetDocument(&document);
	grid->GetGridView()->GetGridColumn(2)->SetWidth(70);
	const std::vector<std::string> before = SubObjectNames(*grid);
	// Edits are recorded in the group opened here, and one Undo takes the group back as a whole.
	document.GetUndoManager().BeginGroup(1);
	EXPECT_TRUE(Set(*grid, 434, VLayoutPropertyValue::Long(5)));
	EXPECT_EQ(grid->GetColumnCount(), 5);
	// The names are kept because Redo has to bring back the same two columns, not make new ones
	// that would get other names.
	const std::vector<std::string> five = SubObjectNames(*grid);
	ASSERT_TRUE(document.GetUndoManager().Undo(document));
	EXPECT_EQ(grid->GetColumnCount(), 3);
	EXPECT_EQ(SubObjectNames(*grid), before);
	// Undo restores a column's settings along with the number of columns.
	EXPECT_EQ(grid->GetGridView()->GetColumnWidth(2), 70);
	ASSERT_TRUE(document.GetUndoManager().Redo(document));
	EXPECT_EQ(SubObjectNames(*grid), five);
	document.GetUndoManager().BeginGroup(1);
	// Choices of property 441 count from 1: 1 is arrays, 2 a table and 4 a collection, so they are
	// not the stored data kinds themselves.
	EXPECT_TRUE(Set(*grid, 441, VLayoutPropertyValue::Choice(4)));
	EXPECT_EQ(grid->GetDataKind(), VLayoutGrid::kDataCollection);
	ASSERT_TRUE(document.GetUndoManager().Undo(document));
	EXPECT_EQ(grid->GetDataKind(), VLayoutGrid::kDataArrays);
	EXPECT_EQ(grid->GetColumnCount(), 5);
}

TEST(LayoutGridEditor, InsertDuplicateMoveAndDeleteKeepTheSubObjectsInStep)
{
	auto grid = ThreeColumns();
	const std::vector<std::string> before = SubObjectNames(*grid);
	ASSERT_EQ(before.size(), 9u);
	// Two at position 2: the old 2 and 3 become 4 and 5, six new sub-objects.
	ASSERT_TRUE(grid->InsertColumns(1, 2));
	EXPECT_EQ(grid->GetColumnCount(), 5);
	// By the member order, before[3] is the old column 2, before[8] the old footer 3 and before[1]
	// the header of column 1, which does not move.
	EXPECT_EQ(grid->FindSubObject(VGridSubObject::kColumn, 4)->GetName().ToUTF8(), before[3]);
	EXPECT_EQ(grid->FindSubObject(VGridSubObject::kFooter, 5)->GetName().ToUTF8(), before[8]);
	EXPECT_EQ(grid->FindSubObject(VGridSubObject::kHeader, 1)->GetName().ToUTF8(), before[1]);
	std::vector<std::string> fresh;
	for (const std::string& name : SubObjectNames(*grid))
		if (std::find(before.begin(), before.end(), name) == before.end())
			fresh.push_back(name);
	EXPECT_EQ(fresh.size(), 6u);
	// A new column of an array list box: an array source and the default widths.
	VGridColumn* added = grid->GetGridView()->GetGridColumn(2);
	EXPECT_NE(dynamic_cast<VGridDataArray*>(added->GetData()), nullptr);
	EXPECT_EQ(grid->GetGridView()->GetColumnWidth(2), 120);
	EXPECT_EQ(grid->GetGridView()->GetColumnMinWidth(2), 10);
	EXPECT_EQ(grid->GetGridView()->GetColumnMaxWidth(2), 32000);
	// Moved: the column's sub-objects follow it.
	const std::string moved = grid->FindSubObject(VGridSubObject::kColumn, 1)->GetName().ToUTF8();
	// The second number is the place the column ends up at: 1 to 3 makes the old columns 2 and 3
	// the new 1 and 2.
	ASSERT_TRUE(grid->MoveColumn(1, 3));
	EXPECT_EQ(grid->FindSubObject(VGridSubObject::kColumn, 3)->GetName().ToUTF8(), moved);
	// Moved by the view itself, as a header's drag does: the same.
	ASSERT_TRUE(grid->GetGridView()->MoveColumn(3, 1));
	EXPECT_EQ(grid->FindSubObject(VGridSubObject::kColumn, 1)->GetName().ToUTF8(), moved);
	// Back at position 3, where the next part duplicates it.
	ASSERT_TRUE(grid->GetGridView()->MoveColumn(1, 3));
	// Duplicated: a copy in front of it, named anew.
	grid->GetGridView()->GetGridColumn(3)->SetWidth(66);
	ASSERT_TRUE(grid->DuplicateColumn(3));
	EXPECT_EQ(grid->GetColumnCount(), 6);
	// The copy takes position 3 together with the width 66, and the original is pushed to 4 with
	// its name unchanged.
	EXPECT_EQ(grid->GetGridView()->GetColumnWidth(3), 66);
	EXPECT_EQ(grid->FindSubObject(VGridSubObject::kColumn, 4)->GetName().ToUTF8(), moved);
	EXPECT_NE(grid->FindSubObject(VGridSubObject::kColumn, 3)->GetName().ToUTF8(), moved);
	// Six columns less the first two leave four, and four times three sub-objects is 12.
	ASSERT_TRUE(grid->DeleteColumns(1, 2));
	EXPECT_EQ(grid->GetMembers().size(), 12u);
	// A selection list box's new column has no source.
	auto selection = NewGrid();
	selection->SetDataKind(VLayoutGrid::kDataTable);
	ASSERT_TRUE(selection->InsertColumns(0, 1));
	EXPECT_EQ(selection->GetGridView()->GetGridColumn(1)->GetData(), nullptr);
}

// Checks which items the menu offers in each state, then runs the column commands by name, without
// opening a menu.
TEST(LayoutGridEditor, ContextMenuItemsAndTheirColumnCommands)
{
	auto grid = ThreeColumns();
	// Item names are compared whole. A checked item ends in "*", so "gridShowInvisibleCols*" and
	// "gridShowInvisibleCols" are the two states of the same item.
	auto has = [&](const char* inItem) {
		const std::vector<VString> items = grid->GetContextMenuItems();
		return std::find(items.begin(), items.end(), VString(inItem)) != items.end();
	};
	EXPECT_TRUE(has("gridShowInvisibleCols*"));
	EXPECT_FALSE(has("gridSetHierarchy"));
	grid->SelectColumn(1, true);
	// A hierarchy is offered once column 1 is selected, since that column carries the levels. With
	// the view already hierarchical, making one and deleting the column both disappear.
	EXPECT_TRUE(has("gridSetHierarchy"));
	EXPECT_TRUE(has("gridDeleteColumn"));
	grid->GetGridView()->SetHierarchical(true);
	EXPECT_FALSE(has("gridDeleteColumn"));
	EXPECT_FALSE(has("gridSetHierarchy"));
	grid->GetGridView()->SetHierarchical(false);

	struct Step {
		const char* fItem;
		int32_t fCurrent;
		bool fHandled;
		int32_t fColumns;
		int32_t fSelected; // the column selected after it (0: not looked at)
	};
	// The steps share one list box, so the counts build up from three columns. Adding at current
	// column 2 puts the new one at 2, adding after it at 3, adding at the start at 1 and at the
	// end at 7. The duplicate of column 4 is the new column 4. Deleting the eighth leaves seven,
	// and an unknown item changes nothing and reports false.
	const Step steps[] = {
		{ "gridAddColumn", 2, true, 4, 2 },
		{ "gridAddColAfter", 2, true, 5, 3 },
		{ "gridAddColAtBegin", 3, true, 6, 1 },
		{ "gridAddColAtEnd", 1, true, 7, 7 },
		{ "gridDuplicateColumn", 4, true, 8, 4 },
		{ "gridDeleteColumn", 8, true, 7, 0 },
		{ "noSuchItem", 1, false, 7, 0 },
	};
	for (const Step& step : steps) {
		SCOPED_TRACE(step.fItem);
		grid->SelectColumn(step.fCurrent, true);
		EXPECT_EQ(grid->ChooseContextMenuItem(VString(step.fItem)), step.fHandled);
		EXPECT_EQ(grid->GetColumnCount(), step.fColumns);
		EXPECT_EQ(grid->GetMembers().size(), size_t(step.fColumns) * 3);
		if (step.fSelected != 0) {
			EXPECT_TRUE(grid->IsColumnSelected(step.fSelected));
			EXPECT_EQ(grid->GetCurrentColumn(), step.fSelected);
		}
	}
	// The invisible columns shown or hidden.
	grid->GetGridView()->GetGridColumn(2)->SetVisibleSetting(false);
	EXPECT_TRUE(grid->ChooseContextMenuItem(VString("gridShowInvisibleCols")));
	// A new list box shows its invisible columns, so choosing the item once turns that off.
	EXPECT_FALSE(grid->GetShowInvisibleColumns());
	EXPECT_FALSE(grid->GetGridView()->IsColumnVisible(2));
	EXPECT_TRUE(has("gridShowInvisibleCols"));
}

// A column's method is its grid column's script and its column sub-object's method; sub-objects
// made anew take it back from the script; a column that does not exist has none.
TEST(LayoutGrid, ColumnMethodReferences)
{
	auto grid = ThreeColumns();
	const VGridView& view = *grid->GetGridView();
	grid->SetColumnMethodReference(2, 7);
	// There is no column 9. The call has to pass without effect and without touching the columns
	// that exist.
	grid->SetColumnMethodReference(9, 8);
	// Pairs the number kept by the column sub-object with the script of the grid column, so one
	// comparison covers both places.
	auto methods = [&] {
		std::vector<std::pair<int32_t, int32_t>> out;
		for (int32_t i = 1; i <= 3; ++i)
			out.emplace_back(grid->GetColumnMethodReference(i), view.GetGridColumn(i)->GetScript());
		return out;
	};
	const std::vector<std::pair<int32_t, int32_t>> expected{ { 0, 0 }, { 7, 7 }, { 0, 0 } };
	EXPECT_EQ(methods(), expected);
	EXPECT_EQ(grid->GetColumnMethodReference(9), 0);
	// The sub-objects, and the numbers they held, are replaced here. The 7 can only come back from
	// the grid column's script.
	grid->CreateSubObjects(false);
	EXPECT_EQ(methods(), expected);
	grid->SetColumnMethodReference(2, 0);
	EXPECT_EQ(methods(), (std::vector<std::pair<int32_t, int32_t>>{ { 0, 0 }, { 0, 0 }, { 0, 0 } }));
}

// A column made invisible keeps its cells shown while the editor shows invisible columns; the
// editor's choice, given or turned, hides or shows every invisible column and only those.
TEST(LayoutGrid, InvisibleColumnsShownOrHidden)
{
	auto grid = ThreeColumns();
	const VGridView& view = *grid->GetGridView();
	// Asks the view each time it is called, so it gives the state at that moment and not a stored
	// one.
	auto shown = [&] { return std::vector<bool>{ view.IsColumnVisible(1), view.IsColumnVisible(2), view.IsColumnVisible(3) }; };
	grid->SetColumnVisible(2, false);
	// The column's setting and whether it is drawn are two things: GetVisible is already false
	// here, while IsColumnVisible stays true because the editor still shows invisible columns.
	EXPECT_FALSE(view.GetGridColumn(2)->GetVisible());
	EXPECT_EQ(shown(), (std::vector<bool>{ true, true, true }));
	// An empty fShow means turn the present state. The steps go hidden, turned to shown, turned to
	// hidden, then hidden asked for again, which must not turn it back. Columns 1 and 3 stay
	// visible all through.
	const struct {
		std::optional<bool> fShow;
		bool fAfter;
		std::vector<bool> fShown;
	} kSteps[] = { { false, false, { true, false, true } }, { std::nullopt, true, { true, true, true } }, { std::nullopt, false, { true, false, true } }, { false, false, { true, false, true } } };
	for (const auto& step : kSteps) {
		grid->ShowInvisibleColumns(step.fShow);
		EXPECT_EQ(grid->GetShowInvisibleColumns(), step.fAfter);
		EXPECT_EQ(shown(), step.fShown);
	}
	// While they are hidden, a column's visibility follows its setting, through its property too.
	grid->SetColumnVisible(3, false);
	EXPECT_EQ(shown(), (std::vector<bool>{ true, false, false }));
	grid->SetColumnVisible(2, true);
	EXPECT_EQ(shown(), (std::vector<bool>{ true, true, false }));
	EXPECT_TRUE(view.GetGridColumn(2)->GetVisible());
	VGridSubObject* third = grid->FindSubObject(VGridSubObject::kColumn, 3);
	ASSERT_NE(third, nullptr);
	// For property 177 the choice 0 is visible and 1 is invisible, the reverse of a visible flag.
	VLayoutPropertyValue visible = VLayoutPropertyValue::Long(0);
	bool relayout = false, refresh = false;
	EXPECT_TRUE(third->SetProperty(177, visible, relayout, refresh));
	EXPECT_EQ(shown(), (std::vector<bool>{ true, true, true }));
	EXPECT_TRUE(view.GetGridColumn(3)->GetVisible());
}

namespace {

// An array list box of columns showing the arrays named, each as wide as given.
std::unique_ptr<VLayoutGrid> ArrayColumns(const std::vector<std::pair<const char*, int32_t>>& inColumns)
{
	// Needs at least one entry: SetDefaults makes the first column and InsertColumns is asked for
	// the remaining size minus one.
	auto grid = NewGrid();
	grid->SetDefaults();
	EXPECT_TRUE(grid->InsertColumns(1, int32_t(inColumns.size()) - 1));
	VGridView* view = grid->GetGridView();
	for (size_t i = 0; i < inColumns.size(); ++i) {
		VGridDataArray* data = new VGridDataArray(VString(inColumns[i].first), kGridUnknownScope);
		view->GetGridColumn(int32_t(i) + 1)->SetData(data);
		// The column keeps the data alive by its own reference, so the one from new is given up
		// here. Keeping it would leak the object.
		data->Release();
		view->SetColumnWidth(int32_t(i) + 1, inColumns[i].second, false, true);
	}
	return grid;
}

// The array names of each column (a hierarchical column's levels in order).
std::vector<std::vector<std::string>> ColumnArrays(const VLayoutGrid& inGrid)
{
	// A column without an array source still adds an entry, an empty list, so positions in the
	// result keep matching the column numbers.
	std::vector<std::vector<std::string>> out;
	VGridView* view = inGrid.GetGridView();
	for (int32_t i = 1; i <= view->GetColumnCount(); ++i) {
		std::vector<std::string> levels;
		if (const auto* data = dynamic_cast<const VGridDataArray*>(view->GetGridColumn(i)->GetData())) {
			for (int32_t level = 0; level < data->GetLevelCount(); ++level) {
				VString name;
				data->GetLevelName(name, level);
				levels.push_back(name.ToUTF8());
			}
		}
		out.push_back(levels);
	}
	return out;
}

using Levels = std::vector<std::vector<std::string>>;

} // namespace

TEST(LayoutGridEditor, HierarchyMadeOfTheSelectedColumnsAndSplitAgain)
{
	auto grid = ArrayColumns({ { "aCountry", 100 }, { "aPrice", 60 }, { "aCity", 80 } });
	VGridView* view = grid->GetGridView();
	// Without column 1 selected, nothing.
	grid->SelectColumn(3, true);
	// Column 3 is selected but column 1 is not, and the command is refused without changing
	// anything. Column 3 stays selected, so selecting column 1 next gives the pair that is joined.
	EXPECT_FALSE(grid->ChooseContextMenuItem(VString("gridSetHierarchy")));
	EXPECT_EQ(grid->GetColumnCount(), 3);
	grid->SelectColumn(1, true);
	ASSERT_TRUE(grid->ChooseContextMenuItem(VString("gridSetHierarchy")));
	EXPECT_TRUE(view->IsHierarchical());
	// The selected columns 1 and 3 become the levels of column 1 in their order, and the
	// unselected aPrice moves up to position 2.
	EXPECT_EQ(ColumnArrays(*grid), (Levels{ { "aCountry", "aCity" }, { "aPrice" } }));
	// The joined column is as wide as its parts were: 100 + 80.
	EXPECT_EQ(view->GetColumnWidth(1), 180);
	EXPECT_EQ(grid->GetMembers().size(), 6u);
	EXPECT_TRUE(grid->IsColumnSelected(1));
	EXPECT_EQ(grid->CountSelected(VGridSubObject::kHeader), 0);
	// The description says it: a reader makes the same levels.
	const std::string xml = DescriptionXML(*grid);
	EXPECT_NE(xml.find("hierarchical=\"true\""), std::string::npos);

	// Split again: the later level becomes a column right after it, the width shared.
	grid->DeselectAll(VGridSubObject::kColumn);
	grid->SelectColumn(1, true);
	ASSERT_TRUE(grid->ChooseContextMenuItem(VString("gridCancelHierarchy")));
	EXPECT_FALSE(view->IsHierarchical());
	EXPECT_EQ(ColumnArrays(*grid), (Levels{ { "aCountry" }, { "aCity" }, { "aPrice" } }));
	// 180 is divided equally over the two levels. The earlier widths, 100 and 80, are not kept in
	// the hierarchy and so do not return.
	EXPECT_EQ(view->GetColumnWidth(1), 90);
	EXPECT_EQ(view->GetColumnWidth(2), 90);
	EXPECT_EQ(grid->GetMembers().size(), 9u);
	EXPECT_TRUE(grid->IsColumnSelected(1));
	// Both columns that came out of the split are selected, so making the hierarchy again works
	// straight away.
	EXPECT_TRUE(grid->IsColumnSelected(2));
	EXPECT_FALSE(grid->IsColumnSelected(3));
	// Not hierarchical any more: nothing to split.
	EXPECT_FALSE(grid->SplitHierarchicalColumn(1));
}

// Drives the modal colour panel by injected keys. Only the part in column 2 is selected, so each
// check looks both for the new colour there and for its absence in columns 1 and 3.
TEST(LayoutGridEditor, ColourCommandsGiveThePanelsColourToTheSelectedParts)
{
	struct Case {
		const char* fItem;
		const char* fTyped; // hex digits typed into the panel; empty: Escape
		int32_t fKind;
	};
	const Case cases[] = {
		{ "gridChooseForeCol", "12AB34", VGridSubObject::kColumn },
		{ "gridChooseBackCol", "C0FFEE", VGridSubObject::kColumn },
		{ "gridChooseAltBackCol", "0000FF", VGridSubObject::kColumn },
		{ "gridSingleChooseForeCol", "FF8800", VGridSubObject::kHeader },
		{ "gridChooseBackCol", "", VGridSubObject::kFooter },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(std::string(c.fItem) + " " + c.fTyped);
		auto grid = ThreeColumns();
		VGridView* view = grid->GetGridView();
		grid->SelectSubObjectRange(2, 1, 0, c.fKind);
		const std::string before = DescriptionXML(*grid);
		bool typed = false;
		// ChooseContextMenuItem does not return while the panel is open, so the keys have to come
		// from inside its loop. This object's function is called by the modal loop and must exist
		// before the command is chosen.
		StModalLoopIdle idle([&] {
			// The loop may call back more than once. exchange sets the mark on the first call, and
			// later calls return false without typing again.
			if (std::exchange(typed, true))
				return false;
			EXPECT_EQ(VColorPanel::Get().GetHexText().ToUTF8(), "#ffffff") << "white to start with";
			for (const char* key = c.fTyped; *key; ++key)
				VWindowMgr::Get().InjectKey(uint32_t(*key));
			// Return accepts the colour typed; for the case with no digits, Escape closes the
			// panel without a choice.
			VWindowMgr::Get().InjectKey(*c.fTyped ? 13u : 27u);
			return true;
		});
		const bool chosen = grid->ChooseContextMenuItem(VString(c.fItem));
		// Puts the window manager back to its starting state, so a key or window left by this case
		// cannot reach the next one.
		VWindowMgr::Get().Reset();
		ASSERT_EQ(chosen, *c.fTyped != 0);
		if (!chosen) {
			// A cancelled panel must leave no trace in the description, not even a colour set to
			// the value it already had by default.
			EXPECT_EQ(DescriptionXML(*grid), before);
			continue;
		}
		const uint32_t rgb = uint32_t(std::stoul(c.fTyped, nullptr, 16));
		// Compares red, green and blue as one number in the form of the typed digits and leaves
		// the alpha part out.
		auto rgbOf = [](const VColor& inColor) { return (uint32_t(inColor.fRed) << 16) | (uint32_t(inColor.fGreen) << 8) | inColor.fBlue; };
		for (int32_t i = 1; i <= 3; ++i) {
			SCOPED_TRACE(i);
			VGridFont font;
			VGridColor colors;
			if (c.fKind == VGridSubObject::kHeader) {
				view->GetGridHeader(i)->GetFont(font);
				// Comparing with i == 2 states both halves at once: header 2 has the colour, and
				// headers 1 and 3 do not.
				EXPECT_EQ(rgbOf(font.GetColor().GetColor()) == rgb, i == 2);
				continue;
			}
			VGridColumn* column = view->GetGridColumn(i);
			column->GetFont(font);
			// A column without a background of its own has no colour object, so the view's default
			// stands in for it and the comparison needs no special case.
			colors = column->GetCellDisplayer().GetBackColor() ? *column->GetCellDisplayer().GetBackColor() : VGridView::GetDefaultBackColor();
			// The background command sets the colour of the even rows and the alternate one that
			// of the odd rows.
			const VColor& got = std::string(c.fItem) == "gridChooseForeCol" ? font.GetColor().GetColor()
				: std::string(c.fItem) == "gridChooseBackCol"              ? colors.GetEvenColor().GetColor()
																		   : colors.GetOddColor().GetColor();
			EXPECT_EQ(rgbOf(got) == rgb, i == 2);
		}
	}
}

TEST(LayoutGridEditor, RightPressShowsTheContextMenuAndRunsTheChosenItem)
{
	auto grid = ThreeColumns();
	grid->SelectColumn(2, true);
	std::vector<std::string> shown;
	std::string colours;
	// Chooses the item of that title in the menu shown (its colour sub-menu listed too).
	auto choose = [&](const std::string& inTitle) {
		bool done = false;
		// This function outlives the call that makes it, so the title and the mark are captured by
		// value, and mutable lets it change its copy of the mark. The lists it fills are captured
		// by reference; they belong to the test and last longer.
		return StModalLoopIdle([&, inTitle, done]() mutable {
			VContextualMenu* menu = VContextualMenu::GetTracking();
			if (std::exchange(done, true) || !menu)
				return false;
			EXPECT_EQ(menu->GetName().ToUTF8(), "LayoutGridContextualMenu");
			shown.clear();
			const VMenu* main = menu->GetOpenMenu(0);
			// Menu items count from 1, and the items of a sub-menu are added to the colour list in
			// the same pass.
			for (sLONG i = 1; main && i <= main->CountItems(); ++i) {
				const VMenuItem* item = main->GetItem(i);
				shown.push_back(item->GetCommandID().ToUTF8() + (item->IsChecked() ? "*" : ""));
				if (const VMenu* sub = item->GetSubMenu())
					for (sLONG j = 1; j <= sub->CountItems(); ++j)
						colours += sub->GetItem(j)->GetCommandID().ToUTF8() + " ";
			}
			const auto at = std::find(shown.begin(), shown.end(), inTitle);
			if (at == shown.end())
				return false;
			// The position in the list counts from 0 and the menu's rows from 1, hence the + 1.
			const VRect row = menu->GetShownItemRect(0, sLONG(at - shown.begin()) + 1);
			const VPoint center{ row.fLeft + row.GetWidth() / 2, row.fTop + row.GetHeight() / 2 };
			// A press and a release in the middle of the row, as a click of the mouse would give
			// them.
			VWindowMgr::Get().InjectMouseDown(center);
			VWindowMgr::Get().InjectMouseUp(center);
			return true;
		});
	};
	{
		// The braces end the idle object's life as soon as the menu has closed. The second menu
		// below then gets its own and does not answer to this title.
		auto idle = choose("gridAddColAtEnd");
		VMouseEvent press;
		press.fButton = VMouseButton::kRight;
		press.fGlobal = VPoint{ 40, 40 };
		grid->FrameMouseDown(VPoint{ 40, 40 }, press);
	}
	VWindowMgr::Get().Reset();
	EXPECT_EQ(grid->GetColumnCount(), 4);
	EXPECT_EQ(grid->GetMembers().size(), 12u);
	EXPECT_EQ(shown, (std::vector<std::string>{ "gridAddColumn", "gridAddColAfter", "gridAddColAtBegin", "gridAddColAtEnd", "gridDuplicateColumn",
					  "gridDeleteColumn", "gridShowInvisibleCols*", "gridMultiChooseCol" }));
	// The names are joined with a blank after each, so the text ends in one. Unlike the list of
	// shown items this text is not emptied between menus, so it is checked before the second one
	// opens.
	EXPECT_EQ(colours, "gridChooseForeCol gridChooseBackCol gridChooseAltBackCol ");
	// Dismissed: nothing runs.
	{
		auto idle = choose("noSuchItem");
		// The title is not in the menu, so no click is made; the menu ends without a choice and
		// ShowContextMenu answers false.
		EXPECT_FALSE(grid->ShowContextMenu(VPoint{ 40, 40 }, nullptr));
	}
	VWindowMgr::Get().Reset();
	EXPECT_EQ(grid->GetColumnCount(), 4);
}

TEST(LayoutGridEditor, PropertyReadOverSeveralColumnsShowsMixedValues)
{
	auto grid = ThreeColumns();
	VGridView* view = grid->GetGridView();
	// Columns 1 and 2 are equally wide and column 3 is not, so whether a reading is mixed depends
	// on whether it gets as far as column 3.
	for (const auto& [column, width] : { std::pair{ 1, 50 }, std::pair{ 2, 50 }, std::pair{ 3, 70 } })
		view->SetColumnWidth(column, width, false, true);
	struct Case {
		int32_t fFirst, fCount;
		bool fOnlySelected;
		int32_t fRead; // sub-objects read before the reading ends
		bool fMixed;
	};
	// Over all three columns the widths are 50, 50 and 70: mixed. With columns 1 and 2 selected
	// both are 50. Columns 2 and 3 give 50 and 70, mixed again, and column 3 alone cannot be
	// mixed.
	for (const Case& c : { Case { 1, 3, false, 3, true }, Case { 1, 2, true, 2, false }, Case { 2, 2, true, 2, true }, Case { 3, 1, true, 1, false } }) {
		SCOPED_TRACE(c.fFirst * 10 + c.fCount);
		grid->SelectSubObjectRange(c.fFirst, c.fCount, 0, VGridSubObject::kColumn);
		PropertyValueHolder holder;
		grid->GetColumnsPropertyValue(451, holder, c.fOnlySelected);
		EXPECT_EQ(holder.GetCount(), c.fRead);
		EXPECT_EQ(holder.IsMixed(), c.fMixed);
		// Even a mixed holder keeps the first value read: for columns 2 and 3 that is 50, the
		// width of column 2.
		EXPECT_EQ(holder.GetValue().fLong, view->GetColumnWidth(c.fFirst));
	}
	// None selected: no value; the headers' own property read alike.
	grid->DeselectAll(VGridSubObject::kColumn);
	PropertyValueHolder none;
	grid->GetColumnsPropertyValue(451, none, true);
	EXPECT_FALSE(none.HasValue());
	for (int32_t i = 1; i <= 3; ++i)
		view->GetGridHeader(i)->SetTitle(VString(i == 3 ? "Other" : "Title"));
	grid->SelectSubObjectRange(1, 2, 0, VGridSubObject::kHeader);
	// Headers 1 and 2 are selected and share a title. Reading the selected ones is not mixed;
	// reading all of them meets "Other" in header 3.
	for (const auto& [onlySelected, mixed] : { std::pair{ true, false }, std::pair{ false, true } }) {
		PropertyValueHolder titles;
		grid->GetHeadersPropertyValue(242, titles, onlySelected);
		EXPECT_EQ(titles.GetValue().fString.ToUTF8(), "Title");
		EXPECT_EQ(titles.IsMixed(), mixed);
	}
}

TEST(LayoutGridEditor, FormatEditsOfColumnsAndFooters)
{
	// fRefresh is the refresh answer a column gives for the edit, and fApplied recognizes the edit
	// in a format. The same fApplied is used on the neighbour and on the footer, where it can be
	// expected to fail.
	struct Case {
		int32_t fNumber;
		VLayoutPropertyValue fValue;
		bool fRefresh;
		std::function<bool(const VGridFormat&)> fApplied;
	};
	const Case cases[] = {
		{ 170, Text("###"), false, [](const VGridFormat& f) { return f.GetAlphaFormat().ToUTF8() == "###"; } },
		{ 171, Text("#,##0.00"), false, [](const VGridFormat& f) { return f.GetNumericFormat().ToUTF8() == "#,##0.00"; } },
		{ 172, VLayoutPropertyValue::Choice(4), false, [](const VGridFormat& f) { return f.GetDateFormat() == 4; } },
		{ 173, VLayoutPropertyValue::Choice(3), false, [](const VGridFormat& f) { return f.GetTimeFormat() == 3; } },
		{ 174, Text("Yes"), false, [](const VGridFormat& f) { return f.GetTrueText().ToUTF8() == "Yes"; } },
		{ 178, VLayoutPropertyValue::Choice(2), true, [](const VGridFormat& f) { return f.GetBooleanKind() == 2; } },
		{ 514, Text("Done"), false, [](const VGridFormat& f) { return f.GetCheckboxTitle().ToUTF8() == "Done"; } },
		{ 522, VLayoutPropertyValue::Boolean(true), true, [](const VGridFormat& f) { return f.GetMultistyle(); } },
		{ 593, VLayoutPropertyValue::Boolean(true), true, [](const VGridFormat& f) { return f.GetWordwrap(); } },
		{ 599, VLayoutPropertyValue::Boolean(false), true, [](const VGridFormat& f) { return !f.GetTruncateWithEllipsis(); } },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fNumber);
		auto grid = ThreeColumns();
		VGridView* view = grid->GetGridView();
		VGridSubObject* column = grid->FindSubObject(VGridSubObject::kColumn, 2);
		ASSERT_EQ(column->HasProperty(c.fNumber), 1);
		// SetProperty gets a copy, and the copy is made again before the footer's turn, so both
		// edits start from the value in the table.
		VLayoutPropertyValue value = c.fValue;
		bool relayout = false, refresh = false;
		ASSERT_TRUE(column->SetProperty(c.fNumber, value, relayout, refresh));
		EXPECT_EQ(refresh, c.fRefresh);
		const VGridFormat* format = view->GetGridColumn(2)->GetCellDisplayer().GetFormat();
		ASSERT_NE(format, nullptr);
		EXPECT_TRUE(c.fApplied(*format));
		// Only this column's; read back as set.
		const VGridFormat* other = view->GetGridColumn(1)->GetCellDisplayer().GetFormat();
		// A column that was never given a format may have none, which counts as not having the
		// edit.
		EXPECT_FALSE(other && c.fApplied(*other));
		VLayoutPropertyValue read;
		column->GetProperty(c.fNumber, read);
		EXPECT_EQ(read.fKind, c.fValue.fKind);
		EXPECT_EQ(read.fString, c.fValue.fString);
		EXPECT_EQ(read.fLong, c.fValue.fLong);
		EXPECT_EQ(read.fBoolean, c.fValue.fBoolean);
		// A footer takes the formats it shows; the boolean texts and styles it does not.
		VGridSubObject* footer = grid->FindSubObject(VGridSubObject::kFooter, 2);
		value = c.fValue;
		ASSERT_TRUE(footer->SetProperty(c.fNumber, value, relayout, refresh));
		const VGridFormat* footerFormat = view->GetGridFooter(2)->GetDisplayer().GetFormat();
		// The footer accepts each of these numbers, as the assertion above demands, but 174, 514
		// and 522 do not reach its format. The return value alone therefore does not tell whether
		// a footer shows the change.
		const bool shown = c.fNumber != 174 && c.fNumber != 514 && c.fNumber != 522;
		EXPECT_EQ(footerFormat && c.fApplied(*footerFormat), shown);
	}
}

TEST(LayoutGridEditor, RowStyleArraysOfAColumn)
{
	auto grid = ThreeColumns();
	VGridSubObject* column = grid->FindSubObject(VGridSubObject::kColumn, 3);
	const VGridStyleSources& sources = grid->GetGridView()->GetGridColumn(3)->GetStyleSources();
	// Properties 445, 446 and 447 are the three row style arrays in the order in which they are
	// stored, so number - 445 is the index into the sources: 446 is index 1.
	for (const auto& [number, name] : { std::pair{ 445, "aFaces" }, std::pair{ 446, "aInks" }, std::pair{ 447, "aFills" } }) {
		SCOPED_TRACE(number);
		ASSERT_TRUE(Set(*column, number, Text(name)));
		VLayoutPropertyValue read;
		column->GetProperty(number, read);
		EXPECT_EQ(read.fString.ToUTF8(), name);
		const auto* array = dynamic_cast<const VGridDataArray*>(sources.Get(size_t(number - 445)));
		ASSERT_NE(array, nullptr);
		// The arrays are the column's own, and the neighbour stays without one.
		EXPECT_EQ(grid->GetGridView()->GetGridColumn(2)->GetStyleSources().Get(size_t(number - 445)), nullptr);
	}
	// Stored with the column; an empty name takes the array away.
	EXPECT_NE(DescriptionXML(*grid).find("aInks"), std::string::npos);
	ASSERT_TRUE(Set(*column, 446, Text("")));
	EXPECT_EQ(sources.Get(1), nullptr);
	EXPECT_EQ(DescriptionXML(*grid).find("aInks"), std::string::npos);
}

TEST(LayoutGridEditor, SelectionOfColumnsHeadersAndFooters)
{
	auto grid = ThreeColumns();
	// After column 3, two more: five columns give ranges room to run past both ends.
	ASSERT_TRUE(grid->InsertColumns(3, 2));
	struct Step {
		int32_t fFirst, fCount, fMode, fKind;
		std::vector<int32_t> fSelected;
	};
	// Mode 0 replaces the selection, 1 adds to it and 2 takes away. Each step starts from the one
	// before. From 5, three more means only 5, as there is no 6 or 7. A start of -4 is moved to 1
	// and the count of 2 kept, which gives 1 and 2. A count of 0 in mode 0 clears the selection.
	const Step steps[] = {
		{ 2, 2, 0, VGridSubObject::kHeader, { 2, 3 } },
		{ 5, 3, 1, VGridSubObject::kHeader, { 2, 3, 5 } },
		{ 3, 1, 2, VGridSubObject::kHeader, { 2, 5 } },
		{ -4, 2, 0, VGridSubObject::kHeader, { 1, 2 } },
		{ 1, 0, 0, VGridSubObject::kHeader, {} },
	};
	for (const Step& step : steps) {
		SCOPED_TRACE(step.fFirst);
		grid->SelectSubObjectRange(step.fFirst, step.fCount, step.fMode, step.fKind);
		std::vector<int32_t> selected, objects;
		// The selection can be asked of the list box and of the sub-object itself. Both lists are
		// collected and compared separately, because an update that reaches only one of them would
		// leave the two in disagreement.
		for (int32_t i = 1; i <= 5; ++i) {
			if (grid->IsSubObjectSelected(i, step.fKind))
				selected.push_back(i);
			if (grid->FindSubObject(step.fKind, i)->IsSelected())
				objects.push_back(i);
		}
		EXPECT_EQ(selected, step.fSelected);
		EXPECT_EQ(objects, step.fSelected);
		EXPECT_EQ(grid->CountSelected(step.fKind), int32_t(step.fSelected.size()));
		// The other kinds are left alone.
		EXPECT_EQ(grid->CountSelected(VGridSubObject::kFooter), 0);
	}
	grid->SelectSubObjectRange(1, 5, 0, VGridSubObject::kFooter);
	EXPECT_EQ(grid->CountSelected(VGridSubObject::kFooter), 5);
	grid->DeselectAll(VGridSubObject::kFooter);
	EXPECT_EQ(grid->CountSelected(VGridSubObject::kFooter), 0);
	EXPECT_FALSE(grid->FindSubObject(VGridSubObject::kFooter, 4)->IsSelected());
	// A column past the end and an unknown kind give plain answers, false and 0.
	EXPECT_FALSE(grid->IsSubObjectSelected(6, VGridSubObject::kColumn));
	EXPECT_EQ(grid->CountSelected(7), 0);
}

// A sub-object's property has to end up in the grid view's item for the same column, because the
// description is written from there. The cases edit column 2 and look at the view directly.
TEST(LayoutGridEditor, SubObjectEditsReachTheGridViewsItems)
{
	auto grid = ThreeColumns();
	VGridView* view = grid->GetGridView();
	struct Case {
		int32_t fKind;
		int32_t fNumber;
		VLayoutPropertyValue fValue;
		std::function<bool()> fApplied;
	};
	// The cases run in order on one list box and some depend on it. The width is 77 when the
	// maximum becomes 60, which pulls the width down to 60. A minimum of 90 is then limited to
	// that maximum. The footer's choices 3, 8 and 1 become the content kinds 2, 8 and 0.
	const std::vector<Case> cases = {
		{ VGridSubObject::kHeader, 214, VLayoutPropertyValue::Long(50), [&] { return view->GetColumnWidth(2) == 50; } },
		{ VGridSubObject::kColumn, 451, VLayoutPropertyValue::Long(77), [&] { return view->GetColumnWidth(2) == 77; } },
		{ VGridSubObject::kColumn, 453, VLayoutPropertyValue::Long(60), [&] { return view->GetColumnMaxWidth(2) == 60 && view->GetColumnWidth(2) == 60; } },
		{ VGridSubObject::kColumn, 452, VLayoutPropertyValue::Long(90), [&] { return view->GetColumnMinWidth(2) == 60; } },
		{ VGridSubObject::kColumn, 270, VLayoutPropertyValue::Boolean(false), [&] { return !view->GetGridColumn(2)->IsEnterable(); } },
		{ VGridSubObject::kColumn, 454, VLayoutPropertyValue::Long(0), [&] { return !view->GetGridColumn(2)->IsResizable(); } },
		{ VGridSubObject::kColumn, 273, Text("&9"), [&] { return view->GetGridColumn(2)->GetCellDisplayer().GetEntryFilter().ToUTF8() == "&9"; } },
		{ VGridSubObject::kColumn, 177, VLayoutPropertyValue::Long(1), [&] { return !view->GetGridColumn(2)->GetVisible(); } },
		{ VGridSubObject::kHeader, 242, Text("Amount"), [&] { return view->GetGridHeader(2)->GetTitle().ToUTF8() == "Amount"; } },
		{ VGridSubObject::kFooter, 204, VLayoutPropertyValue::Choice(3), [&] { return view->GetGridFooter(2)->GetContentKind() == 2; } },
		{ VGridSubObject::kFooter, 204, VLayoutPropertyValue::Choice(8), [&] { return view->GetGridFooter(2)->GetContentKind() == 8; } },
		{ VGridSubObject::kFooter, 204, VLayoutPropertyValue::Choice(1), [&] { return view->GetGridFooter(2)->GetContentKind() == 0; } },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fNumber);
		VGridSubObject* object = grid->FindSubObject(c.fKind, 2);
		ASSERT_NE(object, nullptr);
		EXPECT_TRUE(Set(*object, c.fNumber, c.fValue));
		EXPECT_TRUE(c.fApplied());
		// The neighbour's item is untouched.
		EXPECT_TRUE(view->GetGridColumn(1)->IsEnterable());
	}
	// Each kind lists its own numbers.
	EXPECT_EQ(grid->FindSubObject(VGridSubObject::kColumn, 1)->HasProperty(451), 1);
	// The width of a column can be set through its header by 214, but 451 is listed by the column
	// alone.
	EXPECT_EQ(grid->FindSubObject(VGridSubObject::kHeader, 1)->HasProperty(451), 0);
	EXPECT_EQ(grid->FindSubObject(VGridSubObject::kHeader, 1)->HasProperty(242), 1);
	EXPECT_EQ(grid->FindSubObject(VGridSubObject::kFooter, 1)->HasProperty(242), 0);
	VLayoutPropertyValue title;
	grid->FindSubObject(VGridSubObject::kHeader, 2)->GetProperty(242, title);
	EXPECT_EQ(title.fString.ToUTF8(), "Amount");
	// The description written holds the edits.
	EXPECT_NE(DescriptionXML(*grid).find("Amount"), std::string::npos);
}

TEST(LayoutGridEditor, CollectionColumnsHaveTheItemTypeProperty)
{
	for (const auto& [kind, state] : { std::pair{ VLayoutGrid::kDataCollection, 1 }, std::pair{ VLayoutGrid::kDataArrays, 0 }, std::pair{ VLayoutGrid::kDataTable, 0 } }) {
		SCOPED_TRACE(kind);
		auto grid = NewGrid();
		// The data kind is set before SetDefaults, so the first column is made in a list box that
		// already has that kind.
		grid->SetDataKind(kind);
		grid->SetDefaults();
		EXPECT_EQ(grid->FindSubObject(VGridSubObject::kColumn, 1)->HasProperty(626), state);
		// None of the three kinds in this table is the named selection, so -1 is expected each
		// time. The list box answers -1 for a property it does not have at present, where the
		// column above answers 0.
		EXPECT_EQ(grid->HasProperty(449), kind == VLayoutGrid::kDataNamedSelection ? 1 : -1);
	}
}

TEST(LayoutGridEditor, ScrollableAreaConversion)
{
	// What counts is the action's name in front of the "?"; its parameters may be there or not.
	// Another action, or none, leaves the list box without page switching.
	for (const auto& [action, gotoPage] : { std::pair{ "gotoPage?value=3", true }, std::pair{ "gotoPage", true }, std::pair{ "cancel", false }, std::pair{ "", false } }) {
		SCOPED_TRACE(action);
		VarObject area(*FindLayoutObjectKind(MakeIFFID("VAR ")));
		area.SetName(VString("Scroll"));
		area.SetRect({ 5, 5, 105, 205 });
		area.SetSourceName(VString("arrItems"));
		area.SetActionName(VString(action));
		VLayoutGrid grid(VLayoutGrid::GetListBoxKind(), area);
		// The three settings that together mean scroll-area mode are given by the conversion
		// itself, as is the mode.
		EXPECT_TRUE(grid.IsFromScrollArea());
		EXPECT_TRUE(grid.GetSelectWithElement0());
		EXPECT_TRUE(grid.GetExtendsSingleColumnVisible());
		EXPECT_TRUE(grid.GetDragColumn());
		EXPECT_EQ(grid.GetRect(), (MacRect{ 5, 5, 105, 205 }));
		EXPECT_EQ(grid.GetGridView()->GoesToPage(), gotoPage);
		EXPECT_FALSE(grid.GetGridView()->IsFocusable());
		// The upgrade pass makes the area's column.
		grid.CompleteUpgrade(-17);
		// The constructor takes over the area's settings, and the column is expected only after
		// CompleteUpgrade. Code that looks at the columns has to come after that call.
		ASSERT_EQ(grid.GetColumnCount(), 1);
		EXPECT_EQ(grid.FindSubObject(VGridSubObject::kColumn, 1)->GetName().ToUTF8(), "Scroll_Column1");
		VString name;
		dynamic_cast<VGridDataArray*>(grid.GetGridView()->GetGridColumn(1)->GetData())->GetLevelName(name, 0);
		EXPECT_EQ(name.ToUTF8(), "arrItems");
	}
}

// What the area showed stays with its column: the display format, the justification, its
// colours and the values it listed.
TEST(LayoutGridEditor, ScrollableAreasFormatAlignmentColoursAndValuesReachItsColumn)
{
	VarObject area(*FindLayoutObjectKind(MakeIFFID("VAR ")));
	area.SetName(VString("Scroll"));
	area.SetSourceName(VString("arrItems"));
	area.SetDisplayFormatText(VString("###,##0.00"));
	area.GetFontSpec().fJustification = kFontJustRight;
	// The list's count, 2, is stored as two bytes with the low one first, and each value has a
	// length byte in front. The values are joined by a carriage return, the form in which the
	// column's default values are compared below.
	std::vector<uint8_t> list = { 2, 0, 3, 'o', 'n', 'e', 3, 't', 'w', 'o' };
	area.ReadChoiceListText(list, false);
	ASSERT_EQ(area.GetChoiceListText().ToUTF8(), "one\rtwo");
	VLayoutGrid grid(VLayoutGrid::GetListBoxKind(), area);
	grid.CompleteUpgrade(-17);
	ASSERT_EQ(grid.GetColumnCount(), 1);
	const VGridColumn& column = *grid.GetGridView()->GetGridColumn(1);
	const VGridFormat& format = column.GetCellDisplayer().GetDrawingFormat();
	EXPECT_EQ(format.GetNumericFormat().ToUTF8(), "###,##0.00");
	// The area has one format text. It is given to both the numeric and the alphanumeric format,
	// so it applies whichever type the array turns out to have.
	EXPECT_EQ(format.GetAlphaFormat().ToUTF8(), "###,##0.00");
	VGridFont font;
	column.GetFont(font);
	// Right justification of the area becomes horizontal alignment 2 of the column.
	EXPECT_EQ(font.GetHorizontalAlignment(), 2);
	VString values;
	column.GetDefaultValuesText(values);
	EXPECT_EQ(values.ToUTF8(), "one\rtwo");
	// No colours of its own: the automatic background, the list box's too.
	const VGridColor* back = column.GetCellDisplayer().GetBackColor();
	ASSERT_NE(back, nullptr);
	EXPECT_EQ(back->GetEvenColor().GetCode(), kColorCodeAutomaticBackground);
	// The area's values are in what the form stores.
	VRefPtr<VValueBag> bag(new VValueBag, false);
	VString kind;
	ASSERT_EQ(grid.WriteDescription(*bag, kind), 0);
	// Read into a new list box that knows nothing of the area, so the values can only come from
	// the description.
	VLayoutGrid read(VLayoutGrid::GetListBoxKind());
	ASSERT_EQ(read.ReadDescription(*bag), 0);
	read.GetGridView()->GetGridColumn(1)->GetDefaultValuesText(values);
	EXPECT_EQ(values.ToUTF8(), "one\rtwo");
}

// A form's variables in its objects' order: the variables declare theirs (a process variable 1,
// an interprocess one 2 under its name without "<>"), the list box reports its own and its
// columns' to the checker; a refusal there ends the walk before the objects after it.
TEST(LayoutGridEditor, AFormsVariablesAreDeclaredInItsObjectsOrder)
{
	// One object plays both roles of the walk: variables call DeclareVariable and list boxes
	// AddVariable. Both add to the same list, which makes the order between the two visible.
	struct Listing : VariableVisitor, VariableChecker {
		void DeclareVariable(int32_t inIndex, int32_t inKind, const uint8_t* inName, int32_t, int32_t, int32_t, int32_t, const uint8_t* inObjectName, int32_t inIcon) override
		{
			// Both names are Pascal strings, whose first byte is the length; the text starts one
			// byte further on and has no closing zero to rely on.
			fSeen.push_back(std::to_string(inIndex) + ":" + std::to_string(inKind) + ":" + std::string(reinterpret_cast<const char*>(inName + 1), inName[0]) + ":" +
				std::string(reinterpret_cast<const char*>(inObjectName + 1), inObjectName[0]) + ":" + std::to_string(inIcon));
		}
		bool AddVariable(void*, int32_t inScope, const VString& inName, int32_t, int32_t, int32_t, int32_t, const VString& inObjectName, int32_t) override
		{
			fSeen.push_back("lb " + std::to_string(inScope) + ":" + inName.ToUTF8() + ":" + inObjectName.ToUTF8());
			// The entries of both functions count towards the limit, but only AddVariable has an
			// answer that can stop the walk.
			return int32_t(fSeen.size()) < fLimit;
		}
		std::vector<std::string> fSeen;
		int32_t fLimit = 100;
	};
	const auto variable = [](const char* inName, const char* inVariable, int32_t inKind) {
		auto v = std::make_unique<VarObject>(*FindLayoutObjectKind(MakeIFFID("VAR ")));
		v->SetName(VString(inName));
		v->SetSourceName(VString(inVariable));
		v->SetKind(inKind, true);
		return v;
	};
	auto grid = ThreeColumns();
	grid->SetName(VString("LB"));
	grid->SetVariable(VString("lbSel"), VLayoutFrame::kKindFromName);
	VGridDataArray* data = new VGridDataArray(VString("arr1"), kGridProcessScope);
	grid->GetGridView()->GetGridColumn(1)->SetData(data);
	data->Release();

	VLayoutDocument document(nullptr, 0);
	document.AppendPage();
	// With the second page there is a page 1 to put the objects on, as pages are numbered from 0.
	document.AppendPage();
	LayoutObjectChain& page = document.GetPageList()->GetPage(1);
	page.push_back(variable("OK", "vOK", 2));
	page.push_back(variable("Shared", "<>vShared", 0));
	// The list box moves into the page and grid is empty from here on, so its name, variable and
	// data have been set before this line.
	page.push_back(std::move(grid));
	page.push_back(variable("After", "vAfter", 0));
	// The chain is linked after the last object is in it, and before the document walks it.
	LinkLayoutChain(page);
	Listing all;
	document.DeclareVariables(all, all, nullptr);
	// "After" has index 4: the list box takes number 3 in the order although it is not declared by
	// DeclareVariable. Its own variable comes before its column's array.
	EXPECT_EQ(all.fSeen, (std::vector<std::string>{ "1:1:vOK:OK:17", "2:2:vShared:Shared:16", "lb 1:lbSel:LB", "lb 1:arr1:LB", "4:1:vAfter:After:16" }));
	Listing stopped;
	stopped.fLimit = 3;
	document.DeclareVariables(stopped, stopped, nullptr);
	// The list box's own variable is the third entry and is answered with false. Neither its
	// column's array nor "After" may follow.
	EXPECT_EQ(stopped.fSeen.size(), 3u);
}

TEST(LayoutGridEditor, VariablesReportedInTheirOrderUntilTheCheckerStops)
{
	struct Checker : VariableChecker {
		bool AddVariable(void*, int32_t inScope, const VString& inName, int32_t, int32_t, int32_t inType, int32_t, const VString& inObjectName, int32_t inKind) override
		{
			fSeen.push_back(std::to_string(inScope) + ":" + inName.ToUTF8() + ":" + std::to_string(inType) + ":" + std::to_string(inKind) + ":" + inObjectName.ToUTF8());
			return int32_t(fSeen.size()) < fLimit;
		}
		std::vector<std::string> fSeen;
		int32_t fLimit = 100;
	};
	auto grid = ThreeColumns();
	grid->SetName(VString("LB"));
	grid->SetVariable(VString("<>lbSel"), VLayoutFrame::kKindFromName);
	VGridView* view = grid->GetGridView();
	// Columns 1 and 3 get named arrays and column 2 is left as made, so it must not appear in the
	// report.
	for (int32_t i : { 1, 3 }) {
		VGridDataArray* data = new VGridDataArray(VString(("arr" + std::to_string(i)).c_str()), kGridProcessScope);
		data->SetDeclaredType(2);
		view->GetGridColumn(i)->SetData(data);
		data->Release();
	}
	VGridDataArray* styles = new VGridDataArray(VString("styles"), kGridProcessScope);
	view->GetStyleSources().Set(0, styles);
	styles->Release();
	Checker all;
	EXPECT_TRUE(grid->ReportVariables(nullptr, all));
	// The list box (an array list box, code 22: type 7, kind 4), the columns' arrays (text arrays: 18, of
	// type 0 in a column's report), then the style array (16: type 2, kind 4).
	EXPECT_EQ(all.fSeen, (std::vector<std::string>{ "2:lbSel:7:4:LB", "1:arr1:0:4:LB", "1:arr3:0:4:LB", "1:styles:2:4:LB" }));
	Checker two;
	two.fLimit = 2;
	// The refusal has to travel out through ReportVariables' own result, so that whoever walks the
	// form can stop too.
	EXPECT_FALSE(grid->ReportVariables(nullptr, two));
	EXPECT_EQ(two.fSeen.size(), 2u);
	VString name;
	int32_t field = 0, code = 0, reference = 0;
	// Column 2 has nothing to report and gives false. With 0 and 0 the question is about the list
	// box's own variable, whose field is 2, the scope of a name with "<>".
	EXPECT_FALSE(grid->GetVariableInfo(1, 2, name, field, code, reference));
	EXPECT_TRUE(grid->GetVariableInfo(0, 0, name, field, code, reference));
	EXPECT_EQ(field, 2);
	EXPECT_EQ(code, 22);
}

// --- The columns' JSON description

TEST(GridColumnJSON, EventsSourcesAndFooterCalculations)
{
	// Covers the JSON cases that differ from a plain column: events without a name, a missing or
	// hierarchical source, and footer contents without a calculation.
	auto grid = ThreeColumns();
	VGridView* view = grid->GetGridView();
	VGridColumn* first = view->GetGridColumn(1);
	// Events 3, 60 and 63: only 3 has a name a column writes.
	VRefPtr<VValueBag> bag(new VValueBag, false);
	first->SaveToBag(*bag);
	std::string flags(64, '0');
	flags[3] = flags[60] = flags[63] = '1';
	// The flags are written into a saved bag and loaded from it, one digit per event with its
	// position as the number. The path is created when the column saved no "language" element.
	bag->GetElementByPathAndCreateIfDontExists({ StPackedDictionaryKey("language") })->SetString("script_flags", VString(flags.c_str()));
	first->LoadFromBag(*bag);
	VRefPtr<VJSONObject> json(first->WriteJSON(), false);
	VString text;
	ASSERT_EQ(VJSONValue(json.Get()).Stringify(text), VE_OK);
	const std::string out = text.ToUTF8();
	EXPECT_NE(out.find("\"events\":[\"onValidate\"]"), std::string::npos) << out;
	// No data source.
	view->GetGridColumn(2)->SetData(nullptr);
	VRefPtr<VJSONObject> none(view->GetGridColumn(2)->WriteJSON(), false);
	EXPECT_EQ(none->GetProperty(VString("dataSource")).GetString().ToUTF8(), "");
	// Without a source the two properties are still written, with an empty text and the hint
	// "undefined".
	EXPECT_EQ(none->GetProperty(VString("dataSourceTypeHint")).GetString().ToUTF8(), "undefined");
	// A hierarchical first column over three arrays.
	VGridDataArray* levels = new VGridDataArray;
	for (const char* name : { "a1", "a2", "a3" }) {
		VGridVariable* variable = new VGridVariable(VString(name), kGridProcessScope);
		levels->AddLevel(variable);
		variable->Release();
	}
	// Holding three levels is not enough; the data is also marked hierarchical, and the source is
	// then written as an array of names and not as one text.
	levels->SetHierarchical(true);
	view->GetGridColumn(3)->SetData(levels);
	levels->Release();
	VRefPtr<VJSONObject> tree(view->GetGridColumn(3)->WriteJSON(), false);
	const VJSONValue source = tree->GetProperty(VString("dataSource"));
	ASSERT_TRUE(source.IsArray());
	EXPECT_EQ(source.GetArray()->GetCount(), 3u);
	// Footers: content 9 has no calculation name, 0 the empty one.
	VGridFooter* footer = view->GetGridFooter(1);
	// An absent calculation and an empty one are different answers. Content 9 leaves the property
	// out, content 0 writes it empty and content 1 writes "sum".
	for (const auto& [content, present, name] : { std::tuple{ 9, false, "" }, std::tuple{ 0, true, "" }, std::tuple{ 1, true, "sum" } }) {
		SCOPED_TRACE(content);
		VRefPtr<VValueBag> footerBag(new VValueBag, false);
		footer->SaveToBag(*footerBag);
		// Only this attribute is replaced in the footer's own saved bag, so the rest of the footer
		// reads back as it was.
		footerBag->SetLong("footercontent", content);
		footer->LoadFromBag(*footerBag);
		VRefPtr<VJSONObject> written(footer->WriteJSON(), false);
		const VJSONValue calculation = written->GetProperty(VString("variableCalculation"));
		EXPECT_EQ(!calculation.IsUndefined(), present);
		if (present) {
			EXPECT_EQ(calculation.GetString().ToUTF8(), name);
		}
	}
	// A header without an icon: an empty icon; its placement by location.
	VRefPtr<VJSONObject> header(view->GetGridHeader(1)->WriteJSON(), false);
	EXPECT_EQ(header->GetProperty(VString("icon")).GetString().ToUTF8(), "");
	EXPECT_EQ(header->GetProperty(VString("iconPlacement")).GetString().ToUTF8(), "left");
}

#include "platform/paint/VImage.h"
#include "widgets/painters/VQzColor.h"

namespace {

// A list box of a form definition draws as the editor shows it: its headers, row 1 of each
// column naming what the column shows (its source's text, its name in quotes for a source
// without one, "Undefined Data Source" without a source), each footer its variable or its
// name in quotes, the body in the columns' background colours, the alternate one on every
// other row.
TEST(LayoutGrid, DrawnWithItsDesignTexts)
{
	// The design texts are checked first as strings, then the list box is drawn into an image and
	// the pixels of column 1 are read, to see row colours and the row that holds text.
	auto grid = NewGrid();
	grid->SetDefaults();
	ASSERT_TRUE(grid->InsertColumns(1, 2));
	VGridView* view = grid->GetGridView();
	ASSERT_NE(view, nullptr);
	// A new list box hides its footers, so they are switched on for the drawing.
	view->SetHasFooterRow(true);
	auto give = [&](int32_t inColumn, const char* inName) {
		VGridDataArray* array = new VGridDataArray(VString(inName), kGridProcessScope);
		view->GetGridColumn(inColumn)->SetData(array);
		array->Release();
	};
	give(1, "arrNames");
	give(3, "");
	view->GetGridColumn(2)->SetData(nullptr);
	grid->FindSubObject(VGridSubObject::kFooter, 1)->SetVariableText(VString("vTotal"));
	EXPECT_EQ(grid->GetColumnDesignText(1).ToUTF8(), "arrNames");
	EXPECT_EQ(grid->GetColumnDesignText(2).ToUTF8(), "Undefined Data Source");
	EXPECT_EQ(grid->GetColumnDesignText(3).ToUTF8(), "\"Column3\"");
	EXPECT_EQ(grid->GetFooterDesignText(1).ToUTF8(), "vTotal");
	EXPECT_EQ(grid->GetFooterDesignText(2).ToUTF8(), "\"Footer2\"");
	// Black text on red for the even rows and blue for the odd ones. The three are far apart, so
	// the simple limits used below tell them from each other.
	grid->FindSubObject(VGridSubObject::kColumn, 1)->SetColors(VQzColor(0, VColor(0, 0, 0)), VQzColor(0, VColor(255, 0, 0)), VQzColor(0, VColor(0, 0, 255)));

	// 200 high and 300 wide, the size of the image, so the whole list box is in the picture.
	grid->SetFrameRect({ 0, 0, 200, 300 });
	VRefPtr<VImage> image = VImage::Create(300, 200);
	ASSERT_TRUE(image);
	{
		// The context ends with this block, before the image is read pixel by pixel. White is
		// filled in first so that places the list box does not paint have a known colour.
		VImageGraphicContext context(*image);
		context.SetFillColor(kWhiteColor);
		context.FillRect(VRect(0, 0, 300, 200));
		grid->Draw(context, 0, 0);
	}
	const VGridColumn* first = view->GetGridColumn(1);
	const int32_t width = int32_t(first->GetWidth());
	const int32_t rowHeight = int32_t(view->GetDefaultRowHeightPixels());
	ASSERT_GT(width, 10);
	ASSERT_GT(rowHeight, 5);
	// Rows of column 1's body by colour, from the top: red rows (even), blue rows (odd), and
	// where each holds dark text.
	std::vector<char> rows;
	std::vector<bool> texts;
	for (int32_t y = 0; y < 200; ++y) {
		const VColor probe = image->GetPixel(width - 4, y);
		const char kind = probe.fRed > 200 && probe.fGreen < 50 ? 'r' : probe.fBlue > 200 && probe.fRed < 50 ? 'b' : '-';
		// Header, lines and empty parts are neither red nor blue and are passed over. A separator
		// line between two rows therefore does not add an entry.
		if (kind == '-')
			continue;
		// A new entry starts when the colour changes. Several pixel lines of one row make a single
		// entry, so the alternation of the rows is what is being counted.
		if (rows.empty() || rows.back() != kind) {
			rows.push_back(kind);
			texts.push_back(false);
		}
		for (int32_t x = 1; x < width - 6 && !texts.back(); ++x) {
			const VColor pixel = image->GetPixel(x, y);
			// Dark means that red, green and blue are all below 80. Neither background qualifies,
			// as red has a high red part and blue a high blue part, so only the text can match.
			// The search of an entry ends at its first dark pixel.
			texts.back() = pixel.fRed < 80 && pixel.fGreen < 80 && pixel.fBlue < 80;
		}
	}
	// Checked as fatal, because the next lines use the first four entries and would read past the
	// end with fewer.
	ASSERT_GE(rows.size(), 4u);
	EXPECT_EQ(std::string(rows.begin(), rows.begin() + 4), "rbrb");
	EXPECT_TRUE(texts[0]) << "row 1 names the array";
	EXPECT_FALSE(texts[1]);
	EXPECT_FALSE(texts[2]);
}

} // namespace

#include "support/CatalogHostDatabase.h"

namespace {

// The data kind edited (441): from arrays to a table the columns lose their arrays, rows stop
// moving and the table is the structure's first that has a field to show (the form's own when
// it has one); back to arrays each column gets an array of its own name, the list-wide sources
// go and rows move again.
TEST(LayoutGridEditor, TheDataKindChangesTheColumnsSources)
{
	qztest::CatalogHostDatabase structure("qz-grid-data-kind");
	// Open checks with assertions of its own, which return only from Open. This macro ends the
	// test as well when one of them fails, so it does not go on without a structure.
	ASSERT_NO_FATAL_FAILURE(structure.Open());
	auto grid = ThreeColumns();
	VGridView* view = grid->GetGridView();
	ASSERT_TRUE(view->GetGridColumn(1)->GetData());
	ASSERT_TRUE(Set(*grid, 441, VLayoutPropertyValue::Choice(2)));
	EXPECT_EQ(grid->GetDataKind(), VLayoutGrid::kDataTable);
	EXPECT_EQ(grid->GetTableNumber(), 1);
	EXPECT_FALSE(view->CanMoveRows());
	for (int32_t i = 1; i <= 3; ++i)
		EXPECT_EQ(view->GetGridColumn(i)->GetData(), nullptr) << i;
	// Fills the first of the list-wide sources with a field, so that the next two changes of kind
	// can show when it is kept and when it is dropped.
	ASSERT_TRUE(Set(*grid, 457, Text("[Customers]City")));
	ASSERT_NE(view->GetStyleSources().Get(0), nullptr);
	// Another kind that is no array kind keeps what it has.
	ASSERT_TRUE(Set(*grid, 441, VLayoutPropertyValue::Choice(3)));
	EXPECT_NE(view->GetStyleSources().Get(0), nullptr);
	ASSERT_TRUE(Set(*grid, 441, VLayoutPropertyValue::Choice(1)));
	EXPECT_EQ(grid->GetDataKind(), VLayoutGrid::kDataArrays);
	EXPECT_TRUE(view->CanMoveRows());
	// A field is no source for an array list box, so going back to arrays removes it.
	EXPECT_EQ(view->GetStyleSources().Get(0), nullptr);
	for (int32_t i = 1; i <= 3; ++i) {
		VString name;
		ASSERT_NE(view->GetGridColumn(i)->GetData(), nullptr) << i;
		view->GetGridColumn(i)->GetData()->GetDataName(name);
		// The arrays are new ones named after their columns; the sources the columns had before
		// the change to a table are not restored.
		EXPECT_EQ(name, view->GetGridColumn(i)->GetName()) << i;
	}
}

} // namespace
