// The dialog engine over a scripted record: the record's run is a list of steps played as the
// window's run would play them (each followed by the event hook, an end request asked of the
// dialog), over a data-entry context of a loaded form whose objects show process variables of
// a test database's language context. Closing inside a step, the close
// protocol with a refusing controller, variables shown by their objects and refreshed after
// an event, object settings kept until the form shows, the close box, the idle timer and the
// table of dialog types.

#include "../descriptions/JSONFormTestSupport.h"
#include "../../app/MethodDatabase.h"

#include "app/ProgramEntry.h"

#include "forms/context/VFormContext.h"
#include "language/datasources/VDataSource.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/dialogs/DialogObjects.h"
#include "forms/dialogs/DialogVariables.h"
#include "forms/dialogs/IQzDialogDelegate.h"
#include "forms/dialogs/VQzDialog.h"
#include "forms/entry/saisierec.h"
#include "forms/objects/VFormObject.h"
#include "forms/objects/VFormObject_Control.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "runtime/memory/MemHandles.h"
#include "values/LanguageValue.h"
#include "widgets/painters/VQzColor.h"
#include "language/datasources/VDataSource_array.h"
#include "language/datasources/VDataSource_variable.h"
#include "runtime/formats/DateTimeText.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "widgets/painters/VI_Manager.h"

#include "platform/base/VJSONValue.h"
#include "platform/base/VTask.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPictureCodec.h"
#include "platform/panes/VWindow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <functional>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// Three of these objects share their name with the variable they show, so a test can use one name
// for both. bOK has no data source and is reached by its object name alone.
const char* const kAlertForm = R"({"pages": [{"objects": {
	"mess0": {"type": "input", "dataSource": "mess0", "left": 10, "top": 10, "width": 200, "height": 20, "enterable": false},
	"Ent0": {"type": "input", "dataSource": "Ent0", "left": 10, "top": 40, "width": 200, "height": 20},
	"bNoMore": {"type": "checkbox", "dataSource": "bNoMore", "text": "No more", "left": 10, "top": 70, "width": 100, "height": 20},
	"bOK": {"type": "button", "text": "OK", "action": "accept", "left": 200, "top": 70, "width": 60, "height": 20}}}]})";

// Keeps what the dialog asked or told its controller, for the tests to compare afterwards. fLife
// holds the life-cycle calls in the order they came, so a call missing, repeated or out of order
// fails one vector comparison.
struct ScriptedDelegate : IQzDialogDelegate {
	std::deque<bool> fAcceptAnswers; // answered in turn, then true
	int fCanAccept = 0;
	int fCloseBoxes = 0;
	int fIdleTicks = 0;
	// While true, HandleCloseBox of the entry returns false and neither OnCloseBox nor a cancel
	// follows.
	bool fHandlesCloseBox = false;
	std::vector<std::string> fLife;
	bool CanAccept(VQzDialog*) override
	{
		// Counted before the answer is chosen, so refusals count as well as acceptances.
		++fCanAccept;
		if (fAcceptAnswers.empty())
			return true;
		// Copied before pop_front, which destroys the element front() refers to. With { false }
		// queued the first call refuses, and the second finds the queue empty and accepts.
		const bool answer = fAcceptAnswers.front();
		fAcceptAnswers.pop_front();
		return answer;
	}
	void OnDialogClosing(VQzDialog*) override { fLife.push_back("closing"); }
	void OnDialogAccepted(VQzDialog*) override { fLife.push_back("accepted"); }
	void OnDialogCancelled(VQzDialog*) override { fLife.push_back("cancelled"); }
	void OnDialogClosed(VQzDialog*) override { fLife.push_back("closed"); }
	void OnDialogDestroyed(VQzDialog*) override { fLife.push_back("destroyed"); }
	void OnCloseBox(VQzDialog*) override { ++fCloseBoxes; }
	bool HandlesCloseBox(VQzDialog*) override { return fHandlesCloseBox; }
	void OnIdleTick(VQzDialog*) override { ++fIdleTicks; }
};

// A record whose run plays steps over the fixture's context; the run ends once a step leaves
// an end request the dialog confirms, or after the last step (cancelled).
class ScriptedRecord : public DialQzRec {
public:
	using Step = std::function<void(saisierec&)>;
	// The entry is kept by reference, so it must outlive the record; the steps are moved in and
	// belong to the record.
	ScriptedRecord(VDBLanguageContext* inContext, saisierec& ioEntry, std::vector<Step> inSteps)
		: DialQzRec(nullptr, inContext)
		, fEntry(ioEntry)
		, fSteps(std::move(inSteps))
	{
		// Run below plays steps and opens no window, so the record is marked open here.
		MarkOpen();
	}
	// Calls the runner's hooks in the order the dialog relies on: loading, started, one event
	// after each step, ended. The return value is true for a cancelled run too; whether it was
	// cancelled is told through SetRunOutcome.
	bool Run() override
	{
		// Dereferenced without a check: a runner must be attached before Run is called. In these
		// tests the record is handed to a VQzDialog first and run through RunModal.
		IDialogRecordRunner& runner = *GetRunner();
		// Set before the first hook, so that hooks and steps which go through the record find the
		// running entry.
		SetRunEntry(&fEntry);
		runner.OnRunLoading(fEntry);
		runner.OnRunStarted(fEntry);
		bool ended = false;
		// A confirmed end stops the loop, and the steps left over are not played.
		for (size_t i = 0; i < fSteps.size() && !ended; ++i) {
			fSteps[i](fEntry);
			// Comes after the step and before the end request is looked at, so what a step wrote
			// is handled as part of its event even when that step also ends the run.
			runner.OnRunEvent(fEntry);
			// Without an end request the && stops early and ended stays false. With one, ended
			// takes the dialog's answer: a yes leaves the loop with the flags kept, a no clears
			// them so the next step starts without a pending request.
			if (fEntry.IsEndRequested() && !(ended = runner.MayRunEnd(fEntry)))
				fEntry.ClearEnd();
		}
		// Reached when the steps run out, or when there were none. The flags must be set before
		// OnRunEnded and SetRunOutcome, which come after the end is settled and read it from the
		// entry.
		if (!ended)
			fEntry.SetEndFlags(kEndFlagsCancelled);
		runner.OnRunEnded(fEntry);
		// The outcome is true for a cancelled run, false for an accepted one.
		SetRunOutcome(fEntry.IsEndCancel());
		// Dropped last: from here on the record has no running form, which is why a timer set
		// after the run does not reach the form context.
		SetRunEntry(nullptr);
		return true;
	}

private:
	// Not owned. The fixture destroys the entry in TearDown, after the dialogs local to a test
	// body have released their records.
	saisierec& fEntry;
	std::vector<Step> fSteps;
};

// A test database's language context, for the variables.
class LanguageHostTest : public ::testing::Test {
protected:
	// The host role is taken before the context is asked for, and a missing context stops the
	// set-up here with a clear failure.
	void SetUp() override
	{
		ASSERT_TRUE(StartRuntime());
		fHost.BecomeHost();
		fLanguage = fHost.GetTestContext();
		ASSERT_TRUE(fLanguage);
	}
	void TearDown() override { fHost.StopBeingHost(); }

	MethodDatabase fHost;
	// Borrowed from fHost; the fixture does not free it.
	VDBLanguageContext* fLanguage = nullptr;
};

