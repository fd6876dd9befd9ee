// 910: a notification shown by the desktop, with a title, a message and how long it stays (in
// seconds; 999999 when not given). Without a session bus it is only counted. The success flag
// is set whatever happened.

#include "language/commands/CommandBodies.h"
#include "language/registry/CommandRows.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"

#include "platform/win/VNotification.h"

using namespace ulmo;

namespace {

constexpr int32_t kDefaultNotificationSeconds = 999999;

void NotificationShow(CommandCallBlock& ioBlock)
{
	VString title, message;
	(void)GetParamString(ioBlock, 1, title);
	(void)GetParamString(ioBlock, 2, message);
	int32_t seconds = kDefaultNotificationSeconds;
	if (ioBlock.count >= 3)
		seconds = GetParamLong(ioBlock, 3);
	if (HasPendingLanguageError(ioBlock))
		return;
	(void)ShowDesktopNotification(title, message, NotificationExpiryMs(seconds));
	SetSuccessFlag(ioBlock, 1);
}

} // namespace

const CommandRow kNotificationRows[] = {
	{ 910, &NotificationShow, 0 },
};

QZ_REGISTER_COMMAND_ROWS(NotificationCommands, kNotificationRows);
