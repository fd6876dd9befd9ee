// The data-entry context's requests and checks: the pending focus request carried out at a
// page start, the validation of the objects and the commit of the typed value, the form's
// click that a rejection withdraws the end of, full-window edits of plug-in areas, subform
// timers, menu commands and the application's standard command states.

#include "../descriptions/JSONFormTestSupport.h"

#include "forms/actions/VQzUIState.h"
#include "forms/context/VFormContext.h"
#include "language/datasources/VDataSource_value.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/dialogs/IQzDialogDelegate.h"
#include "forms/entry/FormPluginAreas.h"
#include "forms/objects/VFormObject_Plugin.h"
#include "forms/entry/SpellCheckDialog.h"
#include "forms/entry/StandardCommandStates.h"
#include "forms/entry/saisierec.h"
#include "forms/layout/VCurrentForm.h"
#include "forms/objects/VFormObject_PopUpMenu.h"
#include "forms/objects/text/VFormObject_TextEdit.h"
#include "values/LanguageValue.h"
#include "widgets/painters/VI_Manager.h"

#include "platform/base/VSystem.h"
#include "platform/panes/IDropable.h"
#include "platform/panes/VFrame.h"
#include "platform/panes/VWindow.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// Page 0 holds n (a number of at most 10), page 1 p1, page 2 p2 and the drop-down dd; the
// plug-in area "area" lies on page 2.
std::string RequestsForm(const char* inFormEvents)
{
	// The argument is spliced as it stands into the JSON array, so the caller passes quoted names
	// with their commas, such as "onLoad", "onClick" with the quotes included.
	return std::string(R"({"events": [)") + inFormEvents + R"(], "pages": [
	{"objects": {
		"n": {"type": "input", "dataSourceTypeHint": "number", "max": 10, "left": 10, "top": 10, "width": 80, "height": 20}}},
	{"objects": {"p1": {"type": "input", "left": 10, "top": 40, "width": 80, "height": 20}}},
	{"objects": {"p2": {"type": "input", "left": 10, "top": 40, "width": 80, "height": 20},
		"dd": {"type": "dropdown", "dataSourceTypeHint": "integer", "choiceList": ["a", "b", "c"], "left": 10, "top": 70, "width": 100, "height": 22},
		"area": {"type": "plugin", "pluginAreaKind": "x", "left": 10, "top": 100, "width": 100, "height": 40}}}]})";
}

// The false makes the pointer take over the new object's first reference instead of adding one. A
// call such as Ref("dd").Get() lends a pointer that lives until the end of the statement, so a
// request carried out later cannot rest on that temporary alone.
VRefPtr<VFormObjectRef> Ref(const char* inName) { return VRefPtr<VFormObjectRef>(new VFormObjectRef(VString(inName), false), false); }

struct RecordingPluginAreas : VNoFormPluginAreas {
	std::vector<std::pair<std::string, bool>> fClosed;
	std::vector<std::string> fEdited;
	// Every area runs; the close events are kept with their cancel flag.
	bool SendAreaEvent(VFormObject_Plugin& ioArea, PluginAreaEvent& ioEvent) override
	{
		// Other events pass without a trace, so a test can compare fClosed with the exact list of
		// closes.
		if (ioEvent.fWhat == VFormObject_Plugin::kClose)
			fClosed.emplace_back(ioArea.GetName().ToUTF8(), ioEvent.fMessage != 0);
		return true;
	}
	void CheckAreaWatches(VFormObject_Plugin&) override {}
	bool EditInWholeWindow(saisierec&, VFormObject* inArea) override
	{
		fEdited.push_back(inArea->GetName().ToUTF8());
		return true;
	}
};

struct RecordingCommandStates : IStandardCommandStates {
	std::map<uint32_t, bool> fStates;
	// The lookup with [] inserts a false entry for a code not yet known. Asking for a state
	// therefore makes the map grow, and the size check in the states test counts on it.
	bool IsCommandEnabled(uint32_t inCode) override { return fStates[inCode]; }
	void SetCommandEnabled(uint32_t inCode, bool inEnable) override { fStates[inCode] = inEnable; }
};

