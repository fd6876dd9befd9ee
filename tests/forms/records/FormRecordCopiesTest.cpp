// Copies of form headers and of their object records: equal fields, parts of their own.

#include "../descriptions/JSONFormTestSupport.h"

#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/descriptions/JSONPropertyValues.h"
#include "forms/descriptions/VJSONFormLoader.h"
#include "forms/layout/VLayoutObjectFontSpec.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "platform/base/VFile.h"
#include "platform/base/VProcess.h"
#include "platform/base/VValueBag.h"
#include "runtime/memory/MemHandles.h"
#include "widgets/hierlist/VTree.h"

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// page 0: a hidden text; page 1: a drop-down with a choice list, a default button with a
// shortcut, a list box whose column has a choice list.
const char* const kForm = R"({"windowTitle": "Copied", "formSizeAnchor": "bOK", "width": 300, "height": 200,
	"pages": [
		{"objects": {"banner": {"type": "text", "text": "Top", "visibility": "hidden", "left": 1, "top": 2, "width": 30, "height": 10}}},
		{"objects": {
			"choice": {"type": "dropdown", "dataSource": "vChoice", "choiceList": {"items": ["a", "b"]}, "left": 5, "top": 20, "width": 80, "height": 20},
			"bOK": {"type": "button", "text": "OK", "action": "accept", "defaultButton": true, "shortcutKey": "[Enter]", "fontSize": 14, "left": 200, "top": 160, "width": 80, "height": 24},
			"rows": {"type": "listbox", "dataSource": "aRows", "left": 5, "top": 60, "width": 180, "height": 80,
				"columns": [{"name": "c1", "dataSource": "aCol", "choiceList": ["x", "y", "z"]}]}}}]})";

// The records of one page in chain order, from its first to its last. A page that does not exist
// gives an empty vector.
std::vector<MemHandle> PageRecords(MemHandle inHeader, int32_t inPage)
{
	std::vector<MemHandle> records;
	const PageEntry* entry = GetFormPage(inHeader, inPage);
	for (MemHandle h = entry ? entry->fFirst : nullptr; h; h = GetRecordHeader(h)->fNext) {
		records.push_back(h);
		// The page's own last record ends the walk, not the end of the chain, because the chain
		// may run on into the next page. The test comes after the push, so the last record is
		// included.
		if (h == entry->fLast)
			break;
	}
	return records;
}

// Gives -1 for a null list, one that is not a VTree or a tree without an item queue, which keeps
// these apart from an empty list with 0.
int32_t CountItems(const IEntryControlList* inList)
{
	const auto* tree = dynamic_cast<const VTree*>(inList);
	return tree && tree->GetItemQueue() ? int32_t(tree->GetItemQueue()->size()) : -1;
}

// Builds a fresh header from kForm for each test, so a test may change or relink its records.
class FormRecordCopies : public ::testing::Test {
protected:
	FormRecordCopies()
	{
		// The readers have to be registered before the form's objects are turned into records.
		RegisterJSONFormObjectReaders();
		fForm.Adopt(new VJSONForm(nullptr, nullptr, "f", nullptr, ParseObject(kForm).Get()));
		fSource = fForm->BuildFormHeader();
	}
	// A test that disposes of the source itself must set fSource to null, or the header would be
	// disposed of twice.
	~FormRecordCopies() override { DisposeFormHeaderRecord(fSource); }

	VRefPtr<VJSONForm> fForm;
	MemHandle fSource = nullptr;
};

