#pragma once

// The administration actions by number, as the window, the action entry and the monitor
// request name them, and the results the action entry answers: 0, or a component's signature
// in the high 32 bits and its error number in the low ones.

#include "monitor/model/MonitorErrors.h"
#include "platform/base/VTypes.h"

enum EMonitorAction : ulmo::sLONG {
	kActionPublishStartStop = 1,
	kActionHTTPStartStop = 2,
	kActionWebStartStop = 3,
	kActionSOAPStartStop = 4,
	kActionHTTPClearCache = 5,
	kActionSQLStartStop = 6,
	kActionVerifyRecords = 7,
	kActionVerifyApplication = 8,
	kActionCompactRecords = 9,
	kActionBackupRecords = 10,
	kActionRestartServer = 11,
	// Answered by the action entry itself: the description of the newest log of a kind, and
	// the list of the request logs.
	kActionDescribeVerifyLog = 22,
	kActionGetVerifyLog = 23,
	kActionDescribeCompactLog = 24,
	kActionGetCompactLog = 25,
	kActionRequestLogStartStop = 26,
	kActionGetRequestLog = 27,
	kActionListRequestLogs = 28,
	kActionUsersMessage = 30,
	kActionUsersDisconnect = 31,
	kActionProcessKill = 32,
	kActionProcessPause = 33,
	kActionProcessRun = 34,
	kActionProcessDebug = 35,
	kLastMonitorAction = 35,
};

// The maintenance actions of which only one runs at a time.
constexpr bool IsExclusiveMonitorAction(ulmo::sLONG inAction)
{
	return inAction >= kActionVerifyRecords && inAction <= kActionRestartServer;
}

constexpr ulmo::sLONG8 MakeMonitorResult(ulmo::OsType inComponent, ulmo::sLONG inNumber)
{
	return ulmo::sLONG8((ulmo::uLONG8(inComponent) << 32) | ulmo::uLONG(inNumber));
}

constexpr ulmo::sLONG8 kMonitorErrVerifyRunning = MakeMonitorResult(kCOMPONENT_MONITOR, 2);
constexpr ulmo::sLONG8 kMonitorErrCompactRunning = MakeMonitorResult(kCOMPONENT_MONITOR, 3);
constexpr ulmo::sLONG8 kMonitorErrBackupRunning = MakeMonitorResult(kCOMPONENT_MONITOR, 4);
constexpr ulmo::sLONG8 kMonitorErrRestartRunning = MakeMonitorResult(kCOMPONENT_MONITOR, 5);
constexpr ulmo::sLONG8 kMonitorErrInvalidRequest = MakeMonitorResult(ulmo::kCOMPONENT_ULMO, 3);
constexpr ulmo::sLONG8 kMonitorErrFileNotFound = MakeMonitorResult(ulmo::kCOMPONENT_ULMO, 600);

// The refusal a running exclusive action gives another one; 0 for a code that is not one.
constexpr ulmo::sLONG8 RefusalOfRunningAction(ulmo::sLONG inRunning)
{
	switch (inRunning) {
	case kActionVerifyRecords:
	case kActionVerifyApplication: return kMonitorErrVerifyRunning;
	case kActionCompactRecords: return kMonitorErrCompactRunning;
	case kActionBackupRecords: return kMonitorErrBackupRunning;
	case kActionRestartServer: return kMonitorErrRestartRunning;
	default: return 0;
	}
}
