// Language services of the classic block over a test database's context: arrays sorted in
// step by name, pointer records of fields and formulas, Mac texts compared, texts between the
// Mac character set, UTF-16 and Windows ANSI; array cells resized.

#include "../app/MethodDatabase.h"

#include "plugins/entry/InlineString.h"
#include "plugins/entry/PluginEntry.h"

#include "app/ProgramEntry.h"
#include "language/registry/LanguageCatalog.h"


#include "runtime/memory/MemHandles.h"
#include "support/TempFolder.h"
#include "values/LanguageArray.h"
#include "values/LanguageConversions.h"
#include "values/VQzPointer.h"

#include "platform/base/VString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// Calls made as plug-in 1's in the test database's language context.
class PluginLanguageServicesTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_TRUE(StartRuntime());
		fHost.BecomeHost();
		fPlugin = std::make_unique<VQzPluginContext>(1, fHost.GetTestContext());
	}
	void TearDown() override
	{
		fPlugin.reset();
		fHost.StopBeingHost();
	}
	static void Run(const char* inStatement)
	{
		UnicodeParamBlock block{};
		ASSERT_TRUE(FillInlineString(block.uniString, VString(inStatement)));
		(void)PluginCallbackUnicode(30, &block);
		ReleaseInlineString(block.uniString);
		ASSERT_EQ(block.classic.error, 0) << inStatement;
	}
	// The text of an expression's value.
	static std::string Text(const char* inExpression)
	{
		UnicodeParamBlock block{};
		LanguageValue cell{};
		cell.fKind = lkUndefined;
		block.pointer1 = &cell;
		EXPECT_TRUE(FillInlineString(block.uniString, VString(inExpression)));
		(void)PluginCallbackUnicode(31, &block);
		ReleaseInlineString(block.uniString);
		EXPECT_EQ(block.classic.error, 0) << inExpression;
		VString text;
		(void)LanguageValueToString(cell, text);
		ClearLanguageValue(cell);
		return text.ToUTF8();
	}

	MethodDatabase fHost;
	std::unique_ptr<VQzPluginContext> fPlugin;
};

struct SortLine {
	const char* fName;
	uint8_t fOrder;
	uint8_t fScope = 1;
};

// A classic block with its array entries after it, as a plug-in lays them out.
struct SortBlock {
	ClassicParamBlock fBlock;
	QzArraySortEntry fEntries[4];
};

int16_t SortArrays(const std::vector<SortLine>& inLines)
{
	SortBlock call{};
	call.fBlock.tailCount = int16_t(inLines.size());
	for (size_t i = 0; i < inLines.size(); ++i) {
		QzArraySortEntry& entry = call.fEntries[i];
		entry.name[0] = uint8_t(std::strlen(inLines[i].fName));
		std::memcpy(entry.name + 1, inLines[i].fName, entry.name[0]);
		entry.order = inLines[i].fOrder;
		entry.scope = inLines[i].fScope;
	}
	(void)PluginCallbackClassic(518, &call.fBlock);
	return call.fBlock.error;
}

constexpr const char* kJoined = "aNames{1}+aNames{2}+aNames{3}+\" \"+value_to_text(aNums{1})+value_to_text(aNums{2})+value_to_text(aNums{3})";

void DeclareArrays()
{
	for (const char* statement : { "array_declare_text(aNames;3)", "aNames{1}:=\"b\"", "aNames{2}:=\"c\"", "aNames{3}:=\"a\"", "array_declare_long(aNums;3)", "aNums{1}:=2", "aNums{2}:=3", "aNums{3}:=1", "array_declare_long(aOrder;0)", "array_declare_text(aShort;2)", "array_declare_text(<>aNames;3)", "<>aNames{1}:=\"b\"", "<>aNames{2}:=\"c\"", "<>aNames{3}:=\"a\"" }) {
		UnicodeParamBlock block{};
		ASSERT_TRUE(FillInlineString(block.uniString, VString(statement)));
		(void)PluginCallbackUnicode(30, &block);
		ReleaseInlineString(block.uniString);
		ASSERT_EQ(block.classic.error, 0) << statement;
	}
}

} // namespace

