// The windows a form's methods open and leave on its process's window stack: the level noted
// as the form loads, and what closes after onLoad, after the outermost event and after an
// action. The windows below the level, the form's own window and a window whose modal input
// still runs stay; a dialog's form closes nothing; nothing closes before a level was noted.

#include "../descriptions/JSONFormTestSupport.h"

#include "support/StackLanguageDoubles.h"

#include "forms/context/VFormContext.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/dialogs/IQzDialogDelegate.h"
#include "forms/entry/saisierec.h"
#include "language/context/VDBLanguageContext.h"
#include "language/context/VDBLanguageRoot.h"
#include "platform/emulation/MacWindows.h"
#include "platform/panes/VWindow.h"
#include "runtime/windows/VQzWindowManager.h"
#include "runtime/windows/VWindowStack.h"
#include "runtime/windows/WindowLayer.h"
#include "runtime/windows/WindowStandIns.h"
#include "widgets/painters/VI_Manager.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace ulmo;

namespace {

const char* const kTrimmedForm = R"({"events": ["onLoad", "onClick", "onUnload"], "pages": [
	{"objects": {"open": {"type": "button", "text": "Open", "left": 10, "top": 100, "width": 60, "height": 20, "events": ["onClick"]}}},
	{"objects": {"name": {"type": "input", "left": 10, "top": 10, "width": 80, "height": 20}}}]})";

class TrimDialogDelegate final : public IQzDialogDelegate {};

// The form in a window of its process's stack, one window below it. What a method does while
// an event runs is played by the event listener, called while the event is dispatched.
class SaisierecWindowStackTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		VQzWindowManager::SetApplicationManager(&fManager);
		RegisterJSONFormObjectReaders();
		VI_Manager::Create();
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(kTrimmedForm).Get()));
		fInfo.Adopt(fJSONForm->MakeFormInfo(0));
		ASSERT_TRUE(fInfo);
		ASSERT_TRUE(fContext.LoadForm(*fInfo, VString(), true, false, 0));
		fContext.SetCurrentPage(1);
		fBelow = Open();
		fWindow = Open();
		Stack().Push(fBelow, VString(), false, nullptr);
		Stack().Push(fWindow, VString(), false, nullptr);
		fEntry.SetWindow(fWindow);
		fEntry.InstallScroller(200, 150);
		fEntry.SetEventListener([this](const FormEventLogEntry& inEntry) {
			if (fDuringEvent)
				fDuringEvent(inEntry);
		});
	}
	void TearDown() override
	{
		fEntry.SetEventListener(nullptr);
		fEntry.CloseForm();
		fEntry.SetWindow(nullptr);
		while (Stack().GetCount() > 0)
			Stack().PopEntry();
		for (VWindow* window : std::vector<VWindow*>(VWindowMgr::Get().GetWindows()))
			if (WindowRecord* record = GetMacWindowOfWindow(window))
				MacDisposeWindow(record);
		VWindowMgr::Get().Reset();
		VI_Manager::Destroy();
		VQzWindowManager::SetApplicationManager(nullptr);
	}

	VWindowStack& Stack() { return *fLanguage->GetWindowStack(); }

	VWindow* Open()
	{
		WindowRecord* record = NewCWindow({ 100, 100, 300, 250 }, VString("W"), false, kDocumentProc, kInFrontOfAllWindows, true, 0);
		VWindow* window = MakeWindowFromMacWindow(record);
		CreateWindowState(window, 1, GetKindOfMacWindow(record));
		ShowWindow(window);
		return window;
	}

	// A window "the method" opens on the stack.
	VWindow* OpenOnStack()
	{
		VWindow* window = Open();
		Stack().Push(window, VString(), false, nullptr);
		fOpened.push_back(window);
		return window;
	}

	static bool IsLive(const VWindow* inWindow) { return VWindowMgr::Get().IsWindow(inWindow); }

	VQzWindowManager fManager;
	VRefPtr<VDBLanguageRoot> fRoot{ new qztest::StackOnlyRoot, false };
	VRefPtr<VDBLanguageContext> fLanguage{ new qztest::StackOnlyLanguage(fRoot.Get()), false };
	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	VFormContext fContext{ nullptr, fLanguage.Get(), nullptr, false };
	saisierec fEntry{ &fContext };
	VWindow* fBelow = nullptr;
	VWindow* fWindow = nullptr;
	std::function<void(const FormEventLogEntry&)> fDuringEvent;
	std::vector<VWindow*> fOpened;
};

} // namespace

