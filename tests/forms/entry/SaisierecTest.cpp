// The data-entry context: the order of form events at display start, the action bracket and
// its deferred page change, the window-level actions with their end flags, closing, and the
// dialog controller's share of the events.

#include "../descriptions/JSONFormTestSupport.h"

#include "forms/context/VFormContext.h"
#include "language/datasources/VDataSource_value.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/dialogs/DialQzRec.h"
#include "forms/dialogs/IQzDialogDelegate.h"
#include "forms/dialogs/VQzDialog.h"
#include "forms/entry/IFormHelp.h"
#include "forms/entry/VSaisierecContentView.h"
#include "forms/entry/saisierec.h"
#include "forms/lists/VFormListContext.h"
#include "forms/objects/VFormObject_Control.h"
#include "forms/objects/text/VFormObject_TextEdit.h"
#include "values/LanguageValue.h"
#include "widgets/painters/VI_Manager.h"

#include "runtime/ProcessNumbers.h"
#include "runtime/tasks/EventProcessSeams.h"
#include "runtime/windows/VQzWindowManager.h"
#include "runtime/windows/WindowSeams.h"

#include "platform/base/VSystem.h"
#include "platform/panes/VIMEManager.h"
#include "platform/panes/VPaneEvent.h"
#include "platform/panes/VWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

VString SaisierecKeyText(uint32_t inKey)
{
	VString text("stale");
	saisierec::GetKeyText(inKey, text);
	return text;
}

// Three pages; page 0 holds the OK and Cancel buttons and a number input at most 10.
const char* const kPagedForm = R"({"events": ["onLoad", "onPageChange", "onValidate", "onUnload", "onClick"], "pages": [
	{"objects": {
		"ok": {"type": "button", "text": "OK", "action": "accept", "left": 10, "top": 300, "width": 60, "height": 20, "events": ["onClick", "onLoad", "onValidate", "onUnload"]},
		"cancel": {"type": "button", "text": "Cancel", "action": "cancel", "left": 80, "top": 300, "width": 60, "height": 20},
		"n": {"type": "input", "dataSourceTypeHint": "number", "max": 10, "left": 10, "top": 270, "width": 80, "height": 20, "events": ["onLoad", "onGettingFocus", "onLosingFocus", "onDataChange"]}}},
	{"objects": {"p1": {"type": "input", "left": 10, "top": 10, "width": 80, "height": 20, "events": ["onGettingFocus", "onLoad"]}}},
	{"objects": {"p2": {"type": "input", "left": 10, "top": 10, "width": 80, "height": 20}}},
	{"objects": {"p3": {"type": "input", "left": 10, "top": 10, "width": 80, "height": 20}}}]})";

std::vector<std::string> Log(const saisierec& inEntry)
{
	std::vector<std::string> out;
	for (const FormEventLogEntry& entry : inEntry.GetEventLog())
		out.push_back((entry.fObject.IsEmpty() ? std::string("form") : entry.fObject.ToUTF8()) + " " + std::to_string(entry.fEvent));
	return out;
}

class SaisierecTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		RegisterJSONFormObjectReaders();
		VI_Manager::Create();
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(kPagedForm).Get()));
		fInfo.Adopt(fJSONForm->MakeFormInfo(0));
		ASSERT_TRUE(fInfo);
		ASSERT_TRUE(fContext.LoadForm(*fInfo, VString(), true, false, 0));
		fContext.SetCurrentPage(1);
	}
	void TearDown() override
	{
		VWindowMgr::Get().Reset();
		VI_Manager::Destroy();
	}
	VFormObject* Object(const char* inName) { return fContext.FindReferencedFormObject(VString(inName)); }
	void Type(const std::string& inText)
	{
		for (char c : inText)
			fEntry.KeyDown(uint32_t(c), 0);
	}

	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	VFormContext fContext{ nullptr, nullptr, nullptr, false };
	saisierec fEntry{ &fContext };
};

} // namespace

TEST_F(SaisierecTest, DisplayStartSendsOnLoadToObjectsThenFormThenFocuses)
{
	fEntry.StartEntry();
	// The current list is page 0's objects then page 1's; the focus goes to the page's first.
	EXPECT_EQ(Log(fEntry), (std::vector<std::string>{ "ok 1", "n 1", "p1 1", "form 1", "p1 15" }));
	EXPECT_EQ(fEntry.GetCurrentObject(), Object("p1"));
	EXPECT_EQ(fEntry.GetEventLog().front().fSerial, fContext.GetSerial());
	EXPECT_EQ(fEntry.GetActionDepth(), 0);
	EXPECT_EQ(fEntry.GetEndFlags(), 0);
}