// 518 sorts the keys by the collator, carries the other arrays along and gives an index array
// the element numbers in their new order; an array that cannot take part gives 52 and
// nothing is sorted.
TEST_F(PluginLanguageServicesTest, ArraysSortInStepByName)
{
	DeclareArrays();
	struct Case {
		std::vector<SortLine> fLines;
		int16_t fError;
		const char* fJoined;
	};
	const Case cases[] = {
		{ { { "aNames", '>' }, { "aNums", 0 }, { "aOrder", '#' } }, 0, "abc 123" },
		{ { { "aNums", '<' }, { "aNames", 0 } }, 0, "cba 321" },
		{ { { "aNames", '>' }, { "aShort", 0 } }, 52, "cba 321" },
		{ { { "aNames", '>' }, { "aMissing", 0 } }, 52, "cba 321" },
		{ { { "aNames", 0 }, { "aNums", 0 } }, 52, "cba 321" },
		{ { { "aNames", '>' }, { "aShort", '#' } }, 52, "cba 321" },
		{ { { "aNames", '?' } }, 52, "cba 321" },
		{ { { "aNames", '>', 7 } }, 52, "cba 321" },
		{ {}, 52, "cba 321" },
	};
	for (const Case& c : cases) {
		EXPECT_EQ(SortArrays(c.fLines), c.fError) << c.fJoined;
		EXPECT_EQ(Text(kJoined), c.fJoined);
	}
	// The index array got the order of the first sort: "a" was element 3.
	EXPECT_EQ(Text("value_to_text(array_size(aOrder))+\":\"+value_to_text(aOrder{1})+value_to_text(aOrder{2})+value_to_text(aOrder{3})"), "3:312");
	// An interprocess array by its scope, the process one left as it was.
	EXPECT_EQ(SortArrays({ { "aNames", '>', 2 } }), 0);
	EXPECT_EQ(Text("<>aNames{1}+<>aNames{2}+<>aNames{3}+aNames{1}"), "abcc");
}

// 513: a table gives the field form (a bad table 4001, a bad field 4003); without one the
// formula's designation, or a cleared record when it designates nothing.
TEST_F(PluginLanguageServicesTest, ReferencesOfFieldsAndFormulas)
{
	Run("vName:=\"x\"");
	struct Case {
		int16_t fTable;
		int16_t fField;
		const char* fFormula;
		int16_t fError; // 1: the formula's run fails
		bool fVariable;
		const char* fName;
	};
	const Case cases[] = {
		{ 0, 0, "vName", 0, true, "vName" },
		{ 0, 0, "", 1, false, "" },
		{ 0, 0, "1+", 1, false, "" },
		{ 9999, 1, "", 4001, false, "" },
	};
	for (const Case& c : cases) {
		ClassicParamBlock block{};
		block.tableNumber = c.fTable;
		block.fieldNumber = c.fField;
		block.text[0] = uint8_t(std::strlen(c.fFormula));
		std::memcpy(block.text + 1, c.fFormula, block.text[0]);
		(void)PluginCallbackClassic(513, &block);
		if (c.fError == 1)
			EXPECT_NE(block.error, 0) << c.fFormula;
		else
			EXPECT_EQ(block.error, c.fError) << c.fFormula;
		auto record = static_cast<MemHandle>(block.handle);
		if (c.fError == 4001) {
			EXPECT_EQ(record, nullptr);
			continue;
		}
		ASSERT_NE(record, nullptr) << c.fFormula;
		ASSERT_EQ(GetMemHandleSize(record), kPointerRecordSize);
		const auto* bytes = reinterpret_cast<const uint8_t*>(*record);
		EXPECT_EQ(bytes[0], c.fVariable ? 1 : 0) << c.fFormula;
		EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + 2 + 1), bytes[2]), c.fName);
		if (c.fVariable) {
			VRefPtr<VQzPointer> pointer(MakePointerToVariable(*record), false);
			ASSERT_TRUE(pointer);
			EXPECT_TRUE(pointer->IsVariable());
		}
		DisposeMemHandle(record);
	}
}

