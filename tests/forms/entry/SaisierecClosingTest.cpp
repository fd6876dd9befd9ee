// The data-entry context's bracketed entry points: the close box (a cancel, or the form's
// onCloseBox), the commit of the current object, the outside call, and the objects of a form
// context forgotten when it goes away.

#include "../descriptions/JSONFormTestSupport.h"

#include "forms/context/VFormContext.h"
#include "language/datasources/VDataSource_value.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/dialogs/IQzDialogDelegate.h"
#include "forms/entry/saisierec.h"
#include "forms/layout/VCurrentForm.h"
#include "forms/objects/VFormObject_PopUpMenu.h"
#include "forms/objects/text/VFormObject_TextEdit.h"
#include "values/LanguageValue.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "runtime/tasks/VQzWorker.h"
#include "widgets/painters/VI_Manager.h"

#include "platform/base/VErrorContext.h"
#include "platform/panes/VWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ulmo;

namespace {

// n takes a number of at most 10; the form's events are the fixture's parameter.
std::string ClosingForm(const char* inFormEvents)
{
	return std::string(R"({"events": [)") + inFormEvents + R"(], "pages": [
	{"objects": {
		"n": {"type": "input", "dataSourceTypeHint": "number", "max": 10, "left": 10, "top": 10, "width": 80, "height": 20, "events": ["onValidate"]}}},
	{"objects": {"p1": {"type": "input", "left": 10, "top": 40, "width": 80, "height": 20}}},
	{"objects": {"p2": {"type": "input", "left": 10, "top": 40, "width": 80, "height": 20},
		"dd": {"type": "dropdown", "dataSourceTypeHint": "integer", "choiceList": ["a", "b", "c"], "left": 10, "top": 70, "width": 100, "height": 22},
		"steps": {"type": "dropdown", "dataSourceTypeHint": "integer", "choiceList": ["x", "y"], "action": "gotoPage", "left": 10, "top": 100, "width": 100, "height": 22},
		"count": {"type": "dropdown", "dataSourceTypeHint": "integer", "action": "gotoPage", "left": 10, "top": 130, "width": 100, "height": 22}}}]})";
}

std::vector<std::string> Events(const saisierec& inEntry, size_t inFrom)
{
	std::vector<std::string> out;
	const std::vector<FormEventLogEntry>& log = inEntry.GetEventLog();
	for (size_t i = inFrom; i < log.size(); ++i)
		out.push_back((log[i].fObject.IsEmpty() ? std::string("form") : log[i].fObject.ToUTF8()) + " " + std::to_string(log[i].fEvent));
	return out;
}

// A call for the form that asks for a page.
class PageCall : public VQzWorkerMessage {
public:
	PageCall(saisierec& inEntry, int32_t inPage)
		: fEntry(inEntry)
		, fPage(inPage)
	{}
	sWORD Execute(VDBLanguageContext*, void*) override
	{
		fEntry.RequestPage(fPage);
		return 0;
	}
	saisierec& fEntry;
	const int32_t fPage;
};

struct CloseBoxDelegate : IQzDialogDelegate {
	bool fWants = false;
	int32_t fCloseBoxes = 0;
	bool HandlesCloseBox(VQzDialog*) override { return fWants; }
	void OnCloseBox(VQzDialog*) override { ++fCloseBoxes; }
};

class SaisierecClosingTest : public ::testing::Test {
protected:
	void TearDown() override
	{
		VWindowMgr::Get().Reset();
		VI_Manager::Destroy();
	}
	void Load(const char* inFormEvents)
	{
		RegisterJSONFormObjectReaders();
		VI_Manager::Create();
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(ClosingForm(inFormEvents).c_str()).Get()));
		fInfo.Adopt(fJSONForm->MakeFormInfo(0));
		ASSERT_TRUE(fInfo);
		ASSERT_TRUE(fContext.LoadForm(*fInfo, VString(), true, false, 0));
		fContext.SetCurrentPage(1);
		fEntry.StartEntry();
	}
	// n over a real value of its own, focused, with the text typed.
	void TypeIntoNumber(const std::string& inText)
	{
		fCell->fKind = lkReal;
		VRefPtr<VDataSource> source(new VDataSource_value(fCell.Get(), false, VDataSource::kConvert), false);
		ASSERT_EQ(source->SetReal(0), 0);
		source->Retain();
		fNumber = std::make_unique<VFormObject_TextEdit>(&fContext, fContext.FindReferencedFormObject(VString("n"))->GetDescription(), 0, source.Get());
		ASSERT_TRUE(fEntry.GotoObject(fNumber.get()));
		for (char c : inText)
			fEntry.KeyDown(uint32_t(c), 0);
	}

	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	VFormContext fContext{ nullptr, nullptr, nullptr, false };
	saisierec fEntry{ &fContext };
	StLanguageValue fCell;
	std::unique_ptr<VFormObject_TextEdit> fNumber;
};

} // namespace