// Builds the chain a running form needs, each link resting on the one before: JSON form, form
// info, form context, entry. The form is then loaded and entry started, so a test body begins with
// live objects and TearDown takes the chain apart from the end.
class VQzDialogEngineTest : public LanguageHostTest {
protected:
	// Lets a derived fixture bring its own form. SetUp calls it on the finished object, so the
	// override is the one used; a call from the constructor would get this version.
	virtual const char* FormJSON() const { return kAlertForm; }
	void SetUp() override
	{
		// Runs first because fLanguage, filled there, is passed to the form context below.
		LanguageHostTest::SetUp();
		RegisterJSONFormObjectReaders();
		VI_Manager::Create();
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "attention", nullptr, ParseObject(FormJSON()).Get()));
		fInfo.Adopt(fJSONForm->MakeFormInfo(0));
		ASSERT_TRUE(fInfo);
		fContext = std::make_unique<VFormContext>(&fHost, fLanguage, nullptr, false);
		// The entry works on the context given here by raw pointer, so TearDown has to destroy the
		// entry first.
		fEntry = std::make_unique<saisierec>(fContext.get());
		ASSERT_TRUE(fContext->LoadForm(*fInfo, VString(), true, false, 0));
		// Page 0 is the first element of "pages" in the JSON, so page 1 is the second; in
		// kObjectsForm it holds eName, eTown, bGo and bStop.
		fContext->SetCurrentPage(1);
		fEntry->StartEntry();
	}
	void TearDown() override
	{
		// A test may have given the entry a dialog from its own stack, which is gone by now. The
		// pointers are cleared before the entry is destroyed, so that it cannot call through them.
		fEntry->SetDialogDelegate(nullptr, nullptr);
		fEntry.reset();
		fContext.reset();
		VWindowMgr::Get().Reset();
		VI_Manager::Destroy();
		LanguageHostTest::TearDown();
	}
	// A dialog (one reference, the test's) over a scripted record.
	VRefPtr<VQzDialog> MakeDialog(std::vector<ScriptedRecord::Step> inSteps)
	{
		// Raw on purpose: the record goes to the dialog two lines down, and the tests do not
		// delete it themselves.
		auto* record = new ScriptedRecord(fLanguage, *fEntry, std::move(inSteps));
		record->SetForm(*fInfo, VString("attention"));
		// The false makes the pointer take over the reference that new gave, without adding one.
		// Setting the pointer to null therefore destroys the dialog. fDelegate is a fixture member
		// and is still alive for the OnDialogDestroyed call that follows.
		return VRefPtr<VQzDialog>(new VQzDialog(record, &fDelegate), false);
	}
	// Reads the text through the object's data source, as the object would show it. A missing
	// object, one without a source and an empty value all give an empty text, so comparing with ""
	// would not tell them apart.
	VString Shown(const char* inName)
	{
		VString text;
		VFormObject* object = fContext->FindReferencedFormObject(VString(inName));
		if (object && object->GetDataSource())
			(void)object->GetDataSource()->GetString(text);
		return text;
	}
	// Only requests the end; the run asks the dialog for its consent once the step has returned.
	// Being static, it can be passed as a step itself with &Accept.
	static void Accept(saisierec& ioEntry) { ioEntry.SetEndFlags(kEndFlagsAccepted); }

	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	std::unique_ptr<VFormContext> fContext;
	std::unique_ptr<saisierec> fEntry;
	ScriptedDelegate fDelegate;
};

} // namespace

// The first accept takes the queued false and the run clears the request. The second step finds
// the flags at 0 and accepts again; the queue is now empty, so the answer is true. Two questions
// are asked in all.
TEST_F(VQzDialogEngineTest, ARefusedAcceptKeepsTheRunGoingWithBothFlagsCleared)
{
	fDelegate.fAcceptAnswers = { false };
	// The steps are written before the dialog exists, so they capture this pointer by reference.
	// It must be filled after MakeDialog and before RunModal.
	VQzDialog* seen = nullptr;
	VRefPtr<VQzDialog> dialog = MakeDialog({
		&Accept,
		[&](saisierec& ioEntry) {
			// The refusal cleared the request: the run goes on.
			EXPECT_FALSE(seen->IsAccepted());
			EXPECT_FALSE(seen->IsCancelled());
			EXPECT_EQ(ioEntry.GetEndFlags(), 0);
			Accept(ioEntry);
		},
	});
	seen = dialog.Get();
	dialog->RunModal();
	EXPECT_EQ(fDelegate.fCanAccept, 2) << "the next accept asks again";
	EXPECT_TRUE(dialog->IsAccepted());
	// RunModal does not close the dialog; the closing calls to the controller come with Close. The
	// refused accept leaves no trace in them.
	dialog->Close(false);
	EXPECT_EQ(fDelegate.fLife, (std::vector<std::string>{ "closing", "accepted", "closed" }));
}

// A dying task runs no step of its dialog, which ends cancelled without asking the controller;
// the same dialog then runs on a live task.
TEST_F(VQzDialogEngineTest, ADyingTaskRunsNoStepAndEndsCancelled)
{
	int steps = 0;
	VRefPtr<VQzDialog> dialog = MakeDialog({ [&](saisierec& ioEntry) {
		++steps;
		Accept(ioEntry);
	} });
	// Written by the task and polled by the test, hence atomic.
	std::atomic<bool> done{ false };
	VRefPtr<VTask> task(new VTask(0, eTaskStyleFiber, [&](VTask*) -> sLONG {
		// The task marks itself dying first, so RunModal starts in that state and is not
		// interrupted half-way.
		VTask::GetCurrent()->Kill();
		dialog->RunModal();
		done = true;
		return 0;
	}),
		false);
	ASSERT_TRUE(task->Run());
	// Handling messages on the main task gives the fiber its turns. The number of passes is
	// bounded, so a task that never finishes fails the ASSERT below where an open loop would hang
	// the test.
	for (int pass = 0; pass < 2000 && !done; ++pass)
		(void)VTask::GetMain()->WaitAndExecuteMessages(10);
	// The task's function captures locals of this test by reference, so the task must be over
	// before the test returns.
	EXPECT_TRUE(task->WaitForDeath(20000));
	ASSERT_TRUE(done);
	EXPECT_EQ(steps, 0);
	EXPECT_TRUE(dialog->IsCancelled());
	EXPECT_FALSE(dialog->IsAccepted());
	// The cancelled end came without a question; an accept would have counted one.
	EXPECT_EQ(fDelegate.fCanAccept, 0);
	// This call runs on the test's own task. The record and its step are unused so far, so the
	// step now plays once and accepts.
	dialog->RunModal();
	EXPECT_EQ(steps, 1);
	EXPECT_TRUE(dialog->IsAccepted());
}

// The form's timer set before the run starts with it, from its start tick; stopped in the run
// it stops at once; set once the run is over it waits for the next.
TEST_F(VQzDialogEngineTest, AFormTimerSetBeforeTheRunStartsWithIt)
{
	VQzDialog* seen = nullptr;
	sLONG period = 0;
	bool dueAtTheEnd = true, dueAfter = false;
	VRefPtr<VQzDialog> dialog = MakeDialog({ [&](saisierec& ioEntry) {
		period = fContext->GetTimerPeriod();
		// The timer starts at tick 500 with a period of 30. At 530 exactly 30 ticks have passed
		// and it is not yet due; at 531 it is. More than the period has to pass.
		dueAtTheEnd = fContext->PeekTimerDue(530);
		dueAfter = fContext->PeekTimerDue(531);
		seen->StopTimer();
		EXPECT_EQ(fContext->GetTimerPeriod(), 0);
		Accept(ioEntry);
	} });
	seen = dialog.Get();
	dialog->SetTimer(30, 500);
	// Before RunModal the record has no running entry, so the period is held by the dialog and the
	// form context still shows 0.
	EXPECT_EQ(fContext->GetTimerPeriod(), 0) << "kept until the run";
	dialog->RunModal();
	EXPECT_EQ(period, 30);
	EXPECT_FALSE(dueAtTheEnd);
	EXPECT_TRUE(dueAfter);
	// The run is over and the record's entry is cleared again, so this timer is held back in the
	// same way and the context keeps the 0 left by StopTimer.
	dialog->SetTimer(12, 0);
	EXPECT_EQ(fContext->GetTimerPeriod(), 0);
	// The geometry option is the record's.
	dialog->SetGeometryOption(3);
	EXPECT_EQ(dialog->GetDialogRecord()->GetGeometryOption(), 3);
	EXPECT_EQ(dialog->GetGeometryOption(), 3);
}

// Closing from within the event loop would take the dialog away under its own run. The call is
// ignored, the run ends through its flags, and the same call works once RunModal has returned.
TEST_F(VQzDialogEngineTest, CloseInsideAStepDoesNothing)
{
	VQzDialog* seen = nullptr;
	VRefPtr<VQzDialog> dialog = MakeDialog({
		[&](saisierec& ioEntry) {
			seen->Close(false);
			EXPECT_FALSE(seen->IsClosed());
			EXPECT_TRUE(seen->IsInEventLoop());
			// The ignored Close left no end request, so the step sets one itself.
			ioEntry.SetEndFlags(kEndFlagsCancelled);
		},
	});
	seen = dialog.Get();
	dialog->RunModal();
	// Empty for two reasons: the Close inside the step was ignored, and the end of RunModal alone
	// tells the controller nothing of closing.
	EXPECT_TRUE(fDelegate.fLife.empty());
	EXPECT_TRUE(dialog->IsCancelled());
	dialog->Close(false);
	EXPECT_TRUE(dialog->IsClosed());
	EXPECT_EQ(fDelegate.fLife, (std::vector<std::string>{ "closing", "cancelled", "closed" }));
	// Drops the only reference, so the destructor and its call to the controller run on this line.
	dialog = nullptr;
	EXPECT_EQ(fDelegate.fLife.back(), "destroyed");
}

