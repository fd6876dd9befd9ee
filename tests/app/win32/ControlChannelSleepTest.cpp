// The control channel's sleep and wake lines reach the sleep notifier's handlers as logind's
// notices would, each transition once.

#include "app/win32/ControlChannel.h"
#include "platform/base/VSleepNotifier.h"

#include <gtest/gtest.h>

#include <string>

using namespace ulmo;

// Sends four lines in turn to one registered handler and compares both the answers and the
// handler's log. The order matters: a repeated line is answered with told false and must add
// nothing, so the log ends as "sw" and not "ssww".
TEST(ControlChannelSleep, LinesTellEachTransitionOnce)
{
	struct Recorder : VSleepNotifier::ISleepHandler {
		std::string fLog;
		void OnSleep() override { fLog += "s"; }
		void OnWake() override { fLog += "w"; }
		const char* GetName() const override { return "Recorder"; }
	} recorder;
	VSleepNotifier::Get().AddHandler(&recorder);
	const struct {
		const char* fLine;
		const char* fAnswer;
	} cases[] = {
		{ R"({"do":"sleep"})", R"({"ok":true,"told":true})" },
		{ R"({"do":"sleep"})", R"({"ok":true,"told":false})" },
		{ R"({"do":"wake"})", R"({"ok":true,"told":true})" },
		{ R"({"do":"wake"})", R"({"ok":true,"told":false})" },
	};
	for (const auto& test : cases)
		EXPECT_EQ(ExecuteControlCommand(test.fLine), test.fAnswer) << test.fLine;
	// The notifier was given a pointer to a local object, so it is removed before the test
	// returns.
	VSleepNotifier::Get().RemoveHandler(&recorder);
	EXPECT_EQ(recorder.fLog, "sw");
}
