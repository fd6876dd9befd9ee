#pragma once

// One scheduled shutdown of the server: when it stops (or "when the users have left"), when
// the next notice to the clients is due, the messages, whether the server restarts (and with
// which data file), and the user who asked and may stay to the end. An agent never changes:
// each step of the schedule gives the one that replaces it.

#include "platform/base/VRefCountable.h"
#include "platform/base/VTypes.h"
#include "platform/base/VUUID.h"

#include <functional>
#include <optional>
#include <string>

class VQzServer;
namespace ulmo {
class VValueBag;
}

// What the server does once the schedule ends: quit, or reopen (with another data file).
struct VServerRestart {
	std::string fNewDataFile;
	// Run once the database has closed, before it opens again: the data file to open then
	// (empty: the one it had). A compaction writes its copy here, when nobody can write.
	std::function<std::string()> fMakeDataFile;
};

class VShutdownAgent : public ulmo::IRefCountable {
public:
	// Notices are due this often, or each second while a last user is named.
	static constexpr ulmo::sLONG8 kNoticeIntervalMs = 10000;
	static constexpr ulmo::sLONG8 kLastUserNoticeIntervalMs = 1000;

	// Times are milliseconds of the server's clock; a shutdown time of 0: when the users left.
	VShutdownAgent(ulmo::sLONG8 inShutdownTime, ulmo::sLONG8 inNextNoticeTime, std::optional<std::string> inMessage, std::optional<std::string> inClientMessage,
		std::optional<VServerRestart> inRestart, const ulmo::VUUID& inLastUser, bool inAnnounce);

	// The first agent of a request: its first notice is due at once, and it is broadcast.
	static ulmo::VRefPtr<VShutdownAgent> CreateShutdownAgent(VQzServer& ioServer, ulmo::sLONG8 inNow, ulmo::sLONG8 inShutdownTime, std::optional<std::string> inMessage, std::optional<std::string> inClientMessage,
		std::optional<VServerRestart> inRestart, const ulmo::VUUID& inLastUser);
	// The same shutdown with new times; inAnnounce: the shutdown-now notice is still owed.
	ulmo::VRefPtr<VShutdownAgent> Renew(ulmo::sLONG8 inShutdownTime, ulmo::sLONG8 inNextNoticeTime, bool inAnnounce) const;

	void MakeNoticeBag(VQzServer& inServer, ulmo::VValueBag& outBag) const;
	void MakeShutdownNowBag(VQzServer& inServer, ulmo::VValueBag& outBag) const;
	static void MakeCancelledBag(ulmo::VValueBag& outBag);
	void SendShutdownNow(VQzServer& ioServer) const;
	static void SendCancelled(VQzServer& ioServer);

	// One step: the agent that replaces this one (this one itself to keep it), or null when the
	// schedule ended (the server then quits or restarts, or the operator cancelled).
	ulmo::VRefPtr<VShutdownAgent> Step(VQzServer& ioServer, ulmo::sLONG8 inNow);

	ulmo::sLONG8 GetShutdownTime() const { return fShutdownTime; }
	ulmo::sLONG8 GetNextNoticeTime() const { return fNextNoticeTime; }
	const std::optional<std::string>& GetMessage() const { return fMessage; }
	const std::optional<std::string>& GetClientMessage() const { return fClientMessage; }
	const std::optional<VServerRestart>& GetRestart() const { return fRestart; }
	const ulmo::VUUID& GetLastUser() const { return fLastUser; }
	bool HasLastUser() const { return !fLastUser.IsNullUUID(); }
	bool IsAnnouncing() const { return fAnnounce; }

private:
	ulmo::sLONG8 NoticeInterval() const { return HasLastUser() ? kLastUserNoticeIntervalMs : kNoticeIntervalMs; }
	// The text the server shows while it waits.
	std::string MakeProgressText(VQzServer& inServer, ulmo::sLONG8 inUserCount) const;

	const ulmo::sLONG8 fShutdownTime;
	const ulmo::sLONG8 fNextNoticeTime;
	const std::optional<std::string> fMessage;
	const std::optional<std::string> fClientMessage;
	const std::optional<VServerRestart> fRestart;
	const ulmo::VUUID fLastUser;
	const bool fAnnounce;
};
