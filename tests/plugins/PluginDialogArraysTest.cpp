// A plug-in's dialog arrays, objects and end through the Unicode entry: elements set from 0 or
// appended, read by kind (bits of boolean arrays packed from the first byte), counted, deleted
// and searched; the list fillers' splitting of texts and text list resources; a running
// dialog's timer, objects and end.

#include "../app/MethodDatabase.h"
#include "../database/application/FormFakes.h"
#include "../forms/descriptions/JSONFormTestSupport.h"

#include "plugins/entry/InlineString.h"
#include "plugins/entry/PluginEntry.h"
#include "plugins/selectors/DialogListFillers.h"
#include "plugins/selectors/PluginDialogs.h"

#include "app/ProgramEntry.h"
#include "forms/context/VFormContext.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/dialogs/DialQzRec.h"
#include "forms/dialogs/DialogVariables.h"
#include "forms/entry/saisierec.h"
#include "forms/objects/VFormObject.h"
#include "forms/objects/VDragContext.h"
#include "forms/objects/VFormObject_Control.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "language/context/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "runtime/memory/MemHandles.h"
#include "runtime/text/MacText.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"
#include "widgets/hierlist/VTreeCommands.h"
#include "widgets/painters/VI_Manager.h"

#include "platform/base/VServiceSlot.h"
#include "platform/emulation/MacMenus.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPicture.h"
#include "platform/paint/VPictureCodec.h"
#include "platform/panes/VWindow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

using namespace ulmo;

namespace {

// A dialog a plug-in holds, over a test database's language context, its calls made as plug-in
// 1's.
class PluginDialogTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_TRUE(StartRuntime());
		fHost.BecomeHost();
		fPlugin = std::make_unique<VQzPluginContext>(1, fHost.GetTestContext());
		UnicodeParamBlock block{};
		ASSERT_EQ(Call(200, block), 0);
		fDialog = block.classic.long1;
		ASSERT_NE(FindPluginDialog(fDialog), nullptr);
	}
	void TearDown() override
	{
		UnicodeParamBlock block = Block("");
		EXPECT_EQ(Call(336, block), 0);
		EXPECT_EQ(FindPluginDialog(fDialog), nullptr);
		fPlugin.reset();
		fHost.StopBeingHost();
	}
	// A block for the dialog and the variable (uniText2, as a Unicode plug-in names it).
	UnicodeParamBlock Block(const char* inName, int32_t inIndex = 0) const
	{
		UnicodeParamBlock block{};
		block.classic.long1 = fDialog;
		block.classic.long2 = inIndex;
		for (size_t i = 0; inName[i] && i < 255; ++i)
			block.uniText2[i] = uint16_t(uint8_t(inName[i]));
		return block;
	}
	static int16_t Call(int32_t inSelector, UnicodeParamBlock& ioBlock)
	{
		(void)PluginCallbackUnicode(inSelector, &ioBlock);
		return ioBlock.classic.error;
	}
	// Selector inSelector on the variable with the index, `long3` and the real given.
	UnicodeParamBlock Run(int32_t inSelector, const char* inName, int32_t inIndex = 0, int32_t inLong3 = 0, double inReal = 0)
	{
		UnicodeParamBlock block = Block(inName, inIndex);
		block.classic.long3 = inLong3;
		SetBlockReal(block.classic, inReal);
		EXPECT_EQ(Call(inSelector, block), 0) << inSelector << " " << inName;
		return block;
	}
	void SetText(const char* inName, int32_t inIndex, const char* inText)
	{
		UnicodeParamBlock block = Block(inName, inIndex);
		for (size_t i = 0; inText[i]; ++i)
			block.uniText1[i] = uint16_t(uint8_t(inText[i]));
		EXPECT_EQ(Call(229, block), 0);
	}
	DialQzRec* Record() const { return FindPluginDialog(fDialog); }

	MethodDatabase fHost;
	std::unique_ptr<VQzPluginContext> fPlugin;
	int32_t fDialog = 0;
};

TEST_F(PluginDialogTest, ElementsAreSetFromZeroOrAppendedAndReadByKind)
{
	Run(239, "aLongs");
	Run(240, "aLongs", -1, 7); // appended: element 1
	Run(240, "aLongs", 0, 5); // element 0 set
	Run(240, "aLongs", 1, 8); // element 1 set
	Run(240, "aLongs", 9, 9); // beyond the size: appended as element 2
	EXPECT_EQ(Run(242, "aLongs").classic.long2, 2);
	Run(327, "aReals");
	Run(328, "aReals", -1, 0, 2.75);
	Run(331, "aTexts");
	SetText("aTexts", -1, "Ada");
	SetText("aTexts", 1, "Bob");
	SetText("aTexts", 7, "Cy");

	struct Read {
		int32_t fSelector;
		const char* fName;
		int32_t fIndex;
		double fExpected; // 219 in long3, 217 in the real
	};
	const Read reads[] = {
		{ 219, "aLongs", 0, 5 }, { 219, "aLongs", 1, 8 }, { 219, "aLongs", 2, 9 }, { 219, "aLongs", 3, 0 }, { 219, "aLongs", -1, 0 },
		{ 217, "aLongs", 2, 9 }, { 217, "aReals", 1, 2.75 }, { 219, "aReals", 1, 2 }, { 219, "aTexts", 1, 0 }, { 217, "vNone", 1, 0 },
	};
	for (const Read& read : reads) {
		const UnicodeParamBlock block = Run(read.fSelector, read.fName, read.fIndex, -99, -99);
		const double got = read.fSelector == 219 ? block.classic.long3 : GetBlockReal(block.classic);
		EXPECT_EQ(got, read.fExpected) << read.fSelector << " " << read.fName << "[" << read.fIndex << "]";
	}
	const std::pair<int32_t, const char*> texts[] = { { 1, "Bob" }, { 2, "Cy" }, { 3, "" }, { 0, "" } };
	for (const auto& [index, expected] : texts) {
		UnicodeParamBlock block = Run(218, "aTexts", index);
		EXPECT_EQ(GetUniText(block.uniText1).ToUTF8(), expected) << index;
	}
	EXPECT_EQ(Run(242, "aTexts").classic.long2, 2);
	EXPECT_EQ(Run(242, "vNone").classic.long2, 0);
	// 243 deletes `long3` elements from element `long2`.
	Run(243, "aLongs", 1, 1);
	EXPECT_EQ(Run(242, "aLongs").classic.long2, 1);
	EXPECT_EQ(Run(219, "aLongs", 1).classic.long3, 9);
	// Through the Unicode entry a string array is a text array.
	Run(228, "aStrings");
	SetText("aStrings", -1, "x");
	EXPECT_EQ(GetUniText(Run(218, "aStrings", 1).uniText1).ToUTF8(), "x");
}

// Texts come and go as uniStrings the plug-in gives back; a classic caller's handle is
// resized to the element's Mac characters.
TEST_F(PluginDialogTest, TextsAndElementsAsStringsAndHandles)
{
	UnicodeParamBlock block = Block("vNote");
	ASSERT_TRUE(FillInlineString(block.uniString, VString("crème brûlée")));
	EXPECT_EQ(Call(308, block), 0);
	ReleaseInlineString(block.uniString);
	block = Block("vNote");
	EXPECT_EQ(Call(309, block), 0);
	EXPECT_EQ(InlineStringToString(block.uniString).ToUTF8(), "crème brûlée");
	ReleaseInlineString(block.uniString);

	Run(331, "aTexts");
	SetText("aTexts", -1, "caf\xe9");
	block = Block("aTexts", 1);
	EXPECT_EQ(Call(333, block), 0);
	EXPECT_EQ(InlineStringToString(block.uniString).ToUTF8(), "café");
	ReleaseInlineString(block.uniString);
	for (const auto& [index, expected] : std::vector<std::pair<int32_t, std::string>>{ { 1, "caf\x8e" }, { 2, "" } }) {
		MemHandle handle = NewMemHandle(40);
		ASSERT_NE(handle, nullptr);
		ClassicParamBlock classic{};
		classic.long1 = fDialog;
		classic.long2 = index;
		classic.handle = handle;
		std::memcpy(classic.name, "aTexts", 7);
		(void)PluginCallbackClassic(333, &classic);
		EXPECT_EQ(classic.error, 0);
		EXPECT_EQ(std::string(*handle, size_t(GetMemHandleSize(handle))), expected) << index;
		DisposeMemHandle(handle);
	}
}