// Traces one refresh: values set before the run are there when the form shows, with no refresh
// counted; two writes in the first step make one refresh after that step's event, seen as 1 in the
// second step.
TEST_F(VQzDialogEngineTest, VariablesShowInTheirObjectsAndRefreshOnceAfterTheEvent)
{
	VQzDialog* seen = nullptr;
	VRefPtr<VQzDialog> dialog = MakeDialog({
		[&](saisierec&) {
			EXPECT_EQ(Shown("mess0").ToUTF8(), "Disk full") << "set before the run";
			// Written twice during an event: the objects follow once, after it.
			seen->SetTextVariable("mess0", VString("Retry later"));
			seen->SetTextVariable("mess1", VString("Soon"));
			// Both writes are stored, but the objects have not been told yet.
			EXPECT_EQ(seen->CountRefreshes(), 0);
		},
		[&](saisierec& ioEntry) {
			EXPECT_EQ(seen->CountRefreshes(), 1);
			EXPECT_EQ(Shown("mess0").ToUTF8(), "Retry later");
			// What the user enters is the variable's value.
			VFormObject* entry = fContext->FindReferencedFormObject(VString("Ent0"));
			ASSERT_TRUE(entry && entry->GetDataSource());
			// Goes in through the object's data source, as typed text would, and not through the
			// dialog's setter. 0 means success.
			ASSERT_EQ(entry->GetDataSource()->SetString(VString("Bob")), 0);
			Accept(ioEntry);
		},
	});
	seen = dialog.Get();
	dialog->SetTextVariable("mess0", VString("Disk full"));
	dialog->SetTextVariable("Ent0", VString("Ada"));
	EXPECT_EQ(dialog->GetTextVariable("Ent0").ToUTF8(), "Ada");
	dialog->RunModal();
	// Still 1: the text entered through the object's own source asked for no refresh of the
	// dialog.
	EXPECT_EQ(dialog->CountRefreshes(), 1);
	EXPECT_EQ(dialog->GetTextVariable("Ent0").ToUTF8(), "Bob");
	// A variable that does not exist reads as the empty value of the kind asked for, without an
	// error.
	EXPECT_EQ(dialog->GetTextVariable("missing").ToUTF8(), "");
	EXPECT_EQ(dialog->GetLongVariable("missing"), 0);
}

// The flag after the name says how objects are designated: false by object name, where a trailing
// @ matches the rest of the name, true by the variable they show. Thus "bNo@" finds bNoMore, and
// "Ent0" is taken here as a variable.
TEST_F(VQzDialogEngineTest, ObjectSettingsWaitForTheFormToShow)
{
	VRefPtr<VQzDialog> dialog = MakeDialog({ [&](saisierec& ioEntry) {
		VFormObject* ok = fContext->FindReferencedFormObject(VString("bOK"));
		EXPECT_EQ(ok->GetTitle().ToUTF8(), "Retry");
		EXPECT_TRUE(fContext->FindReferencedFormObject(VString("bNoMore"))->IsHidden());
		EXPECT_FALSE(fContext->FindReferencedFormObject(VString("Ent0"))->IsEnabled());
		Accept(ioEntry);
	} });
	dialog->SetObjectsTitle("bOK", false, VString("Retry"));
	dialog->SetObjectsVisible("bNo@", false, false);
	dialog->SetObjectsEnabled("Ent0", true, false);
	VString title;
	// Before the form shows, the getters answer from the settings being kept, so a caller reads
	// back what it set.
	dialog->GetObjectTitle("bOK", false, title);
	EXPECT_EQ(title.ToUTF8(), "Retry");
	EXPECT_FALSE(dialog->IsObjectVisible("bNo@", false));
	dialog->RunModal();
	EXPECT_TRUE(dialog->IsAccepted());
}

TEST_F(VQzDialogEngineTest, TheCloseBoxOfAControllerThatHandlesItDoesNothing)
{
	// No record is given: the dialog is attached to the fixture's entry by Open and detached by
	// Finish, without RunModal.
	VQzDialog dialog(&fDelegate);
	dialog.Open(fEntry.get());
	// The close box is handled by the entry, which needs both the controller to ask and the dialog
	// to name in the call.
	fEntry->SetDialogDelegate(&fDelegate, &dialog);
	fDelegate.fHandlesCloseBox = true;
	// False means the click had no effect on the entry: no end flag is set and OnCloseBox is not
	// called.
	EXPECT_FALSE(fEntry->HandleCloseBox());
	EXPECT_EQ(fEntry->GetEndFlags(), 0);
	EXPECT_EQ(fDelegate.fCloseBoxes, 0);
	fDelegate.fHandlesCloseBox = false;
	EXPECT_TRUE(fEntry->HandleCloseBox());
	EXPECT_EQ(fEntry->GetEndFlags(), kEndFlagsCancelled);
	EXPECT_EQ(fDelegate.fCloseBoxes, 1);
	// Detaches the dialog from the entry before it goes out of scope.
	dialog.Finish();
}

// A negative period ticks at each step, even twice at the same time. Zero turns ticking off
// whatever the time. A positive one needs more than its length to pass: 10 from 100 is silent at
// 110 and ticks at 111.
TEST_F(VQzDialogEngineTest, TheIdlePeriodSaysWhenTheControllerTicks)
{
	VQzDialog dialog(&fDelegate);
	dialog.SetIdlePeriod(-1, 100);
	for (uLONG now : { 100u, 100u, 101u })
		EXPECT_TRUE(dialog.TimerStep(now));
	EXPECT_EQ(fDelegate.fIdleTicks, 3);
	dialog.SetIdlePeriod(0, 100);
	// Includes a time far ahead and one before the start, neither of which may tick when the
	// period is 0.
	for (uLONG now : { 100u, 5000u, 0u })
		EXPECT_FALSE(dialog.TimerStep(now));
	EXPECT_EQ(fDelegate.fIdleTicks, 3);
	dialog.SetIdlePeriod(10, 100);
	EXPECT_FALSE(dialog.TimerStep(110));
	EXPECT_TRUE(dialog.TimerStep(111));
	// Setting a new period returns the one it replaces, here the 10 set above.
	EXPECT_EQ(dialog.SetIdleTimer(0), 10);
}

// Table of type, resizable flag and override against the expected class, definition and options.
// Types 1 and 2 change their definition with the resizable flag, as 2 gives 1990 or 1984. An
// override of 4 turns both definition and options of types 0 and 3 to 0.
TEST(VQzDialogTypes, EachTypeOpensItsClassAndDefinition)
{
	struct Row {
		sLONG fType;
		bool fResizable;
		sLONG fOverride;
		DialogWindowClass fExpected;
	};
	const Row rows[] = {
		{ 0, false, 0, { 0, 8, 4 } },
		{ 0, false, 4, { 0, 0, 0 } },
		{ 3, true, 0, { 0, 4, 4 } },
		{ 3, true, 4, { 0, 0, 0 } },
		{ 1, true, 0, { 1, 0, 0 } },
		{ 1, false, 0, { 1, 5, 0 } },
		{ 2, true, 0, { 2, 1990, 4 } },
		{ 2, false, 0, { 2, 1984, 4 } },
		{ 4, true, 0, { 2, 1984, 0 } },
		{ 5, false, 0, { 3, 2, 0 } },
		{ 6, false, 0, { 4, 32, 0 } },
		{ 9, false, 7, { 7, 7, 0 } },
	};
	// The type is printed with each failure, joined by the flag or the override where several rows
	// share a type.
	for (const Row& row : rows) {
		const DialogWindowClass got = GetDialogWindowClass(row.fType, row.fResizable, row.fOverride, 0);
		EXPECT_EQ(got.fClass, row.fExpected.fClass) << row.fType;
		EXPECT_EQ(got.fDefinition, row.fExpected.fDefinition) << row.fType << " " << row.fResizable;
		EXPECT_EQ(got.fOptions, row.fExpected.fOptions) << row.fType << " " << row.fOverride;
	}
	// For these two classes the way back gives the definition, 5 and 1984, and not the dialog type
	// the table started from.
	EXPECT_EQ(GetLanguageTypeOfDialogClass({ 1, 5, 0 }), 5);
	EXPECT_EQ(GetLanguageTypeOfDialogClass({ 2, 1984, 0 }), 1984);
}

using DialogVariables = LanguageHostTest;