TEST_F(SaisierecTest, PageRequestsWaitForTheOutermostAction)
{
	fEntry.StartEntry();
	const size_t before = fEntry.GetEventLog().size();
	fEntry.BeginAction(true);
	fEntry.BeginAction(true);
	EXPECT_TRUE(fEntry.HandleAction(VString("gotoPage?3")));
	EXPECT_EQ(fContext.GetCurrentPage(), 1); // pending
	EXPECT_EQ(fEntry.GetPendingPage(), 3);
	fEntry.EndAction(true);
	EXPECT_EQ(fContext.GetCurrentPage(), 1);
	fEntry.EndAction(true);
	EXPECT_EQ(fContext.GetCurrentPage(), 3);
	EXPECT_EQ(fEntry.GetPendingPage(), -1);
	// onPageChange once, after the page shows; the focused object of the old page let go.
	ASSERT_EQ(fEntry.GetEventLog().size(), before + 1);
	EXPECT_EQ(Log(fEntry).back(), "form 56");
	EXPECT_EQ(fEntry.GetCurrentObject(), nullptr);

	// Page 0 and a page already shown change nothing; a number past the last page is cut.
	const struct {
		const char* fAction;
		int32_t fFrom;
		int32_t fTo;
	} kCases[] = { { "gotoPage?0", 3, 3 }, { "gotoPage?3", 3, 3 }, { "gotoPage?9", 1, 3 }, { "previousPage", 1, 1 }, { "nextPage", 3, 3 },
		{ "previousPage", 3, 2 }, { "firstPage", 2, 1 }, { "lastPage", 1, 3 } };
	for (const auto& item : kCases) {
		fEntry.GotoPage(item.fFrom);
		EXPECT_TRUE(fEntry.HandleAction(VString(item.fAction))) << item.fAction;
		EXPECT_EQ(fContext.GetCurrentPage(), item.fTo) << item.fAction << " from " << item.fFrom;
		EXPECT_EQ(fEntry.GetEndFlags(), 0) << item.fAction;
	}
	EXPECT_FALSE(fEntry.HandleAction(VString("noSuchAction")));
}

TEST_F(SaisierecTest, AcceptAndCancelSetTheEndFlags)
{
	fEntry.StartEntry();
	// A value the input refuses keeps the form open: the accept is refused. (n over a real
	// value of its own, at most 10.)
	StLanguageValue cell;
	cell->fKind = lkReal;
	VRefPtr<VDataSource> source(new VDataSource_value(cell.Get(), false, VDataSource::kConvert), false);
	ASSERT_EQ(source->SetReal(0), 0);
	source->Retain();
	VFormObject_TextEdit number(&fContext, Object("n")->GetDescription(), 0, source.Get());
	ASSERT_TRUE(fEntry.GotoObject(&number));
	Type("50");
	EXPECT_TRUE(fEntry.HandleAction(VString("accept")));
	EXPECT_EQ(fEntry.GetEndFlags(), 0);
	EXPECT_TRUE(fEntry.GetEndingAction().IsEmpty() || fEntry.GetEndingAction() == VString("accept"));
	EXPECT_EQ(fEntry.GetCurrentObject(), &number);
	fEntry.KeyDown(8, 0);
	// Enter accepts.
	fEntry.KeyDown(3, 0);
	EXPECT_EQ(fEntry.GetEndFlags(), kEndFlagsAccepted);
	EXPECT_EQ(fEntry.GetEndingAction().ToUTF8(), "accept");
	fEntry.ClearEnd();
	// Escape, and a button whose action is "cancel", cancel.
	fEntry.KeyDown(27, 0);
	EXPECT_EQ(fEntry.GetEndFlags(), kEndFlagsCancelled);
	EXPECT_EQ(fEntry.GetEndingAction().ToUTF8(), "cancel");
	fEntry.ClearEnd();
	ASSERT_TRUE(fEntry.GotoObject(nullptr));
	dynamic_cast<VFormObject_Control*>(Object("cancel"))->TriggerAction();
	EXPECT_EQ(fEntry.GetEndFlags(), 257);
}

// The objects' shortcuts come before the accept and cancel keys: Return and Enter press the
// default button (here one that cancels) in a record's form and a built-in dialog alike, and a
// button keyed to Escape takes it from the cancel key. Without such an object Enter accepts a
// record's form; a built-in dialog has no accept key.
TEST(SaisierecKeys, ObjectShortcutsComeBeforeTheAcceptAndCancelKeys)
{
	RegisterJSONFormObjectReaders();
	VI_Manager::Create();
	const char* const withDefault = R"({"pages": [{"objects": {}}, {"objects": {
		"text": {"type": "input", "left": 10, "top": 10, "width": 80, "height": 20},
		"no": {"type": "button", "text": "No", "action": "cancel", "defaultButton": true, "left": 10, "top": 100, "width": 60, "height": 20}}}]})";
	const char* const escapeAccepts = R"({"pages": [{"objects": {}}, {"objects": {
		"text": {"type": "input", "left": 10, "top": 10, "width": 80, "height": 20},
		"keep": {"type": "button", "text": "Keep", "action": "accept", "shortcutKey": "[Esc]", "left": 10, "top": 100, "width": 60, "height": 20}}}]})";
	const struct {
		const char* fForm;
		bool fDialog;
		uint32_t fKey;
		uint16_t fEnd;
	} kCases[] = { { withDefault, false, 3, kEndFlagsCancelled }, { withDefault, false, 13, kEndFlagsCancelled },
		{ withDefault, true, 3, kEndFlagsCancelled }, { withDefault, true, 13, kEndFlagsCancelled }, { withDefault, true, 27, kEndFlagsCancelled },
		{ escapeAccepts, false, 27, kEndFlagsAccepted }, { escapeAccepts, false, 3, kEndFlagsAccepted }, { escapeAccepts, true, 3, 0 } };
	for (const auto& item : kCases) {
		VRefPtr<VJSONForm> json(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(item.fForm).Get()), false);
		VRefPtr<VFormInfo> info(json->MakeFormInfo(0), false);
		ASSERT_TRUE(info);
		VFormContext context{ nullptr, nullptr, nullptr, false };
		ASSERT_TRUE(context.LoadForm(*info, VString(), true, false, 0));
		context.SetCurrentPage(1);
		saisierec entry{ &context };
		DialQzRec dialog(nullptr, nullptr);
		if (item.fDialog)
			entry.SetDialogRecord(&dialog);
		entry.StartEntry();
		ASSERT_EQ(entry.GetCurrentObject(), context.FindReferencedFormObject(VString("text")));
		entry.KeyDown(item.fKey, 0);
		EXPECT_EQ(entry.GetEndFlags(), item.fEnd) << (item.fForm == withDefault ? "default button" : "Escape button") << ", dialog " << item.fDialog
												  << ", key " << item.fKey;
	}
	VWindowMgr::Get().Reset();
	VI_Manager::Destroy();
}

