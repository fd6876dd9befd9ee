/*
 * Writes a tab-separated log as two files, one of requests and one describing the processes behind
 * them, joined by a process index. Start opens both and writes their headers. Every later entry
 * goes through BeginLine, which first checks the file sizes and adds a process line for a context
 * not met before. One recursive mutex guards the state, since Start calls Stop, and
 * LogTableAccessState reaches LogMessage, with the lock already held. Free functions name and list
 * the numbered files without needing a logger.
 */
#include "network/requestlog/VRequestLogger.h"

#include "network/client/NetworkTexts.h"
#include "platform/base/ILogger.h"
#include "platform/base/VTask.h"
#include "platform/base/VTime.h"
#include "platform/link/VShellServices.h"

#include <cstdio>
#include <ctime>
#include <filesystem>

#include <pthread.h>
#include <pwd.h>
#include <unistd.h>

using namespace ulmo;

namespace {

std::string LocalTime(const char* inFormat)
{
	time_t now = ::time(nullptr);
	struct tm local {};
	(void)::localtime_r(&now, &local);
	char text[96] = {};
	(void)std::strftime(text, sizeof text, inFormat, &local);
	return text;
}

// A task whose system ID is 0 is shown by its thread handle in hexadecimal instead.
std::string SystemIDText()
{
	sLONG id = VTask::GetCurrent()->GetSystemID();
	if (id != 0)
		return std::to_string(id);
	char text[32];
	std::snprintf(text, sizeof text, "%lx", static_cast<unsigned long>(::pthread_self()));
	return text;
}

std::string ComponentText(OsType inComponent)
{
	if (inComponent == 0)
		inComponent = MakeOsType("INFO");
	std::string text;
	// Starts at the high byte, so the characters come out in reading order: 0x494E464F gives
	// "INFO".
	for (int shift = 24; shift >= 0; shift -= 8)
		text += char((inComponent >> shift) & 0xFF);
	return text;
}

std::string TaskKind()
{
	return VTask::GetCurrent()->GetTaskStyle() == eTaskStylePreemptive ? "p" : "c";
}

std::string MachineName()
{
	// One byte is held back from the zeroed buffer, because gethostname need not terminate a name
	// it cuts short.
	char name[256] = {};
	(void)::gethostname(name, sizeof name - 1);
	return name;
}

std::string LoginName()
{
	struct passwd entry {};
	struct passwd* found = nullptr;
	char buffer[1024];
	// A missing entry is not an error: the call returns 0 and leaves found null, so both are
	// tested. pw_name points into the local buffer and is copied into the returned string.
	if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found)
		return found->pw_name;
	return {};
}

std::string Sequence()
{
	return std::to_string(sLONG(ILogger::GetSequenceNumber()));
}

std::string PathOf(const std::string& inFolder, sLONG inKind, sLONG inNumber)
{
	return (std::filesystem::path(inFolder) / GetRequestLogFileName(inKind, inNumber)).string();
}

// The first line of both files: the log's identifier, this machine and its user.
std::string SessionLine(const std::string& inLogID)
{
	return "Log Session Identifer\t" + inLogID + "\tHostname\t\"" + SanitizePeerText(MachineName()) + "\"\tUser Login Name\t\"" + SanitizePeerText(LoginName()) + "\"\n";
}

} // namespace

// Each tab, CR or LF becomes one space, so foreign text cannot start a new column or line in the
// log.
std::string SanitizePeerText(const std::string& inText)
{
	std::string text = inText;
	for (char& c : text)
		if (c == '\t' || c == '\r' || c == '\n')
			c = ' ';
	return text;
}

VRequestLogger::VRequestLogger(const std::string& inLogsFolder)
	: fFolder(inLogsFolder)
{}

VRequestLogger::~VRequestLogger()
{
	Stop();
}