namespace {

// The text parsed by inParse and rendered by inRender.
std::string ThroughTokens(int32_t inParse, int32_t inRender, const char* inText)
{
	UnicodeParamBlock parsed{};
	EXPECT_TRUE(FillInlineString(parsed.uniString, VString(inText)));
	(void)PluginCallbackUnicode(inParse, &parsed);
	ReleaseInlineString(parsed.uniString);
	auto tokens = static_cast<MemHandle>(parsed.classic.textHandle);
	EXPECT_EQ(parsed.classic.error, 0) << inText;
	if (!tokens)
		return "";
	UnicodeParamBlock text{};
	text.classic.textHandle = tokens;
	(void)PluginCallbackUnicode(inRender, &text);
	EXPECT_EQ(text.classic.error, 0) << inText;
	const std::string rendered = InlineStringToString(text.uniString).ToUTF8();
	ReleaseInlineString(text.uniString);
	DisposeMemHandle(tokens);
	return rendered;
}

// The program's catalogue in the localized language for the test's length.
class StLocalizedLanguage {
public:
	StLocalizedLanguage() { EXPECT_TRUE(InitLanguageCatalogue(true)); }
	~StLocalizedLanguage() { EXPECT_TRUE(InitLanguageCatalogue(false)); }
	StLocalizedLanguage(const StLocalizedLanguage&) = delete;
	StLocalizedLanguage& operator=(const StLocalizedLanguage&) = delete;
};

} // namespace

// 697 and 698 read and write code in its international form whatever language the program
// runs in: dates as !year-month-day!, where the localized form writes the system's order.
TEST_F(PluginLanguageServicesTest, TheInternationalFormsOfCodeKeepPortableLiterals)
{
	StLocalizedLanguage localized;
	ASSERT_FALSE(GetLanguageCatalogue().UsesPortableLiterals());
	struct Case {
		int32_t fParse;
		int32_t fRender;
		const char* fText;
		const char* fRendered;
	};
	const Case cases[] = {
		{ 697, 698, "vDate:=!2024-03-05!", "vDate:=!2024-03-05!" },
		{ 697, 185, "vDate:=!2024-03-05!", "vDate:=!03/05/2024!" },
		{ 82, 698, "vDate:=!03/05/2024!", "vDate:=!2024-03-05!" },
		{ 82, 185, "vDate:=!03/05/2024!", "vDate:=!03/05/2024!" },
		{ 697, 698, "text_length(\"abc\")+1", "text_length(\"abc\")+1" },
	};
	for (const Case& c : cases)
		EXPECT_EQ(ThroughTokens(c.fParse, c.fRender, c.fText), c.fRendered) << c.fParse << " " << c.fRender << " " << c.fText;
}

// 532 resolves a variable's name only for compiled code: an interpreted caller gets -1 with
// the name left as it was, for a process or an interprocess variable.
TEST_F(PluginLanguageServicesTest, CompiledVariablesAreNotResolvedForInterpretedCode)
{
	Run("vName:=\"x\"");
	for (uint8_t interprocess : { uint8_t(0), uint8_t(1) }) {
		ClassicParamBlock block{};
		block.byte1 = interprocess;
		block.text[0] = 5;
		std::memcpy(block.text + 1, "vName", 5);
		(void)PluginCallbackClassic(532, &block);
		EXPECT_EQ(block.error, -1) << int(interprocess);
		EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.text + 1), block.text[0]), "vName");
	}
}