TEST_F(SaisierecTest, DeleteRecordAsksWithTheCountInPlace)
{
	std::vector<std::string> asked;
	bool answer = false;
	fEntry.SetQuestionHandler([&](const VString& inText) {
		asked.push_back(inText.ToUTF8());
		return answer;
	});
	EXPECT_TRUE(fEntry.HandleAction(VString("deleteRecord")));
	EXPECT_EQ(fEntry.GetEndFlags(), 0);
	EXPECT_TRUE(fEntry.GetEndingAction().IsEmpty());
	answer = true;
	EXPECT_TRUE(fEntry.HandleAction(VString("deleteRecord")));
	EXPECT_EQ(fEntry.GetEndFlags(), kEndFlagsCancelled);
	EXPECT_EQ(fEntry.GetEndingAction().ToUTF8(), "deleteRecord");
	ASSERT_EQ(asked.size(), 2u);
	EXPECT_EQ(asked[0].find("%d"), std::string::npos);
	EXPECT_NE(asked[0].find('1'), std::string::npos);
}

TEST_F(SaisierecTest, ValidateThenUnloadAndNothingAfter)
{
	fEntry.StartEntry();
	const size_t start = fEntry.GetEventLog().size();
	EXPECT_TRUE(fEntry.ValidateForAccept());
	fEntry.CloseForm();
	const std::vector<std::string> log = Log(fEntry);
	EXPECT_EQ(std::vector<std::string>(log.begin() + long(start), log.end()), (std::vector<std::string>{ "ok 3", "form 3", "ok 24", "form 24" }));
	EXPECT_TRUE(fEntry.IsClosed());
	EXPECT_EQ(fEntry.GetCurrentObject(), nullptr);
	fEntry.KeyDown('\t', 0);
	EXPECT_EQ(fEntry.DispatchFormEvent({ 4, Object("ok"), true, true }), 0);
	EXPECT_EQ(fEntry.GetEventLog().size(), log.size());
}

namespace {

struct RecordingDelegate : IQzDialogDelegate {
	std::vector<std::string> fCalls;
	void OnGettingFocus(VQzDialog*, VFormObject* inObject) override { fCalls.push_back("focus " + inObject->GetName().ToUTF8()); }
	void OnObjectMouseEvent(VQzDialog*, VFormObject* inObject, const VPaneEvent& inEvent) override
	{
		fCalls.push_back("mouse " + inObject->GetName().ToUTF8() + " " + std::to_string(inEvent.fModifiers));
	}
	void OnTimer(VQzDialog*) override { fCalls.push_back("timer"); }
	bool DoCopy(VQzDialog*, VFormObject*) override { return true; }
};

} // namespace

TEST_F(SaisierecTest, DialogControllerGetsTheEventsOfItsTable)
{
	RecordingDelegate delegate;
	fEntry.SetDialogDelegate(&delegate, nullptr);
	fEntry.StartEntry();
	dynamic_cast<VFormObject_Control*>(Object("ok"))->TriggerAction();
	(void)fEntry.DispatchFormEvent({ 27, nullptr, true, false });
	// onLoad has no operation; a move is handed without modifier keys.
	VPaneEvent shifted;
	shifted.fModifiers = kShiftKey;
	EXPECT_TRUE(SendEventToDialogDelegate(delegate, nullptr, 37, Object("n"), &shifted));
	EXPECT_FALSE(SendEventToDialogDelegate(delegate, nullptr, 1, nullptr, nullptr));
	EXPECT_EQ(delegate.fCalls, (std::vector<std::string>{ "focus p1", "mouse ok 0", "timer", "mouse n 0" }));

	// Edit commands by their codes; a controller that overrides nothing declines them all.
	EXPECT_TRUE(SendEditCommandToDialogDelegate(delegate, nullptr, MakeOsType("COPY"), nullptr));
	EXPECT_FALSE(SendEditCommandToDialogDelegate(delegate, nullptr, MakeOsType("PAST"), nullptr));
	EXPECT_FALSE(SendEditCommandToDialogDelegate(delegate, nullptr, MakeOsType("QUIT"), nullptr));
	struct Plain : IQzDialogDelegate {} plain;
	EXPECT_TRUE(plain.CanAccept(nullptr));
	EXPECT_TRUE(plain.CanCancel(nullptr));
	EXPECT_FALSE(plain.HandlesCloseBox(nullptr));
	EXPECT_FALSE(plain.OnMenuCommand(nullptr, 1, 2));
	EXPECT_FALSE(plain.CreatePlugInArea(nullptr, VString("area"), nullptr));
}

