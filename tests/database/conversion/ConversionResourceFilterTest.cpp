// The resource filter of a conversion: which old resources are dropped, copied or converted,
// and what the converted ones hold (character sets, the header, preferences, table groups, the
// list of menu bars, the forms still in the old layout).

#include "database/conversion/ConversionMenus.h"
#include "database/conversion/OldResourceContainer.h"
#include "database/conversion/VConversionResourceFilter.h"
#include "database/conversion/VDatabaseConverter2004.h"
#include "ConversionFixture.h"
#include "forms/menus/VMenuList.h"
#include "forms/menus/VTreeMenu.h"
#include "forms/menus/VTreeMenuItem.h"
#include "resources/ResourceSwapper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

using namespace ulmo;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Words(std::initializer_list<int> inWords)
{
	Bytes bytes;
	for (int w : inWords) {
		bytes.push_back(uint8_t(uint16_t(w) >> 8));
		bytes.push_back(uint8_t(w));
	}
	return bytes;
}

std::vector<int32_t> Longs(const Bytes& inBytes)
{
	std::vector<int32_t> values;
	VOldBytes bytes(inBytes);
	for (size_t at = 0; at + 4 <= inBytes.size(); at += 4)
		values.push_back(int32_t(bytes.Long(at)));
	return values;
}

ResType Type(const char* inCode)
{
	char four[5] = {};
	std::memcpy(four, inCode, 4);
	return MakeResType(four);
}

class ConversionResourceFilter : public ConversionFixture {
protected:
	void SetUp() override
	{
		ConversionFixture::SetUp();
		ASSERT_EQ(fContainer.Open(Write("invoices")), noErr);
		ASSERT_TRUE(fConverter.Load(fContainer));
	}
	// Filters one resource; fData holds what would be copied.
	bool Filter(const char* inType, int16_t inID, Bytes inData, VConversionResourceFilter* inFilter = nullptr)
	{
		VConversionResourceFilter own(fContainer, 18, 0, &fConverter);
		VConversionResourceFilter& filter = inFilter ? *inFilter : own;
		fData = std::move(inData);
		return filter.FilterResource(Type(inType), inID, false, fData, fOutType, fContinue);
	}

	VOldResourceContainer fContainer;
	VDatabaseConverter2004 fConverter;
	Bytes fData;
	ResType fOutType = 0;
	bool fContinue = false;
};

TEST_F(ConversionResourceFilter, DecidesByTypeAndID)
{
	struct Case {
		const char* fType;
		int16_t fID;
		size_t fSize;
		bool fCopied;
	} const kCases[] = {
		{ "comp", 1, 4, false }, { "comp", 2, 4, true }, { "FIQz", 200, 30, false }, { "mem!", 0, 4, false }, { "MEQz", 3, 4, false },
		{ "QzQz", 2, 4, false }, { "QzQz", 3, 4, false }, { "QzQz", 4, 4, true }, { "TRI2", -3, 2, false }, { "TRI2", 5, 2, true },
		{ "WNQz", 0, 32, false }, { "WNQz", 1, 32, true }, { "VLFG", -2, 1, false }, { "VLFG", 1, 1, true }, { "form", 512, 4, false },
		{ "PICT", 7, 10, true }, { "HEQz", 1, 4, true }, { "QTab", 1, 4, false }, { "Fixx", 1, 4, false }, { "fzzz", 1, 48, false },
		{ "fzzz", 1, 47, true }, { "lzzz", 1, 14, false }, { "mzzz", 1, 8, false }, { "mzzz", 1, 9, true }, { "ZZZZ", 1, 3, true },
	};
	for (const Case& c : kCases) {
		Bytes data(c.fSize, 0x11);
		EXPECT_EQ(Filter(c.fType, c.fID, data), c.fCopied) << c.fType << " " << c.fID;
		if (c.fCopied) {
			EXPECT_EQ(fData, data) << c.fType << " copied unchanged";
			EXPECT_EQ(fOutType, Type(c.fType));
		}
		EXPECT_TRUE(fContinue);
	}
	// The destination's refusal wins over every rule.
	VConversionResourceFilter filter(fContainer, 18, 0, &fConverter);
	Bytes data(4, 0);
	EXPECT_FALSE(filter.FilterResource(Type("PICT"), 7, true, data, fOutType, fContinue));
}

