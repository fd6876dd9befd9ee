// Calls for the form of a window: a window of the calling process hands the call to its form
// record, or leaves it on its window stack level until the form opens; another process's
// window is reached through the main task; references that designate no window lose the call.

#include "language/commands/MethodRun.h"
#include "language/commands/ProcessCommands.h"
#include "platform/base/VTask.h"
#include "platform/panes/VWindow.h"
#include "runtime/tasks/VQzWorker.h"
#include "runtime/windows/VQzWindowManager.h"
#include "runtime/windows/VWindowStack.h"
#include "runtime/windows/WindowStandIns.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

class NoteCall : public VQzWorkerMessage {
public:
	sWORD Execute(VDBLanguageContext*, void*) override { return 0; }
};

class WindowFormCallTest : public ::testing::Test {
protected:
	void SetUp() override { VQzWindowManager::SetApplicationManager(&fManager); }
	void TearDown() override
	{
		fStack->CloseAllWindows();
		VWindowMgr::Get().Reset();
		VQzWindowManager::SetApplicationManager(nullptr);
	}

	// A window of process 3 on its window stack; its reference.
	sLONG Open(VWindow*& outWindow)
	{
		outWindow = VWindowMgr::Get().NewWindow({ 0, 0, 100, 100 }, { 0, 20, 100, 100 }, kDocumentWindowLayer);
		fManager.AddWindow(outWindow, 3, kDocumentWindowLevel);
		fStack->Push(outWindow, VString(), false, nullptr);
		return fManager.GetReferenceOfWindow(outWindow);
	}

	static size_t Waiting(const VWindowStack& inStack, size_t inLevel) { return inStack.GetEntry(inLevel)->fAttached.size(); }

	VQzWindowManager fManager;
	VRefPtr<VWindowStack> fStack{ VRefPtr<VWindowStack>::Make(true) };
	VRefPtr<VQzWorkerMessage> fCall{ VRefPtr<NoteCall>::Make() };
};

TEST_F(WindowFormCallTest, ACallOfTheProcessGoesToTheFormOrWaitsOnItsLevel)
{
	VWindow* window = nullptr;
	const sLONG reference = Open(window);
	// No form yet: the call waits on the window's level.
	DeliverCallToForm(fManager, reference, fCall.Get(), fStack.Get(), true);
	ASSERT_EQ(Waiting(*fStack, 0), 1u);
	EXPECT_EQ(fStack->GetEntry(0)->fAttached[0].Get(), fCall.Get());

	// With a form, the form record queues it, in order.
	auto form = VRefPtr<VQzFormRecord>::Make(3, window);
	fManager.SetFormContext(form.Get(), window);
	VRefPtr<VQzWorkerMessage> second(VRefPtr<NoteCall>::Make());
	DeliverCallToForm(fManager, reference, fCall.Get(), fStack.Get(), true);
	DeliverCallToForm(fManager, reference, second.Get(), fStack.Get(), true);
	EXPECT_EQ(Waiting(*fStack, 0), 1u);
	std::vector<VRefPtr<VQzWorkerMessage>> calls = form->TakePendingCalls();
	ASSERT_EQ(calls.size(), 2u);
	EXPECT_EQ(calls[0].Get(), fCall.Get());
	EXPECT_EQ(calls[1].Get(), second.Get());
	EXPECT_TRUE(form->TakePendingCalls().empty());
	fManager.SetFormContext(nullptr, window);
}

TEST_F(WindowFormCallTest, CallsForNoWindowOrACoveredOneAreDropped)
{
	VWindow* lower = nullptr;
	const sLONG covered = Open(lower);
	VWindow* upper = nullptr;
	(void)Open(upper);
	// A level below the top keeps nothing: only the top one waits for its form.
	DeliverCallToForm(fManager, covered, fCall.Get(), fStack.Get(), true);
	// Bit 15, an index past the table, a stale stamp.
	for (sLONG reference : { sLONG(0), covered | 0x8000, covered + 40, covered + 0x10000 })
		DeliverCallToForm(fManager, reference, fCall.Get(), fStack.Get(), true);
	EXPECT_EQ(Waiting(*fStack, 0), 0u);
	EXPECT_EQ(Waiting(*fStack, 1), 0u);
}

TEST_F(WindowFormCallTest, AnotherProcessesCallReachesTheFormThroughTheMainTask)
{
	ASSERT_EQ(VTask::GetCurrent(), VTask::GetMain());
	VWindow* window = nullptr;
	const sLONG reference = Open(window);
	auto form = VRefPtr<VQzFormRecord>::Make(3, window);
	fManager.SetFormContext(form.Get(), window);
	VRefPtr<VQzWorkerMessage> posted(VRefPtr<NoteCall>::Make());
	VQzWorkerMessage* const kept = posted.Get();
	DeliverCallToForm(fManager, reference, posted.Get(), fStack.Get(), false);
	posted = nullptr; // the posted message keeps it
	EXPECT_TRUE(form->TakePendingCalls().empty()) << "delivered by the main task only";
	VTask::GetCurrent()->ExecuteMessages(true);
	std::vector<VRefPtr<VQzWorkerMessage>> calls = form->TakePendingCalls();
	ASSERT_EQ(calls.size(), 1u);
	EXPECT_EQ(calls[0].Get(), kept);

	// A window without a form, or none, drops it in the main task.
	fManager.SetFormContext(nullptr, window);
	DeliverCallToForm(fManager, reference, fCall.Get(), fStack.Get(), false);
	DeliverCallToForm(fManager, 0, fCall.Get(), fStack.Get(), false);
	VTask::GetCurrent()->ExecuteMessages(true);
	EXPECT_EQ(Waiting(*fStack, 0), 0u);
	EXPECT_TRUE(form->TakePendingCalls().empty());
}

// From a method: the method must exist (error 21, as for worker_call and process_start, an
// empty name too); the reference is checked by delivery only.
TEST(WindowFormCallCommand, TheMethodMustExist)
{
	std::string output = qztest::RunMethod("<>err:=0\nwindow_form_call(0;\"Catch\";1;\"two\")\n$first:=<>err\nwindow_form_call(12345;\"No such method\")\n$second:=<>err\n<>err:=0\nworker_call(\"w\";\"No such method\")\n$third:=<>err\n<>err:=0\nwindow_form_call(0;\"\")\n$fourth:=<>err\n<>err:=0\nprocess_start(\"No such method\";0)\n$fifth:=<>err\n");
	EXPECT_NE(output.find("$first=0"), std::string::npos) << output;
	EXPECT_NE(output.find("$second=21"), std::string::npos) << output;
	EXPECT_NE(output.find("$third=21"), std::string::npos) << output;
	EXPECT_NE(output.find("$fourth=21"), std::string::npos) << output;
	EXPECT_NE(output.find("$fifth=21"), std::string::npos) << output;
}

} // namespace