TEST_F(SaisierecTest, TheCurrentListIsTheListFormsOwnOrNone)
{
	fEntry.StartEntry();
	EXPECT_EQ(fEntry.GetCurrentListContext(), nullptr);
	VFormListContext list{ nullptr, nullptr, nullptr };
	saisierec listEntry(&list);
	EXPECT_EQ(listEntry.GetCurrentListContext(), &list);
	// The list the entry was given stands for the form's.
	VFormListContext other{ nullptr, nullptr, nullptr };
	fEntry.SetListContext(&other);
	EXPECT_EQ(fEntry.GetCurrentListContext(), &other);
	fEntry.SetListContext(nullptr);
}

TEST_F(SaisierecTest, HelpKeysOpenTheFormsHelpOutsideDialogs)
{
	struct RecordingHelp final : IFormHelp {
		bool ShowHelpForForm(VQzDatabase*, const VFormInfo& inForm) override
		{
			VString name;
			inForm.GetName(name);
			fForms.push_back(name.ToUTF8());
			return fShown;
		}
		std::vector<std::string> fForms;
		bool fShown = true;
	} help;
	StServiceInstaller<IFormHelp> installed(FormHelpSlot(), &help);
	fEntry.StartEntry();
	VString formName;
	fInfo->GetName(formName);
	// F1 and Help show the form's help and go no further; F2 is no help key.
	EXPECT_TRUE(fEntry.HandleHelpKey(kFirstFunctionKey, 0));
	fEntry.KeyDown(kKeyHelp, 0);
	EXPECT_FALSE(fEntry.HandleHelpKey(kFirstFunctionKey + 1, 0));
	EXPECT_EQ(help.fForms, (std::vector<std::string>{ formName.ToUTF8(), formName.ToUTF8() }));
	// No help shown: the key is not taken.
	help.fShown = false;
	EXPECT_FALSE(fEntry.HandleHelpKey(kFirstFunctionKey, 0));
	// A dialog has no form help.
	struct Plain : IQzDialogDelegate {} controller;
	fEntry.SetDialogDelegate(&controller, nullptr);
	help.fForms.clear();
	EXPECT_FALSE(fEntry.HandleHelpKey(kFirstFunctionKey, 0));
	EXPECT_TRUE(help.fForms.empty());
	fEntry.SetDialogDelegate(nullptr, nullptr);
	// Without a viewer nothing shows.
	StServiceInstaller<IFormHelp> none(FormHelpSlot(), nullptr);
	EXPECT_FALSE(fEntry.HandleHelpKey(kFirstFunctionKey, 0));
}

TEST_F(SaisierecTest, RunUntilEndTakesEventsAndEndsAsCancelWhenTheyStop)
{
	fEntry.StartEntry();
	// Events until Enter accepts: the run ends accepted after the third.
	int given = 0;
	EXPECT_TRUE(fEntry.RunUntilEnd([&] {
		static const uint32_t kKeys[] = { 'a', 'b', 3 };
		fEntry.KeyDown(kKeys[given++], 0);
		return true;
	}));
	EXPECT_EQ(given, 3);
	EXPECT_EQ(fEntry.GetEndFlags(), kEndFlagsAccepted);
	// An event source that has no more (the process ends) ends the run as a cancel.
	fEntry.ClearEnd();
	given = 0;
	EXPECT_FALSE(fEntry.RunUntilEnd([&] { return ++given < 2; }));
	EXPECT_EQ(given, 2);
	EXPECT_EQ(fEntry.GetEndFlags(), kEndFlagsCancelled);
	EXPECT_EQ(fEntry.GetEndingAction().ToUTF8(), "cancel");
}

TEST(SaisierecIdleTest, TickPeriodsMergeByTheirCommonDivisor)
{
	EXPECT_EQ(GreatestCommonDivisor(12, 18), 6);
	EXPECT_EQ(GreatestCommonDivisor(7, 0), 7);
	const struct {
		int32_t fStart;
		int32_t fPeriod;
		int32_t fWanted;
	} kCases[] = { { 6, 30, 6 }, { 6, 4, 2 }, { 6, -1, 0 }, { 6, 0, 6 }, { 0, 30, 0 }, { 6, 6, 6 } };
	for (const auto& item : kCases) {
		int32_t accumulator = item.fStart;
		AccumulateTickPeriod(accumulator, item.fPeriod);
		EXPECT_EQ(accumulator, item.fWanted) << item.fStart << " with " << item.fPeriod;
	}
}

TEST_F(SaisierecTest, IdlePeriodFollowsTimerFocusRequestsAndTracking)
{
	fEntry.StartEntry();
	// This form does not handle onTimer: its timer is left out.
	fContext.SetTimerPeriod(4);
	EXPECT_EQ(fEntry.GetIdlePeriod(), 6);
	EXPECT_EQ(GetIdlePeriod(), 6);
	fEntry.BeginAction(false);
	fEntry.RequestFocus(Object("n"));
	EXPECT_EQ(fEntry.GetIdlePeriod(), 0); // the request waits for the end of the action
	EXPECT_EQ(GetIdlePeriod(), 0);
	fEntry.EndAction(true);
	EXPECT_EQ(fEntry.GetCurrentObject(), Object("n"));
	EXPECT_EQ(fEntry.GetIdlePeriod(), 6);
}

namespace {

struct IdleCountingDelegate : IQzDialogDelegate {
	int fIdleCalls = 0;
	void OnIdleTick(VQzDialog*) override { ++fIdleCalls; }
};

} // namespace