TEST_F(PluginDialogTest, PicturesAreThePluginsOwnOrNone)
{
	// A picture the plug-in made of PNG bytes (617).
	VRefPtr<VImage> image = VImage::CreateFilled(8, 8, VColor::FromRGB(0xFF0000));
	std::vector<uBYTE> png;
	ASSERT_EQ(VPictureCodec::GetPNGCodec().Encode(*image, png), 0);
	UnicodeParamBlock made{};
	made.pointer1 = png.data();
	made.classic.long1 = int32_t(png.size());
	ASSERT_EQ(Call(617, made), 0);
	void* owned = made.picture;
	ASSERT_NE(owned, nullptr);
	UnicodeParamBlock block = Block("vPicture");
	block.picture = owned;
	EXPECT_EQ(Call(213, block), 0);
	VPicture got;
	GetDialogVariablePicture(Record(), "vPicture", got);
	EXPECT_FALSE(got.IsEmpty());
	// An address the host did not give sets nothing; null clears.
	uint8_t foreign[64] = {};
	block.picture = foreign;
	EXPECT_EQ(Call(213, block), 0);
	GetDialogVariablePicture(Record(), "vPicture", got);
	EXPECT_FALSE(got.IsEmpty());
	block.picture = nullptr;
	EXPECT_EQ(Call(213, block), 0);
	GetDialogVariablePicture(Record(), "vPicture", got);
	EXPECT_TRUE(got.IsEmpty());
	made.picture = owned;
	EXPECT_EQ(Call(620, made), 0);
}

TEST_F(PluginDialogTest, BooleanElementsArePackedBitsFromTheFirstByte)
{
	Run(589, "aFlags");
	for (int32_t element = 1; element <= 10; ++element) {
		UnicodeParamBlock block = Block("aFlags", -1);
		block.classic.byte3 = element == 9 ? 1 : 0;
		EXPECT_EQ(Call(590, block), 0);
	}
	for (int32_t element = 0; element <= 11; ++element)
		EXPECT_EQ(Run(594, "aFlags", element, -1).classic.long3, element == 9 ? 1 : 0) << element;
	// Element 9 is bit 1 of the second byte.
	StLanguageValue cell;
	ASSERT_TRUE(GetDialogVariableValue(Record(), "aFlags", *cell));
	ASSERT_EQ(cell->fKind, lkBooleanArray);
	MemHandle bits = GetArrayHandle(*cell);
	ASSERT_NE(bits, nullptr);
	EXPECT_EQ(uint8_t((*bits)[0]), 0);
	EXPECT_EQ(uint8_t((*bits)[1]), 0x02);
	// Element 0 is set in place, any other index outside appends.
	UnicodeParamBlock block = Block("aFlags", 0);
	block.classic.byte3 = 1;
	EXPECT_EQ(Call(590, block), 0);
	EXPECT_EQ(Run(594, "aFlags", 0).classic.long3, 1);
	EXPECT_EQ(Run(242, "aFlags").classic.long2, 10);
}

TEST_F(PluginDialogTest, SearchesStartAtOneAndAnswerMinusOneBeyond)
{
	Run(239, "aLongs");
	for (int32_t value : { 4, 9, 4 })
		Run(240, "aLongs", -1, value);
	Run(240, "aLongs", 0, 6); // element 0 is never searched
	Run(327, "aReals");
	for (double value : { 1.5, 2.0 })
		Run(328, "aReals", -1, 0, value);
	Run(331, "aTexts");
	for (const char* text : { "Ada", "Bob", "Ada" })
		SetText("aTexts", -1, text);

	struct Search {
		int32_t fSelector;
		const char* fName;
		int32_t fStart;
		int32_t fLong; // 398
		double fReal; // 399
		const char* fText; // 516
		int32_t fExpected;
	};
	const Search searches[] = {
		{ 398, "aLongs", 0, 4, 0, "", 1 }, { 398, "aLongs", -5, 9, 0, "", 2 }, { 398, "aLongs", 2, 4, 0, "", 3 },
		{ 398, "aLongs", 4, 4, 0, "", -1 }, { 398, "aLongs", 1, 6, 0, "", -1 }, { 398, "aTexts", 1, 4, 0, "", -1 },
		{ 399, "aReals", 1, 0, 2.0, "", 2 }, { 399, "aReals", 1, 0, 1.25, "", -1 }, { 399, "aLongs", 1, 0, 9.5, "", 2 },
		{ 516, "aTexts", 2, 0, 0, "Ada", 3 }, { 516, "aTexts", 0, 0, 0, "Bob", 2 }, { 516, "aTexts", 4, 0, 0, "Ada", -1 },
		{ 516, "aLongs", 1, 0, 0, "4", -1 },
	};
	for (const Search& search : searches) {
		UnicodeParamBlock block = Block(search.fName, search.fStart);
		block.classic.long5 = search.fLong;
		SetBlockReal(block.classic, search.fReal);
		for (size_t i = 0; search.fText[i]; ++i)
			block.uniText1[i] = uint16_t(search.fText[i]);
		EXPECT_EQ(Call(search.fSelector, block), 0);
		EXPECT_EQ(block.classic.long2, search.fExpected) << search.fSelector << " " << search.fName << " from " << search.fStart;
	}
}

// 553 sorts arrays of the dialog as 518 sorts the caller's, by the dialog's variables; a
// dialog there is not gives -1, a name the dialog does not know 52.
TEST_F(PluginDialogTest, ArraysSortInStepInTheDialogsContext)
{
	Run(239, "aLongs");
	for (int32_t value : { 3, 1, 2 })
		Run(240, "aLongs", -1, value);
	Run(331, "aTexts");
	for (const char* text : { "c", "a", "b" })
		SetText("aTexts", -1, text);

	struct SortCall {
		ClassicParamBlock fBlock;
		QzArraySortEntry fEntries[2];
	};
	const auto sort = [](int32_t inDialog, const char* inKey, const char* inCarried) {
		SortCall call{};
		call.fBlock.long1 = inDialog;
		call.fBlock.tailCount = 2;
		const std::pair<const char*, uint8_t> entries[] = { { inKey, uint8_t('>') }, { inCarried, uint8_t(0) } };
		for (size_t i = 0; i < 2; ++i) {
			QzArraySortEntry& entry = call.fEntries[i];
			entry.name[0] = uint8_t(std::strlen(entries[i].first));
			std::memcpy(entry.name + 1, entries[i].first, entry.name[0]);
			entry.order = entries[i].second;
			entry.scope = 1;
		}
		(void)PluginCallbackClassic(553, &call.fBlock);
		return call.fBlock.error;
	};
	const auto joined = [this] {
		std::string text;
		for (int32_t i = 1; i <= 3; ++i)
			text += std::to_string(Run(219, "aLongs", i).classic.long3) + GetUniText(Run(218, "aTexts", i).uniText1).ToUTF8();
		return text;
	};
	EXPECT_EQ(sort(fDialog + 1000, "aLongs", "aTexts"), -1);
	EXPECT_EQ(sort(fDialog, "aLongs", "aMissing"), 52);
	EXPECT_EQ(joined(), "3c1a2b");
	ASSERT_EQ(sort(fDialog, "aLongs", "aTexts"), 0);
	EXPECT_EQ(joined(), "1a2b3c");
}

