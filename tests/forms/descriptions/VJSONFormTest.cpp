// The form header and page chains a JSON description gives.

#include "JSONFormTestSupport.h"

#include "database/application/VMethodInfo_resource.h"
#include "database/application/VQzDatabase.h"
#include "forms/descriptions/FormEvents.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/records/ObjectDescriptionRecord.h"

#include <string>
#include <vector>

using namespace ulmo;

namespace {

// The header of a description (owned by the test's scope).
struct BuiltHeader {
	// The form gets no database, so the header depends on the JSON alone. The handle stays null
	// when the description gives no page, and a test has to check that before it uses the arrow or
	// Page.
	explicit BuiltHeader(const std::string& inJSON)
	{
		VRefPtr<VJSONObject> description = ParseObject(inJSON);
		fForm.Adopt(new VJSONForm(nullptr, nullptr, "f", nullptr, description.Get()));
		fHandle = fForm->BuildFormHeader();
	}
	// This also runs for a description that gave no header, with a null handle.
	~BuiltHeader() { DisposeFormHeaderRecord(fHandle); }
	FormHeaderRecord* operator->() const { return GetFormHeader(fHandle); }
	// Follows the chain from the page's first record and collects the names in order, so that one
	// comparison covers which objects were read and how they are linked.
	std::vector<std::string> Page(int32_t inPage) const
	{
		std::vector<std::string> names;
		const PageEntry* entry = GetFormPage(fHandle, inPage);
		MemHandle last = nullptr;
		for (MemHandle h = entry->fFirst; h; h = GetRecordHeader(h)->fNext) {
			names.push_back(GetRecordHeader(h)->fName->ToUTF8());
			last = h;
		}
		// The page also stores its last record, which must agree with the end of the walk. For an
		// empty page both are null.
		EXPECT_EQ(entry->fLast, last);
		return names;
	}
	VRefPtr<VJSONForm> fForm;
	MemHandle fHandle = nullptr;
};

using Names = std::vector<std::string>;

TEST(JSONFormHeader, PagesComeFromPagesOrTopLevelObjects)
{
	// The scope supplies the reader for "text" objects, the one type these cases expect to find in
	// the chains.
	TextReaderScope readers;
	struct Case {
		const char* fJSON;
		// Page 0 is not counted: three entries in "pages" give a count of 2, and a form always has
		// at least pages 0 and 1.
		int16_t fPageCount;
		std::vector<Names> fPages;
	};
	// Top-level "objects" go to page 1 and leave page 0 empty. Once "pages" is an array they are
	// ignored, as "x" is in the fourth case. An entry that is null, or whose "objects" is not an
	// object, still takes its place as an empty page.
	const Case cases[] = {
		{ R"({"objects": {"a": {"type": "text"}, "b": {"type": "text"}}})", 1, { {}, { "a", "b" } } },
		{ R"({"pages": [null, {"objects": {}}]})", 1, { {}, {} } },
		{ R"({"pages": []})", 1, { {}, {} } },
		{ R"({"pages": [{"objects": {"c": {"type": "text"}}}, {"objects": {"d": {"type": "text"}}}, {"objects": 3}], "objects": {"x": {"type": "text"}}})", 2, { { "c" }, { "d" }, {} } },
		// Unknown or missing types, and values that are no objects, leave no gap.
		{ R"({"objects": {"a": {"type": "text"}, "b": {"type": "Text"}, "c": {}, "d": 5, "e": null, "f": {"type": "text"}}})", 1, { {}, { "a", "f" } } },
	};
	for (const Case& c : cases) {
		BuiltHeader header(c.fJSON);
		ASSERT_NE(header.fHandle, nullptr) << c.fJSON;
		EXPECT_EQ(header->fPageCount, c.fPageCount) << c.fJSON;
		for (size_t page = 0; page < c.fPages.size(); ++page)
			EXPECT_EQ(header.Page(int32_t(page)), c.fPages[page]) << c.fJSON << " page " << page;
	}
}

TEST(JSONFormHeader, NoPageGivesNoHeader)
{
	// An array under "objects" counts as no objects at all, so it gives no header, just as an
	// empty description does.
	for (const char* json : { R"({})", R"({"objects": []})", R"({"pages": 3})" }) {
		BuiltHeader header(json);
		if (std::string(json) == R"({"pages": 3})") {
			// "pages" of another kind still gives the two pages every form has.
			ASSERT_NE(header.fHandle, nullptr);
			EXPECT_EQ(header->fPageCount, 1);
		} else {
			EXPECT_EQ(header.fHandle, nullptr) << json;
		}
	}
}

TEST(JSONFormHeader, WindowSizeAndLimits)
{
	struct Case {
		const char* fJSON;
		// A negative width or height is a margin: "rightMargin" 20 gives -20 and wins over "width"
		// 300, and with nothing given the value is -1. When "formSizeAnchor" names an object,
		// "width" and "height" are ignored but the margins still count, hence -7 and -9.
		int16_t fWidth, fHeight, fMinWidth, fMaxWidth, fMaxHeight;
		uint8_t fFixedWidth, fFixedHeight;
	};
	// Limits are 16-bit: a minimum of 70000 wraps to 70000 - 65536 = 4464. A maximum below the
	// minimum is raised to it, so 100 becomes 500. The string "12" is no number and leaves the
	// maximum at 32767. Sizing words are compared with their case, so "Fixed" does not fix the
	// width.
	const Case cases[] = {
		{ R"({"objects": {}})", -1, -1, 0, 32767, 32767, 0, 0 },
		{ R"({"objects": {}, "rightMargin": 20, "width": 300, "height": 200})", -20, 200, 0, 32767, 32767, 0, 0 },
		{ R"({"objects": {}, "formSizeAnchor": "obj", "width": 300, "height": 40})", -1, -1, 0, 32767, 32767, 0, 0 },
		{ R"({"objects": {}, "formSizeAnchor": "obj", "rightMargin": 7, "bottomMargin": 9})", -7, -9, 0, 32767, 32767, 0, 0 },
		{ R"({"objects": {}, "formSizeAnchor": "", "width": 300})", 300, -1, 0, 32767, 32767, 0, 0 },
		{ R"({"objects": {}, "windowMinWidth": 70000})", -1, -1, 4464, 32767, 32767, 0, 0 },
		{ R"({"objects": {}, "windowMinWidth": 500, "windowMaxWidth": 100, "windowMaxHeight": "12"})", -1, -1, 500, 500, 32767, 0, 0 },
		{ R"({"objects": {}, "windowSizingX": "fixed", "windowSizingY": "variable"})", -1, -1, 0, 32767, 32767, 1, 0 },
		{ R"({"objects": {}, "windowSizingX": "Fixed", "windowSizingY": "fixed"})", -1, -1, 0, 32767, 32767, 0, 1 },
	};
	for (const Case& c : cases) {
		BuiltHeader header(c.fJSON);
		ASSERT_NE(header.fHandle, nullptr) << c.fJSON;
		EXPECT_EQ(header->fFormWidth, c.fWidth) << c.fJSON;
		EXPECT_EQ(header->fFormHeight, c.fHeight) << c.fJSON;
		EXPECT_EQ(header->fMinWidth, c.fMinWidth) << c.fJSON;
		EXPECT_EQ(header->fMaxWidth, c.fMaxWidth) << c.fJSON;
		EXPECT_EQ(header->fMaxHeight, c.fMaxHeight) << c.fJSON;
		EXPECT_EQ(header->fFixedWidth, c.fFixedWidth) << c.fJSON;
		EXPECT_EQ(header->fFixedHeight, c.fFixedHeight) << c.fJSON;
		// The two runtime flags and the options do not depend on the description, so they are
		// checked for every case.
		EXPECT_EQ(header->fRuntimeFlags[0], 1);
		EXPECT_EQ(header->fRuntimeFlags[1], 1);
		EXPECT_EQ(header->fOptions, kFormHeaderDefaultOptions);
	}
}

TEST(JSONFormHeader, TitleInheritedFormAndEvents)
{
	// The inherited name is 40 characters long on purpose, to go past what its field takes.
	BuiltHeader header(R"({"objects": {}, "windowTitle": "Orders", "memorizeGeometry": true,
		"inheritedForm": "0123456789012345678901234567890123456789"})");
	EXPECT_EQ(header->fHeader.fName->ToUTF8(), "Orders");
	EXPECT_EQ(header->fMemorizeGeometry, 1);
	// The name is a Pascal string: byte 0 holds the length, cut to 31, and the characters start at
	// byte 1.
	EXPECT_EQ(header->fInheritedName[0], 31);
	EXPECT_EQ(std::string(reinterpret_cast<const char*>(header->fInheritedName + 1), 31), "0123456789012345678901234567890");
	EXPECT_EQ(header->fInheritedTable, 0); // no database: no table
	EXPECT_EQ(header->fEvents, GetDefaultFormEvents());
	// Spelling out the bits pins the default set itself. The line above would still pass if the
	// defaults changed, since both sides would change together.
	EXPECT_EQ(header->fEvents.fWords[0], (1u << 1) | (1u << 3) | (1u << 11) | (1u << 12) | (1u << 14) | (1u << 15) | (1u << 27));

