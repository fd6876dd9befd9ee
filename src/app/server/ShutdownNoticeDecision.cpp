/*
 * Decides from one shutdown notice, without side effects on the application, what a client does.
 * The checks run in a fixed order, the first that applies ending the decision: a cancellation, an
 * immediate shutdown, a quit because of the time left or the last user's state, an application
 * already quitting. Only a notice that passes them all gets a text to show.
 */
#include "app/server/ShutdownNoticeDecision.h"

#include "platform/base/VIntlMgr.h"
#include "platform/base/VTask.h"
#include "runtime/localization/VQzLocalizationManager.h"

using namespace ulmo;

namespace {

VString FormatLocalTime(const VTime& inTime)
{
	VString text;
	if (VIntlMgr* intl = VTask::GetCurrentIntlManager())
		intl->FormatTime(inTime, text);
	return text;
}

const char* TextKeyFor(sLONG inUserCount, sLONG inSleepingCount)
{
	// Zero users take the plural texts, as two or more do.
	if (inUserCount == 1)
		return inSleepingCount > 0 ? "TheServerWillShutDownOneClientWithSleeping" : "TheServerWillShutDownOneClient";
	return inSleepingCount > 0 ? "TheServerWillShutDownWithSleeping" : "TheServerWillShutDown";
}

} // namespace

VShutdownNoticeDecision DecideShutdownNotice(const VValueBag& inNotice, const VUUID& inClientUUID, sLONG8 inServerClockOffsetMs, const VTime& inNow, bool inApplicationQuitting)
{
	VShutdownNoticeDecision decision;
	if (inNotice.GetBoolOrDefault("canceled", false)) {
		decision.fAction = EShutdownNoticeAction::kWithdraw;
		return decision;
	}
	sLONG users = 0;
	sLONG sleeping = 0;
	VUUID lastUser;
	(void)inNotice.GetLong("user_count", users);
	(void)inNotice.GetLong("sleeping_user_count", sleeping);
	// A null UUID names nobody, so no client then counts as the last user and each considers
	// quitting.
	const bool named = inNotice.GetVUUID("last_user_uuid", lastUser) && !lastUser.IsNullUUID();
	const bool alone = inNotice.GetBoolOrDefault("last_user_is_alone", false);
	const bool isLast = named && !inClientUUID.IsNullUUID() && lastUser == inClientUUID;
	const bool onlyAloneUser = users == 1 && alone;
	// The last user waited for stays until it is alone; every other client leaves.
	const bool quitConsidered = !isLast || onlyAloneUser;
	decision.fReopen = isLast && onlyAloneUser;
	decision.fUserCount = users;

	if (inNotice.GetBoolOrDefault("shutdown_now", false)) {
		decision.fAction = quitConsidered ? EShutdownNoticeAction::kQuit : EShutdownNoticeAction::kIgnore;
		return decision;
	}
	// The values are copied because the shutdown time is replaced by its local text before
	// formatting.
	VValueBag values(inNotice);
	VTime serverTime;
	bool quitNow = false;
	if (inNotice.GetTime("shutdown_time", serverTime) && !serverTime.IsNull()) {
		// With the server's clock 5000 ms ahead, its 100000 is 95000 here.
		decision.fShutdownTime.FromMillisecondsSince1970(serverTime.GetMillisecondsSince1970() - inServerClockOffsetMs);
		// Whole seconds, cut toward zero: 2999 ms left gives 2 and quits, 3000 gives 3 and does
		// not. A time already past also quits.
		const sLONG8 secondsLeft = (decision.fShutdownTime.GetMillisecondsSince1970() - inNow.GetMillisecondsSince1970()) / 1000;
		// The last user, once alone, quits however much time is left, since the server waits for
		// nobody else.
		quitNow = quitConsidered && (isLast || secondsLeft < kShutdownQuitAtOnceSeconds);
	} else {
		quitNow = decision.fReopen;
	}
	if (quitNow) {
		decision.fAction = EShutdownNoticeAction::kQuit;
		return decision;
	}
	// The action is still kIgnore here, though the user count and time are filled in.
	if (inApplicationQuitting)
		return decision;

	VString text;
	// The text meant for clients goes before the general one; a localized text serves when both
	// are empty.
	if (!values.GetString("client_message", text) || text.IsEmpty())
		(void)values.GetString("message", text);
	if (text.IsEmpty()) {
		if (decision.fShutdownTime.IsNull()) {
			decision.fTextKey = VString("TheServerIsShuttingDown");
		} else {
			values.SetString("shutdown_time", FormatLocalTime(decision.fShutdownTime));
			decision.fTextKey = VString(TextKeyFor(users, sleeping));
			if (users != 1 && sleeping > 0)
				values.SetLong("sleeping_user_count", sleeping);
		}
		(void)LocalizeXliffKey(decision.fTextKey, text);
	} else if (!decision.fShutdownTime.IsNull()) {
		values.SetString("shutdown_time", FormatLocalTime(decision.fShutdownTime));
	}
	text.Format(values);
	decision.fText = text;
	decision.fAction = EShutdownNoticeAction::kShow;
	return decision;
}