TEST_F(DialogVariables, ArraysSelectAppendAndRefuseWrongWidths)
{
	DialQzRec record(nullptr, fLanguage);
	MakeDialogTextArray(&record, "aNames");
	// The array is empty, so index 5 is beyond its end and the text becomes element 1, not element
	// 5. With the next two lines the array ends as Cy, Bob.
	SetDialogArrayString(&record, "aNames", 5, VString("Ada")); // past the end: appended
	SetDialogArrayString(&record, "aNames", -1, VString("Bob"));
	SetDialogArrayString(&record, "aNames", 1, VString("Cy")); // set
	EXPECT_EQ(CountDialogArrayElements(&record, "aNames"), 2);
	// A long written to an array selects its element.
	SetDialogVariableLong(&record, "aNames", 2);
	// Element 2 is now the current one. Reading the array as a long gives its number, and reading
	// it as a string gives that element's text, Bob.
	EXPECT_EQ(GetDialogVariableLong(&record, "aNames"), 2);
	VString text;
	GetDialogVariableString(&record, "aNames", text);
	EXPECT_EQ(text.ToUTF8(), "Bob");
	EXPECT_EQ(CountDialogArrayElements(&record, "aNames"), 2);
	// Past the two elements: the text, still "Bob" from before, is emptied and not left as it was.
	GetDialogArrayElementString(&record, "aNames", 3, text);
	EXPECT_TRUE(text.IsEmpty());
	// Element 0 is no row of the list: writing it appends, as the login and record lists do.
	SetDialogArrayString(&record, "aNames", 0, VString("Dee"));
	EXPECT_EQ(CountDialogArrayElements(&record, "aNames"), 3);
	GetDialogArrayElementString(&record, "aNames", 3, text);
	EXPECT_EQ(text.ToUTF8(), "Dee");

	MakeDialogLongArray(&record, "aCounts");
	// The first write finds an empty array and appends 7, the second replaces it with 8, and index
	// 9 appends the 9. Deleting the first element then leaves 9 alone.
	SetDialogArrayLong(&record, "aCounts", 1, 7);
	SetDialogArrayLong(&record, "aCounts", 1, 8);
	SetDialogArrayLong(&record, "aCounts", 9, 9);
	EXPECT_EQ(CountDialogArrayElements(&record, "aCounts"), 2);
	DeleteDialogArrayElements(&record, "aCounts", 1, 1);
	GetDialogArrayElementString(&record, "aCounts", 1, text);
	EXPECT_EQ(text.ToUTF8(), "9");

	// A valid array of width 20 is made first, so the check shows that a refused width also
	// removes what the variable held. 255 is accepted below and 256 is refused here.
	for (sLONG width : { 0, 256, -1 }) {
		MakeDialogFixedStringArray(&record, "aFixed", 20);
		MakeDialogFixedStringArray(&record, "aFixed", width);
		EXPECT_FALSE(IsDialogVariableDefined(&record, "aFixed")) << width;
	}
	MakeDialogFixedStringArray(&record, "aFixed", 255);
	EXPECT_TRUE(IsDialogArray(&record, "aFixed"));
	// Without a language context there are no variables.
	DialQzRec none(nullptr, nullptr);
	SetDialogVariableString(&none, "vText", VString("x"));
	EXPECT_FALSE(IsDialogVariableDefined(&none, "vText"));
	// An element written to a variable that is no array does nothing.
	SetDialogVariableReal(&record, "vReal", 2.5);
	// vReal holds a plain number, so the 3 is dropped and the 2.5 is still there below.
	SetDialogArrayReal(&record, "vReal", 1, 3);
	Real real = 0;
	GetDialogVariableReal(&record, "vReal", real);
	EXPECT_EQ(real, 2.5);
}

// A Pascal string has one length byte and so at most 255 bytes of text. Cutting blindly at 255
// would keep half of a two-byte character, so the cut goes back to the last whole one.
TEST_F(DialogVariables, PascalStringsCutAtACharacterBoundary)
{
	DialQzRec record(nullptr, fLanguage);
	// 254 bytes of ASCII then a two-byte character: 256 bytes, cut before the character.
	std::string text(254, 'a');
	// The two UTF-8 bytes of e acute, bringing the text to 256 bytes.
	text += "\xC3\xA9";
	SetDialogVariableString(&record, "vText", VString(text.c_str()));
	// One length byte and up to 255 bytes of text.
	uBYTE buffer[256] = {};
	GetDialogVariablePascalString(&record, "vText", buffer);
	EXPECT_EQ(buffer[0], 254);
	SetDialogVariableString(&record, "vText", VString("\xC3\xA9t\xC3\xA9"));
	GetDialogVariablePascalString(&record, "vText", buffer);
	// Bytes are counted, not characters: 2 for each accented letter and 1 for the t make 5.
	EXPECT_EQ(buffer[0], 5);
	EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer + 1), buffer[0]), "\xC3\xA9t\xC3\xA9");
	// A name past 255 bytes names its first 255.
	const std::string longName(300, 'n');
	// Written under 300 letters and read back under 255, which must reach the same variable.
	SetDialogVariableString(&record, longName.c_str(), VString("x"));
	VString read;
	GetDialogVariableString(&record, std::string(255, 'n').c_str(), read);
	EXPECT_EQ(read.ToUTF8(), "x");
}

// Each kind written through the dialog reads back as written; read as another kind, or
// missing, it gives the empty value of the kind asked.
TEST_F(DialogVariables, EachKindComesBackAsWrittenAndNoOtherKind)
{
	// Both new objects start with one reference: the dialog takes the record, and false lets the
	// pointer take the dialog's without adding to it.
	VRefPtr<VQzDialog> dialog(new VQzDialog(new DialQzRec(nullptr, fLanguage), nullptr), false);
	const DateFields date{ 14, 7, 1989 };
	dialog->SetDateVariable("vDate", date);
	dialog->SetTimeVariable("vTime", 3723);
	VPicture picture;
	VRefPtr<VImage> image = VImage::Create(3, 2);
	ASSERT_TRUE(image);
	ASSERT_EQ(picture.SetImage(*image, VPictureCodec::GetPNGCodec()), VE_OK);
	dialog->SetPictureVariable("vPicture", picture);
	VRefPtr<VJSONObject> object(new VJSONObject, false);
	object->SetPropertyAsString(VString("name"), VString("Ada"));
	dialog->SetObjectVariable("vObject", object.Get());
	dialog->SetTextVariable("vText", VString("Ada"));

	EXPECT_EQ(dialog->GetDateVariable("vDate"), date);
	EXPECT_EQ(dialog->GetTimeVariable("vTime"), 3723);
	VPicture read;
	dialog->GetPictureVariable("vPicture", read);
	EXPECT_EQ(read.GetDataSize(), picture.GetDataSize());
	EXPECT_FALSE(read.IsEmpty());
	// The getter hands its caller a reference, which the pointer takes over; without the false it
	// would never be released.
	VRefPtr<VJSONObject> readObject(dialog->GetObjectVariable("vObject"), false);
	ASSERT_TRUE(readObject);
	VString name;
	EXPECT_TRUE(readObject->GetPropertyAsString(VString("name"), name));
	EXPECT_EQ(name.ToUTF8(), "Ada");

	// vText exists but holds a text, vMissing was never written. Both must give the same empty
	// answers.
	for (const char* other : { "vText", "vMissing" }) {
		SCOPED_TRACE(other);
		EXPECT_EQ(dialog->GetDateVariable(other), DateFields());
		EXPECT_EQ(dialog->GetTimeVariable(other), 0);
		VRefPtr<VJSONObject> none(dialog->GetObjectVariable(other), false);
		EXPECT_FALSE(none);
		// read still holds the picture from above, so the getter has to empty it and not merely
		// leave it alone.
		dialog->GetPictureVariable(other, read);
		EXPECT_TRUE(read.IsEmpty());
	}

	// A Pascal text comes back as the Pascal reader gives it, accents whole.
	const uBYTE cafe[] = { 5, 'C', 'a', 'f', 0xC3, 0xA9 };
	// The length byte of 5 counts C, a, f and the two UTF-8 bytes of the accented letter.
	SetDialogVariablePascalString(dialog->GetDialogRecord(), "vPascal", cafe);
	EXPECT_EQ(dialog->GetTextVariable("vPascal").ToUTF8(), "Caf\xC3\xA9");
	uBYTE back[256] = {};
	GetDialogVariablePascalString(dialog->GetDialogRecord(), "vPascal", back);
	// Compares six bytes, the length byte and the five of text, so a wrong length fails too.
	EXPECT_EQ(std::string(reinterpret_cast<char*>(back), 6), std::string(reinterpret_cast<const char*>(cafe), 6));
}