// Stands for a dialog's controller: it keeps the menu and item numbers it is given, and its true
// answer becomes the result of HandleMenuCommand.
struct MenuDelegate : IQzDialogDelegate {
	std::vector<std::pair<int16_t, int16_t>> fMenus;
	bool OnMenuCommand(VQzDialog*, int16_t inMenu, int16_t inItem) override
	{
		fMenus.emplace_back(inMenu, inItem);
		return true;
	}
};

// Loads the three-page form into fContext and runs fEntry over it without a window. TearDown runs
// before the members are destroyed, so the form objects still exist when the managers are reset.
class SaisierecRequestsTest : public ::testing::Test {
protected:
	void TearDown() override
	{
		VWindowMgr::Get().Reset();
		VI_Manager::Destroy();
	}
	// Loads a form into the context given without starting an entry, which is what a subform's
	// context needs. The assertions leave this helper alone, not the test that called it.
	void Load(const char* inFormEvents, VFormContext& ioContext)
	{
		RegisterJSONFormObjectReaders();
		VI_Manager::Create();
		VRefPtr<VJSONForm> json(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(RequestsForm(inFormEvents).c_str()).Get()), false);
		// The form and its info are kept in the fixture, so they outlive this call and also a
		// context that is local to a test.
		fForms.push_back(json);
		VRefPtr<VFormInfo> info(json->MakeFormInfo(0), false);
		ASSERT_TRUE(info);
		fInfos.push_back(info);
		ASSERT_TRUE(ioContext.LoadForm(*info, VString(), true, false, 0));
		ioContext.SetCurrentPage(1);
	}
	void Load(const char* inFormEvents)
	{
		Load(inFormEvents, fContext);
		// The entry starts once the form is loaded and page 1 is set.
		fEntry.StartEntry();
	}
	// n over a real value of its own, focused, with the text typed.
	void TypeIntoNumber(const std::string& inText)
	{
		// The cell gets its kind before the data source is built over it; the commit test later
		// reads the typed number from this same cell.
		fCell->fKind = lkReal;
		VRefPtr<VDataSource> source(new VDataSource_value(fCell.Get(), false, VDataSource::kConvert), false);
		ASSERT_EQ(source->SetReal(0), 0);
		// The local pointer gives its reference back when the function returns, so one more is
		// added for the object, which receives the bare pointer.
		source->Retain();
		// This is a second object built on n's description, not the form's own n. It takes the
		// maximum of 10 from there, and the tests compare the current object with fNumber, not
		// with Object("n").
		fNumber = std::make_unique<VFormObject_TextEdit>(&fContext, fContext.FindReferencedFormObject(VString("n"))->GetDescription(), 0, source.Get());
		ASSERT_TRUE(fEntry.GotoObject(fNumber.get()));
		for (char c : inText)
			fEntry.KeyDown(uint32_t(c), 0);
	}
	// The search is by name and not bound to the current page: "area" of page 2 is found while
	// page 1 is shown.
	VFormObject* Object(const char* inName) { return fContext.FindReferencedFormObject(VString(inName)); }

	// Members are destroyed from the last to the first: fNumber goes before fEntry, and fEntry
	// before the fContext it points to. Tests that focus fNumber therefore end with
	// ForgetContextObjects, while the object still exists.
	std::vector<VRefPtr<VJSONForm>> fForms;
	std::vector<VRefPtr<VFormInfo>> fInfos;
	VFormContext fContext{ nullptr, nullptr, nullptr, false };
	saisierec fEntry{ &fContext };
	StLanguageValue fCell;
	std::unique_ptr<VFormObject_TextEdit> fNumber;
};

} // namespace

