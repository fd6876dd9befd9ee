#include "platform/win/VNotification.h"

#include "platform/base/RuntimeModules.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>

namespace ulmo {

namespace {

std::atomic<int64_t> sSentNotifications{ 0 };
std::atomic<int64_t> sUnsentNotifications{ 0 };

} // namespace

int32_t NotificationExpiryMs(int64_t inSeconds)
{
	const int64_t limit = int64_t(INT32_MAX) / 1000;
	return inSeconds > limit ? INT32_MAX : int32_t(std::max<int64_t>(inSeconds, 0) * 1000);
}

ENotificationResult ShowDesktopNotification(const VString& inTitle, const VString& inMessage, int32_t inExpiryMs, VString* outWhy)
{
	std::string why;
	ENotificationResult result = ENotificationResult::kNoBus;
	const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
	if (!address || !*address)
		why = "no session bus";
	else if (auto entry = reinterpret_cast<NotifyEntry>(LoadRuntimeModuleEntry(kNotifyModuleName, kNotifyEntry, why))) {
		char reason[512] = { 0 };
		result = entry(address, "Qz", inTitle.ToUTF8().c_str(), inMessage.ToUTF8().c_str(), inExpiryMs, reason, sizeof(reason)) == 0 ? ENotificationResult::kSent
																																: ENotificationResult::kNoBus;
		why = reason;
	} else
		result = ENotificationResult::kNoModule;
	(result == ENotificationResult::kSent ? sSentNotifications : sUnsentNotifications).fetch_add(1);
	if (outWhy)
		outWhy->FromUTF8(why);
	return result;
}

int64_t CountSentNotifications() { return sSentNotifications.load(); }
int64_t CountUnsentNotifications() { return sUnsentNotifications.load(); }

} // namespace ulmo
