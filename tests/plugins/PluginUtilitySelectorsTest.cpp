// Utilities a plug-in calls without an application: block compression and expansion by both
// methods (441), the text request (407), the classic alert (248) and the plug-in list's
// answers outside a database (169, 64, 176); and the keyboard layouts of an application's
// mapping file lent and taken back (598, 599).

#include "plugins/entry/PluginEntry.h"

#include "app/application/VQzApplication.h"
#include "platform/base/UnalignedValues.h"
#include "platform/base/VFolder.h"
#include "resources/VXmlKeyboardMapping.h"
#include "runtime/memory/MemHandles.h"
#include "support/TempFolder.h"

#include "runtime/dialogs/StandardDialogs.h"
#include "runtime/ProcessNumbers.h"
#include "runtime/memory/MemHandles.h"
#include "runtime/windows/VQzEvent.h"
#include "runtime/windows/WindowSeams.h"

#include "platform/panes/VColorPanel.h"
#include "platform/panes/VModalEventSink.h"
#include "platform/panes/VWindow.h"

#include "platform/base/VServiceSlot.h"
#include "platform/base/VString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// Text with repeats, so that both methods shrink it.
std::vector<uint8_t> Sample()
{
	std::string text;
	for (int i = 0; i < 200; ++i)
		text += "the plug-in's block " + std::to_string(i % 7) + "; ";
	return { text.begin(), text.end() };
}

// 441 through the Unicode entry: the result code (long5) and the length written (long4).
struct BlockResult {
	int32_t fResult;
	int32_t fLength;
	int16_t fError;
};

BlockResult RunBlock(bool inCompress, intptr_t inMethod, const std::vector<uint8_t>& inSource, std::vector<uint8_t>& ioDestination)
{
	UnicodeParamBlock block{};
	block.classic.byte1 = inCompress ? 1 : 0;
	block.classic.handle = reinterpret_cast<void*>(inMethod);
	block.pointer1 = const_cast<uint8_t*>(inSource.data());
	block.pointer2 = ioDestination.data();
	block.classic.long2 = int32_t(inSource.size());
	block.classic.long4 = int32_t(ioDestination.size());
	(void)PluginCallbackUnicode(441, &block);
	return { block.classic.long5, block.classic.long4, block.classic.error };
}

// Records the text request and answers it.
class RequestAnswer final : public IStandardDialogs {
public:
	void ShowAlertWithButtonTitle(const VString& inText, const VString&) override { fAlert = inText.ToUTF8(); }
	bool ShowConfirmDialogWithTitles(const VString&, const VString&, const VString&) override { return false; }
	bool RequestTextDialog(const VString& inMessage, VString& ioText, const VString& inOK, const VString& inCancel) override
	{
		fMessage = inMessage.ToUTF8();
		fGiven = ioText.ToUTF8();
		fOK = inOK.ToUTF8();
		fCancel = inCancel.ToUTF8();
		ioText = VString(fAnswer.c_str());
		return fAccept;
	}
	std::string fAlert, fMessage, fGiven, fOK, fCancel, fAnswer;
	bool fAccept = true;
};

} // namespace

// Compressed by either method and expanded again, the bytes come back; an area too small for
// the result gives the codec's error and writes no length.
TEST(PluginBlockCompression, BothMethodsRoundTrip)
{
	const std::vector<uint8_t> source = Sample();
	for (const intptr_t method : { intptr_t(0), intptr_t(1) }) {
		std::vector<uint8_t> packed(source.size() * 2 + 64);
		const BlockResult compressed = RunBlock(true, method, source, packed);
		ASSERT_EQ(compressed.fResult, 0) << method;
		ASSERT_GT(compressed.fLength, 0) << method;
		EXPECT_LT(compressed.fLength, int32_t(source.size())) << method;
		packed.resize(size_t(compressed.fLength));
		std::vector<uint8_t> back(source.size());
		const BlockResult expanded = RunBlock(false, method, packed, back);
		ASSERT_EQ(expanded.fResult, 0) << method;
		EXPECT_EQ(expanded.fLength, int32_t(source.size())) << method;
		EXPECT_EQ(back, source) << method;

		std::vector<uint8_t> small(8);
		const BlockResult tooSmall = RunBlock(true, method, source, small);
		EXPECT_LT(tooSmall.fResult, 0) << method;
		EXPECT_EQ(tooSmall.fLength, 8) << method;
	}
	// The second method's items would write past a smaller area: damaged, nothing more written.
	std::vector<uint8_t> packed(source.size() * 2 + 64);
	const BlockResult compressed = RunBlock(true, 1, source, packed);
	packed.resize(size_t(compressed.fLength));
	std::vector<uint8_t> out(64);
	const BlockResult expanded = RunBlock(false, 1, packed, out);
	EXPECT_EQ(expanded.fResult, -3);
	EXPECT_EQ(expanded.fLength, 64);
}