// onLoad's windows close once it ran; then those of the outermost object event and of an
// action. The window below and the form's own stay every time.
TEST_F(SaisierecWindowStackTest, WindowsLeftByOnLoadAnEventAndAnActionClose)
{
	EXPECT_EQ(fEntry.GetWindowStackLevel(), saisierec::kNoWindowStackLevel);
	// The form's onLoad opens two windows and leaves them.
	fDuringEvent = [this](const FormEventLogEntry& inEntry) {
		if (inEntry.fEvent == kFormEventLoad && inEntry.fObject.IsEmpty()) {
			(void)OpenOnStack();
			(void)OpenOnStack();
		}
	};
	fEntry.StartEntry();
	EXPECT_EQ(fEntry.GetWindowStackLevel(), 2);
	ASSERT_EQ(fOpened.size(), 2u);
	EXPECT_EQ(Stack().GetCount(), 2u);
	EXPECT_FALSE(IsLive(fOpened[0]) || IsLive(fOpened[1]));
	EXPECT_TRUE(IsLive(fBelow) && IsLive(fWindow));
	EXPECT_EQ(Stack().GetFrontWindow(), fWindow);

	// The button's onClick opens one.
	fOpened.clear();
	fDuringEvent = [this](const FormEventLogEntry& inEntry) {
		if (inEntry.fEvent == kFormEventClick && inEntry.fObject.ToUTF8() == "open")
			(void)OpenOnStack();
	};
	VFormObject* button = fContext.FindReferencedFormObject(VString("open"));
	ASSERT_NE(button, nullptr);
	(void)fEntry.DispatchFormEvent({ kFormEventClick, button, true, true });
	ASSERT_EQ(fOpened.size(), 1u);
	EXPECT_FALSE(IsLive(fOpened[0]));
	EXPECT_EQ(Stack().GetCount(), 2u);
	EXPECT_EQ(Stack().GetFrontWindow(), fWindow);

	// An inner event leaves its windows to the outermost one.
	fOpened.clear();
	fEntry.EnterEventDepth();
	(void)fEntry.DispatchFormEvent({ kFormEventClick, button, true, true });
	ASSERT_EQ(fOpened.size(), 1u);
	EXPECT_TRUE(IsLive(fOpened[0]));
	EXPECT_EQ(Stack().GetCount(), 3u);
	fEntry.LeaveEventDepth();

	// After an action the record state is read again and the window left closes.
	fDuringEvent = nullptr;
	fEntry.RefreshRecordState(true);
	EXPECT_FALSE(IsLive(fOpened[0]));
	EXPECT_EQ(Stack().GetCount(), 2u);
	// Read without the event's end, nothing closes.
	VWindow* kept = OpenOnStack();
	fEntry.RefreshRecordState(false);
	EXPECT_TRUE(IsLive(kept));
	EXPECT_EQ(Stack().GetCount(), 3u);
}

// Until a load notes the level nothing closes (a level of 0 would close every window); a
// dialog's form notes none and closes nothing.
TEST_F(SaisierecWindowStackTest, NoLevelAndADialogsFormCloseNothing)
{
	VWindow* above = OpenOnStack();
	fEntry.CloseWindowsAboveLevel();
	fEntry.RefreshRecordState(true);
	EXPECT_EQ(Stack().GetCount(), 3u);
	EXPECT_TRUE(IsLive(above) && IsLive(fWindow) && IsLive(fBelow));

	TrimDialogDelegate delegate;
	fEntry.SetDialogDelegate(&delegate, nullptr);
	fEntry.StartEntry();
	EXPECT_EQ(fEntry.GetWindowStackLevel(), saisierec::kNoWindowStackLevel);
	fEntry.NoteWindowStackLevel();
	EXPECT_EQ(fEntry.GetWindowStackLevel(), saisierec::kNoWindowStackLevel);
	(void)OpenOnStack();
	fEntry.RefreshRecordState(true);
	EXPECT_EQ(Stack().GetCount(), 4u);
	fEntry.SetDialogDelegate(nullptr, nullptr);
}

