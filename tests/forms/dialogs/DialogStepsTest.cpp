// Dialog records fed a step at a time by their caller on a headless desk: each step answers at
// an activation with the object's name, or at the end, accepted or cancelled; the step's
// callback hears of the form events with the event being stepped and may end the run; two
// registered records of one process, the events of each window going to its own record's
// handler and the idle steps to both; a dialog's command reaching its controller; the one
// opening path and the menu bar state a record holds; the record a window leads to, the focus
// by name, the update brackets, the refresh of changes made outside the form's events and the
// states of the standard actions; the drag events of a dialog's controller.

#include "support/DialogProcessFixture.h"

#include "forms/context/VFormContext.h"
#include "forms/dialogs/DialQzRec.h"
#include "forms/dialogs/IQzDialogDelegate.h"
#include "forms/dialogs/VQzDialog.h"
#include "forms/entry/saisierec.h"
#include "forms/actions/VQzActionManager.h"
#include "forms/dialogs/DialogVariables.h"
#include "forms/menus/MenuBarStateStack.h"
#include "forms/objects/VDragContext.h"
#include "forms/objects/VFormObject.h"
#include "runtime/windows/VQzCommand.h"
#include "runtime/windows/WindowLayer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace ulmo;

namespace {

constexpr sLONG kModalType = 1;
constexpr sLONG kPlainType = 8; // no modal level: the windows behind take clicks

// A share folder holding the "Steps" form for the test's length ($QZ_SHARE_DIR).
class StepsShare {
public:
	StepsShare()
		: fFolder(std::filesystem::temp_directory_path() / ("qz_dialog_steps_" + std::to_string(::getpid())))
	{
		std::filesystem::create_directories(fFolder / "dialogs");
		std::ofstream(fFolder / "dialogs" / "Steps.json") << R"({"width": 300, "height": 120, "pages": [{"objects": {
			"bGo": {"type": "button", "text": "Go", "dataSource": "vGo", "left": 10, "top": 80, "width": 80, "height": 24},
			"bCancel": {"type": "button", "text": "Cancel", "action": "cancel", "left": 100, "top": 80, "width": 80, "height": 24},
			"bOK": {"type": "button", "text": "OK", "action": "accept", "left": 200, "top": 80, "width": 80, "height": 24}}}]})";
		// Two pages under the page moves; the second input's name is 30 ASCII bytes, the third's 31.
		std::ofstream(fFolder / "dialogs" / "Updates.json") << R"({"width": 300, "height": 160, "pages": [
			{"objects": {
				"bPrev": {"type": "button", "text": "Back", "action": "previousPage", "left": 10, "top": 120, "width": 80, "height": 24},
				"bNext": {"type": "button", "text": "Next", "action": "nextPage", "left": 100, "top": 120, "width": 80, "height": 24}}},
			{"objects": {
				"eFirst": {"type": "input", "dataSource": "vFirst", "left": 10, "top": 10, "width": 120, "height": 20},
				"abcdefghijklmnopqrstuvwxyz0123": {"type": "input", "dataSource": "vSecond", "left": 10, "top": 40, "width": 120, "height": 20},
				"abcdefghijklmnopqrstuvwxyz01234": {"type": "input", "dataSource": "vThird", "left": 10, "top": 70, "width": 120, "height": 20}}},
			{"objects": {
				"eLast": {"type": "input", "dataSource": "vLast", "left": 10, "top": 10, "width": 120, "height": 20}}}]})";
		const char* previous = ::getenv("QZ_SHARE_DIR");
		fHadPrevious = previous != nullptr;
		fPrevious = previous ? previous : "";
		::setenv("QZ_SHARE_DIR", fFolder.c_str(), 1);
	}
	~StepsShare()
	{
		if (fHadPrevious)
			::setenv("QZ_SHARE_DIR", fPrevious.c_str(), 1);
		else
			::unsetenv("QZ_SHARE_DIR");
		std::error_code ec;
		std::filesystem::remove_all(fFolder, ec);
	}
	StepsShare(const StepsShare&) = delete;
	StepsShare& operator=(const StepsShare&) = delete;

private:
	std::filesystem::path fFolder;
	bool fHadPrevious = false;
	std::string fPrevious;
};

