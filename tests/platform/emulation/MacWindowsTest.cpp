// The emulation's window records over server windows: frames and layers from definition
// codes, the record list in the server's order, showing, selecting, order, size and updates.

#include "platform/emulation/MacResources.h"
#include "platform/emulation/MacWindows.h"
#include "platform/panes/VWindow.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ulmo;

namespace {

// Makes emulation records through New, changes them with the Mac calls or straight through the
// server, and compares the records, their server windows and the list that ListTitles walks. New
// keeps what it made in fRecords; TearDown disposes those records first, then checks that the
// server has no window left and resets it, so that one test's windows do not reach the next.
class MacWindowsTest : public ::testing::Test {
protected:
	void TearDown() override
	{
		// A record whose server window the test has already closed is still in this list and is
		// disposed too.
		for (WindowPtr record : fRecords)
			MacDisposeWindow(record);
		EXPECT_TRUE(VWindowMgr::Get().GetWindows().empty());
		VWindowMgr::Get().Reset();
	}
	WindowPtr New(int16_t inCode, const char* inTitle = "W", bool inVisible = true, WindowPtr inBehind = kInFrontOfAllWindows)
	{
		// The bounds run left, top, right, bottom, so the content is 200 wide and 100 high.
		WindowPtr record = NewCWindow({ 100, 100, 300, 200 }, VString(inTitle), inVisible, inCode, inBehind, true, 42);
		if (record)
			fRecords.push_back(record);
		return record;
	}
	std::vector<std::string> ListTitles()
	{
		std::vector<std::string> titles;
		for (WindowPtr record = EmuGetFirstWindow(); record; record = record->fNextWindow)
			titles.push_back(record->fWindow->GetTitle().ToUTF8());
		return titles;
	}
	std::vector<WindowPtr> fRecords;
};

TEST_F(MacWindowsTest, DefinitionCodesGiveFramesLayersAndKinds)
{
	struct Case {
		int16_t fCode;
		bool fFloatingOption;
		VRect fFrame;
		sLONG fLayer;
		int16_t fKind;
	};
	// Around the content a document frame adds 22 above (100 - 78) and 1 on the other sides, a
	// floating one 16 above, a dialog box 2 all round. The movable dialog box has the document's
	// frame but the dialog box's layer and kind.
	const Case cases[] = {
		{ kDocumentProc, false, { 99, 78, 301, 201 }, 2, kUserWindowKind },
		{ kDialogBoxProc, false, { 98, 98, 302, 202 }, 4, kDialogWindowKind },
		{ kMovableDialogBoxProc, false, { 99, 78, 301, 201 }, 4, kDialogWindowKind },
		{ kPlainDialogBoxProc, false, { 100, 100, 300, 200 }, 2, kUserWindowKind },
		{ kPlainWindowProc, false, { 100, 100, 300, 200 }, 2, kUserWindowKind },
		{ kFloatingProc, false, { 99, 84, 301, 201 }, 3, kUserWindowKind },
		{ kDocumentProc, true, { 99, 84, 301, 201 }, 3, kUserWindowKind },
	};
	for (const Case& c : cases) {
		EmuSetOption(kEmuOptionFloatingWindows, c.fFloatingOption);
		WindowPtr record = New(c.fCode);
		// The option outlives the record, so it is cleared before the ASSERT, which could leave
		// the test with it still set.
		EmuSetOption(kEmuOptionFloatingWindows, 0);
		ASSERT_NE(record, nullptr);
		VWindow* window = record->fWindow.Get();
		EXPECT_EQ(window->GetContentRect(), (VRect{ 100, 100, 300, 200 })) << c.fCode;
		EXPECT_EQ(window->GetFrame(), c.fFrame) << c.fCode;
		EXPECT_EQ(window->GetWindowLayer(), c.fLayer) << c.fCode;
		EXPECT_EQ(record->fWindowKind, c.fKind) << c.fCode;
		// This follows the option, not the look: kFloatingProc without the option lies in layer 3
		// and still expects false.
		EXPECT_EQ(record->fCreatedFloating, c.fFloatingOption) << c.fCode;
		EXPECT_EQ(record->fPortRect, (VRect{ 0, 0, 200, 100 }));
		EXPECT_EQ(record->fRefCon, 42);
		EXPECT_EQ(MacGetWindowDefinitionCode(record), c.fCode);
		EXPECT_EQ(EmuGetWindowOfNativeHandle(EmuGetNativeHandleOfWindow(record)), record);
	}
	// Left and right are both 5: a window without width gets no record.
	EXPECT_EQ(NewCWindow({ 5, 5, 5, 50 }, VString(), true, kDocumentProc, nullptr, false, 0), nullptr);
}

TEST_F(MacWindowsTest, TheListFollowsTheServersOrderAndVisibleBytes)
{
	WindowPtr a = New(kDocumentProc, "A");
	WindowPtr b = New(kDocumentProc, "B");
	WindowPtr c = New(kDocumentProc, "C", false, a); // behind A
	EXPECT_EQ(ListTitles(), (std::vector<std::string>{ "B", "A", "C" }));
	EXPECT_EQ(c->fVisible, 0);
	MacSelectWindow(a);
	EXPECT_EQ(ListTitles(), (std::vector<std::string>{ "A", "B", "C" }));
	EXPECT_EQ(a->fHilited, 1);
	EXPECT_EQ(b->fHilited, 0);
	EXPECT_EQ(VWindowMgr::Get().GetFocusWindow(), a->fWindow.Get());
	MacSendBehind(a, b);
	EXPECT_EQ(ListTitles(), (std::vector<std::string>{ "B", "A", "C" }));
	MacBringToFront(c);
	EXPECT_EQ(ListTitles(), (std::vector<std::string>{ "C", "B", "A" }));
	EXPECT_EQ(c->fHilited, 0); // brought forward, not selected
	MacShowWindow(c);
	MacHideWindow(b);
	EmuGetFirstWindow();
	EXPECT_EQ(c->fVisible, 1);
	EXPECT_EQ(b->fVisible, 0);

	// A server window closed behind the emulation's back has no record any more.
	uintptr_t handle = EmuGetNativeHandleOfWindow(b);
	// The handle was taken beforehand, while the window was still there to give it.
	VWindowMgr::Get().CloseWindow(b->fWindow.Get());
	EXPECT_EQ(EmuGetWindowOfNativeHandle(handle), nullptr);
	EXPECT_EQ(ListTitles(), (std::vector<std::string>{ "C", "A" }));
}

TEST_F(MacWindowsTest, MovesSizesAndUpdates)
{
	WindowPtr record = New(kDocumentProc);
	VWindow* window = record->fWindow.Get();
	MacMoveWindow(record, 10, 30, false);
	EXPECT_EQ(window->GetContentRect(), (VRect{ 10, 30, 210, 130 }));
	// Clears what is already waiting, so that the next checks see only the resizes.
	window->ValidateAll();
	MacSizeWindow(record, 250, 100, false); // no update asked: nothing waits
	EXPECT_EQ(record->fPortRect, (VRect{ 0, 0, 250, 100 }));
	EXPECT_TRUE(MacGetUpdateRegion(record).IsEmpty());
	MacSizeWindow(record, 300, 100, true);
	// Only the strip gained between 250 and 300 waits, in the window's own coordinates.
	EXPECT_EQ(MacGetUpdateRegion(record), VRegion(VRect{ 250, 0, 300, 100 }));
	MacSizeWindow(record, 0, 100, true); // refused
	EXPECT_EQ(record->fPortRect.GetWidth(), 300);

	// An update validates what it began with, not what came in meanwhile.
	MacBeginUpdate(record);
	// The strip from 250 to 300 was waiting when the update began; this corner comes later and
	// alone remains after the end.
	MacInvalidateRegion(record, VRegion(VRect{ 0, 0, 5, 5 }));
	MacEndUpdate(record);
	EXPECT_EQ(MacGetUpdateRegion(record), VRegion(VRect{ 0, 0, 5, 5 }));
	MacEndUpdate(record); // no update begun: nothing
	EXPECT_FALSE(MacGetUpdateRegion(record).IsEmpty());
	MacGetUpdateRegion(nullptr);
	MacShowWindow(nullptr);
	MacDisposeWindow(nullptr);
}

} // namespace
