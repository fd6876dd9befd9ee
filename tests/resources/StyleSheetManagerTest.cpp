// The style sheets of a structure: loaded from 'StlN' 128 (made with the default one when
// absent), kept by id and by sorted name, saved back, the older 'Stlx' records imported and
// renumbered, components' at their base id, and the fonts they give.

#include "ResourceTestSupport.h"

#include "platform/base/VPtrStream.h"
#include "platform/paint/VGraphicContext.h"
#include "resources/VStyleSheetManager.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include <cstring>
#include <memory>
#include <vector>

using namespace ulmo;
using namespace restest;

namespace {

// Exercises the style sheet manager through its public calls, both against a store the fixture
// opens and with no owner at all. Owner is the bridge in the first case: it hands the manager the
// container to load from and save to, and tells whether it acts for a client. Without an owner the
// sheets live in memory, so a call that also saves can answer false though the sheet was added.
// OldRecords builds the binary records fed to the import tests, and Names turns the manager's list
// into strings, so one comparison checks both content and order.
class Owner final : public VStyleSheetManager::IOwner {
public:
	explicit Owner(CPseudoResContainer* inStore)
		: fStore(inStore)
	{}
	CPseudoResContainer* GetStyleSheetContainer() override { return fStore; }
	bool IsStyleSheetClient() override { return fClient; }
	VQzUserLockManager* GetStyleSheetLockManager() override { return nullptr; }
	// Borrowed: the store is not released here, so it has to outlive the managers that ask for it.
	CPseudoResContainer* fStore;
	// Answered at the time of the call, so a test can turn it on after the manager exists.
	bool fClient = false;
};

class StyleSheetTest : public StoreFixture {
protected:
	void SetUp() override
	{
		// Set up only when absent, so tests that run later in the same process reuse the one
		// already there.
		if (!GetApplicationLocalizationManager()) {
			ASSERT_TRUE(InitApplicationLocalization());
		}
	}
};

std::vector<std::string> Names(const VStyleSheetManager& inSheets)
{
	std::vector<VString> names;
	inSheets.ListStyleSheetNames(names);
	std::vector<std::string> out;
	for (const VString& name : names)
		out.push_back(name.ToUTF8());
	return out;
}

// Copies in native byte order and works at odd offsets too. Nothing checks the range: the two
// bytes at inAt must already lie within the vector.
void PutWord(std::vector<uBYTE>& ioBytes, size_t inAt, sWORD inValue) { std::memcpy(ioBytes.data() + inAt, &inValue, 2); }

// 'Stlx' records in the 376-byte layout (native order): name, id, five specs naming a font.
std::vector<uBYTE> OldRecords(const std::vector<std::pair<std::string, sWORD>>& inRecords, const char* inFont, sWORD inSpecCount = 5)
{
	// A four-byte header comes first, the record count and then the record size, one word each.
	// The zero fill leaves unused name bytes and unset fields at 0.
	std::vector<uBYTE> bytes(4 + inRecords.size() * 376, 0);
	PutWord(bytes, 0, sWORD(inRecords.size()));
	PutWord(bytes, 2, 376);
	for (size_t r = 0; r < inRecords.size(); ++r) {
		// Within a record the name takes bytes 0 to 31 (a length byte, then at most 31
		// characters), the id is at 32, the spec count at 34 and the specs start at 36. Five specs
		// of 68 bytes fill it exactly: 36 + 5 * 68 = 376.
		uBYTE* record = bytes.data() + 4 + r * 376;
		record[0] = uBYTE(inRecords[r].first.size());
		std::memcpy(record + 1, inRecords[r].first.data(), inRecords[r].first.size());
		PutWord(bytes, 4 + r * 376 + 32, inRecords[r].second);
		PutWord(bytes, 4 + r * 376 + 34, inSpecCount);
		for (int spec = 0; spec < 5; ++spec) {
			uBYTE* at = record + 36 + spec * 68;
			at[0] = uBYTE(std::strlen(inFont));
			std::memcpy(at + 1, inFont, std::strlen(inFont));
			// The sizes run from 10 to 14, so a size read back tells which spec it came from.
			at[66] = uBYTE(10 + spec);
			at[67] = 1;
		}
	}
	return bytes;
}

} // namespace