TEST(QzDialogTest, IdleCallsFollowTheIdlePeriod)
{
	IdleCountingDelegate delegate;
	VQzDialog dialog(&delegate);
	dialog.TimerStep(100);
	EXPECT_EQ(delegate.fIdleCalls, 0) << "period 0: never";
	dialog.SetIdlePeriod(10, 100);
	dialog.TimerStep(110);
	EXPECT_EQ(delegate.fIdleCalls, 0) << "strictly more than the period";
	dialog.TimerStep(111);
	EXPECT_EQ(delegate.fIdleCalls, 1);
	dialog.TimerStep(115);
	EXPECT_EQ(delegate.fIdleCalls, 1) << "counted from the last call";
	dialog.TimerStep(100);
	EXPECT_EQ(delegate.fIdleCalls, 2) << "the distance either way round";
	dialog.SetIdlePeriod(-1, 0);
	dialog.TimerStep(100);
	dialog.TimerStep(100);
	EXPECT_EQ(delegate.fIdleCalls, 4) << "period -1: every pass";
	dialog.SetIdlePeriod(0, 0);
	dialog.TimerStep(100000);
	EXPECT_EQ(delegate.fIdleCalls, 4);
}

TEST_F(SaisierecTest, ADialogsIdleCallsComeWithTheIdlePassesAndSetTheWait)
{
	IdleCountingDelegate delegate;
	VQzDialog dialog(&delegate);
	fEntry.SetDialogDelegate(&delegate, &dialog);
	fEntry.StartEntry();
	fEntry.Idle(true);
	EXPECT_EQ(delegate.fIdleCalls, 0);
	EXPECT_EQ(fEntry.GetIdlePeriod(), 6);
	dialog.SetIdlePeriod(-1, VSystem::GetCurrentTicks());
	EXPECT_EQ(fEntry.GetIdlePeriod(), 0) << "idle calls at every pass: no waiting";
	fEntry.Idle(true);
	fEntry.Idle(true);
	EXPECT_EQ(delegate.fIdleCalls, 2);
	fEntry.Idle(false);
	EXPECT_EQ(delegate.fIdleCalls, 2) << "a pass without timers makes no idle call";
	dialog.SetIdlePeriod(4, VSystem::GetCurrentTicks());
	EXPECT_EQ(fEntry.GetIdlePeriod(), 2) << "merged with the default 6 ticks";
	fEntry.SetDialogDelegate(nullptr, nullptr);
}

namespace {

struct QuittingHost : VNoEventProcessHost {
	bool fQuitting = false;
	bool IsApplicationQuitting() override { return fQuitting; }
};

} // namespace

TEST_F(SaisierecTest, QuittingEndsTheRunAsACancelOnceItsActionEnds)
{
	QuittingHost host;
	IEventProcessHost* previous = EventProcessHostSlot().Install(&host);
	fEntry.StartEntry();
	fEntry.BeginAction(true);
	host.fQuitting = true;
	EXPECT_EQ(fEntry.GetEndFlags(), 0); // not while the action runs
	fEntry.EndAction(true);
	EXPECT_EQ(fEntry.GetEndFlags(), kEndFlagsCancelled);
	EXPECT_FALSE(fContext.AreMethodsAllowed());

	// A run that began while quitting, and a dialog's, go on.
	saisierec late(&fContext);
	late.StartEntry();
	late.KeyDown('\t', 0);
	EXPECT_EQ(late.GetEndFlags(), 0);
	host.fQuitting = false;
	saisierec dialog(&fContext);
	struct Plain : IQzDialogDelegate {} controller;
	dialog.SetDialogDelegate(&controller, nullptr);
	dialog.StartEntry();
	host.fQuitting = true;
	dialog.KeyDown('\t', 0);
	EXPECT_EQ(dialog.GetEndFlags(), 0);
	EventProcessHostSlot().Install(previous);
}

TEST_F(SaisierecTest, FocusRequestsWaitForTheOutermostActionAndMatchTheirReference)
{
	fEntry.StartEntry();
	ASSERT_EQ(fEntry.GetCurrentObject(), Object("p1"));
	fEntry.BeginAction(true);
	fEntry.RequestGotoObject(VRefPtr<VFormObjectRef>(new VFormObjectRef(VString("n"), false), false).Get(), fContext.GetSerial());
	EXPECT_TRUE(fEntry.HasPendingFocusRequest());
	EXPECT_EQ(fEntry.GetCurrentObject(), Object("p1")); // pending
	fEntry.EndAction(true);
	EXPECT_FALSE(fEntry.HasPendingFocusRequest());
	EXPECT_EQ(fEntry.GetCurrentObject(), Object("n"));
	EXPECT_EQ(Log(fEntry).back(), "n 15");

	// A name no object has leaves the focus where it is; a reference that names nothing
	// commits the current object, which keeps the focus.
	for (const char* name : { "nothing", "" }) {
		fEntry.RequestGotoObject(VRefPtr<VFormObjectRef>(new VFormObjectRef(VString(name), false), false).Get(), 0);
		EXPECT_EQ(fEntry.GetCurrentObject(), Object("n")) << name;
	}
	// A rejection is cleared by the next event dispatched; an accept's validation that a
	// method rejected keeps the entry going.
	fEntry.RejectEntry();
	EXPECT_TRUE(fEntry.IsRejected());
	fEntry.SendEventToObjectsAndForm(kFormEventLoad);
	EXPECT_FALSE(fEntry.IsRejected());
	// A field's request matches the object whose source is the field's designation.
	fEntry.RequestFieldFocus(1, 2, VString("[Customers]Name"));
	EXPECT_EQ(fEntry.GetCurrentObject(), Object("n"));
}

