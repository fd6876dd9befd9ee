// The sub-record chain's edges that need no database: what the event pump's end finishing
// leaves alone, a modeless project form's accept validated once more, and a sub-record whose
// form cannot be shown, which gives the window back to the parent at once; the windows a
// child's methods leave on the process's window stack close with the child.

#include "../descriptions/JSONFormTestSupport.h"

#include "support/StackLanguageDoubles.h"

#include "database/access/VDBTableContext.h"
#include "forms/context/VFormContext.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/entry/SubrecordForms.h"
#include "forms/entry/saisierec.h"
#include "language/context/VDBLanguageContext.h"
#include "language/context/VDBLanguageRoot.h"
#include "runtime/windows/VWindowStack.h"
#include "widgets/painters/VI_Manager.h"

#include "platform/base/VServiceSlot.h"
#include "platform/panes/VWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ulmo;

namespace {

const char* const kProjectForm = R"({"events": ["onLoad", "onValidate", "onCloseDetail"], "pages": [
	{"objects": {"ok": {"type": "button", "text": "OK", "action": "accept", "left": 10, "top": 100, "width": 60, "height": 20}}},
	{"objects": {"name": {"type": "input", "left": 10, "top": 10, "width": 80, "height": 20}}}]})";

const char* const kChildForm = R"({"events": ["onLoad", "onUnload"], "pages": [
	{"objects": {}},
	{"objects": {"city": {"type": "input", "left": 10, "top": 10, "width": 80, "height": 20, "events": ["onLoad", "onUnload"]}}}]})";

// The table contexts' input form, without a database: the child form for every table.
class ChildFormLookup final : public ISubrecordForms {
public:
	explicit ChildFormLookup(const VFormInfo& inForm)
		: fForm(inForm)
	{}
	bool FindInputForm(VFormContext&, VDBTableContext&, VFormInfo& outForm) override
	{
		++fLookups;
		outForm = fForm;
		return true;
	}
	const VFormInfo& fForm;
	int fLookups = 0;
};

int CountEvents(const saisierec& inEntry, int32_t inEvent)
{
	int count = 0;
	for (const FormEventLogEntry& entry : inEntry.GetEventLog())
		count += entry.fObject.IsEmpty() && entry.fEvent == inEvent ? 1 : 0;
	return count;
}

// Records what the chain tells the sub-list.
class RecordingDetailHandler final : public saisierec::IDetailHandler {
public:
	VDBTableContext* GetDetailSelection() override { return nullptr; }
	bool EditDetailRow(int32_t inPosition, int32_t) override { return Note("edit " + std::to_string(inPosition)); }
	bool AddDetailRow(int32_t) override { return Note("add"); }
	void EndDetailEditing(bool) override { Note("end"); }
	bool DeleteDetailRow(int32_t inPosition) override { return Note("delete " + std::to_string(inPosition)); }
	void AcceptDetailRow() override { Note("accept"); }
	void DropDetailRowChanges() override { Note("drop"); }
	void DetailClosed() override { Note("closed"); }
	bool Note(const std::string& inCall)
	{
		fCalls.push_back(inCall);
		return true;
	}
	std::vector<std::string> fCalls;
};

class SaisierecSubrecordsTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		RegisterJSONFormObjectReaders();
		VI_Manager::Create();
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(kProjectForm).Get()));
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

	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	VFormContext fContext{ nullptr, nullptr, nullptr, false };
	saisierec fEntry{ &fContext };
};