// A dialog's variables are its own: the calling process's are not the dialog's, a dialog's
// writes leave the process's alone, and two dialogs of one process keep theirs apart.
TEST_F(PluginDialogTest, ADialogsVariablesAreNeitherTheProcesssNorAnotherDialogs)
{
	// The caller's process variables, read and written as a dialog over its context would.
	std::unique_ptr<DialQzRec> process(CreateDialogRecord(nullptr, fHost.GetTestContext()));
	SetDialogVariableString(process.get(), "vName", VString("process"));
	SetDialogVariableLong(process.get(), "vOnlyProcess", 7);
	const auto setText = [this](int32_t inDialog, const char* inName, const char* inText) {
		UnicodeParamBlock block = Block(inName);
		block.classic.long1 = inDialog;
		for (size_t i = 0; inText[i]; ++i)
			block.uniText1[i] = uint16_t(uint8_t(inText[i]));
		EXPECT_EQ(Call(212, block), 0);
	};
	const auto getText = [this](int32_t inDialog, const char* inName) {
		UnicodeParamBlock block = Block(inName);
		block.classic.long1 = inDialog;
		EXPECT_EQ(Call(211, block), 0);
		return GetUniText(block.uniText1).ToUTF8();
	};
	EXPECT_EQ(getText(fDialog, "vName"), "") << "the process's variable is not the dialog's";
	EXPECT_EQ(Run(447, "vOnlyProcess").classic.byte1, 0);
	setText(fDialog, "vName", "dialog");
	EXPECT_EQ(getText(fDialog, "vName"), "dialog");
	VString name;
	GetDialogVariableString(process.get(), "vName", name);
	EXPECT_EQ(name.ToUTF8(), "process") << "the dialog's write left the process's variable";

	UnicodeParamBlock made{};
	ASSERT_EQ(Call(200, made), 0);
	const int32_t other = made.classic.long1;
	ASSERT_NE(other, fDialog);
	EXPECT_EQ(getText(other, "vName"), "");
	setText(other, "vName", "other");
	EXPECT_EQ(getText(fDialog, "vName"), "dialog");
	UnicodeParamBlock closing{};
	closing.classic.long1 = other;
	EXPECT_EQ(Call(336, closing), 0);
}

TEST(PluginDialogFillers, TextsSplitByMode)
{
	const std::string longLine(300, 'x');
	struct Case {
		const char* fName;
		std::string fText;
		int32_t fMode;
		std::vector<std::string> fExpected;
	};
	const Case cases[] = {
		{ "a long line goes on", longLine, 0, { std::string(255, 'x'), std::string(45, 'x') } },
		{ "lines, controls passed over", "ab\r\r\n\tcd\re", 0, { "ab", "cd", "e" } },
		{ "up to the tab", "a\tb\rc\td\r", 1, { "a", "c" } },
		{ "columns of every line", "a\tb\rc\td", 2, { "a\tc\t", "b\td\t" } },
		{ "a column cut at 255", longLine + "\t\r" + longLine, 2, { std::string(255, 'x'), "\t\t" } },
		{ "columns of the first line", "a\tb\tc\rd\te", 3, { "a", "b", "c" } },
		{ "an unknown mode", "a\rb", 4, {} },
		{ "an empty text", "", 2, {} },
	};
	for (const Case& c : cases)
		EXPECT_EQ(SplitTextLines(c.fText.data(), c.fText.size(), c.fMode), c.fExpected) << c.fName;
	EXPECT_TRUE(SplitTextLines(nullptr, 12, 0).empty());
}

TEST(PluginDialogFillers, TextListResourcesStopAtAnUnendedString)
{
	struct Case {
		const char* fName;
		std::string fData;
		std::vector<std::string> fExpected;
	};
	using namespace std::string_literals;
	const Case cases[] = {
		{ "two strings", "\0\2one\0two\0"s, { "one", "two" } },
		{ "the count holds", "\0\1one\0two\0"s, { "one" } },
		{ "the last one unended", "\0\3one\0two\0thr"s, { "one", "two" } },
		{ "a count of 256", "\1\0a\0"s, { "a" } },
		{ "no count", "\0"s, {} },
	};
	for (const Case& c : cases)
		EXPECT_EQ(ReadTextListResource(c.fData.data(), c.fData.size()), c.fExpected) << c.fName;
}

// Through the Unicode entry the text comes in uniString, handed to the filler as a handle.
TEST_F(PluginDialogTest, ATextFillsATextArray)
{
	const VString text("one\ttwo\rthrée\tfour\r");
	for (const auto& [mode, expected] : std::vector<std::pair<int32_t, std::vector<std::string>>>{ { 1, { "one", "thrée" } }, { 2, { "one\tthrée\t", "two\tfour\t" } } }) {
		UnicodeParamBlock block = Block("aLines", mode);
		ASSERT_TRUE(FillInlineString(block.uniString, text));
		// The call gives the block back with an empty record: the plug-in's reference is the
		// record it filled.
		const QzInlineString filled = block.uniString;
		EXPECT_EQ(Call(241, block), 0);
		ReleaseInlineString(filled);
		ASSERT_EQ(Run(242, "aLines").classic.long2, int32_t(expected.size())) << mode;
		for (size_t i = 0; i < expected.size(); ++i)
			EXPECT_EQ(GetUniText(Run(218, "aLines", int32_t(i + 1)).uniText1).ToUTF8(), expected[i]) << mode;
	}
	// A resource type other than 'STR#', 'TXT#' and 'MENU' leaves the variable as it was.
	UnicodeParamBlock block = Block("aLines", int32_t(MakeOsType("PICT")));
	block.classic.long3 = 128;
	EXPECT_EQ(Call(223, block), 0);
	EXPECT_EQ(Run(242, "aLines").classic.long2, 2);
}

// 223 with 'MENU' fills a text array with the items of the menu the current menu list holds;
// a menu neither the list nor the program's menu resources have gives an empty array.
TEST_F(PluginDialogTest, AMenusItemsFillATextArray)
{
	Handle saved = GetMenuList();
	Handle list = NewMenuList();
	ASSERT_NE(list, nullptr);
	SetMenuList(list);
	MenuHandle menu = NewMenu(1234, VString("Plug"));
	AppendMenu(menu, VString("Alpha;(Beta;-"));
	InsertMenu(menu, 0);
	for (const auto& [number, expected] : std::vector<std::pair<int32_t, std::vector<std::string>>>{ { 1234, { "Alpha", "Beta", "-" } }, { 31999, {} } }) {
		UnicodeParamBlock block = Block("aItems", int32_t(MakeOsType("MENU")));
		block.classic.long3 = number;
		EXPECT_EQ(Call(223, block), 0);
		EXPECT_TRUE(IsDialogArray(Record(), "aItems")) << number;
		ASSERT_EQ(Run(242, "aItems").classic.long2, int32_t(expected.size())) << number;
		for (size_t i = 0; i < expected.size(); ++i)
			EXPECT_EQ(GetUniText(Run(218, "aItems", int32_t(i + 1)).uniText1).ToUTF8(), expected[i]) << number;
	}
	SetMenuList(saved);
	DisposeMenu(menu);
	DisposeMemHandle(list);
}