// Without addresses nothing is read or written; the classic block has no room for them.
TEST(PluginBlockCompression, MissingAddressesAndTheClassicEntryFail)
{
	const std::vector<uint8_t> source = Sample();
	UnicodeParamBlock block{};
	block.classic.byte1 = 1;
	block.pointer1 = const_cast<uint8_t*>(source.data());
	block.classic.long2 = int32_t(source.size());
	block.classic.long4 = 100;
	(void)PluginCallbackUnicode(441, &block);
	EXPECT_EQ(block.classic.error, -1);
	ClassicParamBlock classic{};
	(void)PluginCallbackClassic(441, &classic);
	EXPECT_EQ(classic.error, -1);
}

// 407 shows the message with the given value and labels and writes the answer back, accepted
// or not; the classic entry takes Pascal texts. 248 through the classic entry is an alert,
// through the Unicode entry the formula editor.
TEST(PluginUserDialogs, TheTextRequestWritesItsAnswerBack)
{
	RequestAnswer answer;
	IStandardDialogs* previous = StandardDialogsSlot().Install(&answer);
	char16_t message[] = u"Name?";
	char16_t value[511] = u"old";
	char16_t ok[] = u"Take";
	answer.fAnswer = "new name";
	UnicodeParamBlock block{};
	block.pointer1 = message;
	block.pointer2 = value;
	block.pointer3 = ok;
	(void)PluginCallbackUnicode(407, &block);
	EXPECT_EQ(block.classic.byte1, 1);
	EXPECT_EQ(answer.fMessage, "Name?");
	EXPECT_EQ(answer.fGiven, "old");
	EXPECT_EQ(answer.fOK, "Take");
	EXPECT_EQ(answer.fCancel, "");
	EXPECT_EQ(std::u16string(value), u"new name");

	answer.fAccept = false;
	answer.fAnswer = std::string(600, 'x');
	(void)PluginCallbackUnicode(407, &block);
	EXPECT_EQ(block.classic.byte1, 0);
	EXPECT_EQ(std::u16string(value), std::u16string(510, u'x')) << "cut to the buffer";

	uint8_t pascalMessage[] = "\x04Why?";
	uint8_t pascalValue[256] = "\x02no";
	answer.fAnswer = "because";
	answer.fAccept = true;
	ClassicParamBlock classic{};
	classic.textHandle = pascalMessage;
	classic.handle = pascalValue;
	(void)PluginCallbackClassic(407, &classic);
	EXPECT_EQ(classic.byte1, 1);
	EXPECT_EQ(answer.fMessage, "Why?");
	EXPECT_EQ(answer.fGiven, "no");
	EXPECT_EQ(std::string(reinterpret_cast<char*>(pascalValue + 1), pascalValue[0]), "because");

	uint8_t alert[] = "\x0bplugged in!";
	classic = {};
	classic.textHandle = alert;
	(void)PluginCallbackClassic(248, &classic);
	EXPECT_EQ(classic.error, 0);
	EXPECT_EQ(answer.fAlert, "plugged in!");
	answer.fAlert.clear();
	block = {};
	(void)PluginCallbackUnicode(248, &block);
	EXPECT_EQ(block.classic.error, 4001) << "the formula editor, without a table to edit for";
	EXPECT_EQ(answer.fAlert, "");
	StandardDialogsSlot().Install(previous);
}

