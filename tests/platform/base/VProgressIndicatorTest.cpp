/*
 * Drives VProgressIndicator as a stack of sessions: a begin pushes a level with its own value,
 * maximum and message, an end pops the innermost, and GetProgressInfo fills a snapshot ordered
 * from the outermost level inwards. An abort belongs to the whole stack: once taken, it makes
 * Progress answer false until the last session ends. One test sends the abort from a different
 * task than the one reporting progress; the others stay on one thread.
 */
#include "TaskTestSupport.h"

#include "platform/base/VProgressIndicator.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace ulmo;
using namespace ulmo::test;

namespace {

// Logs the hook calls in order. The vector has no lock, so the test with two tasks uses a plain
// VProgressIndicator instead.
class CountingIndicator : public VProgressIndicator {
public:
	std::vector<std::string> fEvents;

protected:
	void DoBeginSession(sLONG inLevel) override { fEvents.push_back("begin " + std::to_string(inLevel)); }
	void DoEndSession(sLONG inLevel) override { fEvents.push_back("end " + std::to_string(inLevel)); }
	void DoUserAbort() override { fEvents.push_back("abort"); }
};

} // namespace

TEST(VProgressIndicator, NestedSessionsKeepTheirOwnValues)
{
	VRefPtr<CountingIndicator> progress(new CountingIndicator, false);
	VRefPtr<VProgressIndicator> other(new VProgressIndicator, false);
	EXPECT_FALSE(progress->GetUUID().IsNullUUID());
	EXPECT_FALSE(progress->GetUUID() == other->GetUUID());
	VRefPtr<VProgressIndicator> mirror(new VProgressIndicator(other->GetUUID()), false);
	EXPECT_TRUE(mirror->GetUUID() == other->GetUUID());
	VProgressSessionInfo info;
	EXPECT_FALSE(progress->GetProgressInfo(info));
	EXPECT_EQ(info.GetInfoCount(), 0);

	progress->BeginSession(100, "Sorting");
	EXPECT_TRUE(progress->Progress(40));
	progress->BeginUndeterminedSession("Reading", false);
	// The value starts at 0, so 1 and then 2 more give the 3 read below; the maximum of an
	// undetermined session reads as -1.
	EXPECT_TRUE(progress->Increment());
	EXPECT_TRUE(progress->Increment(2));
	EXPECT_EQ(progress->GetSessionCount(), 2);

	ASSERT_TRUE(progress->GetProgressInfo(info));
	ASSERT_EQ(info.GetInfoCount(), 2);
	EXPECT_EQ(info.GetInfo(0)->fValue, 40);
	EXPECT_EQ(info.GetInfo(0)->fMax, 100);
	EXPECT_EQ(info.GetInfo(0)->fMessage, VString("Sorting"));
	EXPECT_EQ(info.GetInfo(1)->fValue, 3);
	EXPECT_EQ(info.GetInfo(1)->fMax, -1);
	EXPECT_FALSE(info.GetInfo(1)->fCanInterrupt);
	EXPECT_EQ(info.GetInfo(2), nullptr);

	VProgressSessionInfo same;
	progress->GetProgressInfo(same);
	EXPECT_TRUE(same == info);
	progress->SetMessageAndValue("Reading more", 4);
	progress->GetProgressInfo(same);
	EXPECT_TRUE(same != info);

	progress->EndSession();
	progress->GetProgressInfo(info);
	ASSERT_EQ(info.GetInfoCount(), 1);
	EXPECT_EQ(info.GetInfo(0)->fValue, 40);
	progress->EndSession();
	progress->EndSession(); // one too many: nothing happens
	EXPECT_EQ(progress->GetSessionCount(), 0);
	// Levels count from 0, and the surplus EndSession reached no hook.
	EXPECT_EQ(progress->fEvents, (std::vector<std::string>{ "begin 0", "begin 1", "end 1", "end 0" }));
}

TEST(VProgressIndicator, AnAbortFromAnotherTaskStopsTheWork)
{
	VRefPtr<VProgressIndicator> progress(new VProgressIndicator, false);
	progress->BeginSession(1000000, "Working");
	std::atomic<sLONG8> stoppedAt{ -1 };
	auto worker = StartTask(eTaskStylePreemptive, [&](VTask*) {
		for (sLONG8 i = 0; i < 1000000000; ++i) {
			if (!progress->Progress(i)) {
				stoppedAt = i;
				break;
			}
			// The pause after value 10 lets the polling loop get its turn while the work is still
			// running.
			if (i == 10)
				VTask::Sleep(1);
		}
		return 0;
	});
	// The worker leaves its session open, so the count stays 1 and the loop ends through
	// IsInterrupted. The abort is sent only after a value above 10 was seen, so the refused step
	// is 11 at the earliest.
	while (progress->GetSessionCount() == 1 && !progress->IsInterrupted()) {
		VProgressSessionInfo info;
		progress->GetProgressInfo(info);
		if (info.GetInfo(0)->fValue > 10)
			progress->UserAbort();
		VTask::Sleep(1);
	}
	// The worker uses progress and stoppedAt by reference and must be done before they go.
	ASSERT_TRUE(worker->WaitForDeath(kLongWait));
	EXPECT_GT(stoppedAt.load(), 10);
	EXPECT_TRUE(progress->IsInterrupted());
	progress->EndSession();
	EXPECT_FALSE(progress->IsInterrupted()) << "cleared with the last session";
}

TEST(VProgressIndicator, SessionsThatCannotBeInterruptedIgnoreAnAbort)
{
	VRefPtr<CountingIndicator> progress(new CountingIndicator, false);
	progress->UserAbort(); // no session
	EXPECT_FALSE(progress->IsInterrupted());
	progress->BeginSession(10, "Writing", false);
	progress->UserAbort();
	EXPECT_FALSE(progress->IsInterrupted());
	EXPECT_TRUE(progress->Progress(1));
	// The innermost session decides whether an abort is taken: this one allows it although the
	// outer one does not.
	progress->BeginSession(10, "Inner", true);
	progress->UserAbort();
	EXPECT_TRUE(progress->IsInterrupted());
	EXPECT_FALSE(progress->Progress(2));
	progress->EndSession();
	EXPECT_FALSE(progress->Progress(3)) << "the operation as a whole was asked to stop";
	progress->EndSession();
	// Two begins, one abort and two ends: the two ignored aborts never reached DoUserAbort.
	EXPECT_EQ(progress->fEvents.size(), 5u);
}