TEST_F(FormRecordCopies, TheCopyHoldsWhatTheSourceHoldsInPartsOfItsOwn)
{
	ASSERT_NE(fSource, nullptr);
	MemHandle copy = DuplicateFormHeaderRecord(fSource);
	ASSERT_NE(copy, nullptr);
	const FormHeaderRecord* from = GetFormHeader(fSource);
	const FormHeaderRecord* to = GetFormHeader(copy);
	EXPECT_EQ(to->fHeader.fName->ToUTF8(), "Copied");
	EXPECT_EQ(to->fSizeAnchor->ToUTF8(), "bOK");
	// The texts are equal but the pointers must differ; a shared text would be freed with
	// whichever header goes first.
	EXPECT_NE(to->fSizeAnchor, from->fSizeAnchor);
	EXPECT_EQ(to->fFormWidth, from->fFormWidth);
	EXPECT_EQ(to->fEvents, from->fEvents);
	// Page 0 is not counted: kForm has two pages and the count is 1. Loops over the pages
	// therefore run from 0 up to and including the count.
	EXPECT_EQ(to->fPageCount, 1);
	for (int32_t page = 0; page <= 1; ++page) {
		const std::vector<MemHandle> source = PageRecords(fSource, page), copied = PageRecords(copy, page);
		// Must stop the test on a difference, since the loop below uses one index for both
		// vectors.
		ASSERT_EQ(copied.size(), source.size()) << page;
		EXPECT_EQ(GetRecordHeader(copied.back())->fNext, nullptr) << page;
		for (size_t i = 0; i < source.size(); ++i) {
			const ObjectDescriptionRecord* a = GetObjectRecord(source[i]);
			const ObjectDescriptionRecord* b = GetObjectRecord(copied[i]);
			ASSERT_TRUE(a && b);
			const std::string name = a->fHeader.fName->ToUTF8();
			SCOPED_TRACE(name);
			EXPECT_NE(copied[i], source[i]);
			EXPECT_EQ(b->fHeader.fName->ToUTF8(), name);
			EXPECT_EQ(b->fHeader.fKind, a->fHeader.fKind);
			EXPECT_EQ(b->fHeader.fFlags, a->fHeader.fFlags);
			EXPECT_EQ(b->fRect.fLeft, a->fRect.fLeft);
			EXPECT_EQ(b->fRect.fBottom, a->fRect.fBottom);
			EXPECT_EQ(b->fOptions, a->fOptions);
			EXPECT_EQ(b->fEvents, a->fEvents);
			EXPECT_EQ(b->fShortcutCode, a->fShortcutCode);
			EXPECT_EQ(b->fParts->fText.ToUTF8(), a->fParts->fText.ToUTF8());
			EXPECT_EQ(b->fParts->fVariableName.ToUTF8(), a->fParts->fVariableName.ToUTF8());
			EXPECT_EQ(b->fParts->GetAction().ToUTF8(), a->fParts->GetAction().ToUTF8());
			EXPECT_EQ(b->fParts->GetShortcutKey().ToUTF8(), a->fParts->GetShortcutKey().ToUTF8());
			EXPECT_NE(b->fParts, a->fParts);
			// Both records have the part or neither has it. Only then is it looked into, so
			// objects without a font are compared too.
			ASSERT_EQ(bool(b->fParts->fFontSpec), bool(a->fParts->fFontSpec));
			if (a->fParts->fFontSpec) {
				EXPECT_NE(b->fParts->fFontSpec.get(), a->fParts->fFontSpec.get());
				EXPECT_EQ(b->fParts->fFontSpec->fSize, a->fParts->fFontSpec->fSize);
			}
			ASSERT_EQ(bool(b->fParts->fBag), bool(a->fParts->fBag));
			if (a->fParts->fBag) {
				EXPECT_NE(b->fParts->fBag.Get(), a->fParts->fBag.Get());
			}
			// Lists are changed by the forms that run: each copy has its own.
			ASSERT_EQ(b->fParts->GetLists().size(), a->fParts->GetLists().size());
			for (size_t l = 0; l < a->fParts->GetLists().size(); ++l) {
				EXPECT_NE(b->fParts->GetLists()[l].Get(), a->fParts->GetLists()[l].Get());
				EXPECT_EQ(CountItems(b->fParts->GetLists()[l].Get()), CountItems(a->fParts->GetLists()[l].Get()));
			}
			ASSERT_EQ(b->fEntryControl != nullptr, a->fEntryControl != nullptr);
			if (a->fEntryControl) {
				EXPECT_NE(b->fEntryControl, a->fEntryControl);
				const IEntryControlList* list = GetEntryControlList(a->fEntryControl, kEntryControlChoiceListOffset);
				const IEntryControlList* copiedList = GetEntryControlList(b->fEntryControl, kEntryControlChoiceListOffset);
				// An entry control may have no choice list; then the copy's must have none either.
				EXPECT_EQ(copiedList == nullptr, list == nullptr);
				if (list) {
					EXPECT_NE(copiedList, list);
					EXPECT_EQ(CountItems(copiedList), CountItems(list));
				}
			}
		}
	}
	// The records follow the order of the objects in kForm: 0 is the drop-down, 1 the button, 2
	// the list box.
	const std::vector<MemHandle> rows = PageRecords(copy, 1);
	// The comparisons above would also hold if neither side had lists. This and the next check
	// make sure that there were lists to copy.
	EXPECT_EQ(GetObjectRecord(rows[2])->fParts->GetLists().size(), 1u) << "the list box's column list";
	EXPECT_NE(GetObjectRecord(rows[0])->fEntryControl, nullptr) << "the drop-down's choice list";
	DisposeFormHeaderRecord(copy);
}