// The element setters of dates and booleans count from element zero and append past the
// count; on an array of another kind they do nothing.
TEST_F(DialogVariables, DateAndBooleanElementsSetFromZeroAndAppendPastTheCount)
{
	DialQzRec record(nullptr, fLanguage);
	MakeDialogDateArray(&record, "aDates");
	MakeDialogBooleanArray(&record, "aFlags");
	// The day rises by one per step, so each element tells which step wrote it last: days 1 and 2
	// are appended as elements 1 and 2, day 3 replaces element 1, day 4 goes to element zero and
	// day 5 replaces element 2.
	struct Step {
		const char* fName;
		sLONG fIndex;
		// Element zero is not in the count, which is why the fourth step leaves it at 2.
		sLONG fCount; // after the step
	} steps[] = { { "-1 appends", -1, 1 }, { "past the count appends", 5, 2 }, { "1 sets", 1, 2 }, { "0 sets element zero", 0, 2 }, { "the count sets", 2, 2 } };
	sWORD day = 1;
	for (const Step& step : steps) {
		SCOPED_TRACE(step.fName);
		SetDialogDateArrayElement(&record, "aDates", step.fIndex, DateFields{ day, 3, 2001 });
		// Odd days write true. Elements 1 and 2 end with days 3 and 5, both true; day 4 wrote
		// false to element zero.
		SetDialogBooleanArrayElement(&record, "aFlags", step.fIndex, day % 2 == 1);
		EXPECT_EQ(CountDialogArrayElements(&record, "aDates"), step.fCount);
		EXPECT_EQ(CountDialogArrayElements(&record, "aFlags"), step.fCount);
		++day;
	}
	const uBYTE dates[] = { 6, 'a', 'D', 'a', 't', 'e', 's' };
	// The dates are read straight from the array's data source, since the dialog functions used
	// here give elements as strings.
	VRefPtr<VDataSource_variable> source(new VDataSource_variable(fLanguage, 1, dates, 4), false);
	VDataSource_array array(source.Get());
	const sWORD expected[] = { 4, 3, 5 }; // element zero, 1 and 2: the last dates written there
	for (sLONG index = 0; index <= 2; ++index) {
		int16_t d = 0, m = 0, y = 0;
		// Returns 0 on success, and the index 0 is valid for it as well.
		ASSERT_EQ(array.GetElementDate(index, &d, &m, &y), 0) << index;
		EXPECT_EQ(d, expected[index]) << index;
		EXPECT_EQ(m, 3);
		EXPECT_EQ(y, 2001);
	}
	VString flag;
	GetDialogArrayElementString(&record, "aFlags", 1, flag);
	EXPECT_EQ(flag.ToUTF8(), "true") << "the third step's value";
	GetDialogArrayElementString(&record, "aFlags", 2, flag);
	EXPECT_EQ(flag.ToUTF8(), "true") << "the fifth step's value";

	// Another kind's array is left alone.
	for (sLONG index : { -1, 1 }) {
		// Index -1 would append and index 1 would set, so both ways of writing are tried against
		// an array of the wrong kind. The counts and values checked below must not move.
		SetDialogBooleanArrayElement(&record, "aDates", index, false);
		SetDialogDateArrayElement(&record, "aFlags", index, DateFields{ 1, 1, 2000 });
	}
	EXPECT_EQ(CountDialogArrayElements(&record, "aDates"), 2);
	EXPECT_EQ(CountDialogArrayElements(&record, "aFlags"), 2);
	int16_t d = 0, m = 0, y = 0;
	ASSERT_EQ(array.GetElementDate(1, &d, &m, &y), 0);
	EXPECT_EQ(d, 3);
	GetDialogArrayElementString(&record, "aFlags", 1, flag);
	EXPECT_EQ(flag.ToUTF8(), "true");

	// Strings from Pascal texts, and pictures, set or appended as the other element setters.
	MakeDialogStringArray(&record, "aStrings");
	const uBYTE ada[] = { 3, 'A', 'd', 'a' };
	const uBYTE bob[] = { 3, 'B', 'o', 'b' };
	// Index 4 on an empty array appends element 1, index 1 then replaces Ada with Bob, and -1
	// appends Ada as element 2.
	SetDialogArrayPascalString(&record, "aStrings", 4, ada);
	SetDialogArrayPascalString(&record, "aStrings", 1, bob);
	SetDialogArrayPascalString(&record, "aStrings", -1, ada);
	EXPECT_EQ(CountDialogArrayElements(&record, "aStrings"), 2);
	VString text;
	GetDialogArrayElementString(&record, "aStrings", 1, text);
	EXPECT_EQ(text.ToUTF8(), "Bob");
	MakeDialogPictureArray(&record, "aPictures");
	// The first write appends although the index is 3; the second sets that same element, so the
	// count stays 1.
	SetDialogArrayPicture(&record, "aPictures", 3, VPicture());
	SetDialogArrayPicture(&record, "aPictures", 1, VPicture());
	EXPECT_EQ(CountDialogArrayElements(&record, "aPictures"), 1);
	EXPECT_TRUE(IsDialogArray(&record, "aPictures"));
}

// Texts compare and match by the collator of the dialog's language context; without one, by
// their code units, a pattern matching only itself.
TEST_F(DialogVariables, TextsCompareByTheDialogsCollator)
{
	// This dialog has a language context and so a collator; the one called bare has none.
	VRefPtr<VQzDialog> dialog(new VQzDialog(new DialQzRec(nullptr, fLanguage), nullptr), false);
	VRefPtr<VQzDialog> bare(new VQzDialog(new DialQzRec(nullptr, nullptr), nullptr), false);
	struct Case {
		const char* fA;
		const char* fB;
		// Equality and sorting are separate questions: "abc" and "ABC" compare as equal, yet sort
		// in a fixed order. By code units the lower-case a is the larger, so the bare answer is
		// CR_BIGGER.
		CompareResult fCompared, fSorted, fBare;
	} cases[] = {
		{ "abc", "ABC", CR_EQUAL, CR_SMALLER, CR_BIGGER },
		{ "\xC3\xA9t\xC3\xA9", "ete", CR_EQUAL, CR_BIGGER, CR_BIGGER },
		{ "apple", "Banana", CR_SMALLER, CR_SMALLER, CR_BIGGER },
		{ "same", "same", CR_EQUAL, CR_EQUAL, CR_EQUAL },
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(std::string(test.fA) + " " + test.fB);
		const VString a(test.fA), b(test.fB);
		EXPECT_EQ(dialog->CompareStrings(a, b), test.fCompared);
		EXPECT_EQ(dialog->CompareStringsForSort(a, b), test.fSorted);
		// With the operands swapped the sign must turn. This rests on CR_SMALLER and CR_BIGGER
		// being opposite numbers around CR_EQUAL.
		EXPECT_EQ(dialog->CompareStringsForSort(b, a), CompareResult(-test.fSorted));
		EXPECT_EQ(bare->CompareStrings(a, b), test.fBare);
	}
	// With a collator @ stands for any run of characters and case does not count, so "pa@" matches
	// Paris. The bare dialog takes @ as an ordinary character, so only the identical text matches.
	struct Match {
		const char* fText;
		const char* fPattern;
		bool fMatches, fBareMatches;
	} matches[] = {
		{ "Paris", "pa@", true, false },
		{ "Paris", "@RI@", true, false },
		{ "Paris", "x@", false, false },
		{ "Paris", "Paris", true, true },
	};
	for (const Match& test : matches) {
		EXPECT_EQ(dialog->MatchStringPattern(VString(test.fText), VString(test.fPattern)), test.fMatches) << test.fPattern;
		EXPECT_EQ(bare->MatchStringPattern(VString(test.fText), VString(test.fPattern)), test.fBareMatches) << test.fPattern;
	}
}