TEST_F(StyleSheetTest, ANewStructureGetsTheDefaultStyleSheetSaved)
{
	CPseudoResDBQz* store = MakeAndOpen();
	ASSERT_NE(store, nullptr);
	Owner owner(store);
	VStyleSheetManager_resource sheets(&owner);
	EXPECT_TRUE(sheets.LoadStyleSheets());
	EXPECT_EQ(Names(sheets), std::vector<std::string>{ "Default" });
	EXPECT_TRUE(sheets.Exists(0));
	EXPECT_EQ(sheets.NextStyleSheetID(), 1);
	int16_t error = 0;
	// Asks the store itself, since the manager would list its default sheet even if nothing had
	// been written.
	ASSERT_NE(store->GetResource(MakeOsType("StlN"), 128, &error), nullptr) << "saved";

	VStyleSheet_mutable title;
	title.SetName("Title");
	title.SetFont(kStyleSheetPlatformVista, "DejaVu Serif", 18, 1, false);
	sLONG id = 0;
	ASSERT_TRUE(sheets.AddStyleSheetFromMutable(title, &id));
	// The default sheet holds id 0, so the first one added gets 1, the number NextStyleSheetID
	// announced.
	EXPECT_EQ(id, 1);
	// What was saved reads back.
	VStyleSheetManager_resource again(&owner);
	EXPECT_TRUE(again.LoadStyleSheets());
	EXPECT_EQ(Names(again), (std::vector<std::string>{ "Default", "Title" }));
	VString name;
	uint16_t size = 0, face = 0;
	EXPECT_TRUE(again.GetStyleSheetFont(1, name, size, face));
	EXPECT_EQ(name.ToUTF8(), "DejaVu Serif");
	EXPECT_EQ(size, 18);
	EXPECT_EQ(face, 1);
	EXPECT_TRUE(again.GetStyleSheetFont(0, name, size, face));
	EXPECT_EQ(name.ToUTF8(), "DejaVu Sans") << "the default font keys";
	EXPECT_EQ(size, 12);
	// The last argument scales the stored size: 18 * 2.0 = 36.
	EXPECT_EQ(again.RetainStyleSheetVFont(1, 0, 2.0).GetSize(), 36);
	// On a context: the style sheet's size as it is, its bold and the extra italic.
	std::unique_ptr<VGraphicContext> context = VGraphicContext::CreateForComputingMetrics(0);
	ASSERT_NE(context, nullptr);
	again.SetStyleSheetFontInContext(*context, 1, kFontItalic);
	EXPECT_EQ(context->GetFont().GetFamily().ToUTF8(), "DejaVu Serif");
	EXPECT_EQ(context->GetFont().GetSize(), 18);
	// The face argument is added to the sheet's own face 1 (bold) and does not replace it.
	EXPECT_EQ(context->GetFont().GetStyle(), uint32_t(kFontBold | kFontItalic));
	again.SetStyleSheetFontInContext(*context, 77, 0);
	EXPECT_EQ(context->GetFont().GetSize(), 12) << "an unknown style sheet: the standard font at 12";
	EXPECT_EQ(context->GetFont().GetFamily().ToUTF8(), VFont::RetainStdFont(2).GetFamily().ToUTF8());
	EXPECT_GT(again.GetStyleSheetLineHeight(1), again.GetStyleSheetLineHeight(0));
	// A client reloads; a local owner does not.
	EXPECT_FALSE(again.Reload());
	owner.fClient = true;
	EXPECT_TRUE(again.Reload());
	// The reload replaces what was held; adding to it would have doubled the two names.
	EXPECT_EQ(Names(again).size(), 2u);
}