// 205 and 206: a value of any kind between a variable and the plug-in's cell, in the form of
// the caller's entry (Unicode texts through the Unicode entry, Mac texts through the classic
// one); 206 leaves the plug-in's cell as it was, and a name the dialog does not know reads as
// an undefined value.
TEST_F(PluginDialogTest, ValuesOfAnyKindGoBetweenTheCellAndTheVariable)
{
	const auto classic = [this](int32_t inSelector, const char* inName, LanguageValue& ioCell) {
		ClassicParamBlock block{};
		block.long1 = fDialog;
		block.handle = &ioCell;
		std::memcpy(block.name, inName, std::strlen(inName) + 1);
		(void)PluginCallbackClassic(inSelector, &block);
		return block.error;
	};
	// The Unicode entry names the variable in uniText2 for 205, in uniText1 for 206.
	const auto unicode = [this](int32_t inSelector, const char* inName, LanguageValue& ioCell) {
		UnicodeParamBlock block = Block(inSelector == 205 ? inName : "");
		for (size_t i = 0; inSelector == 206 && inName[i]; ++i)
			block.uniText1[i] = uint16_t(uint8_t(inName[i]));
		block.classic.handle = &ioCell;
		return Call(inSelector, block);
	};
	const auto text = [](const LanguageValue& inCell) {
		VString got;
		EXPECT_TRUE(LanguageValueToString(inCell, got));
		return got.ToUTF8();
	};

	StLanguageValue given;
	SetLanguageValueFromString(VString("crème"), given.Get());
	ASSERT_EQ(given->fKind, lkUnicodeText);
	EXPECT_EQ(unicode(206, "vText", given.Get()), 0);
	VString stored;
	GetDialogVariableString(Record(), "vText", stored);
	EXPECT_EQ(stored.ToUTF8(), "crème");
	EXPECT_EQ(given->fKind, lkUnicodeText);
	EXPECT_EQ(text(given.Get()), "crème") << "the plug-in's cell is left as it was";

	struct Read {
		bool fClassic;
		uBYTE fKind;
	};
	for (const Read& read : { Read{ false, lkUnicodeText }, Read{ true, lkTextHandle } }) {
		StLanguageValue cell;
		EXPECT_EQ(read.fClassic ? classic(205, "vText", cell.Get()) : unicode(205, "vText", cell.Get()), 0);
		EXPECT_EQ(cell->fKind, read.fKind) << read.fClassic;
		EXPECT_EQ(text(cell.Get()), "crème") << read.fClassic;
	}

	// A classic caller's Mac text goes in as text.
	StLanguageValue mac;
	SetLanguageValueFromString(VString("café"), mac.Get());
	ASSERT_EQ(ConvertLanguageValueTextForm(mac.Get(), false, true, nullptr), 0);
	ASSERT_EQ(mac->fKind, lkTextHandle);
	EXPECT_EQ(classic(206, "vMac", mac.Get()), 0);
	GetDialogVariableString(Record(), "vMac", stored);
	EXPECT_EQ(stored.ToUTF8(), "café");
	EXPECT_EQ(mac->fKind, lkTextHandle);

	// Numbers keep their kind both ways.
	StLanguageValue real;
	real->fKind = lkReal;
	CellSet<double>(&real.Get(), kValueOffset, 2.5);
	EXPECT_EQ(classic(206, "vReal", real.Get()), 0);
	Real value = 0;
	GetDialogVariableReal(Record(), "vReal", value);
	EXPECT_EQ(value, 2.5);
	StLanguageValue back;
	EXPECT_EQ(unicode(205, "vReal", back.Get()), 0);
	EXPECT_EQ(back->fKind, lkReal);
	EXPECT_EQ(CellGet<double>(&back.Get(), kValueOffset), 2.5);

	// An unknown name reads as undefined; a number naming no dialog leaves the cell.
	for (bool viaClassic : { false, true }) {
		StLanguageValue cell;
		cell->fKind = lkReal;
		EXPECT_EQ(viaClassic ? classic(205, "vNone", cell.Get()) : unicode(205, "vNone", cell.Get()), 0);
		EXPECT_EQ(cell->fKind, lkUndefined) << viaClassic;
	}
	ClassicParamBlock block{};
	block.long1 = fDialog + 1000;
	block.handle = &back.Get();
	std::memcpy(block.name, "vReal", 6);
	(void)PluginCallbackClassic(205, &block);
	EXPECT_EQ(block.error, -1);
	EXPECT_EQ(back->fKind, lkReal);
}

// 247: a picture array of the library's pictures whose numbers the handle holds, no more than
// it holds; a number the library lacks is passed over.
TEST_F(PluginDialogTest, APictureArrayOfTheLibrarysNumbers)
{
	formtest::MenusWithPictures menus;
	StServiceInstaller<IMenuServices> installed(MenuServicesSlot(), &menus);
	menus.fLibrary.fPictures = { { 1, 2, 3 }, { 4, 5 } }; // numbers 101 and 102
	const uWORD numbers[] = { 102, 7, 101 };
	MemHandle handle = NewMemHandle(sizeof numbers);
	ASSERT_NE(handle, nullptr);
	std::memcpy(*handle, numbers, sizeof numbers);
	struct Case {
		int32_t fCount;
		int32_t fElements;
		size_t fFirstSize;
	};
	const Case cases[] = { { 3, 2, 2 }, { 9, 2, 2 }, { 1, 1, 2 }, { 0, 0, 0 }, { -4, 0, 0 } };
	for (const Case& c : cases) {
		UnicodeParamBlock block = Block("aIcons", c.fCount);
		block.classic.handle = handle;
		EXPECT_EQ(Call(247, block), 0);
		EXPECT_TRUE(IsDialogArray(Record(), "aIcons")) << c.fCount;
		EXPECT_EQ(CountDialogArrayElements(Record(), "aIcons"), c.fElements) << c.fCount;
		StLanguageValue cell;
		ASSERT_TRUE(GetDialogVariableValue(Record(), "aIcons", cell.Get()));
		EXPECT_EQ(cell->fKind, lkPictureArray) << c.fCount;
	}
	DisposeMemHandle(handle);
}

// 517, 528 and 529 on the hierarchical list whose reference a variable holds: its items, its
// selected position, and the position selected; a variable holding no list gives 0.
TEST_F(PluginDialogTest, TheListAVariableHolds)
{
	VTreeCommands* lists = fHost.GetTestContext()->GetTreeCommands();
	ASSERT_NE(lists, nullptr);
	const int32_t list = lists->NewList(&fHost);
	for (const char* text : { "one", "two", "three" })
		ASSERT_TRUE(lists->AppendItem(list, VString(text), 0, 0, false));
	SetDialogVariableLong(Record(), "hList", list);
	const auto run = [this](int32_t inSelector, const char* inName, int32_t inLong2) {
		UnicodeParamBlock block = Block(inName, inLong2);
		EXPECT_EQ(Call(inSelector, block), 0) << inSelector;
		return block.classic.long2;
	};
	EXPECT_EQ(run(517, "hList", -1), 3);
	EXPECT_EQ(run(528, "hList", -1), 0) << "nothing selected";
	(void)run(529, "hList", 2);
	EXPECT_EQ(run(528, "hList", -1), 2);
	(void)run(529, "hList", 3);
	EXPECT_EQ(run(528, "hList", -1), 3);
	EXPECT_EQ(run(517, "vNone", -1), 0);
	EXPECT_EQ(run(528, "vNone", -1), 0);
}

// 258 keeps a word with the dialog and 259 gives it back; a number that names no dialog (0
// among them) keeps none and gives 0; closing the dialog forgets its word.
TEST_F(PluginDialogTest, AWordKeptWithTheDialog)
{
	const auto word = [](int32_t inSelector, int32_t inDialog, int32_t inValue) {
		ClassicParamBlock block{};
		block.long1 = inDialog;
		block.long2 = inValue;
		(void)PluginCallbackClassic(inSelector, &block);
		EXPECT_EQ(block.error, 0) << inSelector;
		return block.long2;
	};
	EXPECT_EQ(word(259, fDialog, -1), 0);
	(void)word(258, fDialog, 77);
	EXPECT_EQ(word(259, fDialog, -1), 77);
	(void)word(258, fDialog + 1000, 5);
	EXPECT_EQ(word(259, fDialog + 1000, -1), 0);
	(void)word(258, 0, 5);
	EXPECT_EQ(word(259, 0, -1), 0);

	ClassicParamBlock made{};
	(void)PluginCallbackClassic(200, &made);
	(void)word(258, made.long1, 9);
	EXPECT_EQ(word(259, made.long1, -1), 9);
	(void)PluginCallbackClassic(336, &made);
	EXPECT_EQ(word(259, made.long1, -1), 0);
	EXPECT_EQ(word(259, fDialog, -1), 77);
}