// Without an application the list has no plug-ins: 169 answers zeros (and 3), 64 no number;
// 176 empties the slots it names.
TEST(PluginListSelectors, WithoutAnApplicationNothingIsListed)
{
	UnicodeParamBlock block{};
	block.classic.long1 = 1;
	block.classic.long2 = 9;
	block.uniText1[0] = u'x';
	(void)PluginCallbackUnicode(169, &block);
	EXPECT_EQ(block.classic.long1, 0);
	EXPECT_EQ(block.classic.long2, 0);
	EXPECT_EQ(block.classic.long3, 3);
	EXPECT_EQ(block.uniText1[0], 0);
	ClassicParamBlock classic{};
	classic.long1 = 15600;
	classic.long2 = 5;
	(void)PluginCallbackClassic(64, &classic);
	EXPECT_EQ(classic.long2, 0);
	EXPECT_EQ(static_cast<void*>(classic.handle), nullptr);
	classic = {};
	classic.long1 = classic.long2 = 7;
	classic.text[0] = 1;
	classic.text[1] = 'a';
	(void)PluginCallbackClassic(176, &classic);
	EXPECT_EQ(classic.long1, 0);
	EXPECT_EQ(classic.long2, 0);
	EXPECT_EQ(classic.text[0], 0);
}

// 699 starts the panel from the block's colour (red in the low byte) and answers the colour
// the user takes in the same form; Escape answers error 1 and leaves the colour.
TEST(PluginUserDialogs, TheColourPanelAnswersInTheBlocksForm)
{
	VColorPanel& panel = VColorPanel::Get();
	panel.SetPalette({ VColor::FromRGB(0x123456), VColor::FromRGB(0xABCDEF) });
	const auto pick = [&panel](int32_t inStart, const std::function<void()>& inStep, std::string& outShown) {
		bool stepped = false;
		std::optional<StModalLoopIdle> idle;
		idle.emplace([&] {
			if (std::exchange(stepped, true))
				return false;
			outShown = panel.GetHexText().ToUTF8();
			inStep();
			return true;
		});
		UnicodeParamBlock block{};
		block.classic.long5 = inStart;
		(void)PluginCallbackUnicode(699, &block);
		return std::make_pair(block.classic.error, block.classic.long5);
	};
	std::string shown;
	const auto taken = pick(0x0000FF, [&panel] {
		const VRect swatch = panel.GetSwatchRect(1);
		VWindowMgr::Get().InjectMouseDown({ swatch.fLeft + 3, swatch.fTop + 3 });
	}, shown);
	EXPECT_EQ(shown, "#ff0000");
	EXPECT_EQ(taken, std::make_pair(int16_t(0), int32_t(0xEFCDAB)));
	const auto cancelled = pick(0x345678, [] { VWindowMgr::Get().InjectKey(27); }, shown);
	EXPECT_EQ(shown, "#785634");
	EXPECT_EQ(cancelled, std::make_pair(int16_t(1), int32_t(0x345678)));
	VWindowMgr::Get().Reset();
}

namespace {

// The desktop application over a resources folder of the test's own.
class ResourcesApplication : public VQzApplication {
public:
	explicit ResourcesApplication(const std::filesystem::path& inResources)
		: VQzApplication(0, nullptr)
		, fResources(inResources)
	{}
	VFolder* RetainFolder(OsType inKind) const override
	{
		if (inKind == MakeOsType("RSRC"))
			return new VFolder(VString(fResources.string() + "/"), FPS_POSIX);
		return VQzApplication::RetainFolder(inKind);
	}

private:
	std::filesystem::path fResources;
};

MemHandle LendKeyboardLayouts()
{
	ClassicParamBlock block{};
	block.error = 7;
	(void)PluginCallbackClassic(598, &block);
	EXPECT_EQ(block.error, 0);
	return static_cast<MemHandle>(block.handle);
}

void GiveBackKeyboardLayouts(MemHandle inRecord)
{
	ClassicParamBlock block{};
	block.handle = inRecord;
	(void)PluginCallbackClassic(599, &block);
	EXPECT_EQ(block.error, 0);
}

} // namespace