// Does nothing when the files are already open. Failure is not reported: the logger just stays
// inactive, which GetActiveNumber shows as 0.
void VRequestLogger::Start()
{
	std::lock_guard<std::recursive_mutex> lock(fMutex);
	if (fRequests)
		return;
	std::error_code error;
	std::filesystem::create_directories(fFolder, error);
	// This test decides, not the error from create_directories.
	if (!std::filesystem::is_directory(fFolder, error))
		return;
	VString folder;
	folder.FromUTF8(fFolder);
	fRequests = std::make_unique<VSplitableLogFile>(folder, VString(kRequestsBaseName), fNumber);
	fProcessInfo = std::make_unique<VSplitableLogFile>(folder, VString(kProcessInfoBaseName), fNumber);
	// A limit set while the log was closed takes effect here, before the files open.
	if (fMaxFilesToKeep > 0) {
		fRequests->SetMaxFilesToKeep(fMaxFilesToKeep);
		fProcessInfo->SetMaxFilesToKeep(fMaxFilesToKeep);
	}
	if (fRequests->Open(true, false) != VE_OK || fProcessInfo->Open(true, false) != VE_OK) {
		// Also drops the file that did open, so that afterwards both exist or neither does; Rotate
		// uses both without a test.
		Stop();
		return;
	}
	fActive = true;
	// Each start gets a new identifier, set before the headers because both carry it. It shows
	// which two files belong together.
	fLogID = TextOfUUID(VUUID::Generate());
	WriteRequestsHeader();
	WriteProcessInfoHeader();
	fOpenedMs = VTime::Now().GetStamp();
}

// Can be called at any time, even twice or from a Start that failed halfway, so each file is
// tested by itself.
void VRequestLogger::Stop()
{
	std::lock_guard<std::recursive_mutex> lock(fMutex);
	if (fRequests)
		fRequests->Close();
	if (fProcessInfo)
		fProcessInfo->Close();
	fRequests.reset();
	fProcessInfo.reset();
	fOpenedMs = 0;
	fActive = false;
}

// The log should be stopped first, as SetRequestLogNumber does: Start leaves open files alone, and
// fNumber would then no longer match them.
void VRequestLogger::StartNumbered(sLONG inNumber)
{
	{
		std::lock_guard<std::recursive_mutex> lock(fMutex);
		fNumber = inNumber;
	}
	Start();
}

void VRequestLogger::SetMaxFilesToKeep(sLONG inCount)
{
	std::lock_guard<std::recursive_mutex> lock(fMutex);
	fMaxFilesToKeep = inCount;
	if (fRequests)
		fRequests->SetMaxFilesToKeep(inCount);
	if (fProcessInfo)
		fProcessInfo->SetMaxFilesToKeep(inCount);
}

sLONG VRequestLogger::GetActiveNumber() const
{
	std::lock_guard<std::recursive_mutex> lock(fMutex);
	return fActive ? fNumber : 0;
}

// 0 stops the log, and a positive number stops it and starts again under that number. A negative
// one is ignored, and a running log goes on.
void VRequestLogger::SetRequestLogNumber(sLONG inNumber)
{
	if (inNumber < 0)
		return;
	Stop();
	if (inNumber > 0)
		StartNumbered(inNumber);
}

bool VRequestLogger::IsEnabled() const
{
	std::lock_guard<std::recursive_mutex> lock(fMutex);
	return fEnabled && fActive;
}

void VRequestLogger::WriteRequestsHeader()
{
	std::string head = SessionLine(fLogID);
	head += std::to_string(fNumber) + " nth log opened on " + LocalTime("%A, %B %d, %Y %I:%M:%S %p") + "\n";
	// The column order must match what BeginLine and LogRequest write. Lines from LogMessage have
	// only a text and a value after the index.
	head += "sequence_number\ttime\tsystemID\tcomponent\tprocess_info_index\trequest\tbytes_in\tbytes_out\tduration\ttask_kind\n";
	(void)fRequests->Write(head);
}