// A classic plug-in drives the dialog's variables through the classic entry: the name as the
// NUL-terminated `name`, texts as Pascal `text` in Mac characters or as Mac handles.
TEST_F(PluginDialogTest, ClassicPluginsReachTheVariables)
{
	const auto call = [this](int32_t inSelector, const char* inName, const std::function<void(ClassicParamBlock&)>& inFill) {
		ClassicParamBlock block{};
		block.long1 = fDialog;
		std::memcpy(block.name, inName, std::strlen(inName) + 1);
		if (inFill)
			inFill(block);
		(void)PluginCallbackClassic(inSelector, &block);
		EXPECT_EQ(block.error, 0) << inSelector;
		return block;
	};
	(void)call(208, "vCount", [](ClassicParamBlock& ioBlock) { ioBlock.long5 = 41; });
	EXPECT_EQ(call(207, "vCount", {}).long5, 41);
	(void)call(210, "vReal", [](ClassicParamBlock& ioBlock) { SetBlockReal(ioBlock, 1.5); });
	EXPECT_EQ(GetBlockReal(call(209, "vReal", {})), 1.5);
	EXPECT_EQ(call(447, "vCount", {}).byte1, 1);
	EXPECT_EQ(call(447, "vNone", {}).byte1, 0);

	// 212 takes the Pascal text, 211 gives it back.
	(void)call(212, "vName", [](ClassicParamBlock& ioBlock) {
		ioBlock.text[0] = 4;
		std::memcpy(ioBlock.text + 1, "caf\x8e", 4);
	});
	VString stored;
	GetDialogVariableString(Record(), "vName", stored);
	EXPECT_EQ(stored.ToUTF8(), "café");
	const ClassicParamBlock read = call(211, "vName", {});
	EXPECT_EQ(std::string(reinterpret_cast<const char*>(read.text) + 1, read.text[0]), "caf\x8e");

	// 308 takes the text of a Mac handle (and disposes of it), 309 gives a new one.
	MemHandle given = NewMemHandle(5);
	ASSERT_NE(given, nullptr);
	std::memcpy(*given, "cr\x8fme", 5);
	(void)call(308, "vNote", [given](ClassicParamBlock& ioBlock) { ioBlock.handle = given; });
	GetDialogVariableString(Record(), "vNote", stored);
	EXPECT_EQ(stored.ToUTF8(), "crème");
	auto made = static_cast<MemHandle>(call(309, "vNote", {}).handle);
	ASSERT_NE(made, nullptr);
	EXPECT_EQ(std::string(*made, size_t(GetMemHandleSize(made))), "cr\x8fme");
	DisposeMemHandle(made);
}

// The classic entry reaches the arrays, lists and objects of its dialog as the Unicode one does:
// each selector with its classic slots (Pascal texts of Mac characters, Mac handles).
TEST_F(PluginDialogTest, ClassicPluginsReachTheArraysAndLists)
{
	const auto call = [this](int32_t inSelector, const char* inName, const std::function<void(ClassicParamBlock&)>& inFill) {
		ClassicParamBlock block{};
		block.long1 = fDialog;
		std::memcpy(block.name, inName, std::strlen(inName) + 1);
		if (inFill)
			inFill(block);
		(void)PluginCallbackClassic(inSelector, &block);
		EXPECT_EQ(block.error, 0) << inSelector;
		return block;
	};
	const auto kindOf = [this](const char* inName) {
		StLanguageValue cell;
		return GetDialogVariableValue(Record(), inName, cell.Get()) ? int(cell->fKind) : -1;
	};
	const auto size = [&call](const char* inName) { return call(242, inName, {}).long2; };
	const auto element = [](int32_t inIndex) { return [inIndex](ClassicParamBlock& ioBlock) { ioBlock.long2 = inIndex; }; };

	(void)call(239, "aLongs", {});
	EXPECT_EQ(kindOf("aLongs"), int(lkLongArray));
	(void)call(240, "aLongs", [](ClassicParamBlock& ioBlock) { ioBlock.long2 = -1; ioBlock.long3 = 42; });
	EXPECT_EQ(call(219, "aLongs", element(1)).long3, 42);

	(void)call(228, "aStrings", {});
	EXPECT_TRUE(IsDialogArray(Record(), "aStrings"));
	(void)call(229, "aStrings", [](ClassicParamBlock& ioBlock) {
		ioBlock.long2 = -1;
		ioBlock.text[0] = 4;
		std::memcpy(ioBlock.text + 1, "caf\x8e", 4);
	});
	const ClassicParamBlock string = call(218, "aStrings", element(1));
	EXPECT_EQ(std::string(reinterpret_cast<const char*>(string.text) + 1, string.text[0]), "caf\x8e");

	(void)call(331, "aTexts", {});
	EXPECT_EQ(kindOf("aTexts"), int(lkUnicodeTextArray));
	MemHandle text = NewMemHandle(5);
	ASSERT_NE(text, nullptr);
	std::memcpy(*text, "cr\x8fme", 5);
	(void)call(332, "aTexts", [text](ClassicParamBlock& ioBlock) { ioBlock.long2 = -1; ioBlock.handle = text; });
	DisposeMemHandle(text);
	EXPECT_EQ(size("aTexts"), 1);
	VString read;
	GetDialogArrayElementString(Record(), "aTexts", 1, read);
	EXPECT_EQ(read.ToUTF8(), "crème");

	// A Mac picture's handle appends its picture; none appends nothing.
	std::ifstream in(std::string(QZ_FIXTURES_DIR) + "/pictures/rows64.pict", std::ios::binary);
	const std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	ASSERT_GT(file.size(), 512u);
	MemHandle pict = NewMemHandle(int32_t(file.size() - 512));
	ASSERT_NE(pict, nullptr);
	std::memcpy(*pict, file.data() + 512, file.size() - 512);
	(void)call(245, "aPictures", {});
	(void)call(246, "aPictures", [](ClassicParamBlock& ioBlock) { ioBlock.long2 = -1; });
	EXPECT_EQ(size("aPictures"), 0);
	(void)call(246, "aPictures", [pict](ClassicParamBlock& ioBlock) { ioBlock.long2 = -1; ioBlock.handle = pict; });
	EXPECT_EQ(size("aPictures"), 1);
	(void)call(213, "vPicture", [](ClassicParamBlock&) {});
	VPicture picture;
	GetDialogVariablePicture(Record(), "vPicture", picture);
	EXPECT_TRUE(picture.IsEmpty()) << "no handle: nothing";
	(void)call(213, "vPicture", [pict](ClassicParamBlock& ioBlock) { ioBlock.handle = pict; });
	GetDialogVariablePicture(Record(), "vPicture", picture);
	EXPECT_FALSE(picture.IsEmpty());
	DisposeMemHandle(pict);

	// A list of the tables and fields (none here), its items counted.
	(void)call(235, "hList", {});
	VTreeCommands* lists = fHost.GetTestContext()->GetTreeCommands();
	ASSERT_NE(lists, nullptr);
	EXPECT_NE(lists->FindList(GetDialogVariableLong(Record(), "hList")), nullptr);
	EXPECT_EQ(call(517, "hList", {}).long2, 0);
}

// A record whose form runs in a data-entry context of the test's.
class RunningRecord : public DialQzRec {
public:
	RunningRecord(VDBLanguageContext* inContext, saisierec* inEntry)
		: DialQzRec(nullptr, inContext)
	{
		SetRunEntry(inEntry);
	}
};

const char* const kTimedForm = R"({"events": ["onTimer"], "pages": [{"objects": {
	"vName": {"type": "input", "dataSource": "vName", "left": 10, "top": 10, "width": 200, "height": 20},
	"bOne": {"type": "button", "text": "One", "left": 10, "top": 40, "width": 60, "height": 20},
	"bTwo": {"type": "button", "text": "Two", "left": 80, "top": 40, "width": 60, "height": 20}}}]})";

class RunningPluginDialogTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_TRUE(StartRuntime());
		fHost.BecomeHost();
		fPlugin = std::make_unique<VQzPluginContext>(1, fHost.GetTestContext());
		RegisterJSONFormObjectReaders();
		VI_Manager::Create();
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "timed", nullptr, ParseObject(fFormText).Get()));
		fInfo.Adopt(fJSONForm->MakeFormInfo(0));
		ASSERT_TRUE(fInfo);
		fContext = std::make_unique<VFormContext>(&fHost, fHost.GetTestContext(), nullptr, false);
		fEntry = std::make_unique<saisierec>(fContext.get());
		ASSERT_TRUE(fContext->LoadForm(*fInfo, VString(), true, false, 0));
		fContext->SetCurrentPage(1);
		fEntry->StartEntry();
		fRecord = std::make_unique<RunningRecord>(fHost.GetTestContext(), fEntry.get());
		fDialog = KeepPluginDialog(fRecord.get());
	}
	void TearDown() override
	{
		EXPECT_EQ(ForgetPluginDialog(fDialog), fRecord.get());
		fRecord.reset();
		fEntry.reset();
		fContext.reset();
		VWindowMgr::Get().Reset();
		VI_Manager::Destroy();
		fPlugin.reset();
		fHost.StopBeingHost();
	}
	UnicodeParamBlock Block(const char* inName) const
	{
		UnicodeParamBlock block{};
		block.classic.long1 = fDialog;
		for (size_t i = 0; inName[i]; ++i)
			block.uniText2[i] = uint16_t(inName[i]);
		return block;
	}
	VFormObject* Object(const char* inName) const { return fContext->FindReferencedFormObject(VString(inName)); }

	const char* fFormText = kTimedForm;
	MethodDatabase fHost;
	std::unique_ptr<VQzPluginContext> fPlugin;
	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	std::unique_ptr<VFormContext> fContext;
	std::unique_ptr<saisierec> fEntry;
	std::unique_ptr<RunningRecord> fRecord;
	int32_t fDialog = 0;
};

TEST_F(RunningPluginDialogTest, TheTimerStopsAtZeroKeepingItsStart)
{
	UnicodeParamBlock block = Block("");
	block.classic.long2 = 30;
	block.classic.long3 = 1000;
	(void)PluginCallbackUnicode(409, &block);
	EXPECT_EQ(block.classic.error, 0);
	EXPECT_EQ(fContext->GetTimerPeriod(), 30);
	EXPECT_FALSE(fContext->PeekTimerDue(1020));
	EXPECT_TRUE(fContext->PeekTimerDue(1031));
	block.classic.long2 = 0;
	block.classic.long3 = 1020;
	(void)PluginCallbackUnicode(409, &block);
	EXPECT_EQ(fContext->GetTimerPeriod(), 0);
	EXPECT_FALSE(fContext->PeekTimerDue(1031));
	// The start stayed at 1000: 1031 is due again once the period is back.
	fContext->SetTimerPeriod(30);
	EXPECT_TRUE(fContext->PeekTimerDue(1031));
}

TEST_F(RunningPluginDialogTest, EndingWithAnActionAcceptsOrCancels)
{
	for (const auto& [cancel, flags] : { std::pair{ 0, kEndFlagsAccepted }, std::pair{ 1, kEndFlagsCancelled } }) {
		fEntry->ClearEnd();
		ClassicParamBlock block{};
		block.handle = reinterpret_cast<void*>(intptr_t(fDialog));
		block.long1 = cancel;
		(void)PluginCallbackClassic(425, &block);
		EXPECT_EQ(block.error, 0);
		EXPECT_EQ(fEntry->GetEndFlags(), flags) << cancel;
		EXPECT_EQ(fEntry->IsEndCancel(), cancel != 0);
	}
	// A number that names no dialog ends nothing.
	fEntry->ClearEnd();
	ClassicParamBlock block{};
	block.handle = reinterpret_cast<void*>(intptr_t(fDialog + 1000));
	(void)PluginCallbackClassic(425, &block);
	EXPECT_EQ(fEntry->GetEndFlags(), 0);
}

TEST_F(RunningPluginDialogTest, ObjectsAreDesignatedByExactNamesOrPatterns)
{
	VFormObject* one = Object("bOne");
	VFormObject* two = Object("bTwo");
	ASSERT_TRUE(one && two);
	struct Step {
		int32_t fSelector;
		const char* fName;
		int32_t fLong2;
		bool fOneHidden;
		bool fTwoHidden;
	};
	const Step steps[] = {
		{ 232, "b@", 0, false, false }, // 232 takes the name exactly: no object is named "b@"
		{ 337, "b@", 0, true, true }, // 337 takes it as a pattern
		{ 232, "bTwo", 1, true, false },
		{ 337, "bO@", 1, false, false },
	};
	for (const Step& step : steps) {
		UnicodeParamBlock block = Block(step.fName);
		block.classic.long2 = step.fLong2;
		(void)PluginCallbackUnicode(step.fSelector, &block);
		EXPECT_EQ(block.classic.error, 0);
		EXPECT_EQ(one->IsHidden(), step.fOneHidden) << step.fSelector << " " << step.fName;
		EXPECT_EQ(two->IsHidden(), step.fTwoHidden) << step.fSelector << " " << step.fName;
	}
	UnicodeParamBlock block = Block("b@");
	block.classic.byte1 = 0;
	(void)PluginCallbackUnicode(204, &block);
	EXPECT_FALSE(one->IsEnabled());
	EXPECT_FALSE(two->IsEnabled());
	block.classic.byte1 = 1;
	(void)PluginCallbackUnicode(204, &block);
	EXPECT_TRUE(one->IsEnabled());
	// 340: a pattern with byte1, else the name exactly.
	const char* title = "Go";
	block = Block("b@");
	for (size_t i = 0; title[i]; ++i)
		block.uniText1[i] = uint16_t(title[i]);
	(void)PluginCallbackUnicode(340, &block);
	EXPECT_EQ(one->GetTitle().ToUTF8(), "One");
	block.classic.byte1 = 1;
	(void)PluginCallbackUnicode(340, &block);
	EXPECT_EQ(one->GetTitle().ToUTF8(), "Go");
	EXPECT_EQ(two->GetTitle().ToUTF8(), "Go");
}

TEST_F(RunningPluginDialogTest, TheFocusedObjectsNameTextAndSelection)
{
	ASSERT_TRUE(fEntry->GotoObject(nullptr));
	UnicodeParamBlock block = Block("");
	(void)PluginCallbackUnicode(405, &block);
	EXPECT_EQ(GetUniText(block.uniText1).ToUTF8(), "") << "no focused object";
	(void)PluginCallbackUnicode(515, &block);
	EXPECT_EQ(InlineStringToString(block.uniString).ToUTF8(), "");
	ReleaseInlineString(block.uniString);

	SetDialogVariableString(fRecord.get(), "vName", VString("Ada Lovelace"));
	Object("vName")->DataSourceChanged();
	ASSERT_TRUE(fEntry->GotoObject(Object("vName")));
	block = Block("");
	(void)PluginCallbackUnicode(405, &block);
	EXPECT_EQ(block.classic.error, 0);
	EXPECT_EQ(GetUniText(block.uniText1).ToUTF8(), "vName");
	(void)PluginCallbackUnicode(515, &block);
	EXPECT_EQ(InlineStringToString(block.uniString).ToUTF8(), "Ada Lovelace");
	ReleaseInlineString(block.uniString);
	block = Block("");
	block.classic.long2 = 1;
	block.classic.long3 = 4;
	(void)PluginCallbackUnicode(428, &block);
	EXPECT_EQ(block.classic.error, 0);
	int32_t start = 0, end = 0;
	static_cast<VFormObject_Control*>(Object("vName"))->GetSelection(start, end);
	EXPECT_EQ(std::make_pair(start, end), std::make_pair(1, 4));
}