// 24 and 25 give the channel's sending and receiving byte maps, the receiving one just before
// the other: a byte the plug-in changes in the sending map changes what a packet sends outside
// Unicode mode; "*" makes the map plain again.
TEST(PluginCharacterMaps, TheChannelsCharacterMapsChangeWhatIsSent)
{
	ASSERT_TRUE(StartRuntime());
	ClassicParamBlock output{};
	(void)PluginCallbackClassic(24, &output);
	ClassicParamBlock input{};
	(void)PluginCallbackClassic(25, &input);
	ASSERT_EQ(output.error, 0);
	ASSERT_EQ(input.error, 0);
	auto* sending = static_cast<uint8_t*>(output.handle);
	auto* receiving = static_cast<uint8_t*>(input.handle);
	ASSERT_NE(sending, nullptr);
	EXPECT_EQ(receiving + 256, sending);

	MethodDatabase host;
	host.SetUnicodeMode(false);
	host.BecomeHost();
	auto plugin = std::make_unique<VQzPluginContext>(1, host.GetTestContext());
	const auto run = [](const std::string& inStatement) {
		UnicodeParamBlock block{};
		ASSERT_TRUE(FillInlineString(block.uniString, VString(inStatement.c_str())));
		(void)PluginCallbackUnicode(30, &block);
		ReleaseInlineString(block.uniString);
		EXPECT_EQ(block.classic.error, 0) << inStatement;
	};
	qztest::TempFolder folder{ "qz-channel-maps" };
	const std::string path = (folder.GetPath() / "sent.txt").string();
	sending[uint8_t('a')] = uint8_t('z');
	run("channel_set(12;\"" + path + "\")");
	run("channel_packet_send(\"abc\")");
	run("channel_character_set_use(*)");
	run("channel_packet_send(\"abc\")");
	run("channel_set(11)");
	plugin.reset();
	host.StopBeingHost();
	std::ifstream sent(path, std::ios::binary);
	EXPECT_EQ(std::string(std::istreambuf_iterator<char>(sent), {}), "zbcabc");
	EXPECT_EQ(sending[uint8_t('a')], uint8_t('a'));
}

// 60 compares Mac texts plainly or, with a positive first length, with wildcards: 0 equal or
// matching, 1 the first bigger, 2 smaller.
TEST(PluginTexts, MacTextsCompareForPlugins)
{
	struct Case {
		const char* fFirst;
		const char* fSecond;
		bool fWildcards;
		int32_t fResult;
	};
	const Case cases[] = {
		{ "abc", "abd", false, 2 },
		{ "b", "a", false, 1 },
		{ "same", "same", false, 0 },
		{ "abcdef", "abc@", true, 0 },
		{ "abcdef", "abc@", false, 1 },
		{ "\x8E", "f", false, 2 }, // "é" in Mac characters, before "f"
	};
	for (const Case& c : cases) {
		ClassicParamBlock block{};
		block.handle = const_cast<char*>(c.fFirst);
		block.textHandle = const_cast<char*>(c.fSecond);
		const auto length = int32_t(std::strlen(c.fFirst));
		block.long3 = c.fWildcards ? length : -length;
		block.long4 = int32_t(std::strlen(c.fSecond));
		block.long1 = 77;
		(void)PluginCallbackClassic(60, &block);
		EXPECT_EQ(block.error, 0) << c.fFirst;
		EXPECT_EQ(block.long1, c.fResult) << c.fFirst << " " << c.fSecond;
	}
	ClassicParamBlock none{};
	none.long3 = 4;
	(void)PluginCallbackClassic(60, &none);
	EXPECT_EQ(none.error, -1);
}

namespace {

std::string Pascal(const std::string& inText)
{
	return std::string(1, char(inText.size())) + inText;
}

} // namespace