// A record of "Steps" in its own window at that place, its form running.
DialQzRec* OpenSteps(VDBLanguageContext* inContext, sLONG inLeft, sLONG inTop, sLONG inType = kModalType)
{
	DialQzRec* record = CreateDialogRecordForForm(inContext, VString("Steps"));
	EXPECT_TRUE(record);
	if (!record)
		return nullptr;
	EXPECT_TRUE(CreateDialogWindow(*record, 1, inType, inLeft, inTop));
	EXPECT_TRUE(record->StartRun());
	return record;
}

// A click on the running form's object, where the window shows it.
void Click(const DialQzRec& inRecord, const char* inName)
{
	saisierec* entry = inRecord.GetEntry();
	VFormObject* object = entry ? entry->GetFormContext()->FindReferencedFormObject(VString(inName)) : nullptr;
	VWindow* window = inRecord.GetWindow();
	ASSERT_TRUE(object && window) << inName;
	const MacRect rect = object->GetWindowQDRect();
	const VRect content = window->GetContentRect();
	const VPoint where{ content.fLeft + (rect.fLeft + rect.fRight) / 2.0, content.fTop + (rect.fTop + rect.fBottom) / 2.0 };
	VWindowMgr::Get().InjectMouseDown(where);
	VWindowMgr::Get().InjectMouseUp(where);
}

std::string NameOf(const uBYTE* inName) { return std::string(reinterpret_cast<const char*>(inName + 1), inName[0]); }

using DialogSteps = DialogProcessFixture;

} // namespace

// A step ends at the activation of a plain button with its variable's name; the next click
// ends the run, accepted or cancelled by the button's action.
TEST_F(DialogSteps, AStepAnswersTheActivatedObjectThenTheEndAcceptedOrCancelled)
{
	const StepsShare share;
	struct Row {
		const char* fEnding;
		uBYTE fCancelled;
	};
	for (const Row& row : { Row{ "bOK", 0 }, Row{ "bCancel", 1 } }) {
		SCOPED_TRACE(row.fEnding);
		RunInDialogProcess([&](VDBLanguageContext* inContext) {
			DialQzRec* record = OpenSteps(inContext, 40, 60);
			ASSERT_TRUE(record);
			uBYTE name[32] = { 0 };
			uBYTE cancelled = 9;
			Click(*record, "bGo");
			EXPECT_FALSE(RunDialogStep(record, name, &cancelled, {}));
			EXPECT_EQ(NameOf(name), "vGo");
			EXPECT_EQ(cancelled, 0);
			EXPECT_EQ(record->GetActivationCount(), 1);
			EXPECT_TRUE(record->IsRunning());
			Click(*record, row.fEnding);
			int steps = 1;
			while (!RunDialogStep(record, name, &cancelled, {}) && steps < 5)
				++steps;
			EXPECT_LT(steps, 5) << "the run did not end";
			EXPECT_EQ(cancelled, row.fCancelled);
			EXPECT_EQ(record->EndRun(), row.fCancelled == 0);
			EXPECT_FALSE(record->IsRunning());
			EXPECT_FALSE(record->GetEntry());
			CloseDialog(record, false);
		});
	}
}

// The callback hears of the run's form events with the event being stepped; at the click of
// "bGo" it writes its own name and ends the run accepted.
TEST_F(DialogSteps, AStepsCallbackHearsTheEventsAndMayEndTheRun)
{
	const StepsShare share;
	std::vector<sLONG> codes;
	std::vector<sLONG> kinds;
	RunInDialogProcess([&](VDBLanguageContext* inContext) {
		DialQzRec* record = OpenSteps(inContext, 40, 60);
		ASSERT_TRUE(record);
		const DialogStepCallback callback = [&](DialQzRec* inRecord, const VQzEvent* inEvent, uBYTE* ioName, sLONG inCode, bool) {
			codes.push_back(inCode);
			kinds.push_back(inEvent ? inEvent->fKind : 0);
			if (inCode == kFormEventClick && NameOf(ioName) == "vGo") {
				const char done[] = "done";
				ioName[0] = uBYTE(sizeof done - 1);
				std::memcpy(ioName + 1, done, sizeof done - 1);
				inRecord->GetEntry()->SetEndFlags(kEndFlagsAccepted);
			}
		};
		uBYTE name[32] = { 0 };
		uBYTE cancelled = 9;
		Click(*record, "bGo");
		EXPECT_TRUE(RunDialogStep(record, name, &cancelled, callback));
		EXPECT_EQ(NameOf(name), "done");
		EXPECT_EQ(cancelled, 0);
		EXPECT_EQ(record->GetUserData(), nullptr) << "no event outside a step";
		EXPECT_TRUE(record->EndRun());
		CloseDialog(record, false);
	});
	ASSERT_FALSE(codes.empty());
	EXPECT_EQ(codes.back(), kFormEventClick);
	EXPECT_EQ(kinds.back(), sLONG(kMouseEventKind)) << "the click's event is the step's data";
}