	// An empty array asks for no events. A value that is not an array, such as the string below,
	// counts as absent and gives the defaults.
	BuiltHeader none(R"({"objects": {}, "events": []})");
	EXPECT_TRUE(none->fEvents.IsEmpty());
	BuiltHeader text(R"({"objects": {}, "events": "onClick"})");
	EXPECT_EQ(text->fEvents, GetDefaultFormEvents());
}

TEST(JSONFormHeader, EveryRequestReadsTheDescriptionAgain)
{
	TextReaderScope readers;
	VRefPtr<VJSONObject> description = ParseObject(R"({"objects": {"a": {"type": "text", "visibility": "hidden"}, "b": {"type": "text", "visibility": "visible"}}})");
	VRefPtr<VJSONForm> form(new VJSONForm(nullptr, nullptr, "f", nullptr, description.Get()), false);
	MemHandle first = form->BuildFormHeader();
	ASSERT_NE(first, nullptr);
	// Top-level objects are on page 1, so the chain there starts with "a", the hidden one, and
	// goes on to "b".
	MemHandle a = GetFormPage(first, 1)->fFirst;
	ASSERT_NE(a, nullptr);
	EXPECT_TRUE(GetRecordHeader(a)->fFlags & kRecordFlagHidden);
	EXPECT_FALSE(GetRecordHeader(GetRecordHeader(a)->fNext)->fFlags & kRecordFlagHidden);

	// The form holds this same object and not a copy, so a change made after the first build shows
	// in the next header.
	description->SetProperty("windowTitle", VJSONValue("changed"));
	MemHandle second = form->BuildFormHeader();
	ASSERT_NE(second, nullptr);
	// The first header is still alive here, so a different handle really means a new record and
	// not an address used again.
	EXPECT_NE(GetFormPage(second, 1)->fFirst, a);
	EXPECT_EQ(GetFormHeader(second)->fHeader.fName->ToUTF8(), "changed");
	DisposeFormHeaderRecord(first);
	DisposeFormHeaderRecord(second);
}