TEST_F(ConversionResourceFilter, ConvertsCharacterSetCodes)
{
	const std::pair<int, int> kCodes[] = { { 0, 1005 }, { 1, 1000 }, { 6, 103 }, { 12, 1014 }, { 4, 7 }, { 99, 7 } };
	for (const auto& [old, converted] : kCodes) {
		ASSERT_TRUE(Filter("cset", -1, Words({ 0, old })));
		EXPECT_EQ(Longs(fData), std::vector<int32_t>{ converted }) << old;
	}
	// Other ids and sizes stay as they are.
	EXPECT_TRUE(Filter("cset", -1, Words({ 4 })));
	EXPECT_EQ(fData, Words({ 4 }));
	EXPECT_TRUE(Filter("cset", 3, Words({ 0, 4 })));
	EXPECT_EQ(fData, Words({ 0, 4 }));
}

TEST_F(ConversionResourceFilter, TableGroupsListTablesWithTheirSubtables)
{
	// Table 1 (resource 200) has subtable 3; table 2 is resource 201.
	ASSERT_TRUE(Filter("#GRP", 0, Words({ 252, 1, 200, 2, 9, 23, 4, 24, 7, 8, 5, 77, 1, 201, -1 })));
	EXPECT_EQ(Longs(fData), (std::vector<int32_t>{ 251, 1, 1, 1, 3, 2, 9, 23, 4, 24, 8, 1, 2, -1 }));
	EXPECT_FALSE(Filter("#GRP", 0, Words({ 251, 1, 200, -1 }))) << "first word out of range";
	EXPECT_FALSE(Filter("#GRP", 0, Words({ 252, 1, 200 }))) << "no end";
	EXPECT_FALSE(Filter("#GRP", 0, Words({ 252, 24, 7 }))) << "operands past the end";
	// Without a converter (a companion resource file of its own) the groups stay as they are.
	VConversionResourceFilter alone(fContainer, 18, 0, nullptr);
	fData = Words({ 252, 1, 200, -1 });
	EXPECT_TRUE(alone.FilterResource(Type("#GRP"), 0, false, fData, fOutType, fContinue));
	EXPECT_EQ(fData, Words({ 252, 1, 200, -1 }));
}

TEST_F(ConversionResourceFilter, HeaderTakesTheCurrentLayoutWithSubtableEntries)
{
	const auto stored = fContainer.Get(Type("PRQz"), 0).Span();
	Bytes old(stored.begin(), stored.end());
	ASSERT_GE(old.size(), 78u);
	old[2] = 0x10 | 0x80; // bit 12 of the word, bit 7 of the byte; bit 9 clear
	old[6] = 0x33;
	old[71] = 0x44;
	old[74] = 1, old[77] = 4;
	old[64 + 14 + 10] = 0x12, old[64 + 14 + 11] = 0x34;
	VConversionResourceFilter filter(fContainer, 18, 16, &fConverter);
	ASSERT_TRUE(Filter("PRQz", 0, old, &filter));
	ASSERT_EQ(fData.size(), 3 * 24 + 94u);
	VOldBytes header(fData);
	EXPECT_EQ(header.Word(0), 4444);
	EXPECT_EQ(header.Word(2), 3) << "two tables and one subtable";
	EXPECT_EQ(header.Long(4), 24u);
	EXPECT_EQ(header.Long(8), 16u);
	EXPECT_EQ(header.Byte(64), 1);
	EXPECT_EQ(header.Byte(65), 1);
	EXPECT_EQ(header.Byte(66), 1);
	EXPECT_EQ(header.Byte(68), 0);
	EXPECT_EQ(header.Byte(72), 0x33);
	EXPECT_EQ(header.Byte(77), 0x44);
	EXPECT_EQ(header.Long(78), 0x01000004u);
	EXPECT_EQ(header.Long(94 + 12), 0x1234u);
	// Subtable 1's entry at n + 1 from its definition: the fixture's word 2 is 0.
	EXPECT_EQ(header.Long(94 + 48 + 12), 0u);
	// An old secondary version below 15 reads as 14; other ids are copied as they stand.
	VConversionResourceFilter older(fContainer, 18, 3, &fConverter);
	ASSERT_TRUE(Filter("PRQz", 0, old, &older));
	EXPECT_EQ(VOldBytes(fData).Long(8), 14u);
	EXPECT_TRUE(Filter("PRQz", 5, Bytes(10, 1)));
	EXPECT_EQ(fData, Bytes(10, 1));
}

