// Credential checks carried to the main task, from the main task itself and from a thread.

#include "platform/base/VTask.h"
#include "runtime/ServiceSlot.h"
#include "runtime/bridges/BridgeErrors.h"
#include "runtime/bridges/BridgeSeams.h"
#include "runtime/bridges/VCooperativeMessage.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace ulmo;

namespace {

// A user table that remembers on which task it was asked.
class MainTaskCheckingUsers : public VUserTable {
public:
	// Notes the task and the option, then leaves the decision to the ordinary table, so answers
	// are those of the users added to it.
	VSecurityToken* OpenTokenForUserName(const VString& inName, const VString& inPassword, uint8_t inOption) override
	{
		fAskedOn = VTask::GetCurrent();
		fOption = inOption;
		return VUserTable::OpenTokenForUserName(inName, inPassword, inOption);
	}
	std::atomic<VTask*> fAskedOn{ nullptr };
	// Starts at -1 so that the 0 expected later must come from a call.
	std::atomic<int> fOption{ -1 };
};

// Asks from a preemptive thread while the calling task serves messages, so it has to be called on
// the main task. The arguments are captured by reference, which holds because the function returns
// only after the thread is done with them.
VError ValidateFromThread(const VString& inName, const VString& inPassword, sLONG* outNumber)
{
	std::atomic<VError> answer{ VE_UNKNOWN_ERROR };
	std::atomic<bool> done{ false };
	VRefPtr<VTask> thread(new VTask(0, eTaskStylePreemptive, [&](VTask*) {
		answer = ValidateUserOnMainTask(inName, inPassword, nullptr, outNumber);
		done = true;
		return sLONG(0);
	}),
		false);
	EXPECT_TRUE(thread->Run());
	while (!done.load())
		VTask::GetCurrent()->WaitAndExecuteMessages(20);
	EXPECT_TRUE(thread->WaitForDeath(5000));
	return answer.load();
}

} // namespace

TEST(ValidateUserOnMainTask, TheRightPasswordGivesTheUsersNumberAWrongOneTheBridgesUserError)
{
	MainTaskCheckingUsers users;
	users.AddUser(VString("ann"), VString("pw"), 7);
	StServiceInstaller<IBridgeUsers> install(BridgeUsersSlot(), &users);
	// Passwords are compared with their case, so "PW" fails where "pw" passes. The empty name is
	// refused here, although a bridge call with an empty name runs without a user.
	const struct {
		const char* fUser;
		const char* fPassword;
		bool fFromThread;
		VError fError;
		sLONG fNumber; // the output afterwards; -5 = left as it was
	} cases[] = {
		{ "ann", "pw", false, VE_OK, 7 },
		{ "ann", "pw", true, VE_OK, 7 },
		{ "ann", "PW", true, kBridgeBadUser, -5 },
		{ "bob", "pw", false, kBridgeBadUser, -5 },
		{ "", "", true, kBridgeBadUser, -5 },
	};
	for (const auto& test : cases) {
		// Cleared for each case; otherwise the task noted by the case before would satisfy the
		// check below.
		users.fAskedOn = nullptr;
		sLONG number = -5;
		VString name(test.fUser), password(test.fPassword);
		VError error = test.fFromThread ? ValidateFromThread(name, password, &number) : ValidateUserOnMainTask(name, password, nullptr, &number);
		EXPECT_EQ(error, test.fError) << test.fUser << "/" << test.fPassword;
		EXPECT_EQ(number, test.fNumber) << test.fUser;
		// Holds for refused names too: the table is asked each time, even for the empty name.
		EXPECT_EQ(users.fAskedOn.load(), VTask::GetMain()) << "asked on the main task";
		EXPECT_EQ(users.fOption.load(), 0);
	}
	// No output wanted: only the answer.
	EXPECT_EQ(ValidateFromThread(VString("ann"), VString("pw"), nullptr), VE_OK);
}

TEST(ValidateUserOnMainTask, WithNoUserKnownEveryNameIsRefused)
{
	// Nothing installed: the users that know nobody.
	ASSERT_FALSE(BridgeUsersSlot().IsInstalled());
	// Shared by both calls: neither refusal, on the main task or from a thread, may write to it.
	sLONG number = -5;
	EXPECT_EQ(ValidateUserOnMainTask(VString("Designer"), VString(""), nullptr, &number), kBridgeBadUser);
	EXPECT_EQ(ValidateFromThread(VString("ann"), VString("pw"), &number), kBridgeBadUser);
	EXPECT_EQ(number, -5);
}