TEST_F(SaisierecTest, KeysAndTheirTextsGoBothWays)
{
	using Keys = std::vector<saisierec::FilteredKey>;
	const uint32_t shift = kShiftKey;
	// The keys without a character have their control codes, and come back from them with the
	// typed key's modifiers.
	const struct {
		uint32_t fKey;
		UniChar fCode;
	} kKeys[] = { { kKeyHome, 1 }, { kKeyEnd, 4 }, { kKeyHelp, 5 }, { 8, 8 }, { 9, 9 }, { kKeyPageUp, 11 }, { kKeyPageDown, 12 }, { 13, 13 },
		{ 27, 27 }, { kKeyLeftArrow, 28 }, { kKeyRightArrow, 29 }, { kKeyUpArrow, 30 }, { kKeyDownArrow, 31 }, { 127, 127 } };
	for (const auto& item : kKeys) {
		EXPECT_EQ(SaisierecKeyText(item.fKey), VString(item.fCode)) << item.fKey;
		fEntry.SetKeystrokeText(VString(item.fCode));
		EXPECT_EQ(fEntry.MakeFilteredKeyEvent('q', shift), (Keys{ { item.fKey, shift } })) << item.fKey;
	}
	EXPECT_EQ(SaisierecKeyText('a'), VString("a"));
	EXPECT_TRUE(SaisierecKeyText(kFirstFunctionKey).IsEmpty());
	// The text left as the key's own: the same key and modifiers go on.
	fEntry.SetKeystrokeText(VString("a"));
	EXPECT_EQ(fEntry.MakeFilteredKeyEvent('a', shift), (Keys{ { 'a', shift } }));
	// Printable characters one by one, control characters after the first dropped; nothing
	// for an empty text or a control code no key has.
	fEntry.SetKeystrokeText(VString("AB"));
	EXPECT_EQ(fEntry.MakeFilteredKeyEvent('a', shift), (Keys{ { 'A', 0 }, { 'B', 0 } }));
	VString mixed("x");
	mixed.AppendUniChar(7);
	mixed.AppendString(VString("y"));
	fEntry.SetKeystrokeText(mixed);
	EXPECT_EQ(fEntry.MakeFilteredKeyEvent('a', 0), (Keys{ { 'x', 0 }, { 'y', 0 } }));
	fEntry.SetKeystrokeText(VString());
	EXPECT_TRUE(fEntry.MakeFilteredKeyEvent('a', 0).empty());
	fEntry.SetKeystrokeText(VString(UniChar(7)));
	EXPECT_TRUE(fEntry.MakeFilteredKeyEvent('a', 0).empty());
}

TEST_F(SaisierecTest, KeystrokeTextStaysForTheMethodsOfTheKey)
{
	fEntry.StartEntry();
	Type("ab");
	// No method handles onBeforeKeystroke: the keys go on as they are, the last one's text kept.
	EXPECT_EQ(fEntry.GetKeystrokeText(), VString("b"));
	EXPECT_EQ(static_cast<VFormObject_Control*>(Object("p1"))->GetEntryText(), VString("ab"));
}

// The form reaches x 140 and y 320 (its OK and Cancel buttons); the bars take 15 pixels.
TEST_F(SaisierecTest, ScrollBarsShowWhereTheFormIsLargerThanItsArea)
{
	struct Case {
		bool fScrollBars;
		int32_t fWidth;
		int32_t fHeight;
		bool fHorizontal;
		bool fVertical;
		int16_t fAreaRight;
		int16_t fAreaBottom;
	};
	const Case cases[] = {
		{ true, 400, 200, false, true, 385, 185 },
		{ true, 100, 400, true, false, 85, 385 },
		{ true, 400, 400, false, false, 385, 385 },
		// Without bars the area is the whole content.
		{ false, 100, 200, false, false, 100, 200 },
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(testing::Message() << test.fScrollBars << " " << test.fWidth << "x" << test.fHeight);
		fEntry.SetScrollBars(test.fScrollBars);
		fEntry.InstallScroller(test.fWidth, test.fHeight);
		const VFormScroller* scroller = fContext.GetScroller();
		ASSERT_NE(scroller, nullptr);
		EXPECT_EQ(scroller->HasVerticalBar(), test.fScrollBars);
		EXPECT_EQ(scroller->IsHorizontalBarVisible(), test.fHorizontal);
		EXPECT_EQ(scroller->IsVerticalBarVisible(), test.fVertical);
		const MacRect area = fContext.GetFormFrameRect();
		EXPECT_EQ(area.fRight, test.fAreaRight);
		EXPECT_EQ(area.fBottom, test.fAreaBottom);
		// With bars the form scrolls where a bar shows.
		if (test.fScrollBars) {
			EXPECT_EQ(fContext.GetMaxScrollY() > 0, test.fVertical);
		}
	}
}