TEST_F(ConversionResourceFilter, HeaderWhoseTableCountDisagreesStopsTheCopy)
{
	Bytes old(78, 0);
	old[1] = 5; // five tables; the catalog has two
	EXPECT_FALSE(Filter("PRQz", 0, old));
	EXPECT_FALSE(fContinue);
}

TEST_F(ConversionResourceFilter, PreferenceWordsBecomeSixteenLongs)
{
	ASSERT_TRUE(Filter("DBPR", 0, Words({ 3, -1, -2 })));
	std::vector<int32_t> expected(16, 0);
	expected[0] = 3, expected[2] = -2;
	EXPECT_EQ(Longs(fData), expected);
	ASSERT_TRUE(Filter("DBPR", 0, Bytes(40, 0x01)));
	EXPECT_EQ(fData.size(), 64u) << "words past 16 are left out";
}

TEST_F(ConversionResourceFilter, BarListKeepsTheFilledSlots)
{
	VConversionResourceFilter filter(fContainer, 18, 0, &fConverter);
	ASSERT_TRUE(Filter("LIBA", 1, Words({ 3, 5, -1, 7 }), &filter));
	EXPECT_EQ(Longs(fData), (std::vector<int32_t>{ 2, 5, 7 }));
	EXPECT_EQ(filter.GetBarPositions().at(7), 3);
	EXPECT_EQ(filter.GetBarPositions().at(5), 1);
	// A slot count past the data stops at the data.
	ASSERT_TRUE(Filter("LIBA", 1, Words({ 400, 9 }), &filter));
	EXPECT_EQ(Longs(fData), (std::vector<int32_t>{ 1, 9 }));
}

TEST_F(ConversionResourceFilter, CollectsWebTextsAndOldLayoutForms)
{
	VConversionResourceFilter filter(fContainer, 18, 0, &fConverter);
	Bytes path = { 9, 'W', 'e', 'b', 'F', 'o', 'l', 'd', 'e', 'r' };
	EXPECT_FALSE(Filter("path", 128, path, &filter));
	Bytes page = { 200, 'i', 'n', 'd', 'e', 'x' }; // a length past the data stops at the data
	EXPECT_FALSE(Filter("hmpg", 128, page, &filter));
	EXPECT_EQ(filter.GetWebFolders().at(128).ToUTF8(), "WebFolder");
	EXPECT_EQ(filter.GetHomePages().at(128).ToUTF8(), "index");

	EXPECT_TRUE(Filter("FOQz", 4, Bytes{ 'F', 'O', 'R', 'M', 0 }, &filter));
	EXPECT_TRUE(Filter("FOQz", 5, Bytes{ 'M', 'R', 'O', 'F', 0 }, &filter));
	EXPECT_TRUE(Filter("FOQz", 6, Bytes{ 1, 2, 3, 4, 5 }, &filter));
	EXPECT_TRUE(Filter("FOQz", 8, Bytes{ 'F', 'O' }, &filter));
	MacResourceFork target;
	filter.WriteOldLayoutFormList(target);
	ASSERT_EQ(target.fResources.size(), 1u);
	EXPECT_EQ(target.fResources[0].fType, Type("FOV5"));
	EXPECT_EQ(target.fResources[0].fID, 1);
	EXPECT_EQ(Longs(target.fResources[0].fData), (std::vector<int32_t>{ 6, 8 }));

	MacResourceFork untouched;
	VConversionResourceFilter(fContainer, 18, 0, &fConverter).WriteOldLayoutFormList(untouched);
	EXPECT_TRUE(untouched.fResources.empty());
}

TEST_F(ConversionResourceFilter, MenuAndValidationFlagsFollowTheOldResources)
{
	// The fixture has neither 'MNFG' nor 'VLFG': both flags set.
	VConversionResourceFilter filter(fContainer, 18, 0, &fConverter);
	EXPECT_TRUE(filter.GetMenuFlag());
	EXPECT_TRUE(filter.GetValidateFlag());
	MacResourceFork fork = fContainer.GetFork();
	SetForkResource(fork, Type("MNFG"), -2, Bytes{ 1 });
	SetForkResource(fork, Type("VLFG"), -2, Bytes{ 0 });
	VOldResourceContainer flagged;
	flagged.Adopt(std::move(fork));
	VConversionResourceFilter other(flagged, 18, 0, nullptr);
	EXPECT_FALSE(other.GetMenuFlag());
	EXPECT_TRUE(other.GetValidateFlag());
}