// A text array sorts by the collator (case aside), either way; filled from a string list it
// holds the list's strings in order, in place of what it held.
TEST_F(DialogVariables, ArraysSortByTheCollatorAndFillFromAStringList)
{
	DialQzRec record(nullptr, fLanguage);
	// Collects elements 1 to the count; element zero is not a row and is left out.
	auto elements = [&](const char* inName) {
		std::vector<std::string> texts;
		VString text;
		for (sLONG i = 1; i <= CountDialogArrayElements(&record, inName); ++i) {
			GetDialogArrayElementString(&record, inName, i, text);
			texts.push_back(text.ToUTF8());
		}
		return texts;
	};
	MakeDialogTextArray(&record, "aWords");
	for (const char* word : { "Zeta", "alpha", "Beta" })
		SetDialogArrayString(&record, "aWords", -1, VString(word));
	// Code-unit order would put alpha last, after Beta and Zeta, because capitals come first
	// there. Having alpha first shows that the collator decides.
	SortDialogArray(&record, "aWords", true);
	EXPECT_EQ(elements("aWords"), (std::vector<std::string>{ "alpha", "Beta", "Zeta" }));
	SortDialogArray(&record, "aWords", false);
	EXPECT_EQ(elements("aWords"), (std::vector<std::string>{ "Zeta", "Beta", "alpha" }));

	std::vector<VString> expected;
	ASSERT_TRUE(GetApplicationLocalizationManager()->GetListStrings(35, expected));
	ASSERT_EQ(expected.size(), 9u) << "items 1 to 9; 412 is past the first missing one";
	// The array still holds the three sorted words. Neither they nor the strings of the first fill
	// may remain after the second.
	FillDialogArrayFromStringList(&record, "aWords", 35, true);
	FillDialogArrayFromStringList(&record, "aWords", 35, true);
	const std::vector<std::string> filled = elements("aWords");
	ASSERT_EQ(filled.size(), expected.size()) << "filled twice, the list once";
	EXPECT_EQ(filled.front(), "The method ^ was not found.");
	EXPECT_EQ(filled.back(), expected.back().ToUTF8());
	// The list does not exist: the nine strings are dropped, but the variable stays an array.
	FillDialogArrayFromStringList(&record, "aWords", 999999, true);
	EXPECT_TRUE(IsDialogArray(&record, "aWords"));
	EXPECT_EQ(CountDialogArrayElements(&record, "aWords"), 0) << "a missing list leaves the array empty";
}

TEST_F(DialogVariables, EightByteLongsBlobsAndWholeCellsByName)
{
	DialQzRec record(nullptr, fLanguage);
	// Too large for 32 bits, so a value cut to a long on the way would show. A power of two is
	// exact as a Real, so the comparison can be exact.
	const sLONG8 big = sLONG8(1) << 40;
	SetDialogVariableLong8(&record, "vBig", big);
	Real value = 0;
	GetDialogVariableReal(&record, "vBig", value);
	EXPECT_EQ(value, Real(big));
	// An array keeps its elements and its current one.
	MakeDialogLongArray(&record, "aNumbers");
	for (sLONG n : { 7, 8, 9 })
		SetDialogArrayLong(&record, "aNumbers", -1, n);
	SetDialogArrayCurrentElement(&record, "aNumbers", 2);
	// An eight-byte long written to an array is ignored: element 2 stays current.
	// SetDialogVariableLong differs here, as it would select element 3.
	SetDialogVariableLong8(&record, "aNumbers", 3);
	EXPECT_EQ(GetDialogArrayCurrentElement(&record, "aNumbers"), 2);
	EXPECT_EQ(CountDialogArrayElements(&record, "aNumbers"), 3);

	MemHandle blob = NewMemHandle(3);
	ASSERT_TRUE(blob);
	std::memcpy(*blob, "abc", 3);
	SetDialogVariableBlobHandle(&record, "vBlob", blob);
	// The caller owns the returned handle and disposes of it below.
	MemHandle copy = GetDialogVariableBlobHandle(&record, "vBlob");
	ASSERT_TRUE(copy);
	EXPECT_NE(copy, blob) << "a copy for the caller";
	ASSERT_EQ(GetMemHandleSize(copy), 3);
	EXPECT_EQ(std::string(*copy, 3), "abc");
	(void)DisposeMemHandle(copy);
	// vBig exists but holds a number, vNone does not exist; both give a null handle and no empty
	// one.
	EXPECT_EQ(GetDialogVariableBlobHandle(&record, "vBig"), nullptr) << "no BLOB";
	EXPECT_EQ(GetDialogVariableBlobHandle(&record, "vNone"), nullptr);

	// A whole value read and assigned to another variable, which is made.
	StLanguageValue cell;
	// Reads the whole variable into the cell, array included, not just its current element.
	ASSERT_TRUE(GetDialogVariableValue(&record, "aNumbers", *cell));
	EXPECT_TRUE(IsArrayKind(cell->fKind));
	// The last argument chooses the direction: true writes the cell to the variable, making aCopy
	// since it does not exist; false, as below, reads into the cell.
	EXPECT_TRUE(AccessDialogVariableCell(&record, "aCopy", *cell, true));
	EXPECT_EQ(CountDialogArrayElements(&record, "aCopy"), 3);
	StLanguageValue missing;
	// A failed read returns false and leaves the cell undefined.
	EXPECT_FALSE(AccessDialogVariableCell(&record, "vNone", *missing, false));
	EXPECT_EQ(missing->fKind, lkUndefined);

	// Without a picture library the array is made and left empty.
	const uWORD numbers[] = { 1, 2 };
	FillDialogPictureArray(&record, "aIcons", 2, numbers);
	EXPECT_TRUE(IsDialogArray(&record, "aIcons"));
	EXPECT_EQ(CountDialogArrayElements(&record, "aIcons"), 0);
}

TEST(DialogObjectNames, PascalAndCNamesCompare)
{
	struct Row {
		// The rows keep the length byte in a literal of its own: in "\x03bOK" the hex escape would
		// also swallow the b, which is a hex digit.
		const char* fPascal; // length byte first
		const char* fName;
		bool fEqual; // case and accents not counting
		bool fSameBytes;
	} rows[] = {
		{ "\x03" "bOK", "bOK", true, true },
		{ "\x03" "bOK", "bok", true, false },
		{ "\x03" "bOK", "bO", false, false },
		{ "\x02" "bO", "bOK", false, false },
		{ "\x00", "", true, true },
	};
	for (const Row& row : rows) {
		SCOPED_TRACE(row.fName);
		const auto* pascal = reinterpret_cast<const uBYTE*>(row.fPascal);
		// The first two functions ignore case, so bOK equals bok, but the lengths must agree: a
		// name that is only the beginning of the other is not equal. EqualPascalAndCName compares
		// the bytes and takes its arguments the other way round.
		EXPECT_EQ(EqualObjectName(pascal, row.fName), row.fEqual);
		EXPECT_EQ(MatchObjectName(pascal, row.fName), row.fEqual);
		EXPECT_EQ(EqualPascalAndCName(row.fName, pascal), row.fSameBytes);
	}
}

namespace {

// Objects named apart from the variables they show, on two pages after page 0.
const char* const kObjectsForm = R"({"pages": [{"objects": {
	"tTitle": {"type": "input", "dataSource": "vTitle", "left": 10, "top": 5, "width": 200, "height": 20}}},
	{"objects": {
	"eName": {"type": "input", "dataSource": "vName", "left": 10, "top": 30, "width": 200, "height": 20},
	"eTown": {"type": "input", "dataSource": "vTown", "left": 10, "top": 60, "width": 200, "height": 20},
	"bGo": {"type": "button", "dataSource": "vGo", "text": "Go", "left": 10, "top": 90, "width": 60, "height": 20},
	"bStop": {"type": "button", "dataSource": "vStop", "text": "Stop", "left": 80, "top": 90, "width": 60, "height": 20}}},
	{"objects": {
	"eNote": {"type": "input", "dataSource": "vNote", "left": 10, "top": 30, "width": 200, "height": 20}}}]})";

// A record whose form runs in the fixture's context.
class RunningRecord : public DialQzRec {
public:
	// Stays in the running state from construction to destruction, without RunModal or steps, so
	// functions that look up objects through the record find the fixture's form at once.
	RunningRecord(VDBLanguageContext* inContext, saisierec& ioEntry)
		: DialQzRec(nullptr, inContext)
	{
		MarkOpen();
		SetRunEntry(&ioEntry);
	}
};

// Gives each of four text variables its own name as value, so a text read back tells which
// variable it came from. vGo and vStop are not written here.
class DialogObjectsTest : public VQzDialogEngineTest {
protected:
	const char* FormJSON() const override { return kObjectsForm; }
	void SetUp() override
	{
		VQzDialogEngineTest::SetUp();
		// Made after the base set-up, which creates the language context and the entry it refers
		// to.
		fRecord = std::make_unique<RunningRecord>(fLanguage, *fEntry);
		for (const char* name : { "vTitle", "vName", "vTown", "vNote" })
			SetDialogVariableString(fRecord.get(), name, VString(name));
	}
	void TearDown() override
	{
		// The record refers to the entry, which the base TearDown destroys, so it goes first.
		fRecord.reset();
		VQzDialogEngineTest::TearDown();
	}
	// Null when the form has no object of that name; the tests use the result directly, so names
	// must be those of kObjectsForm.
	VFormObject* Object(const char* inName) const { return fContext->FindReferencedFormObject(VString(inName)); }

	std::unique_ptr<RunningRecord> fRecord;
};

} // namespace