// The parent form in a window of its process's stack, with one window below it.
class SaisierecSubrecordStackTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		RegisterJSONFormObjectReaders();
		VI_Manager::Create();
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(kProjectForm).Get()));
		fInfo.Adopt(fJSONForm->MakeFormInfo(0));
		fChildJSON.Adopt(new VJSONForm(nullptr, nullptr, "Child", nullptr, ParseObject(kChildForm).Get()));
		fChildInfo.Adopt(fChildJSON->MakeFormInfo(0));
		ASSERT_TRUE(fInfo && fChildInfo);
		ASSERT_TRUE(fContext.LoadForm(*fInfo, VString(), true, false, 0));
		fContext.SetCurrentPage(1);
		VWindowMgr& server = VWindowMgr::Get();
		fBelow = server.NewWindow({ 0, 0, 300, 200 }, { 0, 20, 300, 200 }, 2, nullptr);
		fWindow = server.NewWindow({ 100, 80, 500, 330 }, { 100, 100, 500, 330 }, 2, nullptr);
		ASSERT_TRUE(fBelow && fWindow);
		VWindowStack& stack = *fLanguage->GetWindowStack();
		stack.Push(fBelow, VString(), false, nullptr);
		stack.Push(fWindow, VString(), false, nullptr);
		fEntry.SetWindow(fWindow);
		fEntry.InstallScroller(400, 250);
		fEntry.StartEntry();
	}
	void TearDown() override
	{
		fEntry.CloseForm();
		fEntry.SetWindow(nullptr);
		VWindowStack* stack = fLanguage->GetWindowStack();
		while (stack->GetCount() > 0)
			stack->PopEntry();
		VWindowMgr::Get().Reset();
		VI_Manager::Destroy();
	}

	VRefPtr<VDBLanguageRoot> fRoot{ new qztest::StackOnlyRoot, false };
	VRefPtr<VDBLanguageContext> fLanguage{ new qztest::StackOnlyLanguage(fRoot.Get()), false };
	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	VRefPtr<VJSONForm> fChildJSON;
	VRefPtr<VFormInfo> fChildInfo;
	VFormContext fContext{ nullptr, fLanguage.Get(), nullptr, false };
	saisierec fEntry{ &fContext };
	VWindow* fBelow = nullptr;
	VWindow* fWindow = nullptr;
};

} // namespace

TEST_F(SaisierecSubrecordsTest, FinishingAnEndLeavesRunningAndModalContextsAlone)
{
	fEntry.StartEntry();
	EXPECT_FALSE(FinishRequestedEnd(nullptr));
	// No end asked.
	fEntry.SetModeless(true);
	EXPECT_FALSE(FinishRequestedEnd(&fEntry));
	// A method of the form runs: its end waits for the method.
	ASSERT_TRUE(fEntry.HandleAction(VString("accept")));
	fEntry.EnterEventDepth();
	EXPECT_FALSE(FinishRequestedEnd(&fEntry));
	fEntry.LeaveEventDepth();
	EXPECT_EQ(CountEvents(fEntry, kFormEventValidate), 0);
	// A modal run ends through its own loop.
	fEntry.SetModeless(false);
	EXPECT_FALSE(FinishRequestedEnd(&fEntry));
	EXPECT_EQ(CountEvents(fEntry, kFormEventValidate), 0);
	EXPECT_TRUE(fEntry.IsEndRequested());
}

TEST_F(SaisierecSubrecordsTest, AModelessProjectFormsAcceptIsValidatedOnceMore)
{
	fEntry.StartEntry();
	fEntry.SetModeless(true);
	ASSERT_TRUE(fEntry.HandleAction(VString("accept")));
	EXPECT_TRUE(FinishRequestedEnd(&fEntry));
	EXPECT_EQ(CountEvents(fEntry, kFormEventValidate), 1);
	// A cancel is not validated.
	fEntry.ClearEnd();
	ASSERT_TRUE(fEntry.HandleAction(VString("cancel")));
	EXPECT_TRUE(FinishRequestedEnd(&fEntry));
	EXPECT_EQ(CountEvents(fEntry, kFormEventValidate), 1);
}

