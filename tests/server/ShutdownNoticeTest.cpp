// A client's answer to the server's shutdown notices: who quits at once, who is shown the
// notice with which text, who waits as the last user, and the server's clock offset.

#include "app/server/ShutdownNoticeDecision.h"

#include "platform/base/VIntlMgr.h"

#include <gtest/gtest.h>

#include <optional>

using namespace ulmo;

namespace {

// Feeds hand-built notice bags to DecideShutdownNotice and checks the action, text and time it
// answers with. A Notice holds the fields of one case, MakeNotice turns it into a bag, and
// MakeUUID supplies the identities of the client and of the last user. Each test reads the clock
// once and passes that value both to MakeNotice and to the decision, so the time left is exact
// however long the test runs. The first test covers the choice of action, the second the text and
// the third the clock offset.
constexpr sLONG8 kMinute = 60000;

// Fills the whole identifier with one byte, so equal arguments give equal identities: in the first
// test 7 is this client and 9 another one.
VUUID MakeUUID(uBYTE inFill)
{
	VUUID::Bytes bytes{};
	bytes.fill(inFill);
	return VUUID(bytes);
}

// The tables fill this aggregate by position, so reordering or inserting members changes what the
// rows mean. { 2, 0, kMinute, 9, false } reads as two users, none asleep, a minute left, last user
// 9, not yet alone.
struct Notice {
	sLONG fUsers = 3;
	sLONG fSleeping = 0;
	// Unset leaves "shutdown_time" out of the bag; a negative value puts the time in the past.
	std::optional<sLONG8> fMillisecondsLeft; // on the server's clock
	// Unset leaves out both last-user keys, so fAlone has an effect only together with it.
	std::optional<uBYTE> fLastUser;
	bool fAlone = false;
	bool fNow = false;
	const char* fMessage = nullptr;
	const char* fClientMessage = nullptr;
};

// The kind and the two counts are written for each notice. The other keys appear only when their
// field is set, except "last_user_is_alone", which is written even as false once there is a last
// user.
VValueBag MakeNotice(const Notice& inNotice, const VTime& inServerNow)
{
	VValueBag bag;
	bag.SetString("kind", VString("server_shutdown"));
	bag.SetLong("user_count", inNotice.fUsers);
	bag.SetLong("sleeping_user_count", inNotice.fSleeping);
	if (inNotice.fMillisecondsLeft) {
		VTime when;
		// The bag carries a point in time, not a duration: a minute left at server time T is
		// stored as T + 60000 ms.
		when.FromMillisecondsSince1970(inServerNow.GetMillisecondsSince1970() + *inNotice.fMillisecondsLeft);
		bag.SetTime("shutdown_time", when);
	}
	if (inNotice.fLastUser) {
		bag.SetVUUID("last_user_uuid", MakeUUID(*inNotice.fLastUser));
		bag.SetBool("last_user_is_alone", inNotice.fAlone);
	}
	if (inNotice.fNow)
		bag.SetBool("shutdown_now", true);
	if (inNotice.fMessage)
		bag.SetString("message", VString(inNotice.fMessage));
	if (inNotice.fClientMessage)
		bag.SetString("client_message", VString(inNotice.fClientMessage));
	return bag;
}

} // namespace