void VRequestLogger::WriteProcessInfoHeader()
{
	std::string head = SessionLine(fLogID);
	// These columns must keep the order in which ProcessIndexOf builds its line.
	head += "sequence_number\ttime\tprocess_info_index\tCDBQzBaseContext\tsystemID\tserver_process_id\tremote_process_id\tprocess_name\tcID\tuID\tIP\thost_name\tuser_name";
	head += "\tconnection_uuid\tserver_process_unique_id\n";
	(void)fProcessInfo->Write(head);
}

// A file whose CheckLogSize returns true gets its header again before the next line. The two are
// checked separately, as they grow at different rates.
void VRequestLogger::Rotate()
{
	if (fRequests->CheckLogSize())
		WriteRequestsHeader();
	if (fProcessInfo->CheckLogSize())
		WriteProcessInfoHeader();
}

// Looks the context up by its UUID. The first time, it takes the next index and writes the
// describing line; later calls return the same index and write nothing. Without a context the
// index is -1. The caller must hold fMutex.
sLONG VRequestLogger::ProcessIndexOf(const VRequestLogContext* inContext)
{
	if (!inContext)
		return -1;
	auto found = fProcesses.find(inContext->fUUID);
	if (found != fProcesses.end())
		return found->second;
	sLONG index = ++fProcessCounter;
	fProcesses[inContext->fUUID] = index;
	bool known = inContext->fServerProcessID >= 0;
	std::string line = Sequence() + "\t" + LocalTime("%m/%d/%y, %X") + "\t" + std::to_string(index) + "\t" + TextOfUUID(inContext->fUUID) + "\t";
	line += SystemIDText() + "\t" + std::to_string(inContext->fServerProcessID) + "\t" + std::to_string(inContext->fTaskID) + "\t";
	line += "\"" + SanitizePeerText(inContext->fTaskName) + "\"\t";
	line += std::to_string(inContext->fConnectionID) + "\t" + std::to_string(known ? 0 : -1) + "\t" + SanitizePeerText(inContext->fIP) + "\t";
	line += "\"" + SanitizePeerText(inContext->fHostName) + "\"\t\"" + SanitizePeerText(inContext->fUserName) + "\"\t";
	// A null UUID leaves the column empty; the tab that follows is written either way, so the last
	// column keeps its place.
	if (!inContext->fConnectionUUID.IsNullUUID())
		line += TextOfUUID(inContext->fConnectionUUID);
	line += "\t" + std::to_string(inContext->fServerProcessUniqueID) + "\n";
	(void)fProcessInfo->Write(line);
	return index;
}

std::string VRequestLogger::BeginLine(OsType inComponent, const VRequestLogContext* inContext)
{
	// Must come first, so that a new header stands above both the process line and the line being
	// built.
	Rotate();
	sLONG index = ProcessIndexOf(inContext);
	return Sequence() + "\t" + LocalTime("%m/%d/%y, %X") + "\t" + SystemIDText() + "\t'" + ComponentText(inComponent) + "'\t" + std::to_string(index) + "\t";
}

void VRequestLogger::LogRequest(OsType inComponent, const VRequestLogContext* inContext, sLONG inRequest, sLONG inBytesIn, sLONG inBytesOut, sLONG inDuration)
{
	std::lock_guard<std::recursive_mutex> lock(fMutex);
	if (!fActive)
		return;
	std::string line = BeginLine(inComponent, inContext);
	line += std::to_string(inRequest) + "\t" + std::to_string(inBytesIn) + "\t" + std::to_string(inBytesOut) + "\t" + std::to_string(inDuration) + "\t" + TaskKind() + "\n";
	(void)fRequests->Write(line);
	// Both are flushed, because BeginLine may just have written the process line that this
	// request's index points to.
	fRequests->Flush();
	fProcessInfo->Flush();
}

void VRequestLogger::LogMessage(OsType inComponent, const VRequestLogContext* inContext, const std::string& inText, sLONG inValue)
{
	std::lock_guard<std::recursive_mutex> lock(fMutex);
	if (!fActive)
		return;
	std::string line = BeginLine(inComponent, inContext);
	// inText goes in as it is, so the caller must keep tabs and line ends out of it or use
	// LogString with inSanitize.
	line += inText + "\t" + std::to_string(inValue) + "\n";
	(void)fRequests->Write(line);
}

