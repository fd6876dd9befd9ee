// A process hands its language context out retained, and only to callers that may use it:
// not for a preemptive process, not to a preemptive caller other than the main task.

#include "ContextHarness.h"

#include "platform/base/VTask.h"
#include "runtime/tasks/VQzTask.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace ulmo;

namespace {

// A process on the given task holding the context, as the contexts' owner links it.
class ProcessOnTask {
public:
	ProcessOnTask(VTask* inTask, VDBLanguageContext* inContext)
		: fProcess(new VQzTask(7, inTask, nullptr, kNewProcessType, nullptr, nullptr, nullptr), false)
	{
		fProcess->SetLanguageContext(inContext);
	}
	~ProcessOnTask() { fProcess->SetLanguageContext(nullptr); }
	VQzTask* operator->() const { return fProcess.Get(); }

private:
	VRefPtr<VQzTask> fProcess;
};

} // namespace

TEST(RetainLanguageContext, TheCallerGetsItsOwnReferenceOnACooperativeProcess)
{
	ContextHarness harness;
	Process context(harness.NewProcess());
	ASSERT_NE(context.Get(), nullptr);
	ProcessOnTask process(VTask::GetCurrent(), context.Get());
	ASSERT_TRUE(VTask::GetCurrent()->IsCooperative());

	const int32_t before = context->GetRefCount();
	VDBLanguageContext* retained = process->RetainLanguageContext();
	EXPECT_EQ(retained, context.Get());
	EXPECT_EQ(context->GetRefCount(), before + 1);
	retained->Release();
	EXPECT_EQ(context->GetRefCount(), before);

	// A thread that is not the main task gets nothing, and nothing is retained.
	std::atomic<VDBLanguageContext*> fromThread{ context.Get() };
	std::thread thread([&] { fromThread = process->RetainLanguageContext(); });
	thread.join();
	EXPECT_EQ(fromThread.load(), nullptr);
	EXPECT_EQ(context->GetRefCount(), before);
}

TEST(RetainLanguageContext, APreemptiveProcessHandsOutNoContext)
{
	ContextHarness harness;
	Process context(harness.NewProcess());
	ASSERT_NE(context.Get(), nullptr);
	VRefPtr<VTask> thread(new VTask(0, eTaskStylePreemptive, [](VTask*) { return sLONG(0); }), false);
	ProcessOnTask process(thread.Get(), context.Get());
	ASSERT_TRUE(process->IsPreemptive());
	const int32_t before = context->GetRefCount();
	EXPECT_EQ(process->RetainLanguageContext(), nullptr);
	EXPECT_EQ(context->GetRefCount(), before);
	EXPECT_EQ(process->GetOwnLanguageContext(), context.Get()) << "still the process's";
}