TEST(ShutdownNotices, EachClientQuitsWaitsOrIsShownTheNotice)
{
	using A = EShutdownNoticeAction;
	constexpr uBYTE kThisClient = 7;
	// Two seconds left means quitting and three means showing the notice, so the limit lies
	// between 2000 and 3000 ms. The client being waited for is exempt: with 1000 ms left it is
	// still shown the notice, and "shutdown now" is ignored. Once it is alone it quits with
	// fReopen set, with or without a time.
	const struct {
		const char* fWhat;
		Notice fNotice;
		A fAction;
		bool fReopen;
		const char* fKey; // kShow without a message
	} cases[] = {
		{ "three users, one asleep, a minute ahead", { 3, 1, kMinute }, A::kShow, false, "TheServerWillShutDownWithSleeping" },
		{ "three users awake", { 3, 0, kMinute }, A::kShow, false, "TheServerWillShutDown" },
		{ "one user", { 1, 0, kMinute }, A::kShow, false, "TheServerWillShutDownOneClient" },
		{ "one user asleep", { 1, 1, kMinute }, A::kShow, false, "TheServerWillShutDownOneClientWithSleeping" },
		{ "no time given", { 3, 0 }, A::kShow, false, "TheServerIsShuttingDown" },
		{ "two seconds left", { 3, 1, 2000 }, A::kQuit, false, nullptr },
		{ "three seconds left", { 3, 1, 3000 }, A::kShow, false, "TheServerWillShutDownWithSleeping" },
		{ "time already past", { 3, 1, -kMinute }, A::kQuit, false, nullptr },
		{ "another client is the last user", { 2, 0, kMinute, 9, false }, A::kShow, false, "TheServerWillShutDown" },
		{ "this client is the last, not yet alone", { 2, 0, kMinute, kThisClient, false }, A::kShow, false, "TheServerWillShutDown" },
		{ "this client is the last, not alone, seconds left", { 2, 0, 1000, kThisClient, false }, A::kShow, false, "TheServerWillShutDown" },
		{ "this client is the last and alone", { 1, 0, kMinute, kThisClient, true }, A::kQuit, true, nullptr },
		{ "alone and last, no time", { 1, 0, std::nullopt, kThisClient, true }, A::kQuit, true, nullptr },
		{ "shutdown now", { 3, 0, std::nullopt, std::nullopt, false, true }, A::kQuit, false, nullptr },
		{ "shutdown now, this client waited for", { 2, 0, std::nullopt, kThisClient, false, true }, A::kIgnore, false, nullptr },
		{ "shutdown now, this client alone", { 1, 0, std::nullopt, kThisClient, true, true }, A::kQuit, true, nullptr },
	};
	const VTime now = VTime::Now();
	for (const auto& test : cases) {
		// Offset 0 and an application that is not quitting, so the outcome depends on the notice
		// and the client's identity.
		const VShutdownNoticeDecision decision = DecideShutdownNotice(MakeNotice(test.fNotice, now), MakeUUID(kThisClient), 0, now, false);
		EXPECT_EQ(decision.fAction, test.fAction) << test.fWhat;
		EXPECT_EQ(decision.fReopen, test.fReopen) << test.fWhat;
		if (test.fAction == A::kShow) {
			EXPECT_EQ(decision.fTextKey.ToUTF8(), test.fKey) << test.fWhat;
			EXPECT_FALSE(decision.fText.IsEmpty()) << test.fWhat;
			// A notice without a time has to come back with a null time, and one with a time must
			// keep it.
			EXPECT_EQ(decision.fShutdownTime.IsNull(), !test.fNotice.fMillisecondsLeft) << test.fWhat;
			EXPECT_EQ(decision.fUserCount, test.fNotice.fUsers) << test.fWhat;
		} else {
			EXPECT_TRUE(decision.fText.IsEmpty()) << test.fWhat;
		}
	}

	VValueBag cancelled;
	cancelled.SetBool("canceled", true);
	cancelled.SetLong("user_count", 1);
	// The cancel flag decides here, although the bag holds a user count and no shutdown time.
	EXPECT_EQ(DecideShutdownNotice(cancelled, MakeUUID(kThisClient), 0, now, false).fAction, A::kWithdraw);
	// An application already quitting shows nothing more.
	EXPECT_EQ(DecideShutdownNotice(MakeNotice({ 3, 1, kMinute }, now), MakeUUID(kThisClient), 0, now, true).fAction, A::kIgnore);
	// A client without an identity is never the user waited for.
	EXPECT_EQ(DecideShutdownNotice(MakeNotice({ 2, 0, 1000, 5, false }, now), VUUID(), 0, now, false).fAction, A::kQuit);
}

TEST(ShutdownNotices, TheTextIsTheClientsMessageWithTheLocalTimePutIn)
{
	const VTime now = VTime::Now();
	Notice notice{ 3, 1, kMinute };
	// With both messages set the client's one wins; the general one is used once the client's is
	// cleared at the end of the test.
	notice.fMessage = "for everyone";
	notice.fClientMessage = "Back at {shutdown_time}, {user_count} users";
	const VShutdownNoticeDecision decision = DecideShutdownNotice(MakeNotice(notice, now), MakeUUID(1), 0, now, false);
	ASSERT_EQ(decision.fAction, EShutdownNoticeAction::kShow);
	VString time;
	// Formatted from the decision's own time by the default manager, so the expected text follows
	// whatever time format the machine uses.
	VIntlMgr::GetDefaultMgr()->FormatTime(decision.fShutdownTime, time);
	ASSERT_FALSE(time.IsEmpty());
	// The count put in is 3, the sleeping user included. A text that came with the notice leaves
	// the key empty.
	EXPECT_EQ(decision.fText.ToUTF8(), "Back at " + time.ToUTF8() + ", 3 users");
	EXPECT_TRUE(decision.fTextKey.IsEmpty());

	notice.fClientMessage = nullptr;
	EXPECT_EQ(DecideShutdownNotice(MakeNotice(notice, now), MakeUUID(1), 0, now, false).fText.ToUTF8(), "for everyone");
}

TEST(ShutdownNotices, TheServersClockOffsetMovesTheTimeLeft)
{
	// The notice says a minute from now as this clock reads it; the server's clock runs 58 s
	// ahead (shutdown in two seconds) or 58 s behind (in two minutes less two seconds).
	const VTime now = VTime::Now();
	const VValueBag notice = MakeNotice({ 3, 0, kMinute }, now);
	// 60000 - 58000 leaves 2000 ms, which the first test's table lists as quitting.
	EXPECT_EQ(DecideShutdownNotice(notice, MakeUUID(1), 58000, now, false).fAction, EShutdownNoticeAction::kQuit);
	for (sLONG8 offset : { sLONG8(0), sLONG8(-58000) }) {
		const VShutdownNoticeDecision shown = DecideShutdownNotice(notice, MakeUUID(1), offset, now, false);
		ASSERT_EQ(shown.fAction, EShutdownNoticeAction::kShow) << offset;
		// The offset is subtracted from the time in the notice: 0 gives 60000 ms from now, -58000
		// gives 118000.
		EXPECT_EQ(shown.fShutdownTime.GetMillisecondsSince1970() - now.GetMillisecondsSince1970(), kMinute - offset);
	}
}