TEST_F(SaisierecTest, ScrollBarsFollowTheFormWhenItsAreaIsFittedAgain)
{
	fEntry.SetScrollBars(true);
	fEntry.InstallScroller(400, 400);
	ASSERT_FALSE(fContext.GetScroller()->IsVerticalBarVisible());
	fEntry.FitFormArea(400, 250);
	EXPECT_TRUE(fContext.GetScroller()->IsVerticalBarVisible());
	EXPECT_EQ(fContext.GetFormFrameRect().fBottom, 235);
}

// A later run takes the window: the suspended context lets it go with its tracking, keeps
// its current object and the window's frame, and takes both back on resumption.
namespace {

// Notes the page notices a dialog's controller is given.
struct PageNoticesDelegate : IQzDialogDelegate {
	void OnObjectsDeactivating(VQzDialog*, int32_t inPage) override { fCalls.push_back("leave " + std::to_string(inPage)); }
	void OnObjectsActivated(VQzDialog*, int32_t inPage) override { fCalls.push_back("enter " + std::to_string(inPage)); }
	std::vector<std::string> fCalls;
};

} // namespace

// A suspended form's objects are out of the window, every page's included, until it resumes;
// a page change takes the old page's objects out and keeps those shown on every page.
TEST_F(SaisierecTest, SuspendAndPageChangesTakeObjectsOutOfTheWindow)
{
	VWindow* window = VWindowMgr::Get().NewWindow({ 100, 80, 500, 330 }, { 100, 100, 500, 330 }, 2, nullptr);
	ASSERT_NE(window, nullptr);
	PageNoticesDelegate delegate;
	fEntry.SetDialogDelegate(&delegate, nullptr);
	fEntry.SetWindow(window);
	fEntry.InstallScroller(400, 230);
	fEntry.StartEntry();
	fEntry.GotoPage(1);
	const char* const shown[] = { "ok", "cancel", "n", "p1" };
	for (const char* name : shown)
		EXPECT_TRUE(Object(name)->IsActivated()) << name;
	delegate.fCalls.clear();

	fEntry.Suspend();
	for (const char* name : shown)
		EXPECT_FALSE(Object(name)->IsActivated()) << name;
	fEntry.Resume();
	for (const char* name : shown)
		EXPECT_TRUE(Object(name)->IsActivated()) << name;
	EXPECT_EQ(delegate.fCalls, (std::vector<std::string>{ "leave 0", "enter 0" }));
	EXPECT_EQ(fContext.GetWindowDisableCount(), 0);

	delegate.fCalls.clear();
	fEntry.GotoPage(2);
	EXPECT_FALSE(Object("p1")->IsActivated());
	EXPECT_TRUE(Object("p2")->IsActivated());
	EXPECT_TRUE(Object("ok")->IsActivated());
	EXPECT_EQ(delegate.fCalls, (std::vector<std::string>{ "leave 2", "enter 1" }));
	fEntry.SetDialogDelegate(nullptr, nullptr);
	fEntry.CloseForm();
	fEntry.SetWindow(nullptr);
}

TEST_F(SaisierecTest, SuspendKeepsTheWindowFrameAndResumeGivesItBack)
{
	VWindow* window = VWindowMgr::Get().NewWindow({ 100, 80, 500, 330 }, { 100, 100, 500, 330 }, 2, nullptr);
	ASSERT_NE(window, nullptr);
	fEntry.SetWindow(window);
	fEntry.SetScrollBars(true);
	fEntry.InstallScroller(400, 230);
	fEntry.StartEntry();
	VFormObject* current = fEntry.GetCurrentObject();
	ASSERT_NE(current, nullptr);
	const VRect frame = window->GetFrame();
	// The focused input composes; while suspended nothing does, a later form's text going
	// elsewhere.
	IIMEClient* client = VIMEManager::Get().GetClient();
	ASSERT_NE(client, nullptr);

	fEntry.Suspend();
	EXPECT_TRUE(fEntry.IsSuspended());
	EXPECT_EQ(fEntry.GetWindow(), nullptr);
	EXPECT_EQ(fContext.GetScroller(), nullptr);
	EXPECT_EQ(VIMEManager::Get().GetClient(), nullptr);
	EXPECT_FALSE(VIMEManager::Get().Commit(VString("x")));
	EXPECT_EQ(fContext.GetWindowDisableCount(), 0);
	// The later run gives the window the size of its own form; suspending again keeps the
	// first frame.
	window->SetFrame({ 100, 80, 300, 200 });
	fEntry.Suspend();

	fEntry.Resume();
	EXPECT_FALSE(fEntry.IsSuspended());
	EXPECT_EQ(fEntry.GetWindow(), window);
	EXPECT_EQ(window->GetFrame(), frame);
	EXPECT_EQ(fEntry.GetCurrentObject(), current);
	ASSERT_NE(fContext.GetScroller(), nullptr);
	EXPECT_TRUE(fContext.GetScroller()->HasVerticalBar());
	EXPECT_TRUE(fContext.GetScroller()->IsVerticalBarVisible());
	EXPECT_EQ(VIMEManager::Get().GetClient(), client);
	EXPECT_EQ(fContext.GetWindowDisableCount(), 0);
	const std::size_t events = fEntry.GetEventLog().size();
	fEntry.Resume(); // a no-op
	EXPECT_EQ(fEntry.GetEventLog().size(), events);
	EXPECT_EQ(fEntry.GetWindow(), window);
	// A user event that reaches a suspended context resumes it.
	fEntry.Suspend();
	(void)fEntry.DispatchFormEvent({ kFormEventClick, nullptr, true, true });
	EXPECT_FALSE(fEntry.IsSuspended());
	EXPECT_EQ(fEntry.GetWindow(), window);
	EXPECT_EQ(VIMEManager::Get().GetClient(), client);
	// An event the context sends itself does not.
	fEntry.Suspend();
	(void)fEntry.DispatchFormEvent({ kFormEventClick, nullptr, true, false });
	EXPECT_TRUE(fEntry.IsSuspended());
	fEntry.Resume();
	fEntry.CloseForm();
	VIMEManager::Get().RemoveClient(client);
}

