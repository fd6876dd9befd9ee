#pragma once

// What a client does with a server's shutdown notice ("server_shutdown" bags: "canceled",
// "user_count", "sleeping_user_count", "last_user_uuid", "last_user_is_alone",
// "shutdown_now", "shutdown_time", "message", "client_message"): withdraw the notice shown,
// show it with its text and time, or quit (reopening the database when this client is the
// last, alone user).

#include "platform/base/VString.h"
#include "platform/base/VTime.h"
#include "platform/base/VUUID.h"
#include "platform/base/VValueBag.h"

enum class EShutdownNoticeAction {
	kWithdraw, // "canceled": the notice shown goes
	kShow,     // shown with its text, time and user count
	kQuit,     // the application quits now
	kIgnore    // nothing to do (a "shutdown_now" not meant for this client)
};

struct VShutdownNoticeDecision {
	EShutdownNoticeAction fAction = EShutdownNoticeAction::kIgnore;
	// The start-up parameters are taken: the application opens the database again after it quit.
	bool fReopen = false;
	// kShow: the text with the notice's values put in, the shutdown time in local time (null
	// when the notice gives none) and the user count.
	ulmo::VString fTextKey;
	ulmo::VString fText;
	ulmo::VTime fShutdownTime;
	ulmo::sLONG fUserCount = 0;
};

// Fewer seconds than this left: the client quits at once.
inline constexpr ulmo::sLONG8 kShutdownQuitAtOnceSeconds = 3;

// inServerClockOffsetMs is the server's clock minus this one's; the time in the text is
// formatted by the current task's international settings.
VShutdownNoticeDecision DecideShutdownNotice(const ulmo::VValueBag& inNotice, const ulmo::VUUID& inClientUUID, ulmo::sLONG8 inServerClockOffsetMs, const ulmo::VTime& inNow,
	bool inApplicationQuitting);