TEST_F(SaisierecRequestsTest, APageStartCarriesOutThePendingRequestOrFocusesTheFirstObject)
{
	Load(R"("onLoad")");
	// dd and p2 lie on page 2, and a focus request looks for its object on the current page.
	fEntry.GotoPage(2);
	auto* dd = dynamic_cast<VFormObject_PopUpMenu*>(Object("dd"));
	ASSERT_NE(dd, nullptr);
	// A request with a position: the object takes the focus now, its item once the action ends.
	fEntry.BeginAction(false);
	fEntry.RequestGotoObjectAt(Ref("dd").Get(), 2, 7);
	fEntry.RunPendingFocusRequest(nullptr);
	EXPECT_EQ(fEntry.GetCurrentObject(), dd);
	// The request is half done: dd has the focus, but position 2 still waits, so the selected
	// position stays 0 until EndAction(true) applies it.
	EXPECT_TRUE(fEntry.HasPendingFocusRequest());
	EXPECT_EQ(dd->GetSelectedPosition(), 0);
	fEntry.EndAction(true);
	EXPECT_EQ(dd->GetSelectedPosition(), 2);
	EXPECT_FALSE(fEntry.HasPendingFocusRequest());
	// A reference that designates nothing of the page falls back to the object given.
	fEntry.BeginAction(false);
	// p1 exists in the form, but on page 1 while page 2 is shown, so it cannot be reached and p2,
	// given as the fallback, takes the focus.
	EXPECT_EQ(fEntry.RequestGotoObject(Ref("p1").Get(), 5), 5);
	fEntry.RunPendingFocusRequest(Object("p2"));
	EXPECT_EQ(fEntry.GetCurrentObject(), Object("p2"));
	// An empty reference with nothing to fall back to moves nothing.
	fEntry.RequestGotoObject(Ref("").Get(), 0);
	// An empty reference still counts as a request: it is used up and the focus stays on p2. The
	// same call with no request waiting, further down, goes to the first enterable object instead.
	fEntry.RunPendingFocusRequest(nullptr);
	EXPECT_EQ(fEntry.GetCurrentObject(), Object("p2"));
	EXPECT_FALSE(fEntry.HasPendingFocusRequest());
	fEntry.EndAction(false);
	// Without a request the page's first enterable object takes the focus.
	ASSERT_TRUE(fEntry.GotoObject(nullptr));
	fEntry.RunPendingFocusRequest(nullptr);
	ASSERT_NE(fEntry.GetCurrentObject(), nullptr);
	EXPECT_TRUE(fEntry.GetCurrentObject()->CanTakeFocus(0, -1, nullptr, true));
}

TEST_F(SaisierecRequestsTest, ARefusedValueFailsTheValidationAndTheCommit)
{
	Load(R"("onLoad")");
	TypeIntoNumber("50");
	// 50 is above the maximum of 10, so the validation and both commits refuse it, and the focus
	// stays on the field for the user to correct it.
	EXPECT_FALSE(fEntry.ValidateObjects(1));
	EXPECT_FALSE(fEntry.CommitCurrentValue());
	EXPECT_FALSE(fEntry.CommitCurrentObject(1));
	EXPECT_EQ(fEntry.GetCurrentObject(), fNumber.get());
	// Return does not accept while the value is refused.
	fEntry.KeyDown(3, 0);
	EXPECT_EQ(fEntry.GetEndFlags(), 0);
	// Two deletions remove the 0 and the 5, then 7 is typed, which is within the maximum of 10.
	fEntry.KeyDown(8, 0);
	fEntry.KeyDown(8, 0);
	fEntry.KeyDown('7', 0);
	EXPECT_TRUE(fEntry.CommitCurrentValue());
	// The commit writes through the data source into fCell, so the typed text arrives there as the
	// number 7.
	EXPECT_EQ(GetLanguageValueAsLong(fCell.Get()), 7);
	EXPECT_TRUE(fEntry.ValidateObjects(1));
	fEntry.KeyDown(3, 0);
	EXPECT_EQ(fEntry.GetEndFlags(), kEndFlagsAccepted);
	EXPECT_EQ(fEntry.GetEndingAction().ToUTF8(), "accept");
	fEntry.ForgetContextObjects(&fContext);
}