// The source as a running form leaves it: page 0's chain linked on into page 1, a record
// renamed; then the source goes first and the copy stays whole.
TEST_F(FormRecordCopies, PagesAreCopiedSliceBySliceAndOutliveTheirSource)
{
	ASSERT_NE(fSource, nullptr);
	PageEntry* top = GetFormPage(fSource, 0);
	// A copy that followed the chain to its end would now give page 0 four records, its own one
	// and the three of page 1, where it must give one.
	GetRecordHeader(top->fLast)->fNext = GetFormPage(fSource, 1)->fFirst;
	MemHandle copy = DuplicateFormHeaderRecord(fSource);
	// Unlinked again before the source is disposed of, so that each record belongs to one page
	// once more.
	GetRecordHeader(top->fLast)->fNext = nullptr;
	ASSERT_NE(copy, nullptr);
	EXPECT_EQ(PageRecords(copy, 0).size(), 1u);
	// Checked on its own because PageRecords stops at the last record and would not notice a link
	// behind it.
	EXPECT_EQ(GetRecordHeader(GetFormPage(copy, 0)->fLast)->fNext, nullptr);

	*GetRecordHeader(PageRecords(fSource, 1)[1])->fName = "renamed";
	// The button's name and text change in the source after the copy was made. A copy that shared
	// either would read "renamed" or "changed" below.
	GetObjectRecord(PageRecords(fSource, 1)[1])->fParts->fText = "changed";
	DisposeFormHeaderRecord(fSource);
	// Tells the fixture's destructor that the source is already gone.
	fSource = nullptr;
	std::vector<std::string> names;
	for (MemHandle h : PageRecords(copy, 1))
		names.push_back(GetRecordHeader(h)->fName->ToUTF8());
	EXPECT_EQ(names, (std::vector<std::string>{ "choice", "bOK", "rows" }));
	EXPECT_EQ(GetObjectRecord(PageRecords(copy, 1)[1])->fParts->fText.ToUTF8(), "OK");
	DisposeFormHeaderRecord(copy);
}