// 598 lends the record of the application's "KeyboardMapping.xml": its version and switching,
// the count and size of its entries and their handle; without a file the defaults and no
// entries. 599 takes back only what 598 lent.
TEST(PluginKeyboardLayouts, TheMappingFilesRecordIsLentAndTakenBack)
{
	qztest::TempFolder folder{ "qz-keyboards" };
	std::ofstream(folder.GetPath() / "KeyboardMapping.xml") << "<KeyboardMapping><Version>3</Version><Enable_Keyboard_Switching>0</Enable_Keyboard_Switching><Mapping>"
															   "<Keyboard><KeyboardName>French</KeyboardName><KeyboardID>1036</KeyboardID><DialectCode>1036</DialectCode></Keyboard>"
															   "<Keyboard><KeyboardName>German</KeyboardName><DialectCode>1031</DialectCode></Keyboard></Mapping></KeyboardMapping>";
	MemHandle none = LendKeyboardLayouts();
	ASSERT_NE(none, nullptr);
	EXPECT_EQ(ReadUnaligned<int32_t>(*none + kKeyboardTableVersion), -1);
	EXPECT_EQ(ReadUnaligned<int32_t>(*none + kKeyboardTableSwitching), 1);
	EXPECT_EQ(ReadUnaligned<int32_t>(*none + kKeyboardTableCount), 0);
	GiveBackKeyboardLayouts(none);
	{
		ResourcesApplication application(folder.GetPath());
		MemHandle record = LendKeyboardLayouts();
		ASSERT_NE(record, nullptr);
		EXPECT_EQ(ReadUnaligned<int32_t>(*record + kKeyboardTableVersion), 3);
		EXPECT_EQ(ReadUnaligned<int32_t>(*record + kKeyboardTableSwitching), 0);
		EXPECT_EQ(ReadUnaligned<int32_t>(*record + kKeyboardTableCount), 2);
		EXPECT_EQ(ReadUnaligned<int32_t>(*record + kKeyboardTableRecordSize), kKeyboardRecordSize);
		MemHandle entries = GetKeyboardMappingRecords(record);
		ASSERT_NE(entries, nullptr);
		EXPECT_EQ(ReadUnaligned<int32_t>(*entries + kKeyboardRecordID), 1036);
		EXPECT_EQ(ReadUnaligned<int32_t>(*entries + kKeyboardRecordSize + kKeyboardRecordDialect), 1031);

		// A handle 598 did not lend stays the plug-in's; a record given back twice goes once.
		MemHandle own = NewMemHandle(kKeyboardTableSize);
		GiveBackKeyboardLayouts(own);
		EXPECT_EQ(GetMemHandleSize(own), kKeyboardTableSize);
		DisposeMemHandle(own);
		GiveBackKeyboardLayouts(record);
		GiveBackKeyboardLayouts(record);
	}
}

// 669: a cursor number (its low 16 bits) gives one handle a number, which shows that cursor;
// no handle, or one 669 did not give, shows the arrow; the cursor hides and shows, and an
// obscured one shows again as the mouse moves; another operation is refused.
TEST(PluginCursor, HandlesOfNumbersShowTheirCursorsAndTheCursorHides)
{
	VWindowMgr& server = VWindowMgr::Get();
	server.Reset();
	const auto call = [](int32_t inOperation, int32_t inLong2, void* inHandle, int32_t inLong3 = 0) {
		UnicodeParamBlock block{};
		block.classic.long1 = inOperation;
		block.classic.long2 = inLong2;
		block.classic.long3 = inLong3;
		block.classic.handle = inHandle;
		(void)PluginCallbackUnicode(669, &block);
		EXPECT_EQ(block.classic.error, inOperation >= 1 && inOperation <= 4 ? 0 : -1) << inOperation;
		return block.classic.handle;
	};
	void* watch = call(1, 0x10004, nullptr);
	ASSERT_NE(watch, nullptr);
	EXPECT_EQ(call(1, 4, nullptr), watch) << "one handle a number";
	void* beam = call(1, 1, nullptr);
	ASSERT_NE(beam, nullptr);
	ASSERT_NE(beam, watch);
	MemHandle other = NewMemHandle(4);
	struct Case {
		void* fHandle;
		sLONG fCursor;
	};
	for (const Case& c : { Case{ watch, 4 }, Case{ nullptr, 0 }, Case{ beam, 1 }, Case{ other, 0 } }) {
		server.SetCursor(2);
		(void)call(2, 0, c.fHandle);
		EXPECT_EQ(server.GetCursor(), c.fCursor);
	}
	DisposeMemHandle(other);

	(void)call(3, 0, nullptr, 0);
	EXPECT_FALSE(server.IsCursorShown());
	(void)call(3, 0, nullptr, 1);
	EXPECT_TRUE(server.IsCursorShown());
	server.InjectMouseMoved({ 10, 10 });
	(void)call(4, 0, nullptr);
	EXPECT_FALSE(server.IsCursorShown());
	server.InjectMouseMoved({ 10, 10 });
	EXPECT_FALSE(server.IsCursorShown()) << "the mouse has not moved";
	server.InjectMouseMoved({ 12, 10 });
	EXPECT_TRUE(server.IsCursorShown());
	(void)call(5, 0, nullptr);
	server.Reset();
}