void VRequestLogger::LogString(OsType inComponent, const VRequestLogContext* inContext, const VString& inMessage, sLONG inValue, bool inSanitize)
{
	std::string text = inMessage.ToUTF8();
	if (inSanitize) {
		std::string clean;
		clean.reserve(text.size());
		// A tab becomes one space and a CR LF pair two, which keeps the length: "a\tb\r\nc" turns
		// into "a b  c". A CR or LF standing alone is kept, unlike in SanitizePeerText.
		for (size_t i = 0; i < text.size(); ++i) {
			if (text[i] == '\t') {
				clean += ' ';
			} else if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
				clean += "  ";
				++i;
			} else {
				clean += text[i];
			}
		}
		text.swap(clean);
	}
	LogMessage(inComponent, inContext, text, inValue);
}

void VRequestLogger::LogTableAccessState(const uBYTE* inFlags, size_t inByteCount, sLONG inTableCount, const VRequestLogContext* inContext)
{
	if (!inContext || !IsEnabled() || inByteCount == 0)
		return;
	std::lock_guard<std::recursive_mutex> lock(fMutex);
	// The log may have been stopped between IsEnabled, which releases the lock, and this point.
	if (!fActive)
		return;
	std::string message = "ROS-";
	for (sLONG slot = 0; slot < inTableCount; ++slot) {
		size_t byte = size_t(slot) / 8;
		if (byte >= inByteCount)
			message += '?';
		else
			message += (inFlags[byte] >> (slot % 8)) & 1 ? 'r' : 'w';
	}
	VString text;
	text.FromUTF8(message);
	LogString(0, inContext, text, 0, false);
}

// Kind 0 is the requests file and 1 the process file; any other gives an empty name. Number 3
// makes the ending "_3.txt".
std::string GetRequestLogFileName(sLONG inKind, sLONG inNumber)
{
	const char* base = inKind == 0 ? VRequestLogger::kRequestsBaseName : inKind == 1 ? VRequestLogger::kProcessInfoBaseName : nullptr;
	if (!base)
		return {};
	char name[96];
	std::snprintf(name, sizeof name, "%s_%ld.txt", base, long(inNumber));
	return name;
}

std::vector<std::string> ListRequestLogFiles(const std::string& inLogsFolder, sLONG inNumber)
{
	std::vector<std::string> files;
	std::error_code error;
	std::string processInfo = PathOf(inLogsFolder, 1, inNumber);
	if (!std::filesystem::is_regular_file(processInfo, error))
		return files;
	files.push_back(processInfo);
	// Returns a new empty list, dropping the process file already added: without its first
	// requests file the set is of no use.
	if (!std::filesystem::is_regular_file(PathOf(inLogsFolder, 0, inNumber), error))
		return {};
	// Stops at the first gap. With requests files 3, 4 and 6, a list from 3 holds process file 3
	// and requests files 3 and 4.
	for (sLONG number = inNumber; std::filesystem::is_regular_file(PathOf(inLogsFolder, 0, number), error); ++number)
		files.push_back(PathOf(inLogsFolder, 0, number));
	return files;
}

void VRequestLogger::ListLogFiles(std::vector<std::string>& outFiles, sLONG inFirst) const
{
	outFiles = ListRequestLogFiles(fFolder, inFirst);
}

bool VRequestLogger::RevealLogsFolder() const
{
	std::error_code error;
	if (fFolder.empty() || !std::filesystem::is_directory(fFolder, error))
		return false;
	return ShellOpen(fFolder) == 0;
}

// Needs both files, the same condition under which ListRequestLogFiles returns a list that is not
// empty.
bool VRequestLogger::HasLogFiles(sLONG inNumber) const
{
	std::error_code error;
	return std::filesystem::is_regular_file(PathOf(fFolder, 0, inNumber), error) && std::filesystem::is_regular_file(PathOf(fFolder, 1, inNumber), error);
}