// An old menu of items (title, flags, standard action) as 'MENQ' holds them.
struct OldMenuItem {
	std::string fTitle;
	uint32_t fFlags;
	int16_t fAction;
};

Bytes OldMenu(const std::vector<OldMenuItem>& inItems, size_t inCut = 0)
{
	Bytes menu(24 + 86 * inItems.size(), 0);
	menu[1] = uint8_t(inItems.size());
	for (size_t i = 0; i < inItems.size(); ++i) {
		const size_t at = 24 + 86 * i;
		menu[at] = uint8_t(inItems[i].fTitle.size());
		std::copy(inItems[i].fTitle.begin(), inItems[i].fTitle.end(), menu.begin() + long(at + 1));
		for (int b = 0; b < 4; ++b)
			menu[at + 64 + size_t(b)] = uint8_t(inItems[i].fFlags >> (24 - 8 * b));
		menu[at + 74] = uint8_t(uint16_t(inItems[i].fAction) >> 8);
		menu[at + 75] = uint8_t(inItems[i].fAction);
	}
	menu.resize(menu.size() - inCut);
	return menu;
}

// The old bytes as the item fixes leave them: no menu layer to make trees of them.
class StWithoutMenuTrees {
public:
	StWithoutMenuTrees()
		: fPrevious(ConversionMenusSlot().Install(&fNone))
	{}
	~StWithoutMenuTrees() { ConversionMenusSlot().Install(fPrevious); }

private:
	VNoConversionMenus fNone;
	IConversionMenus* fPrevious;
};

TEST_F(ConversionResourceFilter, OldMenuItemsAreFixedBeforeTheyConvert)
{
	StWithoutMenuTrees oldBytes;
	MacResourceFork fork = fContainer.GetFork();
	SetForkResource(fork, Type("MNFG"), -2, Bytes{ 1 });
	SetForkResource(fork, Type("VLFG"), -2, Bytes{ 1 });
	VOldResourceContainer unflagged;
	unflagged.Adopt(std::move(fork));
	const std::vector<OldMenuItem> items = { { ":131,19", 0xFFFF, -3 }, { ":131,25", 0x5E, 2 }, { ":130,25", 0x40, 0 }, { ":131,18", 0, 0 }, { ":131,2x", 0, 0 },
		{ "Quit", 0x100, 4 } };
	struct Case {
		const char* fWhat;
		uint8_t fFormat;
		const VOldResourceContainer* fContainer;
		std::vector<OldMenuItem> fExpected;
	} const cases[] = {
		{ "format 14, both flags", 14, &fContainer,
			{ { ":131,20", 0xFFA1, 0 }, { ":131,27", 0, 2 }, { ":130,25", 0, 0 }, { ":131,18", 0, 0 }, { ":131,2x", 0, 0 }, { "Quit", 0x100, 4 } } },
		{ "format 14, no flags", 14, &unflagged,
			{ { ":131,20", 0xFFFF, 0 }, { ":131,27", 0x5E, 2 }, { ":130,25", 0x40, 0 }, { ":131,18", 0, 0 }, { ":131,2x", 0, 0 }, { "Quit", 0x100, 4 } } },
		{ "format 15, both flags", 15, &fContainer,
			{ { ":131,19", 0xFFA1, -3 }, { ":131,25", 0, 2 }, { ":130,25", 0, 0 }, { ":131,18", 0, 0 }, { ":131,2x", 0, 0 }, { "Quit", 0x100, 4 } } },
		{ "format 15, no flags", 15, &unflagged, items },
	};
	for (const Case& c : cases) {
		VConversionResourceFilter filter(*c.fContainer, c.fFormat, 0, &fConverter);
		fData = OldMenu(items);
		ASSERT_TRUE(filter.FilterResource(Type("MENQ"), 3, false, fData, fOutType, fContinue)) << c.fWhat;
		EXPECT_EQ(fData, OldMenu(c.fExpected)) << c.fWhat;
	}
	// Items past the data are left alone; the whole ones before them are fixed.
	VConversionResourceFilter filter(fContainer, 14, 0, &fConverter);
	fData = OldMenu({ { ":131,24", 0, 0 }, { ":131,30", 0, 0 } }, 1);
	ASSERT_TRUE(filter.FilterResource(Type("MENQ"), 3, false, fData, fOutType, fContinue));
	EXPECT_EQ(fData, OldMenu({ { ":131,25", 0, 0 }, { ":131,30", 0, 0 } }, 1));
}

