// Desktop notifications: the expiry in milliseconds held within 32 bits, and a notification
// that finds no session bus (none named, or one that cannot be reached) counted as not sent.

#include "platform/win/VNotification.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

using namespace ulmo;

TEST(Notification, ExpiryIsInMillisecondsWithinThirtyTwoBits)
{
	const struct {
		int64_t fSeconds;
		int32_t fMs;
	} kCases[] = { { 0, 0 }, { 5, 5000 }, { 999999, 999999000 }, { -3, 0 }, { 2147483, 2147483000 }, { 2147484, INT32_MAX }, { INT64_MAX, INT32_MAX } };
	for (const auto& test : kCases)
		EXPECT_EQ(NotificationExpiryMs(test.fSeconds), test.fMs) << test.fSeconds;
}

TEST(Notification, WithoutABusItIsOnlyCounted)
{
	const char* kept = std::getenv("DBUS_SESSION_BUS_ADDRESS");
	const std::string saved = kept ? kept : "";
	for (const char* address : { "", "unix:path=/nonexistent/qz-test-bus" }) {
		if (*address)
			setenv("DBUS_SESSION_BUS_ADDRESS", address, 1);
		else
			unsetenv("DBUS_SESSION_BUS_ADDRESS");
		const int64_t sent = CountSentNotifications();
		const int64_t unsent = CountUnsentNotifications();
		VString why;
		EXPECT_EQ(ShowDesktopNotification(VString("Title"), VString("Message"), 5000, &why), ENotificationResult::kNoBus) << address << ": " << why.ToUTF8();
		EXPECT_FALSE(why.IsEmpty()) << address;
		EXPECT_EQ(CountUnsentNotifications(), unsent + 1) << address;
		EXPECT_EQ(CountSentNotifications(), sent) << address;
	}
	if (kept)
		setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
	else
		unsetenv("DBUS_SESSION_BUS_ADDRESS");
}
