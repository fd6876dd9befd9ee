#pragma once

// Notifications shown by the desktop: org.freedesktop.Notifications.Notify sent on the
// session's D-Bus by a module the runtime library loads from its own folder at the first
// notification (programs that show none do not map libdbus). Without a session bus the
// notification is only counted.

#include "platform/base/VString.h"

#include <cstdint>

namespace ulmo {

// The module's entry: sends Notify with the application name, the title, the message and the
// expiry (milliseconds) on the bus at inAddress. 0 sent, 1 no bus could be reached; a reason
// goes into outWhy.
using NotifyEntry = int (*)(const char* inAddress, const char* inApplication, const char* inTitle, const char* inMessage, int32_t inExpiryMs, char* outWhy,
	unsigned long inWhySize);
inline constexpr const char* kNotifyModuleName = "libqznotify.so";
inline constexpr const char* kNotifyEntry = "QzNotify";

enum class ENotificationResult { kSent, kNoBus, kNoModule };

// The expiry of a notification shown for inSeconds: seconds times 1000, held within 0 and the
// largest 32-bit count.
int32_t NotificationExpiryMs(int64_t inSeconds);

// Sent on the session bus ($DBUS_SESSION_BUS_ADDRESS: none set, no bus is looked for); one
// that is not sent is counted.
ENotificationResult ShowDesktopNotification(const VString& inTitle, const VString& inMessage, int32_t inExpiryMs, VString* outWhy = nullptr);
// The notifications sent and those counted without a bus, since the process started.
int64_t CountSentNotifications();
int64_t CountUnsentNotifications();

} // namespace ulmo