TEST_F(SaisierecClosingTest, TheCloseBoxCancelsAfterValidatingTheObjects)
{
	Load(R"("onLoad", "onValidate")");
	CloseBoxDelegate delegate;
	fEntry.SetDialogDelegate(&delegate, nullptr);
	const size_t start = fEntry.GetEventLog().size();
	EXPECT_TRUE(fEntry.HandleCloseBox());
	EXPECT_EQ(fEntry.GetEndFlags(), kEndFlagsCancelled);
	EXPECT_EQ(fEntry.GetEndingAction().ToUTF8(), "cancel");
	EXPECT_EQ(Events(fEntry, start), (std::vector<std::string>{ "n 3", "form 3" }));
	// The controller hears of the close box once.
	EXPECT_EQ(delegate.fCloseBoxes, 1);
	EXPECT_EQ(fEntry.GetActionDepth(), 0);
}

TEST_F(SaisierecClosingTest, AFormWithOnCloseBoxGetsItAndStaysOpen)
{
	Load(R"("onLoad", "onCloseBox")");
	const size_t start = fEntry.GetEventLog().size();
	EXPECT_FALSE(fEntry.HandleCloseBox());
	EXPECT_EQ(fEntry.GetEndFlags(), 0);
	EXPECT_EQ(Events(fEntry, start), (std::vector<std::string>{ "form 22" }));

	// A dialog's form gets it only when its controller takes the close box.
	CloseBoxDelegate delegate;
	fEntry.SetDialogDelegate(&delegate, nullptr);
	EXPECT_TRUE(fEntry.HandleCloseBox());
	EXPECT_EQ(fEntry.GetEndFlags(), kEndFlagsCancelled);
	fEntry.ClearEnd();
	delegate.fWants = true;
	EXPECT_FALSE(fEntry.HandleCloseBox());
	EXPECT_EQ(fEntry.GetEndFlags(), 0);
}

TEST_F(SaisierecClosingTest, AnObjectThatRefusesItsValueKeepsTheFormOpen)
{
	Load(R"("onLoad")");
	TypeIntoNumber("50");
	EXPECT_EQ(fEntry.ValidateObjects(1), 0);
	EXPECT_EQ(fEntry.GetFocusMoveDepth(), 0);
	EXPECT_FALSE(fEntry.CommitCurrentObject(1));
	EXPECT_FALSE(fEntry.HandleCloseBox());
	EXPECT_EQ(fEntry.GetEndFlags(), 0);
	EXPECT_EQ(fEntry.GetCurrentObject(), fNumber.get());
	EXPECT_EQ(fEntry.GetActionDepth(), 0);
	// A page action commits first: the refusal keeps the page.
	fContext.SetCurrentPage(1);
	EXPECT_TRUE(fEntry.HandleAction(VString("nextPage")));
	EXPECT_EQ(fContext.GetCurrentPage(), 1);

	fEntry.KeyDown(8, 0);
	fEntry.KeyDown(8, 0);
	fEntry.KeyDown('7', 0);
	EXPECT_EQ(fEntry.ValidateObjects(1), 1);
	EXPECT_TRUE(fEntry.CommitCurrentObject(1));
	EXPECT_EQ(GetLanguageValueAsLong(fCell.Get()), 7);
	EXPECT_TRUE(fEntry.HandleCloseBox());
	fEntry.ForgetContextObjects(&fContext);
}

TEST_F(SaisierecClosingTest, TheOutsideCallRunsInsideAnActionAndItsDeferredWorkAfter)
{
	Load(R"("onLoad", "onOutsideCall")");
	const size_t start = fEntry.GetEventLog().size();
	// A page asked meanwhile waits for the bracket's end.
	fEntry.SetEventListener([this](const FormEventLogEntry& inEntry) {
		if (inEntry.fEvent == 10) {
			EXPECT_EQ(fEntry.GetActionDepth(), 1);
			fEntry.RequestPage(2);
			EXPECT_EQ(fContext.GetCurrentPage(), 1);
		}
	});
	fEntry.SignalOutsideCall();
	fEntry.SetEventListener(nullptr);
	EXPECT_EQ(Events(fEntry, start), (std::vector<std::string>{ "form 10" }));
	EXPECT_EQ(fContext.GetCurrentPage(), 2);
	EXPECT_EQ(fEntry.GetActionDepth(), 0);
	EXPECT_EQ(fEntry.GetEndFlags(), 0);
}

