/*
 * Checks that each task keeps its own errors, whether it is a thread or a fiber sharing the main
 * thread. Errors are pushed in one task and looked for in another, with fibers yielding midway so
 * that a context tied to the thread would mix them up. The fixture flushes the main task's errors
 * before and after each test.
 */
#include "TaskTestSupport.h"

#include "platform/base/VErrorContext.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ulmo;
using namespace ulmo::test;

namespace {

constexpr VError kErrorA = MakeVError(MakeOsType("test"), 1);
constexpr VError kErrorB = MakeVError(MakeOsType("test"), 2);
constexpr VError kErrorC = MakeVError(MakeOsType("test"), 3);

class VTaskErrorTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		VTask::InstallErrorContextProvider();
		vFlushErrors();
	}
	void TearDown() override { vFlushErrors(); }
};

} // namespace

TEST_F(VTaskErrorTest, ErrorsPushedInOneTaskAreNotSeenByAnother)
{
	for (ETaskStyle style : { eTaskStylePreemptive, eTaskStyleFiber }) {
		vThrowError(kErrorA);
		// Neither start value is an expected result, so the checks below fail if the task never
		// wrote them.
		VError seenFirst = VE_UNKNOWN_ERROR, seenOwn = VE_UNKNOWN_ERROR;
		auto task = StartTask(style, [&](VTask* self) {
			seenFirst = vGetLastError();
			vThrowError(kErrorB);
			seenOwn = self->GetLastError();
			return 0;
		});
		ASSERT_TRUE(task->WaitForDeath(kLongWait));
		EXPECT_EQ(seenFirst, VE_OK) << "style " << style;
		EXPECT_EQ(seenOwn, kErrorB);
		EXPECT_EQ(vGetLastError(), kErrorA);
		EXPECT_EQ(VTask::GetCurrent()->GetErrorContext()->GetContext()->GetErrorCount(), 1u);
		// The next style starts from an empty context again; otherwise the count of 1 above would
		// be 2 on the second pass.
		vFlushErrors();
	}
}

TEST_F(VTaskErrorTest, InstalledContextsStayWithTheirFiberAcrossSwitches)
{
	// Fiber A installs a context and yields; B's errors must not land in A's context, and A's
	// errors must not land in B's.
	std::vector<VError> seenByA, seenByB;
	size_t collectedByA = 99;
	auto a = StartTask(eTaskStyleFiber, [&](VTask*) {
		{
			StErrorContextInstaller installer(false);
			vThrowError(kErrorA);
			// B runs and pushes its error while A's installed context is still in place.
			VTask::YieldNow();
			seenByA.push_back(vGetLastError());
			collectedByA = installer.GetContext()->GetErrorCount();
		}
		seenByA.push_back(vGetLastError()); // not kept: nothing reached the base context
		return 0;
	});
	auto b = StartTask(eTaskStyleFiber, [&](VTask* self) {
		seenByB.push_back(vGetLastError());
		vThrowError(kErrorB);
		VTask::YieldNow();
		seenByB.push_back(vGetLastError());
		// The depth is stored as an error code just to share the vector; the 0 expected last means
		// B sees no installed context, not even A's.
		seenByB.push_back(VError(self->GetErrorContext()->GetContextDepth()));
		return 0;
	});
	ASSERT_TRUE(a->WaitForDeath(kLongWait));
	ASSERT_TRUE(b->WaitForDeath(kLongWait));
	EXPECT_EQ(seenByA, (std::vector<VError>{ kErrorA, VE_OK }));
	EXPECT_EQ(collectedByA, 1u);
	EXPECT_EQ(seenByB, (std::vector<VError>{ VE_OK, kErrorB, 0 }));
	EXPECT_EQ(vGetLastError(), VE_OK) << "the main task saw none of it";
}

TEST_F(VTaskErrorTest, PushFlushAndTheTaskNameOfErrors)
{
	VString name;
	auto task = MakeTask(eTaskStylePreemptive, [&](VTask* self) {
		// The false makes the pointer take over the reference from new, so the count starts at 1
		// and PushError raises it to 2.
		VRefPtr<VErrorBase> kept(new VErrorBase(kErrorA), false);
		EXPECT_EQ(self->PushError(kept.Get()), kErrorA);
		// The context takes over the new object's reference here, so nothing is released by hand.
		EXPECT_EQ(self->PushRetainedError(new VErrorBase(kErrorC)), kErrorC);
		EXPECT_EQ(self->GetErrorContext()->GetContext()->GetErrorCount(), 2u);
		EXPECT_EQ(kept->GetRefCount(), 2) << "the context holds one reference";
		// The name is read before the flush, which drops the error that carries it.
		self->GetErrorContext()->GetContext()->GetLast()->GetTaskName(name);
		self->FlushErrors();
		EXPECT_EQ(self->GetLastError(), VE_OK);
		EXPECT_EQ(kept->GetRefCount(), 1);
		return 0;
	});
	// The name is set before Run so that the errors pushed by the task can pick it up.
	task->SetName("Indexer");
	ASSERT_TRUE(task->Run());
	ASSERT_TRUE(task->WaitForDeath(kLongWait));
	EXPECT_EQ(name, VString("Indexer"));
}