// Forms of one description sharing a keeper: the first header read is kept and the next
// builds are copies of it, whichever form asks; a header whose reading looked a method up in
// the database is read again each time, so that it follows the database.
TEST(JSONFormHeader, AKeeperGivesCopiesOfTheFirstHeaderThatLookedNothingUp)
{
	// These cases need "button" as well as "text", so the full set of readers is registered.
	RegisterJSONFormObjectReaders();
	VQzDatabase database(nullptr);
	struct Case {
		const char* fObjects;
		bool fKept;
	};
	// The two cases differ only in the button's "method". Reading it looks a name up in the
	// database, and that alone keeps the header out of the keeper.
	const Case cases[] = {
		{ R"({"a": {"type": "text", "text": "A"}, "b": {"type": "button", "text": "B"}})", true },
		{ R"({"a": {"type": "text", "text": "A"}, "b": {"type": "button", "text": "B", "method": "Later"}})", false },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fObjects);
		VRefPtr<VJSONObject> description = ParseObject(std::string(R"({"windowTitle": "T", "objects": )") + c.fObjects + "}");
		auto keeper = std::make_shared<VFormHeaderKeeper>();
		VRefPtr<VJSONForm> form(new VJSONForm(&database, nullptr, "f", nullptr, description.Get()), false);
		// The second form has no database but shares the description and the keeper, so in the
		// first case it gets its header from what the other form read.
		VRefPtr<VJSONForm> other(new VJSONForm(nullptr, nullptr, "f", nullptr, description.Get()), false);
		form->ShareHeaderKeeper(keeper);
		other->ShareHeaderKeeper(keeper);

		MemHandle first = form->BuildFormHeader();
		ASSERT_NE(first, nullptr);
		EXPECT_EQ(keeper->IsKeeping(), c.fKept);
		// What a running form changes in its header stays in it.
		MemHandle a = GetFormPage(first, 1)->fFirst;
		// The first header is hidden and renamed before the next builds. If the keeper had handed
		// out its own records, these changes would show up in the later headers.
		GetRecordHeader(a)->fFlags |= kRecordFlagHidden;
		*GetRecordHeader(a)->fName = "renamed";
		database.AddMethod(VRefPtr<VMethodInfo_resource>::Make(&database, 42, VString("Later")).Get());

		MemHandle second = form->BuildFormHeader();
		MemHandle third = other->BuildFormHeader();
		ASSERT_TRUE(second && third);
		for (MemHandle header : { second, third }) {
			EXPECT_EQ(GetFormHeader(header)->fHeader.fName->ToUTF8(), "T");
			MemHandle record = GetFormPage(header, 1)->fFirst;
			// The first header has not been disposed of yet, so an equal handle could only mean a
			// shared record.
			ASSERT_NE(record, a);
			EXPECT_EQ(GetRecordHeader(record)->fName->ToUTF8(), "a");
			EXPECT_FALSE(GetRecordHeader(record)->fFlags & kRecordFlagHidden);
			EXPECT_EQ(GetObjectRecord(record)->fParts->fText.ToUTF8(), "A");
			ASSERT_NE(GetRecordHeader(record)->fNext, nullptr);
		}
		if (!c.fKept) {
			EXPECT_EQ(GetObjectRecord(GetRecordHeader(GetFormPage(second, 1)->fFirst)->fNext)->fMethodReference, 42) << "read again: the method added is found";
			EXPECT_FALSE(keeper->IsKeeping());
		}
		// Each of the three is a header of its own, whether it was copied or read, and each has to
		// be disposed of.
		DisposeFormHeaderRecord(first);
		DisposeFormHeaderRecord(second);
		DisposeFormHeaderRecord(third);
	}
}