TEST_F(SaisierecClosingTest, AGoingFormContextsObjectsAreForgotten)
{
	Load(R"("onLoad")");
	VFormObject* p1 = fContext.FindReferencedFormObject(VString("p1"));
	ASSERT_TRUE(fEntry.GotoObject(p1));
	fEntry.SetMouseTracker(p1);
	(void)fEntry.SetDropDownListener(p1);
	VFormContext other{ nullptr, nullptr, nullptr, false };
	fEntry.ForgetContextObjects(&other);
	EXPECT_EQ(fEntry.GetCurrentObject(), p1);
	EXPECT_EQ(fEntry.GetTrackedObject(), p1);
	fEntry.ForgetContextObjects(&fContext);
	EXPECT_EQ(fEntry.GetCurrentObject(), nullptr);
	EXPECT_EQ(fEntry.GetTrackedObject(), nullptr);
	EXPECT_EQ(fEntry.GetDropDownListener(), nullptr);
	// A window of no process has no data-entry context.
	EXPECT_EQ(saisierec::FindContextOfEvent(nullptr), nullptr);
}

TEST_F(SaisierecClosingTest, AFocusRequestWithAPositionSelectsThatItemWhenTheActionEnds)
{
	Load(R"("onLoad")");
	fEntry.GotoPage(2);
	auto* dd = dynamic_cast<VFormObject_PopUpMenu*>(fContext.FindReferencedFormObject(VString("dd")));
	ASSERT_NE(dd, nullptr);
	const auto ref = [](const char* inName) { return VRefPtr<VFormObjectRef>(new VFormObjectRef(VString(inName), false), false); };
	fEntry.BeginAction(true);
	fEntry.RequestGotoObjectAt(ref("dd").Get(), 2, 0);
	EXPECT_NE(fEntry.GetCurrentObject(), dd);
	EXPECT_EQ(dd->GetSelectedPosition(), 0);
	fEntry.EndAction(true);
	EXPECT_EQ(fEntry.GetCurrentObject(), dd);
	EXPECT_EQ(dd->GetSelectedPosition(), 2);
	// A later request without a position replaces it: the focus moves, the item stays.
	fEntry.BeginAction(true);
	fEntry.RequestGotoObjectAt(ref("dd").Get(), 3, 0);
	fEntry.RequestGotoObject(ref("p2").Get(), 0);
	fEntry.EndAction(true);
	EXPECT_EQ(fEntry.GetCurrentObject(), fContext.FindReferencedFormObject(VString("p2")));
	EXPECT_EQ(dd->GetSelectedPosition(), 2);
	// Outside an action the request runs at once.
	fEntry.RequestGotoObjectAt(ref("dd").Get(), 1, 0);
	EXPECT_EQ(fEntry.GetCurrentObject(), dd);
	EXPECT_EQ(dd->GetSelectedPosition(), 1);
}

TEST_F(SaisierecClosingTest, TheStepCountIsTheChoicesOrTheValueOfAPagingObject)
{
	Load(R"("onLoad")");
	fEntry.GotoPage(2);
	EXPECT_EQ(fEntry.GetSubformStepCount(), 0);
	// No "gotoPage" action: no steps, whatever its choices.
	ASSERT_TRUE(fEntry.GotoObject(fContext.FindReferencedFormObject(VString("dd"))));
	EXPECT_EQ(fEntry.GetSubformStepCount(), 0);
	ASSERT_TRUE(fEntry.GotoObject(fContext.FindReferencedFormObject(VString("steps"))));
	EXPECT_EQ(fEntry.GetSubformStepCount(), 2);
	// Without a choice list its value counts when positive (the object over a value of its own).
	fCell->fKind = lkReal;
	VRefPtr<VDataSource> source(new VDataSource_value(fCell.Get(), false, VDataSource::kConvert), false);
	ASSERT_EQ(source->SetReal(4), 0);
	source->Retain();
	VFormObject_TextEdit count(&fContext, fContext.FindReferencedFormObject(VString("count"))->GetDescription(), 2, source.Get());
	ASSERT_TRUE(fEntry.GotoObject(&count));
	EXPECT_EQ(fEntry.GetSubformStepCount(), 4);
	ASSERT_EQ(source->SetReal(-2), 0);
	EXPECT_EQ(fEntry.GetSubformStepCount(), 0);
	ASSERT_TRUE(fEntry.GotoObject(nullptr));
}