// Without a form for the table context's record the child ends at once: the parent has its
// window and its input back, the row its state, and the handler hears that the detail closed.
TEST_F(SaisierecSubrecordsTest, ASubrecordWithoutAFormGivesTheWindowBack)
{
	VWindow* window = VWindowMgr::Get().NewWindow({ 100, 80, 500, 330 }, { 100, 100, 500, 330 }, 2, nullptr);
	ASSERT_NE(window, nullptr);
	fEntry.SetWindow(window);
	fEntry.InstallScroller(400, 250);
	fEntry.StartEntry();
	VRefPtr<VDBTableContext> table(new VDBTableContext(nullptr, nullptr), false);
	RecordingDetailHandler handler;
	VFormObject* object = fContext.FindReferencedFormObject(VString("name"));
	ASSERT_NE(object, nullptr);

	EXPECT_FALSE(fEntry.OpenSubrecord(table.Get(), &handler, object, false, true, true, 1));
	EXPECT_EQ(fEntry.GetChildContext(), nullptr);
	EXPECT_EQ(fEntry.GetInnermostContext(), &fEntry);
	EXPECT_EQ(fEntry.GetInnermostHost(), nullptr);
	EXPECT_FALSE(fEntry.IsSuspended());
	EXPECT_FALSE(fEntry.IsEditingSubrecord());
	EXPECT_EQ(fEntry.GetDetailCloseHandler(), nullptr);
	EXPECT_EQ(fEntry.GetWindow(), window);
	EXPECT_TRUE(fEntry.MayTakeInput(false, false));
	EXPECT_EQ(fContext.GetWindowDisableCount(), 0);
	EXPECT_EQ(handler.fCalls, (std::vector<std::string>{ "drop", "closed" }));
	EXPECT_EQ(fEntry.GetEndingAction().ToUTF8(), "cancel");
	// Without a handler the form hears it: onCloseDetail.
	fEntry.ClearEnd();
	EXPECT_FALSE(fEntry.OpenSubrecord(table.Get(), nullptr, nullptr, false, true, true, 1));
	EXPECT_EQ(CountEvents(fEntry, 26), 1);
	EXPECT_FALSE(fEntry.IsEditingSubrecord());
	fEntry.CloseForm();
	fEntry.SetWindow(nullptr);
}

// A child entered in the parent's window: the parent is suspended and refuses input while the
// child takes it; the child's accept, finished by the event pump, commits the row through the
// handler, unloads the child and gives the parent its window, input and ending back.
TEST_F(SaisierecSubrecordsTest, AChildSubrecordRunsInTheWindowAndItsAcceptGivesItBack)
{
	VRefPtr<VJSONForm> childJSON(new VJSONForm(nullptr, nullptr, "Child", nullptr, ParseObject(kChildForm).Get()), false);
	VRefPtr<VFormInfo> childInfo(childJSON->MakeFormInfo(0), false);
	ASSERT_TRUE(childInfo);
	ChildFormLookup lookup(*childInfo);
	StServiceInstaller<ISubrecordForms> installed(SubrecordFormsSlot(), &lookup);
	VWindow* window = VWindowMgr::Get().NewWindow({ 100, 80, 500, 330 }, { 100, 100, 500, 330 }, 2, nullptr);
	ASSERT_NE(window, nullptr);
	fEntry.SetWindow(window);
	fEntry.InstallScroller(400, 250);
	fEntry.StartEntry();
	std::vector<std::pair<int32_t, int32_t>> events; // (serial, event)
	fEntry.SetEventListener([&events](const FormEventLogEntry& inEntry) { events.emplace_back(inEntry.fSerial, inEntry.fEvent); });
	VRefPtr<VDBTableContext> table(new VDBTableContext(nullptr, nullptr), false);
	RecordingDetailHandler handler;
	VFormObject* object = fContext.FindReferencedFormObject(VString("name"));

	ASSERT_TRUE(fEntry.OpenSubrecord(table.Get(), &handler, object, false, true, true, 1));
	EXPECT_EQ(lookup.fLookups, 1);
	saisierec* child = fEntry.GetChildContext();
	ASSERT_NE(child, nullptr);
	EXPECT_EQ(fEntry.GetInnermostContext(), child);
	EXPECT_EQ(child->GetParentContext(), &fEntry);
	EXPECT_EQ(child->GetWindow(), window);
	EXPECT_NE(fEntry.GetInnermostHost(), nullptr);
	EXPECT_TRUE(fEntry.IsSuspended());
	EXPECT_TRUE(fEntry.IsEditingSubrecord());
	EXPECT_FALSE(fEntry.MayTakeInput(false, false));
	EXPECT_TRUE(child->MayTakeInput(false, false));
	EXPECT_EQ(child->GetSubrecordObject(), nullptr);
	const int32_t childSerial = child->GetFormContext()->GetSerial();
	// onLoad of the child's object, then of its form.
	EXPECT_EQ(events, (std::vector<std::pair<int32_t, int32_t>>{ { childSerial, 1 }, { childSerial, 1 } }));
	EXPECT_EQ(child->GetCurrentObject(), child->GetFormContext()->FindReferencedFormObject(VString("city")));

	events.clear();
	ASSERT_TRUE(child->HandleAction(VString("accept")));
	EXPECT_TRUE(FinishRequestedEnd(child));
	EXPECT_EQ(fEntry.GetChildContext(), nullptr);
	EXPECT_EQ(fEntry.GetInnermostContext(), &fEntry);
	EXPECT_FALSE(fEntry.IsSuspended());
	EXPECT_FALSE(fEntry.IsEditingSubrecord());
	EXPECT_EQ(fEntry.GetWindow(), window);
	EXPECT_TRUE(fEntry.MayTakeInput(false, false));
	EXPECT_EQ(fContext.GetWindowDisableCount(), 0);
	EXPECT_EQ(fEntry.GetEndingAction().ToUTF8(), "accept");
	// The child unloaded (its object, then its form); the row kept, the handler told.
	EXPECT_EQ(events, (std::vector<std::pair<int32_t, int32_t>>{ { childSerial, 24 }, { childSerial, 24 } }));
	EXPECT_EQ(handler.fCalls, (std::vector<std::string>{ "accept", "closed", "end" }));
	fEntry.SetEventListener(nullptr);
	fEntry.CloseForm();
	fEntry.SetWindow(nullptr);
}