TEST_F(DialogObjectsTest, ObjectsAreDesignatedByTheirVariableOrByTheirName)
{
	DialQzRec* record = fRecord.get();
	// Goes by variable: vGo is shown by bGo, which is hidden, while bStop shows vStop and stays.
	ShowDialogObject(record, "vGo", false);
	EXPECT_TRUE(Object("bGo")->IsHidden());
	EXPECT_FALSE(Object("bStop")->IsHidden());
	ShowDialogObject(record, "bStop", false);
	EXPECT_FALSE(Object("bStop")->IsHidden()) << "no variable has the object's name";
	// Goes by object name, with @ as wildcard, so it reaches the bStop that the call by variable
	// missed.
	ShowDialogObjectByName(record, "b@", false);
	EXPECT_TRUE(Object("bStop")->IsHidden());
	// The flag is true for a variable and false for an object name. The third call looks for an
	// object named vGo, finds none, and the title set by the second stays.
	SetDialogObjectTitle(record, "vStop", true, VString("Halt"));
	SetDialogObjectTitle(record, "bGo", false, VString("Start"));
	SetDialogObjectTitle(record, "vGo", false, VString("Never"));
	EXPECT_EQ(Object("bStop")->GetTitle().ToUTF8(), "Halt");
	EXPECT_EQ(Object("bGo")->GetTitle().ToUTF8(), "Start");
	ASSERT_TRUE(GetDialogObject(record, "e@"));
	EXPECT_EQ(GetDialogObject(record, "e@")->GetName().ToUTF8(), "eName") << "the first in page order";
	// This lookup takes object names only; vName is a variable, shown by eName.
	EXPECT_EQ(GetDialogObject(record, "vName"), nullptr);

	// The dialog's own settings by variable designate the same objects.
	VQzDialog dialog(&fDelegate);
	dialog.Open(fEntry.get());
	dialog.SetObjectsEnabled("vName", true, false);
	EXPECT_FALSE(Object("eName")->IsEnabled());
	EXPECT_TRUE(Object("eTown")->IsEnabled());
	EXPECT_FALSE(dialog.IsObjectEnabled("vName", true));
	EXPECT_TRUE(dialog.IsObjectEnabled("eTown", false));
	dialog.Finish();

	// A record whose form does not run has no objects.
	DialQzRec idle(nullptr, fLanguage);
	EXPECT_EQ(GetDialogObject(&idle, "bGo"), nullptr);
	// Would show bGo again if it reached the form. The object stays hidden from the first call of
	// this test.
	ShowDialogObject(&idle, "vGo", true);
	EXPECT_TRUE(Object("bGo")->IsHidden());
}

// The lock belongs to the variable, not to the object: enabling or disabling changes an attribute
// beside the value, and the objects showing the variable follow.
TEST_F(DialogObjectsTest, TheLockAttributeDisablesTheBoundObjectsAndIsWrittenOnlyWhenItChanges)
{
	DialQzRec* record = fRecord.get();
	// There is no variable to carry the lock, so the call reports failure and creates none; the
	// variable then reads as not enabled.
	EXPECT_FALSE(EnableDialogObject(record, "vMissing", false));
	EXPECT_FALSE(IsDialogObjectEnabled(record, "vMissing"));
	EXPECT_TRUE(IsDialogObjectEnabled(record, "vName"));
	VDataSource* source = Object("eName")->GetDataSource();
	ASSERT_TRUE(source);
	// The stamp moves when the variable is written. Comparing it before and after shows whether a
	// call wrote the attribute or found it already right.
	const uint32_t before = source->GetStamp();
	EXPECT_TRUE(EnableDialogObject(record, "vName", false));
	const uint32_t after = source->GetStamp();
	EXPECT_NE(after, before) << "the bound objects hear of it";
	EXPECT_FALSE(IsDialogObjectEnabled(record, "vName"));
	EXPECT_FALSE(Object("eName")->IsEnabled());
	EXPECT_TRUE(Object("eTown")->IsEnabled());
	EXPECT_TRUE(EnableDialogObject(record, "vName", false));
	EXPECT_EQ(source->GetStamp(), after) << "the same state twice is written once";
	VString text;
	GetDialogVariableString(record, "vName", text);
	EXPECT_EQ(text.ToUTF8(), "vName") << "the value stays";
	EXPECT_TRUE(EnableDialogObject(record, "vName", true));
	EXPECT_TRUE(Object("eName")->IsEnabled());
	EXPECT_TRUE(IsDialogObjectEnabled(record, "vName"));

	// A form that starts with the attribute set starts with its objects disabled.
	EXPECT_TRUE(EnableDialogObject(record, "vTown", false));
	// Puts the object at odds with its variable, which is still locked, so that the next call has
	// something to correct.
	Object("eTown")->SetEnabled(true);
	ApplyDialogVariableLocks(record);
	EXPECT_FALSE(Object("eTown")->IsEnabled());
	EXPECT_TRUE(Object("eName")->IsEnabled());
}

// The button commands write the same lock the dialogs read: a variable disabled by the
// language reads disabled in a dialog and one enabled again reads enabled, by the variable or
// by the button's name.
TEST_F(DialogObjectsTest, TheButtonCommandsWriteTheLockTheDialogsRead)
{
	DialQzRec* record = fRecord.get();
	// The shared set-up does not write these two variables, and a lock needs an existing variable
	// to sit on.
	SetDialogVariableLong(record, "vGo", 0);
	SetDialogVariableLong(record, "vStop", 0);
	struct Row {
		const char* fMethod;
		const char* fCode;
		const char* fVariable;
		bool fEnabled;
	};
	// Each disabling row comes before the enabling row for the same variable, so the second has a
	// lock to take away.
	const Row rows[] = {
		{ "OffByVariable", "button_disable(vGo)", "vGo", false },
		{ "OnByVariable", "button_enable(vGo)", "vGo", true },
		{ "OffByName", "button_disable(*;\"bStop\")", "vStop", false },
		{ "OnByName", "button_enable(*;\"bStop\")", "vStop", true },
	};
	for (const Row& row : rows) {
		SCOPED_TRACE(row.fMethod);
		fHost.AddMethodText(row.fMethod, row.fCode);
		// Starts at a value that is not success, so a method that was never run cannot pass the
		// check for 0.
		sLONG result = -1;
		// The method runs on behalf of the form, which the commands given a button's name need to
		// find the object.
		fEntry->RunForForm([&]() { result = fLanguage->ExecuteMethodByName(VString(row.fMethod), -1, nullptr, nullptr, nullptr, 0, 0); });
		EXPECT_EQ(result, 0);
		EXPECT_EQ(IsDialogObjectEnabled(record, row.fVariable), row.fEnabled);
		// A dialog starting now shows the lock as the command left it.
		for (VFormObject* object : fContext->GetAllObjects())
			object->SetEnabled(true);
		// The loop above enabled all objects by hand, so a disabled one afterwards can only come
		// from the variable's lock.
		ApplyDialogVariableLocks(record);
		// Built as a std::string so that the characters are compared; == on two const char
		// pointers would compare addresses.
		EXPECT_EQ(Object(row.fVariable == std::string("vGo") ? "bGo" : "bStop")->IsEnabled(), row.fEnabled);
	}
}

TEST_F(DialogObjectsTest, TitlesFromMacTextsUnlessTheyAreRawCodes)
{
	// A title whose first text byte is 0 is taken as a code and passed on unconverted; its
	// expected string is built with an explicit length of 4, since the leading zero would
	// otherwise end it.
	struct Row {
		std::vector<uBYTE> fTitle; // length byte first
		std::string fShown;
	} rows[] = {
		{ { 4, 'C', 'a', 'f', 0x8E }, "Caf\xC3\xA9" }, // e acute in the Mac set
		{ { 1, 'A' }, "A" },
		{ { 1, 0x8E }, "\xC3\xA9" },
		{ { 4, 0, 'a', 'b', 'c' }, std::string("\0abc", 4) }, // a code: as it stands
	};
	for (const Row& row : rows) {
		SCOPED_TRACE(row.fShown);
		SetDialogObjectTitleUTF8(fRecord.get(), "vGo", row.fTitle.data());
		EXPECT_EQ(Object("bGo")->GetTitle().ToUTF8(), row.fShown);
	}
	// A one-byte code outside the texts' ranges is no Mac text: not converted.
	const uBYTE code[] = { 1, 0x80 };
	// Like the 0x8E above this is a single byte beyond ASCII, yet that one is converted and this
	// one is not.
	SetDialogObjectTitleUTF8(fRecord.get(), "vGo", code);
	VString converted;
	(void)converted.FromBlock(code + 1, 1, VTC_MacOSAnsi);
	EXPECT_NE(Object("bGo")->GetTitle(), converted);
	const uBYTE pascal[] = { 3, 'G', 'o', '!' };
	SetDialogObjectPascalTitle(fRecord.get(), "bStop", false, pascal);
	EXPECT_EQ(Object("bStop")->GetTitle().ToUTF8(), "Go!");
}