TEST_F(SaisierecClosingTest, IdleInActionRunsTheDeferredWorkOfItsCalls)
{
	Load(R"("onLoad", "onUnload")");
	// Without the bracket the page a call asks for waits for the next action.
	fEntry.PostMessage(VRefPtr<VQzWorkerMessage>(new PageCall(fEntry, 2), false).Get());
	fEntry.Idle(true);
	EXPECT_EQ(fContext.GetCurrentPage(), 1);
	EXPECT_EQ(fEntry.GetPendingPage(), 2);
	fEntry.PostMessage(VRefPtr<VQzWorkerMessage>(new PageCall(fEntry, 2), false).Get());
	fEntry.IdleInAction();
	EXPECT_EQ(fContext.GetCurrentPage(), 2);
	EXPECT_EQ(fEntry.GetActionDepth(), 0);

	// Unload: onUnload to the form, closed.
	const size_t start = fEntry.GetEventLog().size();
	fEntry.Unload();
	EXPECT_TRUE(fEntry.IsClosed());
	EXPECT_EQ(Events(fEntry, start), (std::vector<std::string>{ "form 24" }));
	EXPECT_EQ(fEntry.GetActionDepth(), 0);
	EXPECT_EQ(fEntry.GetEventDepth(), 0);
	// A closed form idles no more.
	fEntry.PostMessage(VRefPtr<VQzWorkerMessage>(new PageCall(fEntry, 1), false).Get());
	fEntry.IdleInAction();
	EXPECT_EQ(fContext.GetCurrentPage(), 2);
}

TEST_F(SaisierecClosingTest, ARunLoadsItsFormAndStartsTheSessionAfterTheWindowIsPrepared)
{
	RegisterJSONFormObjectReaders();
	VI_Manager::Create();
	fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(ClosingForm(R"("onLoad")").c_str()).Get()));
	fInfo.Adopt(fJSONForm->MakeFormInfo(0));
	ASSERT_TRUE(fInfo);
	std::vector<std::string> order;
	fEntry.SetDisplayPreparer([&]() {
		order.push_back("prepared");
		EXPECT_EQ(fEntry.GetActionDepth(), 1);
	});
	fEntry.SetEventListener([&](const FormEventLogEntry& inEntry) { order.push_back("event " + std::to_string(inEntry.fEvent)); });
	EXPECT_TRUE(fEntry.LoadAndRunForm(*fInfo, VString(), true));
	EXPECT_EQ(order, (std::vector<std::string>{ "prepared", "event 1" }));
	EXPECT_TRUE(fEntry.IsModeless());
	EXPECT_EQ(fEntry.GetCurrentObject(), fContext.FindReferencedFormObject(VString("p1")));
	EXPECT_EQ(fEntry.GetActionDepth(), 0);
	EXPECT_EQ(fEntry.GetEndFlags(), 0);
	fEntry.SetEventListener(nullptr);
}

TEST_F(SaisierecClosingTest, AFormThatCannotBeUsedEndsTheRunAsACancelWithItsAlert)
{
	std::vector<std::string> alerts;
	fEntry.SetAlertHandler([&](const VString& inText) { alerts.push_back(inText.ToUTF8()); });
	// A reference that designates no form.
	EXPECT_FALSE(fEntry.RunFormReference(VCurrentForm(static_cast<VDBQzTableProxy*>(nullptr)), false));
	EXPECT_EQ(fEntry.GetEndFlags(), kEndFlagsCancelled);
	fEntry.ClearEnd();
	// A form without a description does not load (its error raised).
	{
		StErrorContextInstaller errors(false);
		EXPECT_FALSE(fEntry.LoadAndRunForm(VFormInfo(), VString(), false));
	}
	EXPECT_EQ(fEntry.GetEndFlags(), kEndFlagsCancelled);
	VString missing, notLoaded;
	(void)GetListStringOrId(160, 1, missing);
	(void)GetListStringOrId(91, 14, notLoaded);
	EXPECT_EQ(alerts, (std::vector<std::string>{ missing.ToUTF8(), notLoaded.ToUTF8() }));
	EXPECT_TRUE(fEntry.GetEventLog().empty());
	// The table's form: none without a table.
	fEntry.ClearEnd();
	EXPECT_FALSE(fEntry.RunForm(false));
	EXPECT_EQ(alerts.size(), 3u);
}

TEST(StandardActionCommandTest, StandardActionsHaveTheirApplicationCommands)
{
	const struct {
		const char* fAction;
		uint32_t fCode;
	} kCases[] = { { "quit", MakeOsType("QUIT") }, { "databaseSettings", MakeOsType("PREF") }, { "cut", MakeOsType("CUT ") }, { "selectAll", MakeOsType("SLAL") },
		{ "showClipboard", MakeOsType("CLIP") }, { "duplicate", MakeOsType("DUPL") }, { "accept", 0 }, { "Quit", 0 }, { "", 0 } };
	for (const auto& item : kCases)
		EXPECT_EQ(StandardActionCommandCode(VString(item.fAction)), item.fCode) << item.fAction;
}