// Two registered records of one process: the one stepping takes its window's events through
// its own handler, the other's window's events go to that one's handler only, and the idle
// steps reach both handlers.
TEST_F(DialogSteps, TheRegisteredRecordsOfAProcessTakeTheirOwnWindowsEvents)
{
	const StepsShare share;
	struct Seen {
		int fEvents = 0;
		int fIdle = 0;
	};
	Seen first, second;
	bool otherStillRuns = false;
	RunInDialogProcess([&](VDBLanguageContext* inContext) {
		DialQzRec* stepping = OpenSteps(inContext, 20, 60, kPlainType);
		DialQzRec* other = OpenSteps(inContext, 700, 60, kPlainType);
		ASSERT_TRUE(stepping && other);
		RegisterDialogRecord(stepping, [&first](DialQzRec* inRecord, const VQzEvent* inEvent) {
			++(inEvent ? first.fEvents : first.fIdle);
			VString name;
			bool activated = false;
			const bool took = RunDialogEventStep(inRecord, inEvent, name, activated, {});
			if (activated)
				inRecord->CountActivation();
			return took;
		});
		// The other takes its events without handing them to its form.
		RegisterDialogRecord(other, [&second](DialQzRec*, const VQzEvent* inEvent) {
			++(inEvent ? second.fEvents : second.fIdle);
			return inEvent != nullptr;
		});
		uBYTE name[32] = { 0 };
		uBYTE cancelled = 9;
		Click(*other, "bOK");
		Click(*stepping, "bGo");
		EXPECT_FALSE(RunDialogStep(stepping, name, &cancelled, {}));
		EXPECT_EQ(NameOf(name), "vGo");
		EXPECT_EQ(stepping->GetActivationCount(), 1);
		// The other's accept never reached its form.
		otherStillRuns = other->GetEntry() && !other->GetEntry()->IsEndRequested();
		// Idle steps until both handlers had one.
		for (int pass = 0; pass < 50 && (first.fIdle == 0 || second.fIdle == 0); ++pass)
			StepRegisteredDialogsOfProcess();
		UnregisterDialogRecord(other);
		const int idleBefore = second.fIdle;
		StepRegisteredDialogsOfProcess();
		EXPECT_EQ(second.fIdle, idleBefore) << "an unregistered record has no step";
		CloseDialog(other, false);
		CloseDialog(stepping, false);
	});
	EXPECT_TRUE(otherStillRuns);
	EXPECT_GE(first.fEvents, 2) << "the stepping record's own handler takes its window's click";
	EXPECT_GE(second.fEvents, 2) << "down and up on the other window";
	EXPECT_GE(first.fIdle, 1);
	EXPECT_GE(second.fIdle, 1);
}

// A resize of the window ends the step with "+++" when nothing was activated; an activation
// keeps its own name.
TEST_F(DialogSteps, AResizedWindowEndsTheStep)
{
	const StepsShare share;
	std::vector<std::string> names;
	RunInDialogProcess([&](VDBLanguageContext* inContext) {
		DialQzRec* record = OpenSteps(inContext, 40, 60, kPlainType);
		ASSERT_TRUE(record);
		uBYTE name[32] = { 0 };
		uBYTE cancelled = 9;
		VWindowMgr::Get().InjectWindowResize(record->GetWindow(), 420, 200);
		int steps = 0;
		while (!RunDialogStep(record, name, &cancelled, {}) && ++steps < 5 && name[0] == 0) {
		}
		names.push_back(NameOf(name));
		Click(*record, "bGo");
		EXPECT_FALSE(RunDialogStep(record, name, &cancelled, {}));
		names.push_back(NameOf(name));
		CloseDialog(record, false);
	});
	EXPECT_EQ(names, (std::vector<std::string>{ "+++", "vGo" }));
}