Bytes OldBar(std::initializer_list<uint16_t> inMenus, uint16_t inNoEditMenu)
{
	Bytes bar(12, 0);
	bar[1] = uint8_t(inMenus.size());
	bar[5] = uint8_t(inNoEditMenu);
	for (uint16_t menu : inMenus)
		bar.insert(bar.end(), { 0, 0, uint8_t(menu >> 8), uint8_t(menu), 0, 0 });
	return bar;
}

VRefPtr<VTreeMenu> Tree(const Bytes& inBag)
{
	return LoadMenuFromStoredBytes(inBag.data(), inBag.size(), nullptr);
}

// Old menus and bars become menu trees in their bag form: every item's attributes from its
// record, the bar's items linked to its menus, its place in the old bar list kept.
TEST_F(ConversionResourceFilter, OldMenusAndBarsBecomeMenuTrees)
{
	Bytes menu = OldMenu({ { "Open", (1u << 15) | (1u << 13) | (1u << 10) | (1u << 8) | (1u << 7) | 1u, 12 }, { "-", 1u << 9, 0 } });
	menu[2] = 4;
	std::copy_n("File", 4, menu.begin() + 3);
	const size_t item = 24;
	menu[item + 32] = 7;
	std::copy_n("DoOpen!", 7, menu.begin() + long(item + 33));
	menu[item + 68] = 'O';
	menu[item + 71] = 3; // owner
	menu[item + 73] = 9; // access
	menu[item + 85] = 44; // toolbar icon
	VConversionResourceFilter filter(fContainer, 18, 0, &fConverter);
	ASSERT_TRUE(Filter("MENQ", 3, menu, &filter));
	ASSERT_TRUE(filter.ToProcessorOrder(Type("MENQ"), 3, fData));
	VRefPtr<VTreeMenu> tree = Tree(fData);
	ASSERT_TRUE(tree);
	EXPECT_EQ(tree->GetDistantID(), 3);
	EXPECT_EQ(tree->GetDistantName().ToUTF8(), "File");
	ASSERT_EQ(tree->CountItems(), 2);
	VRefPtr<VTreeMenuItem> open(tree->GetItem(1), false);
	VString text;
	open->GetMethodName(text);
	EXPECT_EQ(open->GetTitle().ToUTF8(), "Open");
	EXPECT_EQ(text.ToUTF8(), "DoOpen!");
	open->GetShortcutKey(text);
	EXPECT_EQ(text.ToUTF8(), "O");
	EXPECT_EQ(open->GetStandardActionCode(), 12);
	EXPECT_EQ(open->GetStyle(), 1 + 4) << "bold and underline";
	EXPECT_EQ(open->GetChecked(), 1);
	EXPECT_TRUE(open->IsEnabled());
	EXPECT_FALSE(open->IsSeparator());
	EXPECT_EQ(open->GetStartNewProcess(), 1);
	EXPECT_EQ(open->GetOwner(), 3);
	EXPECT_EQ(open->GetAccessGroup(), 15009) << "the old group, numbered as the menus load it";
	EXPECT_EQ(open->GetToolbarIconID(), 44);
	VRefPtr<VTreeMenuItem> line(tree->GetItem(2), false);
	EXPECT_TRUE(line->IsSeparator());
	EXPECT_FALSE(line->IsEnabled());

	// Bar 7 is third in the fixture's old list (5, -1, 7).
	ASSERT_TRUE(Filter("BAQz", 7, OldBar({ 3, 0, 8 }, 0), &filter));
	VRefPtr<VTreeMenu> bar = Tree(fData);
	ASSERT_TRUE(bar);
	EXPECT_EQ(bar->GetID(), 3);
	EXPECT_EQ(bar->GetResourceID(), 7);
	ASSERT_EQ(bar->CountItems(), 2) << "the entry of no menu makes no item";
	EXPECT_EQ(VRefPtr<VTreeMenuItem>(bar->GetItem(1), false)->GetDistantChildrenID(), 3);
	EXPECT_EQ(VRefPtr<VTreeMenuItem>(bar->GetItem(2), false)->GetDistantChildrenID(), 8);
}