TEST_F(DialogObjectsTest, StylesColoursAndTheHelpTextOfTheBoundObjects)
{
	DialQzRec* record = fRecord.get();
	// After the variable come the style 1, the font name, the size 15 and the alignment 9, each
	// read back from the object below.
	SetDialogObjectFont(record, "vName", 1, VString("Courier"), 15, 9);
	VFormObject* name = Object("eName");
	EXPECT_EQ(name->GetFontName().ToUTF8(), "Courier");
	EXPECT_EQ(name->GetFontSize(), 15);
	EXPECT_EQ(name->GetFontStyle(), 1);
	EXPECT_EQ(name->GetHorizontalAlignment(), 9);
	EXPECT_NE(Object("eTown")->GetFontSize(), 15);

	const VQzColor red(kColorCodePlain, 0xFF0000FF), blue(kColorCodePlain, 0x0000FFFF);
	SetDialogObjectColors(record, "vName", red, red, blue, blue);
	SetDialogObjectColorsByName(record, "eTown", blue, blue, red, red);
	VQzColor colors[4];
	name->GetColors(colors);
	// Of the four colours set, the first is read at index 0 and the third at index 2. eTown was
	// given the reverse, so its index 2 is red.
	EXPECT_EQ(colors[0], red);
	EXPECT_EQ(colors[2], blue);
	Object("eTown")->GetColors(colors);
	EXPECT_EQ(colors[2], red);

	SetDialogObjectEnterable(record, "vName", false);
	EXPECT_FALSE(name->IsEnterable());
	EXPECT_TRUE(Object("eTown")->IsEnterable());

	// The help text is cut at 255; an empty text removes it.
	SetDialogObjectExtraText(record, "vName", VString(std::string(300, 'x').c_str()));
	EXPECT_EQ(name->GetTip().GetLength(), 255);
	SetDialogObjectExtraText(record, "vName", VString());
	EXPECT_TRUE(name->GetTip().IsEmpty());
}

TEST_F(DialogObjectsTest, RectanglesOfTheRunningObjectAndOfItsDescription)
{
	// Filled with other values first, so the check shows that an unknown object clears the
	// rectangle and does not leave it as it was.
	MacRect rect{ 1, 2, 3, 4 };
	GetDialogObjectRect(fRecord.get(), "nothing", rect);
	EXPECT_EQ(rect, MacRect());
	rect = { 1, 2, 3, 4 };
	GetDialogObjectFormRect(fRecord.get(), "nothing", rect);
	EXPECT_EQ(rect, MacRect());
	VFormObject* go = Object("bGo");
	// Copied before the object is moved. Moving changes the running object and leaves its
	// description alone, which is what separates the two functions below.
	const MacRect described = go->GetRecord()->fRect;
	go->SetQDRect({ 200, 300, 220, 360 });
	GetDialogObjectRect(fRecord.get(), "bGo", rect);
	EXPECT_EQ(rect, go->GetWindowQDRect()) << "where it is now";
	EXPECT_NE(rect, described);
	GetDialogObjectFormRect(fRecord.get(), "bGo", rect);
	EXPECT_EQ(rect, described) << "where the form put it";
	// The left and top written for bGo in the form's JSON.
	EXPECT_EQ(rect.fLeft, 10);
	EXPECT_EQ(rect.fTop, 90);
}

TEST_F(DialogObjectsTest, APageOfObjectsMadeEnterableOrNot)
{
	// Index 2 of the four colours is the background.
	auto background = [&](const char* inName) {
		VQzColor colors[4];
		Object(inName)->GetColors(colors);
		return colors[2];
	};
	// On the page, inputs stop being enterable and take the automatic background, while buttons
	// are disabled. Turning it on again gives inputs a white background. Pages 0 and 2 are not
	// touched.
	SetDialogPageObjectsEnterable(fRecord.get(), 1, false);
	for (const char* input : { "eName", "eTown" }) {
		EXPECT_FALSE(Object(input)->IsEnterable()) << input;
		EXPECT_EQ(background(input).GetCode(), kColorCodeAutomaticBackground) << input;
	}
	EXPECT_FALSE(Object("bGo")->IsEnabled());
	EXPECT_FALSE(Object("bStop")->IsEnabled());
	EXPECT_TRUE(Object("eNote")->IsEnterable()) << "another page";
	EXPECT_TRUE(Object("tTitle")->IsEnterable());
	SetDialogPageObjectsEnterable(fRecord.get(), 1, true);
	EXPECT_TRUE(Object("eName")->IsEnterable());
	EXPECT_EQ(background("eName"), VQzColor::White());
	EXPECT_TRUE(Object("bGo")->IsEnabled());
	// Pages the form lacks, and numbers with the top bit set, change nothing.
	for (sLONG page : { 3, sLONG(0x80000001) }) {
		// The form's pages run from 0 to 2, so 3 is just past the end. The other number has 1 in
		// its low bits, so dropping the top bit would switch off page 1; eName is checked for
		// that.
		SetDialogPageObjectsEnterable(fRecord.get(), page, false);
		EXPECT_TRUE(Object("eNote")->IsEnterable()) << page;
		EXPECT_TRUE(Object("eName")->IsEnterable()) << page;
	}
}

TEST_F(DialogObjectsTest, TheFocusedObjectsTextSelectionAndThePreviousName)
{
	DialQzRec* record = fRecord.get();
	// Takes the focus away from any object, the starting point for the first half of the test.
	ASSERT_TRUE(fEntry->GotoObject(nullptr));
	VString text("kept");
	EXPECT_FALSE(GetFocusedObjectText(record, text));
	EXPECT_TRUE(text.IsEmpty());
	text = VString("kept");
	EXPECT_FALSE(GetFocusedObjectStyledText(record, text));
	EXPECT_TRUE(text.IsEmpty()) << "no focused object clears the text";
	// Without a focused object the result is an empty handle and not null, and the caller still
	// has to dispose of it.
	MemHandle handle = GetFocusedObjectTextHandle(record);
	ASSERT_TRUE(handle);
	EXPECT_EQ(GetMemHandleSize(handle), 0);
	(void)DisposeMemHandle(handle);
	EXPECT_FALSE(SelectFocusedObjectText(record, 1, 2));
	// The length byte starts at 9, so the 0 expected below must have been written by the call,
	// which returns the very buffer it was given.
	uBYTE name[32] = { 9 };
	DialQzRec idle(nullptr, fLanguage);
	EXPECT_EQ(GetPreviousFocusedObjectName(&idle, name), name);
	EXPECT_EQ(name[0], 0) << "no form, no object before";

	SetDialogVariableString(record, "vName", VString("Ada Lovelace"));
	// The variable was written directly and not through a dialog that refreshes its objects, so
	// the object is told to read it again before it gets the focus.
	Object("eName")->DataSourceChanged();
	ASSERT_TRUE(fEntry->GotoObject(Object("eName")));
	ASSERT_TRUE(GetFocusedObjectText(record, text));
	EXPECT_EQ(text.ToUTF8(), "Ada Lovelace");
	// Here an object has the focus but its text is plain: the call fails and keeps the caller's
	// text, whereas without a focused object it cleared it.
	text = VString("kept");
	EXPECT_FALSE(GetFocusedObjectStyledText(record, text)) << "plain text";
	EXPECT_EQ(text.ToUTF8(), "kept");
	handle = GetFocusedObjectTextHandle(record);
	ASSERT_TRUE(handle);
	EXPECT_EQ(std::string(*handle, GetMemHandleSize(handle)), "Ada Lovelace");
	(void)DisposeMemHandle(handle);
	EXPECT_TRUE(SelectFocusedObjectText(record, 1, 4));
	sLONG start = 0, end = 0;
	// The cast relies on eName being an input. The selection reads back as the 1 and 4 passed in.
	static_cast<VFormObject_Control*>(Object("eName"))->GetSelection(start, end);
	EXPECT_EQ(start, 1);
	EXPECT_EQ(end, 4);

	// Moving on from eName makes it the previous object; its name comes back as a Pascal string.
	ASSERT_TRUE(fEntry->GotoObject(Object("eTown")));
	GetPreviousFocusedObjectName(record, name);
	EXPECT_EQ(std::string(reinterpret_cast<const char*>(name + 1), name[0]), "eName");
}