// However the child ends, the windows its methods opened above the level the stack had when
// it loaded close with it; the parent's window and the one below it stay.
TEST_F(SaisierecSubrecordStackTest, AChildsWindowsAboveItsLevelCloseWithIt)
{
	ChildFormLookup lookup(*fChildInfo);
	StServiceInstaller<ISubrecordForms> installed(SubrecordFormsSlot(), &lookup);
	VWindowStack& stack = *fLanguage->GetWindowStack();
	VFormObject* object = fContext.FindReferencedFormObject(VString("name"));
	for (const char* ending : { "accept", "cancel" }) {
		SCOPED_TRACE(ending);
		VRefPtr<VDBTableContext> table(new VDBTableContext(nullptr, nullptr), false);
		RecordingDetailHandler handler;
		ASSERT_TRUE(fEntry.OpenSubrecord(table.Get(), &handler, object, false, true, true, 1));
		saisierec* child = fEntry.GetChildContext();
		ASSERT_NE(child, nullptr);
		// Two windows the child's methods opened and left on the stack.
		VWindow* first = VWindowMgr::Get().NewWindow({ 150, 120, 350, 250 }, { 150, 140, 350, 250 }, 2, nullptr);
		VWindow* second = VWindowMgr::Get().NewWindow({ 170, 140, 370, 270 }, { 170, 160, 370, 270 }, 2, nullptr);
		stack.Push(first, VString(), false, nullptr);
		stack.Push(second, VString(), false, nullptr);
		ASSERT_EQ(stack.GetCount(), 4u);

		ASSERT_TRUE(child->HandleAction(VString(ending)));
		EXPECT_TRUE(FinishRequestedEnd(child));
		EXPECT_EQ(fEntry.GetChildContext(), nullptr);
		EXPECT_EQ(fEntry.GetEndingAction().ToUTF8(), ending);
		ASSERT_EQ(stack.GetCount(), 2u);
		EXPECT_EQ(stack.GetEntry(0)->fWindow.Get(), fBelow);
		EXPECT_EQ(stack.GetFrontWindow(), fWindow);
		EXPECT_FALSE(VWindowMgr::Get().IsWindow(first) || VWindowMgr::Get().IsWindow(second));
		EXPECT_TRUE(VWindowMgr::Get().IsWindow(fWindow) && VWindowMgr::Get().IsWindow(fBelow));
		EXPECT_EQ(fEntry.GetWindow(), fWindow);
		EXPECT_TRUE(fEntry.MayTakeInput(false, false));
		fEntry.ClearEnd();
	}
}