// A language context that starts aborting during a step ends the run cancelled, whatever the
// object clicked would have done.
TEST_F(DialogSteps, AnAbortDuringAStepEndsTheRunCancelled)
{
	const StepsShare share;
	uBYTE cancelled = 9;
	bool ended = false;
	RunInDialogProcess([&](VDBLanguageContext* inContext) {
		DialQzRec* record = OpenSteps(inContext, 40, 60);
		ASSERT_TRUE(record);
		const DialogStepCallback abortAtTheClick = [inContext](DialQzRec*, const VQzEvent*, uBYTE*, sLONG inCode, bool) {
			if (inCode == kFormEventClick)
				inContext->BeginAbort(false);
		};
		uBYTE name[32] = { 0 };
		Click(*record, "bOK");
		ended = RunDialogStep(record, name, &cancelled, abortAtTheClick);
		inContext->EndAbort();
		EXPECT_FALSE(record->EndRun()) << "not accepted";
		CloseDialog(record, false);
	});
	EXPECT_TRUE(ended);
	EXPECT_EQ(cancelled, 1);
}

namespace {

struct CommandDelegate : IQzDialogDelegate {
	explicit CommandDelegate(bool inTakes)
		: fTakes(inTakes)
	{}
	bool OnCommand(VQzDialog*, const VQzCommand& inCommand) override
	{
		fCommands.push_back(inCommand);
		return fTakes;
	}
	bool fTakes;
	std::vector<VQzCommand> fCommands;
};

} // namespace

// A dialog's command reaches its controller whole (code, both parameters, no text, the
// dialog's window); the answer is the controller's, and a dialog never shown sends nothing.
TEST_F(DialogSteps, ADialogsCommandReachesItsController)
{
	const StepsShare share;
	for (const bool takes : { true, false }) {
		SCOPED_TRACE(takes);
		CommandDelegate delegate(takes);
		bool answer = !takes, unshownAnswer = true;
		sLONG window = 0;
		RunInDialogProcess([&](VDBLanguageContext* inContext) {
			VQzDialog* unshown = OpenInternalDialogInContext(inContext, VString("Steps"), &delegate, true);
			ASSERT_TRUE(unshown);
			unshownAnswer = unshown->SendCommand(MakeOsType("PRNT"), 1, 2);
			CloseAndReleaseDialog(&unshown, false);
			VQzDialog* dialog = OpenInternalDialogInContext(inContext, VString("Steps"), &delegate, true);
			ASSERT_TRUE(dialog);
			ASSERT_TRUE(dialog->OpenDefault(1, 0));
			window = GetWindowReference(dialog->GetWindow());
			answer = dialog->SendCommand(MakeOsType("PRNT"), -7, 70000);
			CloseAndReleaseDialog(&dialog, false);
		});
		EXPECT_FALSE(unshownAnswer);
		EXPECT_EQ(answer, takes);
		ASSERT_EQ(delegate.fCommands.size(), 1u);
		const VQzCommand& command = delegate.fCommands.front();
		EXPECT_EQ(command.fCode, MakeOsType("PRNT"));
		EXPECT_EQ(command.fShortParameter, -7);
		EXPECT_EQ(command.fLongParameter, 70000);
		EXPECT_TRUE(command.fText.IsEmpty());
		EXPECT_NE(window, 0);
		EXPECT_EQ(command.fWindowReference, window);
	}
}

namespace {

// The menu bar states pushed (whether each disables the menus) and how many are held, for the
// test's length.
class CountingMenuBars final : public IMenuBarStateStack {
public:
	CountingMenuBars()
		: fPrevious(MenuBarStateStackSlot().Install(this))
	{}
	~CountingMenuBars() { (void)MenuBarStateStackSlot().Install(fPrevious); }
	CountingMenuBars(const CountingMenuBars&) = delete;
	CountingMenuBars& operator=(const CountingMenuBars&) = delete;
	void PushMenuBarState(bool inDisableMenus) override
	{
		fPushes.push_back(inDisableMenus);
		++fHeld;
	}
	void PopMenuBarState() override { --fHeld; }