// 252 and 253 set the lower and upper entry limits of the objects showing the variable, of a
// kind: a number or a time from the real, a date, none; another kind leaves them. 329 sets
// their help text, 251 whether they take entry, 260 their alignment.
TEST_F(RunningPluginDialogTest, EntryLimitsHelpTextsAndEntryOfTheBoundObjects)
{
	VFormObject* name = Object("vName");
	ASSERT_TRUE(name && name->GetRecord());
	const auto limits = [name] {
		const MemHandle control = name->GetRecord()->fEntryControl;
		return control ? GetEntryControlFields(control) : EntryControlFields();
	};
	struct Step {
		int32_t fSelector;
		int32_t fKind;
		double fReal;
		int16_t fYear;
		uint8_t fMinimumKind;
		double fMinimum;
		uint8_t fMaximumKind;
		int16_t fMaximumYear;
	};
	const Step steps[] = {
		{ 252, 1, 2.5, 0, 1, 2.5, 5, 0 },
		{ 253, 0x104, 0, 2027, 1, 2.5, 4, 2027 }, // the kind's low byte
		{ 252, 2, 9, 0, 1, 2.5, 4, 2027 }, // kind 2: nothing
		{ 252, 11, 3600, 0, 11, 3600, 4, 2027 },
		{ 253, 5, 0, 0, 11, 3600, 5, 0 },
	};
	for (const Step& step : steps) {
		UnicodeParamBlock block = Block("vName");
		block.classic.long2 = step.fKind;
		SetBlockReal(block.classic, step.fReal);
		block.classic.date[0] = 3;
		block.classic.date[1] = 1;
		block.classic.date[2] = step.fYear;
		(void)PluginCallbackUnicode(step.fSelector, &block);
		EXPECT_EQ(block.classic.error, 0);
		const EntryControlFields fields = limits();
		EXPECT_EQ(fields.fMinimum.fKind, step.fMinimumKind) << step.fSelector << " " << step.fKind;
		EXPECT_EQ(fields.fMinimum.fNumber, step.fMinimum) << step.fSelector << " " << step.fKind;
		EXPECT_EQ(fields.fMaximum.fKind, step.fMaximumKind) << step.fSelector << " " << step.fKind;
		EXPECT_EQ(fields.fMaximum.fYear, step.fMaximumYear) << step.fSelector << " " << step.fKind;
	}
	EXPECT_EQ(Object("bOne")->GetRecord()->fEntryControl, nullptr) << "bound to no variable of that name";

	UnicodeParamBlock block = Block("vName");
	const char* help = "Your name";
	for (size_t i = 0; help[i]; ++i)
		block.uniText1[i] = uint16_t(help[i]);
	(void)PluginCallbackUnicode(329, &block);
	EXPECT_EQ(name->GetTip().ToUTF8(), "Your name");
	block = Block("vName");
	(void)PluginCallbackUnicode(329, &block);
	EXPECT_TRUE(name->GetTip().IsEmpty());

	for (uint8_t enterable : { 0, 1 }) {
		block = Block("vName");
		block.classic.byte1 = enterable;
		(void)PluginCallbackUnicode(251, &block);
		EXPECT_EQ(name->IsEnterable(), enterable != 0);
	}

	// 260 aligns the entry objects showing the variable, and only those.
	const sLONG buttonAlignment = Object("bOne")->GetHorizontalAlignment();
	for (const char* variable : { "vName", "bOne" }) {
		block = Block(variable);
		block.classic.long2 = 9;
		(void)PluginCallbackUnicode(260, &block);
		EXPECT_EQ(block.classic.error, 0);
	}
	EXPECT_EQ(name->GetHorizontalAlignment(), 9);
	EXPECT_EQ(Object("bOne")->GetHorizontalAlignment(), buttonAlignment);
}

// 406 gives the entry objects showing the variable, and only those, a font size and style
// bits; a size out of range keeps the size.
TEST_F(RunningPluginDialogTest, TheEntryObjectsOfAVariableTakeAFontSizeAndStyle)
{
	VFormObject* name = Object("vName");
	const uint16_t buttonSize = Object("bOne")->GetFontSize();
	const uint8_t buttonStyle = Object("bOne")->GetFontStyle();
	struct Case {
		int32_t fSize;
		int32_t fStyle;
		uint16_t fExpectedSize;
	};
	for (const Case& c : { Case{ 17, 0x10003, 17 }, Case{ 0, 0, 17 }, Case{ 1001, 4, 17 }, Case{ 9, 1, 9 } }) {
		for (const char* variable : { "vName", "bOne" }) {
			UnicodeParamBlock block = Block(variable);
			block.classic.long2 = c.fSize;
			block.classic.long3 = c.fStyle;
			(void)PluginCallbackUnicode(406, &block);
			EXPECT_EQ(block.classic.error, 0);
		}
		EXPECT_EQ(name->GetFontSize(), c.fExpectedSize) << c.fSize;
		EXPECT_EQ(name->GetFontStyle(), uint8_t(c.fStyle & 0xFF)) << c.fStyle;
	}
	EXPECT_EQ(Object("bOne")->GetFontSize(), buttonSize);
	EXPECT_EQ(Object("bOne")->GetFontStyle(), buttonStyle);
}

// 396: the running form's origin and the extent of its content (its objects end at 210 across
// and 60 down, the extent one past); all four 0 for a number that names no dialog.
TEST_F(RunningPluginDialogTest, TheFormsOriginAndExtent)
{
	struct Case {
		int32_t fDialog;
		std::vector<int32_t> fExpected;
	};
	const Case cases[] = { { fDialog, { 0, 0, 211, 61 } }, { fDialog + 1000, { 0, 0, 0, 0 } } };
	for (const Case& c : cases) {
		ClassicParamBlock block{};
		block.long1 = c.fDialog;
		block.long2 = block.long3 = block.long4 = -7;
		(void)PluginCallbackClassic(396, &block);
		EXPECT_EQ((std::vector<int32_t>{ block.long1, block.long2, block.long3, block.long4 }), c.fExpected) << c.fDialog;
	}
	fContext->SetOrigin(12, 34);
	UnicodeParamBlock block = Block("");
	(void)PluginCallbackUnicode(396, &block);
	EXPECT_EQ(block.classic.error, 0);
	EXPECT_EQ((std::vector<int32_t>{ block.classic.long1, block.classic.long2 }), (std::vector<int32_t>{ 12, 34 }));
}

const char* const kPagedForm = R"({"pages": [{"objects": {
	"bAll": {"type": "button", "text": "All", "left": 10, "top": 10, "width": 60, "height": 20}}},
	{"objects": {"vOne": {"type": "input", "dataSource": "vOne", "left": 10, "top": 40, "width": 200, "height": 20}}},
	{"objects": {"vTwo": {"type": "input", "dataSource": "vTwo", "left": 10, "top": 40, "width": 200, "height": 20}}}]})";

class PagedPluginDialogTest : public RunningPluginDialogTest {
protected:
	PagedPluginDialogTest() { fFormText = kPagedForm; }
};

// 233 moves the running form from page to page; pages below 1 and other numbers than a
// dialog's leave it where it is.
TEST_F(PagedPluginDialogTest, ThePageOfARunningDialog)
{
	struct Step {
		int32_t fDialog;
		int32_t fPage;
		int32_t fShown;
	};
	const Step steps[] = { { fDialog, 2, 2 }, { fDialog, 1, 1 }, { fDialog, 2, 2 }, { fDialog, 0, 2 }, { fDialog, -3, 2 }, { fDialog + 1000, 1, 2 } };
	for (const Step& step : steps) {
		ClassicParamBlock block{};
		block.long1 = step.fDialog;
		block.long2 = step.fPage;
		(void)PluginCallbackClassic(233, &block);
		EXPECT_EQ(block.error, step.fDialog == fDialog ? 0 : -1) << step.fPage;
		EXPECT_EQ(fContext->GetCurrentPage(), step.fShown) << step.fPage;
		// 234 reads the page the form shows.
		block = ClassicParamBlock{};
		block.long1 = fDialog;
		(void)PluginCallbackClassic(234, &block);
		EXPECT_EQ(block.long2, step.fShown) << step.fPage;
	}
	EXPECT_EQ(fRecord->GetKeptPage(), 0);
}

