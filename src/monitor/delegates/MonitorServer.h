#pragma once

// What the local delegate does to the server this program runs: its publication, its users,
// its restart and its request log. The server's program installs one in the monitor (a
// program that serves no clients has none, and those actions do nothing).

#include "platform/base/VString.h"
#include "platform/base/VTime.h"
#include "platform/base/VTypes.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class VRequestLogger;
namespace ulmo {
class VUUID;
class VValueBag;
}

// A log file as the request log list and a log's description give it.
struct VMonitorLogFile {
	std::string fPath;
	ulmo::sLONG8 fSize = 0;
	ulmo::VTime fModified;
};

// The size and modification time of each file; the missing ones left out.
std::vector<VMonitorLogFile> DescribeLogFiles(const std::vector<std::string>& inPaths);

class IMonitorServer {
public:
	virtual ulmo::sLONG GetPort() const = 0;
	// Whether the server accepts new connections.
	virtual bool IsPublishing() const = 0;
	// Starting reports its own error when the port cannot be opened again.
	virtual void StartPublishing() = 0;
	virtual void StopPublishing() = 0;
	// A server message to the user of that UUID; false when no such user is connected.
	virtual bool SendUserMessage(const ulmo::VUUID& inUser, const ulmo::VValueBag& inMessage) = 0;
	virtual bool IsUserConnected(const ulmo::VUUID& inUser) const = 0;
	virtual void DisconnectUser(const ulmo::VUUID& inUser) = 0;
	// Whether the task waits for its client's connection, which the server postponed, to come
	// back.
	virtual bool IsTaskAwaitingResume(ulmo::sLONG inTaskID) const = 0;
	// Shuts down after telling and disconnecting the users, then opens again: on the data file
	// inMakeDataFile gives once the database has closed (none, or an empty path: the same
	// one). No timeout: once the users have left.
	virtual void RequestRestart(const std::optional<ulmo::VString>& inMessage, std::optional<ulmo::sLONG> inTimeoutSeconds, std::function<std::string()> inMakeDataFile) = 0;
	// Whether a shutdown is under way (a restart asked and not cancelled).
	virtual bool IsShuttingDown() const = 0;
	virtual bool IsRequestLogging() const = 0;
	virtual void SetRequestLogging(bool inOn) = 0;
	// How long the request log has been logging, in milliseconds; 0 while it is off.
	virtual ulmo::sLONG8 GetRequestLogMilliseconds() const = 0;
	// The database's request logger; null when it has none.
	virtual VRequestLogger* GetRequestLogger() const = 0;

protected:
	~IMonitorServer() = default;
};