TEST_F(StyleSheetTest, IdsAndNamesStayInStep)
{
	VStyleSheetManager_resource sheets(nullptr);
	// Passing false makes the VRefPtr take over the reference the call returns, without retaining
	// again. It is dropped at once, and the manager's own reference keeps the sheet alive.
	for (const char* name : { "b", "c", "a" })
		VRefPtr<VStyleSheet>(sheets.CreateStyleSheetWithDefaults(name), false);
	EXPECT_EQ(Names(sheets), (std::vector<std::string>{ "a", "b", "c" }));
	// Ids follow creation (b = 1, c = 2, a = 3) while indexes follow the sorted names and count
	// from 1. Index 1 is therefore "a" with id 3, and id 1 is "b" at index 2. An index past the
	// last gives 0.
	EXPECT_EQ(sheets.GetIDAtIndex(1), 3);
	EXPECT_EQ(sheets.GetIndexOfID(1), 2);
	EXPECT_EQ(sheets.GetIDAtIndex(4), 0);
	// The same id again replaces it, under its new name and place.
	VRefPtr<VStyleSheet> b(sheets.RetainStyleSheetByID(1), false);
	// The copy keeps id 1 and changes only the name, so the sheet moves from second place to
	// third. This call answers true without an owner, as its result does not depend on saving.
	ASSERT_TRUE(sheets.AddStyleSheet(VRefPtr<VStyleSheet>(new VStyleSheet(*b, "z"), false).Get()));
	EXPECT_EQ(Names(sheets), (std::vector<std::string>{ "a", "c", "z" }));
	EXPECT_EQ(b->GetName().ToUTF8(), "b") << "a style sheet handed out stays as it was";
	VRefPtr<VStyleSheet> byName(sheets.RetainStyleSheetByName("Z"), false);
	ASSERT_NE(byName, nullptr) << "names match without regard to case";
	EXPECT_EQ(byName->GetID(), 1);
	sheets.RemoveStyleSheet(2);
	EXPECT_EQ(Names(sheets), (std::vector<std::string>{ "a", "z" }));
	EXPECT_FALSE(sheets.RenameStyleSheet(9, "x")) << "no such id, nothing saved";
	// No style sheet (-1) and an unknown one fall back to size 12.
	VString name("left");
	// Filled with values no fallback gives, so the checks below prove that they were overwritten.
	uint16_t size = 0, face = 9;
	EXPECT_FALSE(sheets.GetStyleSheetFont(-1, name, size, face));
	EXPECT_TRUE(name.IsEmpty());
	EXPECT_EQ(size, 12);
	EXPECT_EQ(face, 0);
	// Unlike -1, which empties the name, an unknown id gives the standard font's family. Both
	// answer false.
	EXPECT_FALSE(sheets.GetStyleSheetFont(77, name, size, face));
	EXPECT_EQ(name.ToUTF8(), VFont::RetainStdFont(2).GetFamily().ToUTF8());
	// The plain fallback size, not a height measured from a font.
	EXPECT_EQ(sheets.GetStyleSheetLineHeight(77), 12);
}

TEST_F(StyleSheetTest, SpecialFontsAreNamedByTheirLocalizedTexts)
{
	VString system, application;
	ASSERT_TRUE(GetListStringOrId(805, 2, system) && GetListStringOrId(805, 1, application));
	// If both texts were the same, the ids -3 and -2 expected below could not be told apart.
	ASSERT_NE(system.ToUTF8(), application.ToUTF8());
	VStyleSheet_mutable sheet;
	// With false as the last argument, a name equal to a localized text is stored as a special
	// font. The same text with true, as for Mac OS X below, stays an ordinary family name.
	sheet.SetFont(kStyleSheetPlatformVista, system, 10, 0, false);
	sheet.SetFont(kStyleSheetPlatformXP, application, 10, 0, false);
	sheet.SetFont(kStyleSheetPlatformOSX, system, 10, 0, true);
	// No platform has this number, so the call has to leave the sheet as it is.
	sheet.SetFont(9, "ignored", 10, 0, false);
	VStyleSheetManager_resource sheets(nullptr);
	ASSERT_FALSE(sheets.AddStyleSheetFromMutableWithID(4, sheet)) << "added, but there is nowhere to save";
	VRefPtr<VStyleSheet> added(sheets.RetainStyleSheetByID(4), false);
	ASSERT_NE(added, nullptr);
	EXPECT_EQ(added->GetSpecialFontID(kStyleSheetPlatformVista), -3);
	EXPECT_EQ(added->GetSpecialFontID(kStyleSheetPlatformXP), -2);
	EXPECT_EQ(added->GetSpecialFontID(kStyleSheetPlatformOSX), 0) << "a plain name is a family";
	VString name;
	added->GetFontName(kStyleSheetPlatformXP, name);
	EXPECT_EQ(name.ToUTF8(), application.ToUTF8());
	added->GetCurrentFontName(name);
	EXPECT_EQ(name.ToUTF8(), system.ToUTF8());
	EXPECT_EQ(added->GetPlatformBag(1), nullptr);
}