// A dialog no run shows keeps the page for its run.
TEST_F(PagedPluginDialogTest, ADialogNotShownKeepsThePage)
{
	ClassicParamBlock block{};
	(void)PluginCallbackClassic(200, &block);
	const int32_t number = block.long1;
	DialQzRec* record = FindPluginDialog(number);
	ASSERT_TRUE(record);
	for (const auto& [page, kept] : { std::pair{ 3, 3 }, std::pair{ 0, 3 }, std::pair{ 2, 2 } }) {
		block = ClassicParamBlock{};
		block.long1 = number;
		block.long2 = page;
		(void)PluginCallbackClassic(233, &block);
		EXPECT_EQ(block.error, 0);
		EXPECT_EQ(record->GetKeptPage(), kept) << page;
		// 234 reads the page its run will start on.
		block = ClassicParamBlock{};
		block.long1 = number;
		(void)PluginCallbackClassic(234, &block);
		EXPECT_EQ(block.long2, kept) << page;
	}
	block = ClassicParamBlock{};
	block.long1 = number;
	(void)PluginCallbackClassic(336, &block);
	EXPECT_EQ(FindPluginDialog(number), nullptr);
}

TEST(PluginDialogNames, ObjectNamesCompareAsTheDialogsCompareThem)
{
	struct Case {
		const char* fText;
		const char* fName;
		uint8_t fEqual;
	};
	const Case cases[] = { { "bOK", "bOK", 1 }, { "bok", "BOK", 1 }, { "bOK", "bOK2", 0 }, { "", "", 1 }, { "a", "", 0 } };
	for (const Case& c : cases) {
		UnicodeParamBlock block{};
		for (size_t i = 0; c.fText[i]; ++i)
			block.uniText1[i] = uint16_t(c.fText[i]);
		for (size_t i = 0; c.fName[i]; ++i)
			block.uniText2[i] = uint16_t(c.fName[i]);
		block.classic.byte1 = 9;
		(void)PluginCallbackUnicode(214, &block);
		EXPECT_EQ(block.classic.byte1, c.fEqual) << c.fText << " " << c.fName;
	}
}

} // namespace

namespace {

const char* const kTwoInputsForm = R"({"pages": [{"objects": {
	"first": {"type": "input", "dataSource": "vFirst", "left": 10, "top": 10, "width": 200, "height": 20},
	"second": {"type": "input", "dataSource": "vSecond", "left": 10, "top": 40, "width": 200, "height": 20}}}]})";

// The test's running entry is that of every language context, as the forms' finder answers for
// a method of the form.
class TheTestEntry : public VNoFrameEntryContexts {
public:
	saisierec* fEntry = nullptr;
	saisierec* GetEntryContext(VDBLanguageContext*) override { return fEntry; }
};

class PluginFormFocusTest : public RunningPluginDialogTest {
protected:
	PluginFormFocusTest() { fFormText = kTwoInputsForm; }
	void SetUp() override
	{
		RunningPluginDialogTest::SetUp();
		fEntries.fEntry = fEntry.get();
		fPrevious = FrameEntryContextsSlot().Install(&fEntries);
	}
	void TearDown() override
	{
		(void)FrameEntryContextsSlot().Install(fPrevious);
		RunningPluginDialogTest::TearDown();
	}
	std::string Focused() const { return fEntry->GetCurrentObject() ? fEntry->GetCurrentObject()->GetName().ToUTF8() : std::string(); }
	static void GoTo(const char* inName, int32_t inByVariable)
	{
		ClassicParamBlock block{};
		block.text[0] = uint8_t(std::strlen(inName));
		std::memcpy(block.text + 1, inName, block.text[0]);
		block.long1 = inByVariable;
		(void)PluginCallbackClassic(306, &block);
		EXPECT_EQ(block.error, 0) << inName;
	}

	TheTestEntry fEntries;
	IFrameEntryContexts* fPrevious = nullptr;
};

} // namespace

// 306 gives the focus to the object named, by its object name or its variable's; a name that
// designates nothing leaves it where it is, and outside a running form nothing happens.
TEST_F(PluginFormFocusTest, TheFocusGoesToTheObjectNamed)
{
	ASSERT_EQ(Focused(), "first");
	struct Case {
		const char* fName;
		int32_t fByVariable;
		const char* fFocused;
	};
	const Case cases[] = {
		{ "second", 0, "second" },
		{ "vFirst", 1, "first" },
		{ "vSecond", 0, "first" },
		{ "second", 1, "first" },
		{ "vSecond", 1, "second" },
	};
	for (const Case& c : cases) {
		GoTo(c.fName, c.fByVariable);
		EXPECT_EQ(Focused(), c.fFocused) << c.fName << " " << c.fByVariable;
	}
	fEntries.fEntry = nullptr;
	GoTo("first", 0);
	EXPECT_EQ(Focused(), "second");
}

// 393: the objects showing the variable of the object named take the font size; the others
// keep theirs, and a size out of range changes nothing.
TEST_F(PluginFormFocusTest, TheObjectsOfTheNamedObjectsDataSourceTakeAFontSize)
{
	const uint16_t second = Object("second")->GetFontSize();
	for (const auto& [name, size, expected] : { std::tuple{ "first", 21, 21 }, std::tuple{ "vSecond", 30, 21 }, std::tuple{ "first", 0, 21 }, std::tuple{ "fir@", 12, 12 } }) {
		UnicodeParamBlock block = Block(name);
		block.classic.long2 = size;
		(void)PluginCallbackUnicode(393, &block);
		EXPECT_EQ(block.classic.error, 0) << name;
		EXPECT_EQ(Object("first")->GetFontSize(), expected) << name << " " << size;
	}
	EXPECT_EQ(Object("second")->GetFontSize(), second) << "an object name, not a variable's";
}

// 237 in a drop's method: the target's variable and drop row, the dragged object's variable
// and element, the drag's global position cut to 16-bit values; outside a drag the initial
// values only.
TEST_F(PluginFormFocusTest, TheDragAndDropIsDescribed)
{
	const auto read = [] {
		ClassicParamBlock block{};
		block.long2 = 77;
		block.long4 = 77;
		block.text[0] = 1;
		block.name[0] = 1;
		(void)PluginCallbackClassic(237, &block);
		return block;
	};
	const auto pascal = [](const uint8_t* inText) { return std::string(reinterpret_cast<const char*>(inText + 1), inText[0]); };
	ClassicParamBlock none = read();
	EXPECT_EQ(none.error, 0);
	EXPECT_EQ(pascal(none.text), "");
	EXPECT_EQ(pascal(none.name), "");
	EXPECT_EQ(none.long3, -1);
	EXPECT_EQ(none.long5, -1);
	EXPECT_EQ(none.long2, 0);
	EXPECT_EQ(none.long4, 0);

	VMouseEvent event;
	event.fGlobal = VPoint{ 120.7, 45.2 };
	VRefPtr<VDragContext> drag(new VDragContext(event, nullptr, 0, nullptr), false);
	drag->SetSource(Object("first"), 3, 1);
	drag->SetDropPosition(2, 5);
	StCurrentDragContext current(drag.Get());
	fHost.GetTestContext()->PushCurrentObject(nullptr, Object("second"));
	ClassicParamBlock block = read();
	EXPECT_EQ(pascal(block.name), "vSecond");
	EXPECT_EQ(block.long3, 5);
	EXPECT_EQ(pascal(block.text), "vFirst");
	EXPECT_EQ(block.long5, 3);
	int16_t position[2] = {};
	const int32_t packed = block.long2;
	std::memcpy(position, &packed, sizeof position);
	EXPECT_EQ(position[0], 45);
	EXPECT_EQ(position[1], 120);
	// A dragged object of another form or process: nothing of it.
	drag->SetSource(nullptr, -1, 0);
	block = read();
	EXPECT_EQ(pascal(block.text), "");
	EXPECT_EQ(block.long5, -1);
	EXPECT_EQ(pascal(block.name), "vSecond");
	(void)fHost.GetTestContext()->PopCurrentObject();
}