TEST_F(FormRecordCopies, WhatIsNoFormHeaderOrHoldsABareRecordGivesNoCopy)
{
	EXPECT_EQ(DuplicateFormHeaderRecord(nullptr), nullptr);
	MemHandle page = GetFormPage(fSource, 1)->fFirst;
	// A handle that is not null but of the wrong kind is refused as well.
	EXPECT_EQ(DuplicateFormHeaderRecord(page), nullptr) << "an object record is no header";

	const int64_t live = EmuLiveHandleCount();
	// Only as large as the common header, so it has none of the fields of an object record and
	// cannot be copied as one.
	MemHandle bare = NewDescriptionRecord(kRecordKindStaticText, int32_t(sizeof(RecordHeader)));
	PageEntry* entry = GetFormPage(fSource, 1);
	GetRecordHeader(entry->fLast)->fNext = bare;
	MemHandle last = entry->fLast;
	// The link and the page's last record both move, because a page ends at its last record: with
	// the link alone the bare record would lie outside the page. Three complete records come
	// before it, so copying has begun when it is reached.
	entry->fLast = bare;
	EXPECT_EQ(DuplicateFormHeaderRecord(fSource), nullptr);
	// The one handle above the earlier count is the bare record itself.
	EXPECT_EQ(EmuLiveHandleCount(), live + 1) << "the copies made before the bare record are gone";
	// The page is put back before the bare record is disposed of; the fixture's destructor would
	// otherwise come upon a freed record.
	entry->fLast = last;
	GetRecordHeader(last)->fNext = nullptr;
	DisposeDescriptionRecord(bare);
}

// Every shipped dialog form: each record of the copy has its source's kind, flags (hidden
// among them) and plain fields.
TEST(FormRecordCopiesOfShippedForms, EveryRecordKeepsItsFlagsAndFields)
{
	RegisterJSONFormObjectReaders();
	VString resources;
	VProcess::GetResourcesFolderPath(resources);
	ASSERT_FALSE(resources.IsEmpty());
	int forms = 0;
	for (const auto& entry : std::filesystem::directory_iterator(resources.ToUTF8() + "/dialogs")) {
		++forms;
		SCOPED_TRACE(entry.path().string());
		VRefPtr<VFile> file(new VFile(VString(entry.path().c_str())), false);
		VRefPtr<VJSONForm> form(LoadJSONFormFromFile(nullptr, nullptr, file.Get(), VString()), false);
		ASSERT_TRUE(form);
		MemHandle source = form->BuildFormHeader();
		ASSERT_TRUE(source);
		MemHandle copy = DuplicateFormHeaderRecord(source);
		ASSERT_TRUE(copy);
		for (int32_t page = 0; page <= GetFormHeader(source)->fPageCount; ++page) {
			auto a = PageRecords(source, page), b = PageRecords(copy, page);
			ASSERT_EQ(a.size(), b.size());
			for (size_t i = 0; i < a.size(); ++i) {
				const RecordHeader* ha = GetRecordHeader(a[i]);
				const RecordHeader* hb = GetRecordHeader(b[i]);
				SCOPED_TRACE(ha->fName->ToUTF8());
				EXPECT_EQ(ha->fFlags, hb->fFlags);
				EXPECT_EQ(ha->fKind, hb->fKind);
				const ObjectDescriptionRecord* ra = GetObjectRecord(a[i]);
				const ObjectDescriptionRecord* rb = GetObjectRecord(b[i]);
				// A record may have no object part; then its copy must have none either, and there
				// is nothing more to compare.
				ASSERT_EQ(!ra, !rb);
				if (ra) {
					// Compares the raw bytes from fRect up to, but not including, fEntryControl,
					// which is a pointer and differs in a right copy. This depends on the order of
					// the members: a pointer to an owned part placed between the two would make
					// the comparison fail.
					EXPECT_EQ(std::memcmp(&ra->fRect, &rb->fRect, offsetof(ObjectDescriptionRecord, fEntryControl) - offsetof(ObjectDescriptionRecord, fRect)), 0);
				}
			}
		}
		DisposeFormHeaderRecord(source);
		DisposeFormHeaderRecord(copy);
	}
	// An empty folder would pass the loop without a single check, so at least 21 forms must have
	// been seen.
	EXPECT_GT(forms, 20);
}

} // namespace
