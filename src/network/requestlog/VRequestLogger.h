#pragma once

// The request log: the client/server requests of a served database written to tab-separated
// text files in its "Logs" folder. The requests file has one line a request or message, the
// process-info file one line for each client process, written before the first line of its
// requests. Both are splittable files numbered from the log's number N:
// "QzRequestsLog_N.txt" and "QzRequestsLog_ProcessInfo_N.txt". Off until started.

#include "database/application/RequestLogControl.h"
#include "platform/base/VSplitableLogFile.h"
#include "platform/base/VString.h"
#include "platform/base/VTypes.h"
#include "platform/base/VUUID.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// What the log knows of the process a request runs for.
struct VRequestLogContext {
	ulmo::VUUID fUUID{ false };
	ulmo::sLONG fTaskID = 0;
	std::string fTaskName;
	std::string fUserName;
	std::string fHostName;
	bool fIsRemote = false;
	// The server process serving the client, and its client connection.
	ulmo::sLONG fServerProcessID = -1;
	ulmo::sLONG fServerProcessUniqueID = -1;
	ulmo::sLONG fConnectionID = -1;
	std::string fIP;
	ulmo::VUUID fConnectionUUID{ false };
};

class IRequestLogger {
public:
	// inText is written as it is.
	virtual void LogMessage(ulmo::OsType inComponent, const VRequestLogContext* inContext, const std::string& inText, ulmo::sLONG inValue) = 0;
	// With inSanitize a TAB becomes a space and CR LF two spaces.
	virtual void LogString(ulmo::OsType inComponent, const VRequestLogContext* inContext, const ulmo::VString& inMessage, ulmo::sLONG inValue, bool inSanitize) = 0;
	virtual void LogRequest(ulmo::OsType inComponent, const VRequestLogContext* inContext, ulmo::sLONG inRequest, ulmo::sLONG inBytesIn, ulmo::sLONG inBytesOut, ulmo::sLONG inDuration) = 0;
	virtual bool IsEnabled() const = 0;

protected:
	~IRequestLogger() = default;
};

class VRequestLogger final : public IRequestLogger, public IRequestLogControl {
public:
	static constexpr char kRequestsBaseName[] = "QzRequestsLog";
	static constexpr char kProcessInfoBaseName[] = "QzRequestsLog_ProcessInfo";

	// inLogsFolder: the "Logs" folder beside the database, made at the start when missing.
	explicit VRequestLogger(const std::string& inLogsFolder);
	~VRequestLogger();

	void Start();
	void Stop();
	// N for the next start, then the start (nothing more when the log runs already).
	void StartNumbered(ulmo::sLONG inNumber);
	void SetMaxFilesToKeep(ulmo::sLONG inCount);
	// 0 while the log is off.
	ulmo::sLONG GetActiveNumber() const;
	void SetRequestLogNumber(ulmo::sLONG inNumber) override;
	ulmo::sLONG GetRequestLogNumber() const override { return GetActiveNumber(); }
	// The files of the log numbered inFirst in this logger's folder, replacing outFiles: see
	// ListRequestLogFiles.
	void ListLogFiles(std::vector<std::string>& outFiles, ulmo::sLONG inFirst) const;
	// Both files of the number are in the folder.
	bool HasLogFiles(ulmo::sLONG inNumber) const;
	// The desktop's file manager opens the logs folder; false when the folder is not there or
	// nothing could open it.
	bool RevealLogsFolder() const;

	void LogMessage(ulmo::OsType inComponent, const VRequestLogContext* inContext, const std::string& inText, ulmo::sLONG inValue) override;
	void LogString(ulmo::OsType inComponent, const VRequestLogContext* inContext, const ulmo::VString& inMessage, ulmo::sLONG inValue, bool inSanitize) override;
	void LogRequest(ulmo::OsType inComponent, const VRequestLogContext* inContext, ulmo::sLONG inRequest, ulmo::sLONG inBytesIn, ulmo::sLONG inBytesOut, ulmo::sLONG inDuration) override;
	bool IsEnabled() const override;

	// "ROS-" and a letter a table slot: 'r' for a set bit (least significant first), 'w' for a
	// clear one, '?' past the flags.
	void LogTableAccessState(const ulmo::uBYTE* inFlags, size_t inByteCount, ulmo::sLONG inTableCount, const VRequestLogContext* inContext);

private:
	void WriteRequestsHeader();
	void WriteProcessInfoHeader();
	void Rotate();
	// -1 for no context; a new context's process line is written first.
	ulmo::sLONG ProcessIndexOf(const VRequestLogContext* inContext);
	// The rotation, the context's process line when it is new, then the columns every line of
	// the requests file begins with, up to its process index and the TAB after it.
	std::string BeginLine(ulmo::OsType inComponent, const VRequestLogContext* inContext);

	const std::string fFolder;
	const bool fEnabled = true;
	bool fActive = false;
	ulmo::sLONG fNumber = 1;
	mutable std::recursive_mutex fMutex;
	std::unique_ptr<ulmo::VSplitableLogFile> fRequests;
	std::unique_ptr<ulmo::VSplitableLogFile> fProcessInfo;
	ulmo::sLONG fProcessCounter = 0;
	std::string fLogID;
	ulmo::sLONG8 fOpenedMs = 0;
	// The index of each process described, kept across stops and starts.
	std::map<ulmo::VUUID, ulmo::sLONG> fProcesses;
	ulmo::sLONG fMaxFilesToKeep = 0;
};

// Kind 0 the requests file, 1 the process-info file; empty for another kind.
std::string GetRequestLogFileName(ulmo::sLONG inKind, ulmo::sLONG inNumber);
// The process-info file of the number, then its requests files (the number's and those that
// follow): empty when either of the number's two files is missing.
std::vector<std::string> ListRequestLogFiles(const std::string& inLogsFolder, ulmo::sLONG inNumber);
// A text a peer chose, fit for one column: TAB, CR and LF become spaces.
std::string SanitizePeerText(const std::string& inText);