// The focused input holds the input method only while its window is in front: what is
// composed for another window never lands in the form, and the input takes the method back
// when its window comes to the front again, even from another window's input. The content
// view activates once; its second Activate changes nothing.
TEST_F(SaisierecTest, TheInputMethodFollowsTheWindowsActivation)
{
	struct OtherInput final : IIMEClient {
		void IMESetMarkedText(const VString&, sLONG) override {}
		void IMECommitText(const VString& inText) override { fCommitted += inText.ToUTF8(); }
		std::string fCommitted;
	} other;
	VNoProcessEvents events;
	StServiceInstaller<IProcessEvents> installed{ ProcessEventsSlot(), &events };
	VQzWindowManager manager;
	VQzWindowManager::SetApplicationManager(&manager);
	VWindow* window = VWindowMgr::Get().NewWindow({ 100, 80, 500, 330 }, { 100, 100, 500, 330 }, 2, nullptr);
	ASSERT_NE(window, nullptr);
	VWindowMgr::Get().ShowWindow(window, true);
	ASSERT_TRUE(manager.AddWindow(window, CurrentProcessNumber.load(), 1));
	fEntry.SetWindow(window);
	fEntry.StartEntry();
	IIMEClient* input = VIMEManager::Get().GetClient();
	ASSERT_NE(input, nullptr);
	ASSERT_EQ(fEntry.GetCurrentObject()->GetInputMethodClient(), input);

	// Each step: what the window does (or another window's input), and who composes after.
	enum class Step { kFront, kBehind, kOtherTakes, kActivateAgain };
	const struct {
		const char* fName;
		Step fStep;
		IIMEClient* fComposer;
		bool fViewActive;
	} steps[] = {
		{ "the window in front", Step::kFront, input, true },
		{ "the window behind", Step::kBehind, nullptr, false },
		{ "another window's input while behind", Step::kOtherTakes, &other, false },
		{ "the window in front again", Step::kFront, input, true },
		{ "another window's input while in front", Step::kOtherTakes, &other, true },
		{ "a second Activate", Step::kActivateAgain, &other, true },
		{ "the window behind: the other input keeps it", Step::kBehind, &other, false },
	};
	for (const auto& step : steps) {
		switch (step.fStep) {
			case Step::kFront:
				manager.MarkActive(window, false);
				fEntry.HandleActivation();
				break;
			case Step::kBehind:
				manager.DeactivateCurrent(false);
				fEntry.HandleActivation();
				break;
			case Step::kOtherTakes:
				VIMEManager::Get().SetClient(&other);
				break;
			case Step::kActivateAgain:
				ASSERT_NE(fEntry.GetContentView(), nullptr);
				fEntry.GetContentView()->Activate();
				break;
		}
		EXPECT_EQ(VIMEManager::Get().GetClient(), step.fComposer) << step.fName;
		ASSERT_NE(fEntry.GetContentView(), nullptr) << step.fName;
		EXPECT_EQ(fEntry.GetContentView()->IsViewActive(), step.fViewActive) << step.fName;
	}
	// Behind, a commit reaches no input of the form.
	VIMEManager::Get().RemoveClient(&other);
	manager.DeactivateCurrent(false);
	fEntry.HandleActivation();
	EXPECT_FALSE(VIMEManager::Get().Commit(VString("x")));
	EXPECT_TRUE(other.fCommitted.empty());

	fEntry.CloseForm();
	VIMEManager::Get().RemoveClient(input);
	manager.RemoveWindow(window);
	VQzWindowManager::SetApplicationManager(nullptr);
	fEntry.SetWindow(nullptr);
}

// The quit waits for the inputs begun while quitting: each counts from its display start
// until it closes, or until it goes without closing.
TEST_F(SaisierecTest, InputsBegunWhileQuittingAreCountedUntilTheyClose)
{
	QuittingHost host;
	IEventProcessHost* previous = EventProcessHostSlot().Install(&host);
	const int32_t before = saisierec::CountInputsStartedWhileQuitting();
	fEntry.StartEntry(); // before the quit: not counted
	host.fQuitting = true;
	{
		saisierec closed(&fContext);
		closed.StartEntry();
		closed.StartEntry(); // counted once
		auto gone = std::make_unique<saisierec>(&fContext);
		gone->StartEntry();
		EXPECT_EQ(saisierec::CountInputsStartedWhileQuitting(), before + 2);
		closed.CloseForm();
		EXPECT_EQ(saisierec::CountInputsStartedWhileQuitting(), before + 1);
		gone.reset();
		EXPECT_EQ(saisierec::CountInputsStartedWhileQuitting(), before);
	}
	EXPECT_EQ(saisierec::CountInputsStartedWhileQuitting(), before);
	host.fQuitting = false;
	EventProcessHostSlot().Install(previous);
	fContext.SetSaisierec(&fEntry);
}