	std::vector<bool> fPushes;
	int fHeld = 0;

private:
	IMenuBarStateStack* fPrevious;
};

} // namespace

// Opening by name makes the record and its window, titled by the table name when the form has
// no title; a record holding its form opens on it with no name; an unknown name leaves a new
// record finished without a window. A stepped run holds a menu bar state that disables the
// menus from its first step to its end; a kind 4 window holds one leaving them, from its
// opening until the record is finished.
TEST_F(DialogSteps, OpeningsGoThroughOneRecordOpeningAndHoldTheMenuBar)
{
	const StepsShare share;
	CountingMenuBars menus;
	RunInDialogProcess([&](VDBLanguageContext* inContext) {
		DialogOpening opening;
		opening.fType = kModalType;
		DialQzRec* unknown = OpenDialogForm(VString("No such form"), opening, nullptr);
		ASSERT_TRUE(unknown);
		EXPECT_TRUE(unknown->IsFinished());
		EXPECT_FALSE(unknown->GetWindow());
		CloseDialog(unknown, false);

		DialQzRec* record = OpenDialogFormForTable(VString("Steps"), VString("People"), opening, nullptr);
		ASSERT_TRUE(record && record->GetWindow());
		EXPECT_EQ(record->GetFormName(), VString("Steps"));
		EXPECT_EQ(record->GetLanguageContext(), inContext);
		VString title;
		record->GetWindow()->GetTitle(title);
		EXPECT_EQ(title, VString("People"));
		EXPECT_TRUE(record->GetWindow()->IsVisible());
		EXPECT_FALSE(record->IsFinished());
		EXPECT_EQ(menus.fHeld, 0) << "a kind 1 window holds nothing before its first step";
		ASSERT_TRUE(record->StartRun());
		uBYTE name[32] = { 0 };
		uBYTE cancelled = 9;
		Click(*record, "bGo");
		EXPECT_FALSE(RunDialogStep(record, name, &cancelled, {}));
		EXPECT_TRUE(record->IsMenuBarPushed());
		Click(*record, "bGo");
		EXPECT_FALSE(RunDialogStep(record, name, &cancelled, {}));
		EXPECT_EQ(menus.fPushes, (std::vector<bool>{ true })) << "one state for the run, the menus disabled";
		Click(*record, "bOK");
		int steps = 1;
		while (!RunDialogStep(record, name, &cancelled, {}) && steps < 5)
			++steps;
		EXPECT_EQ(menus.fHeld, 0) << "given back at the end";
		CloseDialog(record, false);

		// A record with its form, opened with no name, in a kind 4 window.
		DialQzRec* floating = CreateDialogRecordForForm(inContext, VString("Steps"));
		ASSERT_TRUE(floating);
		opening.fKind = 4;
		EXPECT_EQ(OpenDialogForm(VString(), opening, floating), floating);
		EXPECT_TRUE(floating->GetWindow());
		EXPECT_TRUE(floating->IsMenuBarPushed());
		EXPECT_EQ(menus.fHeld, 1);
		FinishDialogRecord(floating);
		EXPECT_EQ(menus.fHeld, 0);
		CloseDialog(floating, false);
	});
	EXPECT_EQ(menus.fPushes, (std::vector<bool>{ true, false }));
	EXPECT_EQ(menus.fHeld, 0);
}