// The form's own window above its level (the level was noted before the window went on the
// stack) is never closed, nor what lies below it; the windows above it close.
TEST_F(SaisierecWindowStackTest, TheFormsOwnWindowAboveTheLevelStays)
{
	Stack().PopEntry();
	ASSERT_EQ(Stack().GetCount(), 1u);
	fEntry.StartEntry();
	EXPECT_EQ(fEntry.GetWindowStackLevel(), 1);
	Stack().Push(fWindow, VString(), false, nullptr);
	VWindow* above = OpenOnStack();
	fEntry.CloseWindowsAboveLevel();
	EXPECT_FALSE(IsLive(above));
	EXPECT_EQ(Stack().GetCount(), 2u);
	EXPECT_EQ(Stack().GetFrontWindow(), fWindow);
	EXPECT_TRUE(IsLive(fWindow) && IsLive(fBelow));
}

// A window above the level whose form is still in its input: a modal input keeps it (this
// form's event runs inside that input's loop); a modeless form left open is finished and its
// window closes; a drawing-only context lets the top form run on.
TEST_F(SaisierecWindowStackTest, AWindowWhoseModalInputRunsStays)
{
	fEntry.StartEntry();
	ASSERT_EQ(fEntry.GetWindowStackLevel(), 2);
	const struct {
		const char* fCase;
		bool fModeless;
		bool fDrawingOnly;
		bool fClosed;
	} kCases[] = { { "modal input", false, false, false }, { "modeless form", true, false, true }, { "drawing-only context", true, true, false } };
	for (const auto& item : kCases) {
		SCOPED_TRACE(item.fCase);
		VWindow* running = OpenOnStack();
		VRefPtr<VQzFormRecord> record(new VQzFormRecord(1, running), false);
		record->fInEntry = true;
		(void)SetWindowFormRecord(record.Get(), running);
		VFormContext otherContext(nullptr, fLanguage.Get(), nullptr, false);
		saisierec other(&otherContext);
		other.SetWindow(running);
		other.SetModeless(item.fModeless);
		fEntry.SetDrawingOnly(item.fDrawingOnly);
		fEntry.CloseWindowsAboveLevel();
		EXPECT_EQ(IsLive(running), !item.fClosed);
		EXPECT_EQ(record->fFinishEntryCount, item.fClosed ? 1 : 0);
		EXPECT_EQ(Stack().GetCount(), item.fClosed ? 2u : 3u);
		EXPECT_TRUE(IsLive(fWindow) && IsLive(fBelow));
		other.SetWindow(nullptr);
		if (IsLive(running))
			(void)SetWindowFormRecord(nullptr, running);
		while (Stack().GetCount() > 2)
			Stack().PopEntry();
		fEntry.SetDrawingOnly(false);
	}
}

// A record reloaded notes the level again: a window opened between the inputs of two records
// lies below the new level and stays.
TEST_F(SaisierecWindowStackTest, AReloadNotesTheLevelAgain)
{
	fEntry.StartEntry();
	ASSERT_EQ(fEntry.GetWindowStackLevel(), 2);
	VWindow* between = OpenOnStack();
	fEntry.ReloadRecord();
	EXPECT_EQ(fEntry.GetWindowStackLevel(), 3);
	EXPECT_TRUE(IsLive(between));
	fEntry.RefreshRecordState(true);
	EXPECT_TRUE(IsLive(between));
	EXPECT_EQ(Stack().GetCount(), 3u);
}