TEST(JSONFormHeader, FailedAllocationsGiveNoHeaderAndLeakNothing)
{
	TextReaderScope readers;
	VRefPtr<VJSONObject> description = ParseObject(R"({"objects": {"a": {"type": "text"}, "b": {"type": "text"}}})");
	VRefPtr<VJSONForm> form(new VJSONForm(nullptr, nullptr, "f", nullptr, description.Get()), false);
	// The count is taken once the form exists, so it covers only what building a header allocates.
	int64_t live = EmuLiveHandleCount();
	// Failing the first allocation gives no header at all. Failing the second or the third costs
	// one of the two objects, and the chain goes on without it.
	for (int64_t nth = 1; nth <= 3; ++nth) {
		EmuFailNthAllocation(nth);
		MemHandle header = form->BuildFormHeader();
		// The failure is switched off at once, so that it cannot hit an allocation made by the
		// checks.
		EmuFailNthAllocation(0);
		if (nth == 1) {
			EXPECT_EQ(header, nullptr);
		} else {
			ASSERT_NE(header, nullptr) << nth;
			EXPECT_EQ(CountRecordChain(GetFormPage(header, 1)->fFirst), 1) << nth; // one object left out
		}
		// The count can return to its start only after the header is gone. In the first round the
		// handle is null.
		DisposeFormHeaderRecord(header);
		EXPECT_EQ(EmuLiveHandleCount(), live) << nth;
	}
}

TEST(JSONFormInfo, NameMarkersAndKind)
{
	// The markers share one array: the footer is at 0, the first header at 1, the body at 2,
	// breaks from 3 and further headers from 13. The fraction of 40.7 is dropped. The "x" among
	// the breaks is skipped without a gap, so 70 lands at 5 and the count is 3.
	VRefPtr<VJSONObject> description = ParseObject(R"({"markerBody": 40.7, "markerFooter": 90,
		"markerBreak": [50, 60, "x", 70], "markerHeader": [10, 20, 30]})");
	VRefPtr<VJSONForm> form(new VJSONForm(nullptr, nullptr, "A form with a rather long name, cut", nullptr, description.Get()), false);
	VRefPtr<VFormInfo> info(form->MakeFormInfo(0), false);
	ASSERT_TRUE(info);
	EXPECT_EQ(info->GetJSONForm(), form.Get());
	// The name is cut to 31 characters, which here ends just after the comma.
	EXPECT_EQ(info->fName.ToUTF8(), "A form with a rather long name,");
	EXPECT_EQ(info->fRecord.fKind, 1);
	EXPECT_EQ(info->fRecord.fMarkers[2], 40);
	EXPECT_EQ(info->fRecord.fMarkers[0], 90);
	EXPECT_EQ(info->fRecord.fBreakCount, 3);
	EXPECT_EQ(info->fRecord.fMarkers[3], 50);
	EXPECT_EQ(info->fRecord.fMarkers[5], 70);
	EXPECT_EQ(info->fRecord.fMarkers[1], 10);
	EXPECT_EQ(info->fRecord.fMarkers[13], 20);
	EXPECT_EQ(info->fRecord.fMarkers[14], 30);
	// Only headers beyond the first are counted, so three values give 2.
	EXPECT_EQ(info->fRecord.fHeaderCount, 2);
	// A copy keeps the form too.
	VFormInfo copy = *info;
	// With the original info and the form pointer let go, the copy has to keep the form alive
	// through its own reference.
	info = nullptr;
	form = nullptr;
	ASSERT_NE(copy.GetJSONForm(), nullptr);
	MemHandle header = copy.BuildFormHeader();
	EXPECT_EQ(header, nullptr); // no pages
}

} // namespace