// The window leads to the record whose form it runs, registered or not, while the form runs;
// no record for a window without one or for no window.
TEST_F(DialogSteps, TheWindowLeadsToTheRecordRunningItsForm)
{
	const StepsShare share;
	RunInDialogProcess([&](VDBLanguageContext* inContext) {
		DialQzRec* record = OpenSteps(inContext, 40, 60);
		ASSERT_TRUE(record);
		VWindow* window = record->GetWindow();
		EXPECT_FALSE(FindDialogRecordOfWindow(window)) << "not registered";
		EXPECT_EQ(GetDialogRecordOfWindow(window), record);
		EXPECT_FALSE(GetDialogRecordOfWindow(nullptr));
		VWindow* plain = OpenStackWindow(inContext, MacRect{ 300, 300, 400, 500 });
		ASSERT_TRUE(plain);
		EXPECT_FALSE(GetDialogRecordOfWindow(plain));
		// The event of a window whose record has no handler goes nowhere.
		VQzEvent event;
		event.fWindowRef = GetWindowReference(window);
		EXPECT_FALSE(DispatchEventToDialogRecord(window, event));
		int handled = 0;
		RegisterDialogRecord(record, [&handled](DialQzRec*, const VQzEvent*) { return ++handled > 0; });
		EXPECT_TRUE(DispatchEventToDialogRecord(window, event));
		EXPECT_EQ(handled, 1);
		UnregisterDialogRecord(record);
		(void)record->EndRun();
		EXPECT_FALSE(GetDialogRecordOfWindow(window)) << "the run is over";
		CloseDialog(record, false);
	});
}

namespace {

// A record of "Updates" in its own window, its form running on page 1.
DialQzRec* OpenUpdates(VDBLanguageContext* inContext)
{
	DialQzRec* record = CreateDialogRecordForForm(inContext, VString("Updates"));
	EXPECT_TRUE(record);
	if (record && !(CreateDialogWindow(*record, 1, kModalType, 40, 60) && record->StartRun())) {
		ADD_FAILURE() << "Updates does not run";
		CloseDialog(record, false);
		return nullptr;
	}
	return record;
}

std::string FocusedName(const DialQzRec& inRecord)
{
	const VFormObject* current = inRecord.GetEntry() ? inRecord.GetEntry()->GetCurrentObject() : nullptr;
	return current ? current->GetName().ToUTF8() : "";
}

} // namespace

// The focus goes to the object named: a name past 31 bytes is cut, at a character boundary
// (a two-byte character across the limit goes whole); an unknown name leaves it where it is.
TEST_F(DialogSteps, TheFocusGoesToTheObjectNamedCutAtACharacter)
{
	const StepsShare share;
	struct Row {
		const char* fName;
		const char* fFocused;
	};
	const Row rows[] = {
		{ "eFirst", "eFirst" },
		{ "abcdefghijklmnopqrstuvwxyz01234 and more", "abcdefghijklmnopqrstuvwxyz01234" },
		{ "abcdefghijklmnopqrstuvwxyz0123\u00e9", "abcdefghijklmnopqrstuvwxyz0123" },
		{ "nothing", "abcdefghijklmnopqrstuvwxyz0123" },
	};
	RunInDialogProcess([&](VDBLanguageContext* inContext) {
		DialQzRec* record = OpenUpdates(inContext);
		ASSERT_TRUE(record);
		GotoDialogObject(record, "abcdefghijklmnopqrstuvwxyz01234");
		for (const Row& row : rows) {
			SCOPED_TRACE(row.fName);
			GotoDialogObjectByString(record, VString(row.fName));
			EXPECT_EQ(FocusedName(*record), row.fFocused);
		}
		GotoDialogObject(record, nullptr);
		EXPECT_EQ(FocusedName(*record), "abcdefghijklmnopqrstuvwxyz0123");
		// A long UTF-8 name is cut within 255 bytes first, then to the object name's 31.
		GotoDialogObjectByString(record, VString((std::string("abcdefghijklmnopqrstuvwxyz01234") + std::string(300, 'x')).c_str()));
		EXPECT_EQ(FocusedName(*record), "abcdefghijklmnopqrstuvwxyz01234");
		CloseDialog(record, false);
	});
}