// Bars of older formats get the Edit menu second, bars of format 14 marked at word 4 none; the
// bars changed are named in one alert.
TEST_F(ConversionResourceFilter, OlderBarsGetTheEditMenu)
{
	struct Case {
		const char* fWhat;
		uint8_t fFormat;
		uint16_t fNoEditMenu;
		bool fAdded;
	} const cases[] = {
		{ "format 13", 13, 1, true },
		{ "format 14 marked", 14, 1, false },
		{ "format 14 unmarked", 14, 0, true },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fWhat);
		fDialogs.fAlerts.clear();
		VConversionResourceFilter filter(fContainer, c.fFormat, 0, &fConverter);
		MacResourceFork fork;
		ASSERT_TRUE(Filter("LIBA", 1, Words({ 2, 5, 7 }), &filter));
		SetForkResource(fork, Type("LIBA"), 1, fData);
		ASSERT_TRUE(Filter("BAQz", 7, OldBar({ 3, 4 }, c.fNoEditMenu), &filter));
		SetForkResource(fork, Type("BAQz"), 7, fData);
		ASSERT_TRUE(Filter("BAQz", 5, OldBar({}, 0), &filter)) << "a bar of no menus gets none";
		SetForkResource(fork, Type("BAQz"), 5, fData);
		filter.AddAutomaticEditMenu(fork);
		VOldResourceContainer made;
		made.Adopt(std::move(fork));
		EXPECT_EQ(made.Has(Type("MENQ"), int16_t(kAutomaticEditMenuID)), c.fAdded);
		VRefPtr<VTreeMenu> bar = Tree(Bytes(made.Get(Type("BAQz"), 7).Span().begin(), made.Get(Type("BAQz"), 7).Span().end()));
		ASSERT_TRUE(bar);
		ASSERT_EQ(bar->CountItems(), c.fAdded ? 3 : 2);
		EXPECT_EQ(VRefPtr<VTreeMenuItem>(bar->GetItem(2), false)->GetDistantChildrenID(), c.fAdded ? 33000 : 4);
		EXPECT_EQ(Tree(Bytes(made.Get(Type("BAQz"), 5).Span().begin(), made.Get(Type("BAQz"), 5).Span().end()))->CountItems(), 0);
		ASSERT_EQ(fDialogs.fAlerts.size(), c.fAdded ? 1u : 0u);
		if (c.fAdded) {
			EXPECT_NE(fDialogs.fAlerts[0].find("(2)  "), std::string::npos) << fDialogs.fAlerts[0];
			VRefPtr<VTreeMenu> edit = Tree(Bytes(made.Get(Type("MENQ"), int16_t(kAutomaticEditMenuID)).Span().begin(), made.Get(Type("MENQ"), int16_t(kAutomaticEditMenuID)).Span().end()));
			ASSERT_TRUE(edit);
			ASSERT_EQ(edit->CountItems(), 9);
			VString action;
			VRefPtr<VTreeMenuItem>(edit->GetItem(3), false)->GetStandardActionName(action);
			EXPECT_EQ(action.ToUTF8(), "cut");
			EXPECT_TRUE(VRefPtr<VTreeMenuItem>(edit->GetItem(2), false)->IsSeparator());
		}
	}
}