TEST_F(StyleSheetTest, OlderRecordsImportRenumberedAboveTheirLargestId)
{
	VStyleSheetManager_resource sheets(nullptr);
	VRefPtr<VStyleSheet>(sheets.CreateDefaultNamedStyleSheet("Default"), false);
	VRefPtr<VStyleSheet>(sheets.CreateStyleSheetWithDefaults("Mine"), false); // id 1
	const std::vector<uBYTE> records = OldRecords({ { "One", 1 }, { "Two", 2 }, { "Zero", 0 } }, "Geneva");
	// An imported record whose id is taken gets a new number, whereas AddStyleSheet with a taken
	// id replaces the sheet that holds it.
	ASSERT_TRUE(sheets.ImportBinaryStyleSheets(records.data(), records.size()));
	EXPECT_EQ(Names(sheets), (std::vector<std::string>{ "Default", "Mine", "One", "Two", "Zero" }));
	// Taken from the last: "Zero" (0 is taken) gets 3, "One" (1 is taken) 4, "Two" keeps 2.
	VRefPtr<VStyleSheet> zero(sheets.RetainStyleSheetByName("Zero"), false), one(sheets.RetainStyleSheetByName("One"), false), two(sheets.RetainStyleSheetByName("Two"), false);
	EXPECT_EQ(zero->GetID(), 3);
	EXPECT_EQ(one->GetID(), 4);
	EXPECT_EQ(two->GetID(), 2);
	// Spec 4 is Windows XP and Vista's, spec 2 Windows 2000's, spec 3 Mac OS X's.
	EXPECT_EQ(two->GetSize(kStyleSheetPlatformVista), 14);
	EXPECT_EQ(two->GetSize(kStyleSheetPlatformWin2000), 12);
	EXPECT_EQ(two->GetSize(kStyleSheetPlatformOSX), 13);
	VString font;
	two->GetCurrentFontName(font);
	EXPECT_EQ(font.ToUTF8(), "Geneva");
	// A number above the records' largest that a style sheet holds is passed over: "Seven"
	// (id 3) is kept, "Two" takes 4 and "One" 5.
	VStyleSheetManager_resource held(nullptr);
	VRefPtr<VStyleSheet>(held.CreateDefaultNamedStyleSheet("Default"), false);
	for (const char* name : { "Mine", "Six", "Seven" })
		VRefPtr<VStyleSheet>(held.CreateStyleSheetWithDefaults(name), false);
	const std::vector<uBYTE> colliding = OldRecords({ { "One", 1 }, { "Two", 2 } }, "Geneva");
	ASSERT_TRUE(held.ImportBinaryStyleSheets(colliding.data(), colliding.size()));
	const struct {
		const char* fName;
		sLONG fID;
	} kept[] = { { "Default", 0 }, { "Mine", 1 }, { "Six", 2 }, { "Seven", 3 }, { "Two", 4 }, { "One", 5 } };
	for (const auto& sheet : kept) {
		VRefPtr<VStyleSheet> found(held.RetainStyleSheetByName(sheet.fName), false);
		ASSERT_TRUE(found) << sheet.fName;
		EXPECT_EQ(found->GetID(), sheet.fID) << sheet.fName;
	}
	// Counts the handle cannot hold are refused.
	std::vector<uBYTE> lying = records;
	// Nine records would need 4 + 9 * 376 = 3388 bytes, but the three present make only 1132.
	PutWord(lying, 0, 9);
	EXPECT_FALSE(VStyleSheetManager_resource(nullptr).ImportBinaryStyleSheets(lying.data(), lying.size()));
	// The opposite case: the header is right, but only 100 of the 1132 bytes are passed.
	EXPECT_FALSE(VStyleSheetManager_resource(nullptr).ImportBinaryStyleSheets(records.data(), 100));
	VStyleSheetManager_resource none(nullptr);
	// Empty input counts as success and still leaves the default sheet in the manager.
	EXPECT_TRUE(none.ImportBinaryStyleSheets(nullptr, 0));
	EXPECT_EQ(Names(none), std::vector<std::string>{ "Default" });
}