// 424 in buffer mode: UTF-16 and Mac Pascal strings both ways; Mac text to Windows ANSI and
// back and a copy, each by the forms of long2, nothing past what they write.
TEST(PluginTexts, TextsConvertInBuffers)
{
	// "é" is 0x8E in Mac characters, 0xE9 in Windows ANSI.
	struct Case {
		int32_t fOperation;
		int32_t fForms;
		std::string fSource;
		std::string fWritten;
	};
	const Case cases[] = {
		{ 2, 1, Pascal("\x8Et\x8E"), Pascal("\xE9t\xE9") },
		// The ellipsis becomes three full stops, as the language converts it.
		{ 2, 2, Pascal("a\xC9"), std::string("a...") + '\0' },
		{ 2, 2, Pascal("\x8Et\x8E"), std::string("\xE9t\xE9", 3) + '\0' },
		{ 2, 3, std::string("\x8E", 1) + '\0', Pascal("\xE9") },
		{ 3, 4, std::string("\xE9t\xE9", 3) + '\0', std::string("\x8Et\x8E", 3) + '\0' },
		{ 4, 2, Pascal("copy"), std::string("copy") + '\0' },
	};
	for (const Case& c : cases) {
		std::vector<char> destination(300, '*');
		ClassicParamBlock block{};
		block.handle = const_cast<char*>(c.fSource.data());
		block.textHandle = destination.data();
		block.long1 = c.fOperation;
		block.long2 = c.fForms;
		(void)PluginCallbackClassic(424, &block);
		EXPECT_EQ(block.error, 0) << c.fOperation << " " << c.fForms;
		EXPECT_EQ(std::string(destination.data(), c.fWritten.size()), c.fWritten) << c.fOperation << " " << c.fForms;
		EXPECT_EQ(destination[c.fWritten.size()], '*') << "nothing past what was written";
	}
	// UTF-16 into a Mac Pascal string and back, the length byte the byte count.
	const std::u16string units = u"h\u00e9";
	std::string utf16(1, char(units.size() * 2));
	utf16.append(reinterpret_cast<const char*>(units.data()), units.size() * 2);
	std::vector<char> mac(256, '*');
	ClassicParamBlock toMac{};
	toMac.handle = utf16.data();
	toMac.textHandle = mac.data();
	toMac.long2 = 1;
	(void)PluginCallbackClassic(424, &toMac);
	EXPECT_EQ(std::string(mac.data(), 3), Pascal("h\x8E"));
	std::vector<char> back(256, '*');
	ClassicParamBlock toUnicode{};
	toUnicode.handle = mac.data();
	toUnicode.textHandle = back.data();
	toUnicode.long1 = 1;
	toUnicode.long2 = 1;
	(void)PluginCallbackClassic(424, &toUnicode);
	EXPECT_EQ(std::string(back.data(), utf16.size()), utf16);
	// A form out of range, or no destination, writes nothing.
	ClassicParamBlock bad{};
	bad.handle = mac.data();
	bad.textHandle = back.data();
	bad.long1 = 2;
	bad.long2 = 9;
	(void)PluginCallbackClassic(424, &bad);
	EXPECT_EQ(bad.error, -1);
	bad.long2 = 1;
	bad.textHandle = nullptr;
	(void)PluginCallbackClassic(424, &bad);
	EXPECT_EQ(bad.error, -1);
}