// The old project method list takes the current layout in the processor's order at once: the
// copy leaves it as it is. Its flags read as the format wrote them.
TEST_F(ConversionResourceFilter, MethodListTakesTheCurrentLayout)
{
	Bytes entry(44, 0);
	entry[0] = 2;
	entry[1] = 'M';
	entry[2] = '1';
	const Bytes words = Words({ 7, 0x11, 0, 3, -1, 0 });
	std::copy(words.begin(), words.end(), entry.begin() + 32);
	for (uint8_t format : { uint8_t(14), uint8_t(18) }) {
		SCOPED_TRACE(int(format));
		VConversionResourceFilter filter(fContainer, format, 0, &fConverter);
		ASSERT_TRUE(Filter("TPQz", 0, entry, &filter));
		ASSERT_TRUE(filter.ToProcessorOrder(Type("TPQz"), 0, fData));
		ASSERT_EQ(fData.size(), 8u + 76u);
		EXPECT_EQ(Bytes(fData.begin(), fData.begin() + 8), (Bytes{ 0xFF, 0xFF, 0, 0, 1, 0, 0, 0 }));
		const uint8_t* method = fData.data() + 8;
		EXPECT_EQ(std::string(reinterpret_cast<const char*>(method), 3), "\x02M1");
		EXPECT_EQ(Bytes(method + 32, method + 44), (Bytes{ 7, 0, 0, 0, 3, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF })) << "code id, owner, access";
		EXPECT_EQ(method[44], 1) << "invisible";
		EXPECT_EQ(method[48], format > 14 ? 1 : 0) << "parenthesised from format 15 on";
	}
}

// Method code of the file's order comes out in the processor's: the signature, the statement
// count and each statement's header and tokens; malformed code is left as it was.
TEST_F(ConversionResourceFilter, MethodCodeComesInTheProcessorsOrder)
{
	VOldBytes stored = fContainer.Get(Type("CCQz"), 1);
	Bytes code(stored.Span().begin(), stored.Span().end());
	ASSERT_GT(code.size(), 30u);
	ASSERT_EQ(std::string(code.begin(), code.begin() + 6), "VERSIO");
	VConversionResourceFilter filter(fContainer, 18, 0, &fConverter);
	Bytes converted = code;
	ASSERT_TRUE(filter.ToProcessorOrder(Type("CCQz"), 1, converted));
	EXPECT_EQ(Bytes(converted.begin(), converted.begin() + 12), (Bytes{ 'E', 'V', 'S', 'R', 'O', 'I', 12, 0, 0xFE, 0xFF, code[11], code[10] }));
	const uint8_t* first = converted.data() + 12; // the first statement's header, then its tokens
	EXPECT_EQ(first[2] | (first[3] << 8), converted[10] + 256 * converted[11] - 18) << "its token length";
	EXPECT_EQ(first[16], 1) << "a command token";
	EXPECT_EQ(first[18] | (first[19] << 8), 667) << "its number in the processor's order";

	for (size_t cut : { size_t(0), size_t(9), size_t(11), code.size() / 2, code.size() - 1 }) {
		SCOPED_TRACE(cut);
		Bytes damaged(code.begin(), code.begin() + long(cut));
		const Bytes before = damaged;
		EXPECT_FALSE(SwapMethodCode(true, damaged.size(), damaged.data()));
		EXPECT_EQ(damaged, before);
	}
}

TEST_F(ConversionResourceFilter, ShortAndDamagedResourcesConvertWithinTheirBytes)
{
	// Every converted type over data of every length up to 40 bytes, all bytes 0xFF (counts at
	// their largest): nothing is read past the data and the results keep their own sizes.
	for (const char* type : { "cset", "PRQz", "DBPR", "#GRP", "LIBA", "path", "hmpg", "FOQz", "TPQz" }) {
		for (size_t size = 0; size <= 40; ++size) {
			Filter(type, type[0] == 'L' ? 1 : (type[0] == 'c' ? -1 : 0), Bytes(size, 0xFF));
			if (std::string(type) == "LIBA") {
				EXPECT_EQ(fData, Bytes(4, 0)) << "every slot empty, " << size;
			}
			if (std::string(type) == "DBPR") {
				EXPECT_EQ(fData.size(), 64u) << size;
			}
		}
	}
	// An old menu counting more items than it holds: only its whole items change.
	StWithoutMenuTrees oldBytes;
	VConversionResourceFilter older(fContainer, 14, 0, &fConverter);
	for (size_t size = 0; size <= 24 + 86 * 2 + 5; ++size) {
		Filter("MENQ", 3, Bytes(size, 0xFF), &older);
		ASSERT_EQ(fData.size(), size);
		const size_t whole = size < 24 ? 0 : (size - 24) / 86;
		EXPECT_EQ(Bytes(fData.begin() + long(std::min(size, 24 + 86 * whole)), fData.end()), Bytes(size - std::min(size, 24 + 86 * whole), 0xFF)) << size;
	}
}

} // namespace