namespace {

// Counts the outside calls the dialog's form hands on; at each idle tick writes a variable
// when asked to.
struct RefreshingDelegate : IQzDialogDelegate {
	void OnOutsideCall(VQzDialog*) override { ++fOutsideCalls; }
	void OnIdleTick(VQzDialog* inDialog) override
	{
		if (fWrites)
			inDialog->SetTextVariable("vFirst", VString("ticked"));
	}
	bool fWrites = false;
	int fOutsideCalls = 0;
};

// The dialog "Updates" shown modal, its form running (a first step taken), for the body.
void WithRunningUpdates(VDBLanguageContext* inContext, IQzDialogDelegate* inDelegate, const std::function<void(VQzDialog&)>& inBody)
{
	VQzDialog* dialog = OpenInternalDialogInContext(inContext, VString("Updates"), inDelegate, true);
	ASSERT_TRUE(dialog);
	ASSERT_TRUE(dialog->OpenDefault(kModalType, 0));
	ASSERT_TRUE(dialog->GetDialogRecord()->StartRun());
	ASSERT_FALSE(dialog->IsFinished());
	inBody(*dialog);
	(void)dialog->GetDialogRecord()->EndRun();
	CloseAndReleaseDialog(&dialog, false);
}

} // namespace

// Variables written inside nested brackets refresh the objects once, as the last bracket
// closes; EndUpdate activates the form at every close, EndUpdateOutermost only at the last.
TEST_F(DialogSteps, UpdateBracketsRefreshTheObjectsOnceAtTheOutermostEnd)
{
	const StepsShare share;
	RunInDialogProcess([&](VDBLanguageContext* inContext) {
		WithRunningUpdates(inContext, nullptr, [](VQzDialog& ioDialog) {
			DialQzRec* record = ioDialog.GetDialogRecord();
			saisierec* entry = record->GetEntry();
			ASSERT_TRUE(entry);
			auto activated = [entry] { return entry->GetRefreshCounterCopy() == saisierec::GetRefreshCounter(); };
			const sLONG refreshes = ioDialog.CountRefreshes();
			EXPECT_EQ(record->GetUpdateNesting(), 0);
			EXPECT_EQ(record->BeginUpdate(), record);
			{
				const StDialogUpdate inner(record);
				EXPECT_EQ(record->GetUpdateNesting(), 2);
				ioDialog.SetTextVariable("vFirst", VString("one"));
				ioDialog.SetTextVariable("vSecond", VString("two"));
				ioDialog.RefreshIfChanged();
				EXPECT_EQ(ioDialog.CountRefreshes(), refreshes) << "held by the brackets";
				saisierec::RaiseRefreshCounter();
			}
			EXPECT_TRUE(activated()) << "EndUpdate activates at every close";
			EXPECT_EQ(ioDialog.CountRefreshes(), refreshes) << "one bracket still open";
			record->EndUpdate();
			EXPECT_EQ(record->GetUpdateNesting(), 0);
			EXPECT_EQ(ioDialog.CountRefreshes(), refreshes + 1);
			ioDialog.RefreshIfChanged();
			EXPECT_EQ(ioDialog.CountRefreshes(), refreshes + 1) << "nothing left to refresh";

			(void)record->BeginUpdate();
			(void)record->BeginUpdate();
			ioDialog.SetTextVariable("vFirst", VString("three"));
			saisierec::RaiseRefreshCounter();
			record->EndUpdateOutermost();
			EXPECT_FALSE(activated()) << "not the last bracket";
			EXPECT_EQ(record->GetUpdateNesting(), 1);
			record->EndUpdateOutermost();
			EXPECT_TRUE(activated());
			EXPECT_EQ(record->GetUpdateNesting(), 0);
			EXPECT_EQ(ioDialog.CountRefreshes(), refreshes + 2);
			record->EndUpdateOutermost();
			EXPECT_EQ(record->GetUpdateNesting(), 0) << "never below none";
			VString first;
			GetDialogVariableString(record, "vFirst", first);
			EXPECT_EQ(first.ToUTF8(), "three");
		});
	});
}

