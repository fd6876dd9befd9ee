// The stack alert shown on the main task by whichever task runs out of stack (never waiting for
// itself), the texts of server errors and their message, and the notifications that are shown
// or not.

#include "runtime/dialogs/Alerts.h"
#include "runtime/dialogs/Notifications.h"
#include "runtime/memory/MemHandles.h"

#include "platform/base/VTask.h"
#include "platform/win/VNotification.h"

#include "../RuntimeTestSupport.h"

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

class NotificationsTest : public RuntimeServicesTest {
protected:
	void SetUp() override
	{
		RuntimeServicesTest::SetUp();
		const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
		fHadBus = bus != nullptr;
		fBus = bus ? bus : "";
		::unsetenv("DBUS_SESSION_BUS_ADDRESS");
	}
	void TearDown() override
	{
		if (fHadBus)
			::setenv("DBUS_SESSION_BUS_ADDRESS", fBus.c_str(), 1);
		RuntimeServicesTest::TearDown();
	}

private:
	bool fHadBus = false;
	std::string fBus;
};

struct SeenAlert {
	std::string fText;
	bool fOnMainThread = false; // the main task or one of its fibers
};

// The alerts delivered while it lives, with the task that showed each.
class AlertWatch {
public:
	AlertWatch()
		: fPrevious(SetAlertSink([this](const AlertRecord& inRecord) { fSeen.push_back({ inRecord.fText.ToUTF8(), VTask::GetCurrent()->IsCooperative() }); }))
	{}
	~AlertWatch() { SetAlertSink(fPrevious); }
	AlertWatch(const AlertWatch&) = delete;
	AlertWatch& operator=(const AlertWatch&) = delete;
	std::vector<SeenAlert> fSeen;

private:
	AlertSink fPrevious;
};

} // namespace

TEST_F(NotificationsTest, TheStackAlertShowsOnTheMainTaskForEveryCallerButADyingOne)
{
	struct Case {
		const char* fName;
		ETaskStyle fStyle; // eTaskStyleMain: called by the test's own task
		bool fDying;
		size_t fAlerts;
	} cases[] = {
		{ "the main task itself", eTaskStyleMain, false, 1 },
		{ "a fiber of the main thread", eTaskStyleFiber, false, 1 },
		{ "a preemptive task", eTaskStylePreemptive, false, 1 },
		{ "a dying preemptive task", eTaskStylePreemptive, true, 0 },
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.fName);
		AlertWatch watch;
		std::atomic<int> answer{ 0 }, memError{ 0 };
		std::atomic<bool> done{ false };
		auto call = [&]() {
			if (test.fDying)
				VTask::GetCurrent()->Kill();
			LastMemError = 0;
			answer = ShowStackOverflowAlert();
			memError = LastMemError;
			done = true;
		};
		if (test.fStyle == eTaskStyleMain) {
			call();
		} else {
			VRefPtr<VTask> task(new VTask(0, test.fStyle, [&](VTask*) -> sLONG {
				call();
				return 0;
			}),
				false);
			ASSERT_TRUE(task->Run());
			// The main task executes what is sent to it until the caller is through.
			for (int pass = 0; pass < 2000 && !done; ++pass)
				(void)VTask::GetMain()->WaitAndExecuteMessages(10);
			EXPECT_TRUE(task->WaitForDeath(20000));
		}
		ASSERT_TRUE(done);
		EXPECT_EQ(answer, -9996);
		EXPECT_EQ(memError, -9996);
		ASSERT_EQ(watch.fSeen.size(), test.fAlerts);
		for (const SeenAlert& seen : watch.fSeen) {
			EXPECT_EQ(seen.fText, kStackOverflowAlertText);
			EXPECT_TRUE(seen.fOnMainThread);
		}
	}
}

TEST_F(NotificationsTest, ServerErrorsReadFromTheirLists)
{
	struct Case {
		sLONG fError;
		VString fExpected;
	} cases[] = {
		{ 1003, ListText(35, 3) },
		{ 1000, VString("STR# 29,1000") }, // no item: its reference
		{ 7, ListText(29, 7) },
		{ -43, VString("-43") },
		{ 0, VString("0") },
		{ -20000, VString("-20000") },
		{ -20005, ListText(159, 5) },
	};
	for (const Case& test : cases)
		EXPECT_EQ(GetServerErrorText(test.fError).ToUTF8(), test.fExpected.ToUTF8()) << test.fError;
}

// The method's name and the error's text go into their marks once: a mark they hold stays.
TEST_F(NotificationsTest, TheServerErrorMessageFillsEachMarkOnce)
{
	const VString pattern = ListText(100, 11);
	ASSERT_GT(pattern.Find(VString("^0")), 0);
	ASSERT_GT(pattern.Find(VString("^1")), 0);
	const VString name("Odd^0Name^1");
	const VString message = FormatServerErrorMessage(-43, name);
	VString expected = pattern;
	const VIndex errorAt = expected.Find(VString("^0"));
	expected = expected.GetSubString(1, errorAt - 1) + VString("-43") + expected.GetSubString(errorAt + 2, expected.GetLength() - errorAt - 1);
	const VIndex nameAt = expected.Find(VString("^1"));
	expected = expected.GetSubString(1, nameAt - 1) + name + expected.GetSubString(nameAt + 2, expected.GetLength() - nameAt - 1);
	EXPECT_EQ(message.ToUTF8(), expected.ToUTF8());
}

TEST_F(NotificationsTest, OnlyATextAskedOfTheDesktopIsNotified)
{
	struct Case {
		const char* fText;
		bool fSystem;
		int64_t fNotified;
	} cases[] = { { "", true, 0 }, { "", false, 0 }, { "Backup done", false, 0 }, { "Backup done", true, 1 } };
	for (const Case& test : cases) {
		const int64_t before = CountSentNotifications() + CountUnsentNotifications();
		ShowNotification(VString(test.fText), test.fSystem);
		EXPECT_EQ(CountSentNotifications() + CountUnsentNotifications() - before, test.fNotified) << '"' << test.fText << "\" " << test.fSystem;
	}
	const int64_t before = CountUnsentNotifications();
	ShowNotificationFromList(29, 7, true);
	EXPECT_EQ(CountUnsentNotifications(), before + 1);
}