// 424 in handle mode: in place both ways (emptied on failure, the lock kept), into a buffer,
// new handles from bytes (the Mac text held to 32000 bytes), the size and a copy.
TEST(PluginTexts, TextsConvertInHandles)
{
	const std::u16string units = u"\u00e9t\u00e9";
	MemHandle handle = NewMemHandle(int32_t(units.size() * 2));
	std::memcpy(*handle, units.data(), units.size() * 2);
	LockMemHandle(handle);
	ClassicParamBlock block{};
	block.handle = handle;
	block.long1 = 0;
	(void)PluginCallbackClassic(424, &block);
	EXPECT_EQ(block.error, 0);
	EXPECT_EQ(std::string(*handle, size_t(GetMemHandleSize(handle))), "\x8Et\x8E");
	EXPECT_TRUE(HIsLocked(handle));
	block.long1 = 1;
	(void)PluginCallbackClassic(424, &block);
	ASSERT_EQ(GetMemHandleSize(handle), int32_t(units.size() * 2));
	EXPECT_EQ(std::memcmp(*handle, units.data(), units.size() * 2), 0);
	UnlockMemHandle(handle);

	// Mac text into an ANSI buffer, its length back.
	block.long1 = 0;
	(void)PluginCallbackClassic(424, &block);
	std::vector<char> buffer(16, '*');
	block.textHandle = buffer.data();
	block.long1 = 2;
	(void)PluginCallbackClassic(424, &block);
	EXPECT_EQ(block.long4, 3);
	EXPECT_EQ(std::string(buffer.data(), 4), "\xE9t\xE9*");
	// Without a buffer, in the handle itself.
	block.textHandle = nullptr;
	(void)PluginCallbackClassic(424, &block);
	EXPECT_EQ(std::string(*handle, size_t(GetMemHandleSize(handle))), "\xE9t\xE9");

	// ANSI bytes into a new handle of Mac text; a long text stops at 32000 bytes.
	std::string ansi(40000, 'x');
	ansi[0] = '\xE9';
	ClassicParamBlock made{};
	made.textHandle = ansi.data();
	made.long1 = 3;
	made.long4 = 3;
	(void)PluginCallbackClassic(424, &made);
	auto first = static_cast<MemHandle>(made.handle);
	ASSERT_NE(first, nullptr);
	EXPECT_EQ(std::string(*first, size_t(GetMemHandleSize(first))), "\x8Exx");
	DisposeMemHandle(first);
	made.long4 = int32_t(ansi.size());
	(void)PluginCallbackClassic(424, &made);
	auto capped = static_cast<MemHandle>(made.handle);
	ASSERT_NE(capped, nullptr);
	EXPECT_EQ(GetMemHandleSize(capped), 32000);
	DisposeMemHandle(capped);

	// The size and a copy of the bytes; a new handle of bytes.
	std::vector<char> copy(8, '*');
	ClassicParamBlock size{};
	size.handle = handle;
	size.textHandle = copy.data();
	size.long1 = 4;
	(void)PluginCallbackClassic(424, &size);
	EXPECT_EQ(size.long4, 3);
	EXPECT_EQ(std::string(copy.data(), 4), "\xE9t\xE9*");
	ClassicParamBlock bytes{};
	bytes.textHandle = const_cast<char*>("abcd");
	bytes.long1 = 5;
	bytes.long4 = 4;
	(void)PluginCallbackClassic(424, &bytes);
	auto filled = static_cast<MemHandle>(bytes.handle);
	ASSERT_NE(filled, nullptr);
	EXPECT_EQ(std::string(*filled, 4), "abcd");
	DisposeMemHandle(filled);
	DisposeMemHandle(handle);
}

// 438 makes an empty cell an array of the value kind and size, empties and sizes an array of
// that kind, and refuses another kind, a negative size and a missing cell.
TEST(PluginValues, ArrayCellsAreResized)
{
	LanguageValue cell{};
	cell.fKind = lkUndefined;
	const auto resize = [](LanguageValue* ioCell, int32_t inKind, int32_t inSize) {
		ClassicParamBlock block{};
		block.handle = ioCell;
		block.long2 = inKind;
		block.long4 = inSize;
		(void)PluginCallbackClassic(438, &block);
		return block.error;
	};
	ASSERT_EQ(resize(&cell, lkLongInteger, 3), 0);
	EXPECT_EQ(cell.fKind, lkLongArray);
	EXPECT_EQ(GetArrayCount(cell), 3);
	SetNumericArrayElementFromLong(cell, 2, 77);
	EXPECT_EQ(resize(&cell, lkLongInteger, 5), 0);
	EXPECT_EQ(GetArrayCount(cell), 5);
	EXPECT_EQ(GetNumericArrayElementAsLong(cell, 2), 0) << "emptied first";
	EXPECT_NE(resize(&cell, lkPicture, 2), 0);
	EXPECT_NE(resize(&cell, lkLongInteger, -1), 0);
	EXPECT_EQ(GetArrayCount(cell), 5);
	EXPECT_EQ(resize(nullptr, lkLongInteger, 1), -1);
	ClearLanguageValue(cell);
}