// Variables the controller writes at an idle tick, outside the form's events, reach the form
// as an outside call and refresh the objects; a tick that writes nothing calls nothing.
TEST_F(DialogSteps, ChangesAtAnIdleTickRefreshTheDialogThroughItsForm)
{
	const StepsShare share;
	struct Row {
		bool fWrites;
		int fOutsideCalls;
		sLONG fRefreshes;
	};
	for (const Row& row : { Row{ true, 1, 1 }, Row{ false, 0, 0 } }) {
		SCOPED_TRACE(row.fWrites);
		RefreshingDelegate delegate;
		delegate.fWrites = row.fWrites;
		RunInDialogProcess([&](VDBLanguageContext* inContext) {
			WithRunningUpdates(inContext, &delegate, [&](VQzDialog& ioDialog) {
				ioDialog.SetIdlePeriod(-1, 0);
				const sLONG refreshes = ioDialog.CountRefreshes();
				const int calls = delegate.fOutsideCalls;
				EXPECT_TRUE(ioDialog.TimerStep(10));
				EXPECT_EQ(delegate.fOutsideCalls - calls, row.fOutsideCalls);
				EXPECT_EQ(ioDialog.CountRefreshes() - refreshes, row.fRefreshes);
			});
		});
	}
}

// The page moves' buttons take their states as the dialog's form starts, and again at each
// page change by program.
TEST_F(DialogSteps, TheStandardActionsStatesFollowThePage)
{
	const StepsShare share;
	VQzActionManager manager(nullptr);
	std::vector<std::string> states;
	RunInDialogProcess([&](VDBLanguageContext* inContext) {
		WithRunningUpdates(inContext, nullptr, [&](VQzDialog& ioDialog) {
			auto read = [&] {
				std::string text = std::to_string(ioDialog.GetCurrentPage());
				for (const char* button : { "bPrev", "bNext" })
					text += std::string(" ") + button + (ioDialog.IsObjectEnabled(button, false) ? "+" : "-");
				states.push_back(text);
			};
			read();
			ioDialog.GotoPage(2);
			read();
			ioDialog.GotoPage(1);
			read();
			// Asked directly, they stay as the page has them.
			UpdateDialogActionStates(ioDialog.GetDialogRecord());
			read();
		});
	});
	EXPECT_EQ(states, (std::vector<std::string>{ "1 bPrev- bNext+", "2 bPrev+ bNext-", "1 bPrev- bNext+", "1 bPrev- bNext+" }));
}

namespace {

struct DragDelegate : IQzDialogDelegate {
	void OnDrop(VQzDialog*, VFormObject*, IRefCountable* inDrag) override { fDrags.push_back(inDrag); }
	void OnDragOver(VQzDialog*, VFormObject*, IRefCountable* inDrag) override { fDrags.push_back(inDrag); }
	void OnBeginDragOver(VQzDialog*, VFormObject*, IRefCountable* inDrag) override { fDrags.push_back(inDrag); }
	std::vector<IRefCountable*> fDrags;
};

} // namespace

// The drag events reach the controller with the drag in progress, and not at all without one.
TEST(DialogDragEvents, CarryTheDragInProgress)
{
	VRefPtr<VDragContext> drag(new VDragContext(VMouseEvent(), nullptr, 0, nullptr), false);
	for (const int code : { 16, 21, 46 }) {
		SCOPED_TRACE(code);
		DragDelegate delegate;
		EXPECT_TRUE(SendEventToDialogDelegate(delegate, nullptr, code, nullptr, nullptr));
		EXPECT_TRUE(delegate.fDrags.empty()) << "no drag in progress";
		{
			const StCurrentDragContext current(drag.Get());
			EXPECT_TRUE(SendEventToDialogDelegate(delegate, nullptr, code, nullptr, nullptr));
		}
		EXPECT_EQ(delegate.fDrags, (std::vector<IRefCountable*>{ drag.Get() }));
	}
}

namespace {

struct ClickDelegate : IQzDialogDelegate {
	void OnObjectMouseEvent(VQzDialog*, VFormObject*, const VPaneEvent& inEvent) override { fClicks.push_back(inEvent.fClickCount); }
	std::vector<sLONG> fClicks;
};

} // namespace

// A double click (13) reaches the controller as a mouse event of two clicks; a click (4) and
// a move (37) say nothing of a count.
TEST(DialogMouseEvents, ADoubleClickSaysItIsOne)
{
	ClickDelegate delegate;
	VPaneEvent mouse;
	for (const int code : { 4, 13, 37 })
		EXPECT_TRUE(SendEventToDialogDelegate(delegate, nullptr, code, nullptr, &mouse));
	EXPECT_EQ(delegate.fClicks, (std::vector<sLONG>{ 0, 2, 0 }));
}