namespace {

// Process 3 handles a click at (40, 50); the others nothing.
class ClickingProcesses final : public VNoProcessEvents {
public:
	bool GetProcessCurrentEvent(sLONG inProcess, VQzEvent& outEvent) override
	{
		if (inProcess != 3)
			return false;
		VPaneEvent click{ kMouseDownEvent, { 40, 50 }, 0 };
		click.fTime = 1234;
		outEvent = MakeInputEvent(click);
		outEvent.fProcess = 3;
		outEvent.fWindowRef = 77;
		return true;
	}
};

} // namespace

// 650 and 678: the event a process handles as two records of an object the plug-in holds a
// reference of (the same object while it holds one), 651 gives each back; a process handling
// none gives no record.
TEST(PluginEventObjects, AProcesssCurrentEventIsHeldAndGivenBack)
{
	ClickingProcesses processes;
	StServiceInstaller<IProcessEvents> installed(ProcessEventsSlot(), &processes);
	const sLONG previous = CurrentProcessNumber.exchange(3);
	const auto take = [](int32_t inSelector, sLONG inProcess) {
		UnicodeParamBlock block{};
		block.classic.long5 = inProcess;
		block.pointer1 = &block;
		(void)PluginCallbackUnicode(inSelector, &block);
		EXPECT_EQ(block.classic.error, 0) << inSelector;
		return block;
	};
	const auto release = [](void* inObject) {
		UnicodeParamBlock block{};
		block.pointer1 = inObject;
		(void)PluginCallbackUnicode(651, &block);
	};
	const UnicodeParamBlock first = take(650, 0);
	void* const records = first.pointer1;
	void* const seconds = first.pointer2;
	void* const object = first.pointer3;
	ASSERT_NE(records, nullptr);
	ASSERT_NE(object, nullptr);
	uint16_t what = 0;
	int16_t v = 0, h = 0;
	int32_t process = 0, window = 0;
	std::memcpy(&what, records, 2);
	std::memcpy(&v, static_cast<const uint8_t*>(records) + 10, 2);
	std::memcpy(&h, static_cast<const uint8_t*>(records) + 12, 2);
	std::memcpy(&process, static_cast<const uint8_t*>(records) + 16, 4);
	std::memcpy(&window, static_cast<const uint8_t*>(records) + 20, 4);
	EXPECT_EQ(what, 1) << "a mouse down";
	EXPECT_EQ(v, 50);
	EXPECT_EQ(h, 40);
	EXPECT_EQ(process, 3);
	EXPECT_EQ(window, 77);
	EXPECT_EQ(static_cast<const uint8_t*>(seconds) - static_cast<const uint8_t*>(records), 28);
	const UnicodeParamBlock again = take(678, 3);
	void* const same = again.pointer3;
	EXPECT_EQ(same, object) << "one more reference of the same object";
	release(object);
	release(object);
	release(nullptr);
	release(&processes); // no object of the host's: left alone
	for (sLONG none : { 4, -1 }) {
		const UnicodeParamBlock nothing = take(678, none);
		void* const given = nothing.pointer1;
		EXPECT_EQ(given, nullptr) << none;
	}
	CurrentProcessNumber.store(previous);
}