TEST_F(StyleSheetTest, TheLayoutOfOlderRecordsIsToldByTheirSizeAndSpecCounts)
{
	// 238 records of 376 bytes are also 376 of 238: current only when every spec count is 5.
	std::vector<std::pair<std::string, sWORD>> many;
	for (int i = 0; i < 238; ++i)
		many.push_back({ "s", sWORD(i) });
	std::vector<uBYTE> current = OldRecords(many, "Monaco");
	EXPECT_TRUE(IsCurrentStyleSheetLayout(current.data(), current.size()));
	// One spec count other than 5, here in the eighth record, is enough to reject the current
	// layout, though the header and the total size have not changed.
	PutWord(current, 4 + 7 * 376 + 34, 3);
	EXPECT_FALSE(IsCurrentStyleSheetLayout(current.data(), current.size()));
	EXPECT_FALSE(ConvertStyleSheetRecords(current.data(), current.size()).empty()) << "taken as 376 records of 238 bytes";
	// The oldest layout: three specs; spec 3 copies spec 0 and spec 4 spec 2.
	std::vector<uBYTE> oldest(4 + 238, 0);
	PutWord(oldest, 0, 1);
	PutWord(oldest, 2, 238);
	oldest[4] = 3;
	std::memcpy(oldest.data() + 5, "Old", 3);
	PutWord(oldest, 4 + 32, 6);
	for (int spec = 0; spec < 3; ++spec) {
		uBYTE* at = oldest.data() + 4 + 34 + spec * 68;
		// The byte is 0xFD, which is -3 when read as signed. It stands where a font name would
		// have its length.
		at[0] = 0x80 | 0x7D; // special font -3
		at[66] = uBYTE(20 + spec);
	}
	EXPECT_FALSE(IsCurrentStyleSheetLayout(oldest.data(), oldest.size()));
	const std::vector<uBYTE> converted = ConvertStyleSheetRecords(oldest.data(), oldest.size());
	ASSERT_EQ(converted.size(), 4u + 376);
	// Byte 66 of a spec is its size. The input sizes were 20, 21 and 22, so 20 here shows the copy
	// of spec 0 and 22 below the copy of spec 2.
	EXPECT_EQ(converted[4 + 36 + 3 * 68 + 66], 20);
	EXPECT_EQ(converted[4 + 36 + 4 * 68 + 66], 22);
	VStyleSheetManager_resource sheets(nullptr);
	ASSERT_TRUE(sheets.ImportBinaryStyleSheets(oldest.data(), oldest.size()));
	VRefPtr<VStyleSheet> sheet(sheets.RetainStyleSheetByID(6), false);
	ASSERT_NE(sheet, nullptr);
	EXPECT_EQ(sheet->GetCurrentSpecialFontID(), -3);
	// The current platform reads spec 4, the copy of spec 2; the Mac OS X spec would have given
	// 20.
	EXPECT_EQ(sheet->GetCurrentSize(), 22);
}

TEST_F(StyleSheetTest, AComponentReadsTheStyleSheetsOfItsBaseId)
{
	CPseudoResDBQz* store = MakeAndOpen();
	ASSERT_NE(store, nullptr);
	Owner owner(store);
	VStyleSheetManager_resource source(&owner);
	VRefPtr<VStyleSheet>(source.CreateStyleSheetWithDefaults("Component"), false);
	VValueBag bag;
	source.WriteStyleSheetsBag(bag);
	VPtrStream stream;
	ASSERT_EQ(stream.OpenWriting(), VE_OK);
	ASSERT_EQ(bag.WriteToStream(&stream), VE_OK);
	// Writing is closed before the stream's data pointer and size are taken for the resource.
	ASSERT_EQ(stream.CloseWriting(), VE_OK);
	ASSERT_EQ(Add(store, MakeOsType("StlN"), 3000, std::string(static_cast<const char*>(stream.GetDataPtr()), stream.GetDataSize())), 0);
	VStyleSheetManager_resource sheets(&owner);
	// Id 3001 leads to the resource at 3000, as 6123 leads to 6000 below.
	EXPECT_TRUE(sheets.LoadComponentStyleSheets(3001));
	EXPECT_EQ(Names(sheets), std::vector<std::string>{ "Component" });
	// Without 'StlN', the older records of the base id; without either, nothing and true.
	const std::vector<uBYTE> records = OldRecords({ { "Older", 5 } }, "Chicago");
	ASSERT_EQ(Add(store, MakeOsType("Stlx"), 6000, std::string(records.begin(), records.end())), 0);
	VStyleSheetManager_resource older(&owner);
	EXPECT_TRUE(older.LoadComponentStyleSheets(6123));
	// No default sheet joins the component's own, unlike after LoadStyleSheets or a direct import
	// of empty input.
	EXPECT_EQ(Names(older), std::vector<std::string>{ "Older" });
	VStyleSheetManager_resource empty(&owner);
	EXPECT_TRUE(empty.LoadComponentStyleSheets(9000));
	EXPECT_TRUE(Names(empty).empty());
}