TEST_F(SaisierecRequestsTest, AFormClickThatRejectsTheEntryWithdrawsTheEnd)
{
	Load(R"("onLoad", "onClick")");
	fEntry.SetEventListener([this](const FormEventLogEntry& inEntry) {
		if (inEntry.fEvent == 4)
			fEntry.RejectEntry();
	});
	// Escape cancels; the form's click rejects: the run goes on.
	fEntry.KeyDown(27, 0);
	EXPECT_EQ(fEntry.GetEndFlags() & kEndFlagsAccepted, 0);
	// The rejection withdraws the end but not the name of the action: "cancel" is still reported.
	EXPECT_EQ(fEntry.GetEndingAction().ToUTF8(), "cancel");
	// Without the listener nothing rejects the next click, so the flags set by hand must come
	// through it unchanged.
	fEntry.SetEventListener(nullptr);
	fEntry.SetEndFlags(kEndFlagsAccepted);
	fEntry.SendFormClick();
	EXPECT_EQ(fEntry.GetEndFlags(), kEndFlagsAccepted);
	// The log shows that the click was really sent, so the flags did not survive merely because no
	// event ran.
	EXPECT_EQ(fEntry.GetEventLog().back().fEvent, 4);
}

TEST_F(SaisierecRequestsTest, PluginAreasAreToldOfTheCloseAndEditedInTheWholeWindowAfterTheAction)
{
	Load(R"("onLoad")");
	RecordingPluginAreas areas;
	// Install gives back the previous handler, which is put back at the end because areas is a
	// local of this test.
	IFormPluginAreas* previous = FormPluginAreasSlot().Install(&areas);
	VFormObject* area = Object("area");
	ASSERT_NE(area, nullptr);
	ASSERT_TRUE(IsFormPluginArea(*area));
	EXPECT_FALSE(IsFormPluginArea(*Object("p2")));
	fEntry.BeginAction(false);
	fEntry.RequestFullWindowEdit(area);
	EXPECT_EQ(fEntry.GetPendingFullWindowObject(), area);
	// The request keeps the serial of its form context along with the object, and
	// ForgetContextObjects for that context drops it further down.
	EXPECT_EQ(fEntry.GetPendingFullWindowContext(), fContext.GetSerial());
	EXPECT_TRUE(areas.fEdited.empty());
	fEntry.EndAction(true);
	EXPECT_EQ(areas.fEdited, (std::vector<std::string>{ "area" }));
	EXPECT_EQ(fEntry.GetPendingFullWindowObject(), nullptr);
	// A request whose form context went is dropped.
	fEntry.RequestFullWindowEdit(area);
	fEntry.ForgetContextObjects(&fContext);
	fEntry.RunPendingFullWindowEdit();
	EXPECT_EQ(areas.fEdited.size(), 1u);
	// The end of the session, by a cancel.
	(void)fEntry.HandleAction(VString("cancel"));
	// The close reaches the area although it lies on page 2 and page 1 is current. Its flag is
	// true because the session ended by a cancel.
	fEntry.TellPluginsOfClose();
	EXPECT_EQ(areas.fClosed, (std::vector<std::pair<std::string, bool>>{ { "area", true } }));
	FormPluginAreasSlot().Install(previous);
}

TEST_F(SaisierecRequestsTest, SubformTimersJoinTheWaitAndTheDueTest)
{
	Load(R"("onLoad", "onTimer")");
	// The subform is a local and the entry holds a pointer to it, so it is removed from the timer
	// contexts before the test ends.
	VFormContext subform{ nullptr, nullptr, nullptr, false };
	Load(R"("onTimer")", subform);
	EXPECT_EQ(fEntry.CommonTimerPeriod(6), 6);
	subform.SetTimerPeriod(10);
	// The last tick is set to now, so the period of 10 ticks has not run out when IsTimerDue is
	// asked.
	subform.SetLastTimerTick(uint32_t(VSystem::GetCurrentTicks()));
	fEntry.AddTimerContext(&subform);
	fEntry.AddTimerContext(&subform);
	// Adding the same context twice keeps one entry.
	EXPECT_EQ(fEntry.GetTimerContexts().size(), 1u);
	// 10 ticks merged into 6: 2.
	EXPECT_EQ(fEntry.CommonTimerPeriod(6), 2);
	EXPECT_FALSE(fEntry.IsTimerDue());
	// A period of -1 is due at once, and the common wait drops to 0.
	subform.SetTimerPeriod(-1);
	EXPECT_TRUE(fEntry.IsTimerDue());
	EXPECT_EQ(fEntry.CommonTimerPeriod(6), 0);
	fEntry.RemoveTimerContext(&subform);
	fEntry.RemoveTimerContext(&subform);
	EXPECT_TRUE(fEntry.GetTimerContexts().empty());
	EXPECT_FALSE(fEntry.IsTimerDue());
	EXPECT_EQ(fEntry.CommonTimerPeriod(6), 6);
}

TEST_F(SaisierecRequestsTest, AMenuCommandWaitsForTheTypedValueAndADialogsControllerTakesIt)
{
	Load(R"("onLoad")");
	// Menu 0 is nothing to run.
	EXPECT_TRUE(fEntry.HandleMenuCommand(0x0000'0003, true));
	TypeIntoNumber("50");
	// The menu number is in the high 16 bits and the item in the low ones: menu 3, item 2.
	const int32_t command = (3 << 16) | 2;
	// True here means that the command goes no further: the refused 50 holds it back. Once the
	// text is deleted the same call gives false, as nothing has taken the command.
	EXPECT_TRUE(fEntry.HandleMenuCommand(command, true));
	fEntry.KeyDown(8, 0);
	fEntry.KeyDown(8, 0);
	EXPECT_FALSE(fEntry.HandleMenuCommand(command, true));
	MenuDelegate delegate;
	fEntry.SetDialogDelegate(&delegate, nullptr);
	EXPECT_TRUE(fEntry.HandleMenuCommand(command, true));
	// One entry shows that the earlier calls, made before the delegate was set, were not kept and
	// replayed.
	EXPECT_EQ(delegate.fMenus, (std::vector<std::pair<int16_t, int16_t>>{ { 3, 2 } }));
	fEntry.SetDialogDelegate(nullptr, nullptr);
	fEntry.ForgetContextObjects(&fContext);
}

TEST(StandardCommandStates, TheApplicationGetsAndGivesTheStatesOfTheActionsWithACommand)
{
	RecordingCommandStates states;
	IStandardCommandStates* previous = StandardCommandStatesSlot().Install(&states);
	states.fStates[StandardActionCommandCode(VString("copy"))] = true;
	EXPECT_TRUE(IsStandardCommandEnabled(VString("copy")));
	EXPECT_FALSE(IsStandardCommandEnabled(VString("paste")));
	// An action without a command is answered without asking the states, so it adds no entry to
	// the map.
	EXPECT_FALSE(IsStandardCommandEnabled(VString("accept"))); // no command
	VQzActionUIStateCollection collection;
	collection.AddAction(VString("undo"));
	collection.AddAction(VString("cut"));
	collection.AddAction(VString("nextPage"));
	collection.SetActionEnabled(VString("undo"), true);
	collection.SetActionEnabled(VString("cut"), false);
	collection.SetActionEnabled(VString("nextPage"), true);
	SyncStandardCommandStates(collection);
	// The count is taken before the lookups below, since a lookup with [] would itself insert a
	// missing code.
	EXPECT_EQ(states.fStates.size(), 4u); // copy, undo, cut and paste (asked); no page action
	EXPECT_TRUE(states.fStates[StandardActionCommandCode(VString("undo"))]);
	EXPECT_FALSE(states.fStates[StandardActionCommandCode(VString("cut"))]);
	StandardCommandStatesSlot().Install(previous);
}

TEST(StandardCommandStates, AChainChangesWhenAnObserverAlongItDoes)
{
	VQzActionUIStateCollection collection;
	EXPECT_FALSE(ActionStateChainChanged(&collection));
	collection.AddAction(VString("undo"));
	// The change mark is cleared first, so the change seen below comes from SetActionEnabled
	// alone.
	collection.SetDirtyFlagOnly(false);
	EXPECT_FALSE(ActionStateChainChanged(&collection));
	auto entry = collection.Find(VString("undo"));
	ASSERT_NE(entry, collection.end());
	collection.SetActionEnabled(VString("undo"), true);
	// The change shows from the action's own state and from the collection that holds it.
	EXPECT_TRUE(ActionStateChainChanged(&*entry));
	EXPECT_TRUE(ActionStateChainChanged(&collection));
	EXPECT_FALSE(ActionStateChainChanged(nullptr));
}

namespace {

struct CountingSpellDialog : ISpellCheckDialog {
	int fCloses = 0;
	void CloseDialog() override { ++fCloses; }
};

} // namespace

TEST(SpellCheckDialog, TheDialogHeldIsClosedAndReleasedOnce)
{
	VRefPtr<CountingSpellDialog> dialog(new CountingSpellDialog, false);
	CloseSpellCheckDialog(); // none held: nothing
	HoldSpellCheckDialog(dialog.Get(), 7);
	EXPECT_TRUE(HasSpellCheckDialog());
	// One reference is the test's and one the holder's. The test's own keeps the dialog alive
	// after the release, so that fCloses can still be read.
	EXPECT_EQ(dialog->GetRefCount(), 2);
	CloseSpellCheckDialog();
	EXPECT_EQ(dialog->fCloses, 1);
	EXPECT_FALSE(HasSpellCheckDialog());
	EXPECT_EQ(dialog->GetRefCount(), 1);
	CloseSpellCheckDialog();
	EXPECT_EQ(dialog->fCloses, 1);
}

TEST_F(SaisierecRequestsTest, ADropEndsTheMouseTracking)
{
	Load(R"("onLoad")");
	fEntry.GotoPage(2);
	VFormObject* p2 = Object("p2");
	fEntry.SetMouseTracker(p2);
	ASSERT_EQ(fEntry.GetTrackedObject(), p2);
	fEntry.HandleDragEvent(2); // a move over the window
	EXPECT_EQ(fEntry.GetTrackedObject(), p2);
	fEntry.HandleDragEvent(4);
	EXPECT_EQ(fEntry.GetTrackedObject(), nullptr);
	// Through an object's drop.
	fEntry.SetMouseTracker(p2);
	sLONG effect = kDragEffectCopy;
	// The drop lands on dd while p2 is the tracked object: the tracking ends whichever object
	// receives the drop.
	Object("dd")->DoReceiveDrag(VMouseEvent(), nullptr, effect);
	EXPECT_EQ(fEntry.GetTrackedObject(), nullptr);
}

TEST_F(SaisierecRequestsTest, AReloadShowsTheFormAgainForTheSameInput)
{
	Load(R"("onLoad")");
	fEntry.GotoPage(2);
	// The focus is put on dd, which is not first in the tab order, so the reload has to move it
	// visibly.
	ASSERT_TRUE(fEntry.GotoObject(Object("dd")));
	(void)fEntry.HandleAction(VString("cancel"));
	ASSERT_TRUE(fEntry.IsEndRequested());
	// The log's length is noted so that the events of the reload can be told from the earlier
	// ones.
	const size_t from = fEntry.GetEventLog().size();
	fEntry.ReloadRecord();
	// The input goes on: the form's onLoad again, the focus on the page's first object.
	EXPECT_FALSE(fEntry.IsEndRequested());
	ASSERT_EQ(fEntry.GetEventLog().size(), from + 1);
	EXPECT_EQ(fEntry.GetEventLog()[from].fEvent, 1);
	// An empty object name marks the event as the form's own.
	EXPECT_TRUE(fEntry.GetEventLog()[from].fObject.IsEmpty());
	ASSERT_FALSE(fContext.GetTabOrder().empty());
	EXPECT_EQ(fEntry.GetCurrentObject(), fContext.GetTabOrder().front());
	EXPECT_NE(fEntry.GetCurrentObject(), Object("dd"));
	// The reload also forgets where the focus was: dd is not kept as the previous object.
	EXPECT_EQ(fEntry.GetPreviousObject(), nullptr);
	EXPECT_EQ(fEntry.GetActionDepth(), 0);
}
