/*
 * Runs PHP scripts and functions over FastCGI for a language context and keeps the output, headers
 * and errors of the last call. A request goes from Run to Execute, which prepares php.ini, finds
 * an interpreter, fills in the parameters, sends them and lets DecodeResult split the reply. PHP
 * starts in a bootstrap script, which learns the user's script and function from the parameters. A
 * process-wide registry under one lock lists the live call objects, so that running calls can be
 * found and interpreters stopped. Clients come from a shared pool, or belong to the call object
 * when the interpreter is external.
 */
#include "web/php/VCallScriptPHP.h"

#include "database/application/VQzDatabase.h"
#include "language/commands/CommandBodies.h"
#include "language/context/VDBLanguageContext.h"
#include "language/registry/CommandCallBlock.h"
#include "platform/base/VErrorCodes.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VFile.h"
#include "platform/base/VString.h"
#include "platform/link/VEnvironmentVariables.h"
#include "resources/SpecialFolders.h"
#include "runtime/tasks/VQzTask.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ulmo;

namespace {

constexpr sLONG kPHPFolderKind = 46;
constexpr sLONG kDatabaseFolderKind = 5;
constexpr sLONG kResourcesFolderKind = 40;
constexpr const char* kBootstrapName = "_Qz_Execute_PHP.php";
constexpr const char* kErrorPrefix = "X-QzPHP-Error-";
constexpr const char* kFunctionResultHeader = "X-Qz-FunctionResult";
constexpr const char* kInterpreterErrorField = "X-QzPHP-Error-php-interpreter";
constexpr size_t kHeaderColonWindow = 150;

// The registry of live call objects and what goes with it; the pool lock comes after it.
struct Registry {
	VCriticalSection fLock;
	// Plain pointers: the constructor adds an object and the destructor removes it, both under
	// fLock, so an entry may be used only while the lock is held.
	std::vector<VCallScriptPHP*> fCalls;
	bool fQuitting = false;
	bool fPhpIniPrepared = false;
	VString fBootstrapPath;
	bool fBootstrapKnown = false;
};

Registry& TheRegistry()
{
	// Allocated once and never deleted, so it still exists for call objects destroyed while the
	// process exits.
	static auto* sRegistry = new Registry;
	return *sRegistry;
}

uint16_t NextRequestID()
{
	static std::mutex sLock;
	static uint16_t sCounter = 0;
	std::lock_guard<std::mutex> lock(sLock);
	// Runs from 1 to 65535 and then back to 1. It skips 0, which FastCGI keeps for management
	// records.
	sCounter = sCounter == 65535 ? 1 : uint16_t(sCounter + 1);
	return sCounter;
}

VString FolderPath(const ISpecialFolderDatabase* inDatabase, sLONG inKind, bool inCreate)
{
	VString path;
	GetSpecialFolderPath(inDatabase, path, inKind, inCreate, FPS_POSIX);
	std::string text = path.ToUTF8();
	// Callers append "/name" themselves, so "/a/b//" becomes "/a/b"; a lone "/" is kept.
	while (text.size() > 1 && text.back() == '/')
		text.pop_back();
	path.FromUTF8(text);
	return path;
}

bool IsFile(const std::string& inPath)
{
	struct stat info {};
	return !inPath.empty() && ::stat(inPath.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool ReadFile(const std::string& inPath, std::string& outBytes)
{
	int fd = ::open(inPath.c_str(), O_RDONLY | O_CLOEXEC);
	if (fd < 0)
		return false;
	outBytes.clear();
	char buffer[8192];
	ssize_t count = 0;
	while ((count = ::read(fd, buffer, sizeof(buffer))) > 0)
		outBytes.append(buffer, size_t(count));
	::close(fd);
	// The last count is 0 at the end of the file and negative after a read error, so an empty file
	// succeeds, while a failure may leave part of the bytes in outBytes.
	return count == 0;
}

bool WriteFile(const std::string& inPath, const std::string& inBytes)
{
	int fd = ::open(inPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
	if (fd < 0)
		return false;
	bool written = ::write(fd, inBytes.data(), inBytes.size()) == ssize_t(inBytes.size());
	::fsync(fd);
	::close(fd);
	return written;
}

std::string Lower(std::string inText)
{
	for (char& c : inText)
		c = char(std::tolower(static_cast<unsigned char>(c)));
	return inText;
}

void ReplaceAllNoCase(std::string& ioText, const std::string& inFrom, const std::string& inTo)
{
	std::string lower = Lower(ioText), from = Lower(inFrom);
	std::string result;
	size_t at = 0;
	// The search runs on the lowered copy and the copying on the original, so untouched text keeps
	// its case; lowering byte by byte keeps the offsets equal. Replacements are not searched
	// again, so inTo may contain inFrom, as it does for php.ini. inFrom must not be empty, or the
	// search would not advance.
	for (size_t found = lower.find(from); found != std::string::npos; found = lower.find(from, at)) {
		result.append(ioText, at, found - at);
		result += inTo;
		at = found + from.size();
	}
	result.append(ioText, at, std::string::npos);
	ioText = std::move(result);
}

// Whether the line stands at the start of a line of the text (after spaces and tabs only);
// the very start of the file does not count.
bool HasLineAtLineStart(const std::string& inText, const std::string& inLine)
{
	std::string lower = Lower(inText), line = Lower(inLine);
	for (size_t found = lower.find(line); found != std::string::npos; found = lower.find(line, found + 1)) {
		size_t before = found;
		while (before > 0 && (lower[before - 1] == ' ' || lower[before - 1] == '\t'))
			--before;
		if (before > 0 && (lower[before - 1] == '\r' || lower[before - 1] == '\n'))
			return true;
	}
	return false;
}

bool IsHeaderNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == ',' || c == '~'; }

bool DecodeBase64(const std::string& inText, std::string& outBytes)
{
	VString text;
	text.FromUTF8(inText);
	std::vector<uBYTE> bytes;
	if (!text.DecodeBase64(bytes))
		return false;
	outBytes.assign(bytes.begin(), bytes.end());
	return true;
}

// "localhost/a%20b" or "/a%20b" of a file URL as "/a b".
std::string URLPathToNative(std::string inPath)
{
	if (inPath.compare(0, 9, "localhost") == 0)
		inPath.erase(0, 9);
	std::string path;
	for (size_t i = 0; i < inPath.size(); ++i) {
		// A % without two hex digits after it is kept as an ordinary character.
		if (inPath[i] == '%' && i + 2 < inPath.size() && std::isxdigit(static_cast<unsigned char>(inPath[i + 1])) && std::isxdigit(static_cast<unsigned char>(inPath[i + 2]))) {
			path += char(std::stoi(inPath.substr(i + 1, 2), nullptr, 16));
			i += 2;
		} else {
			path += inPath[i];
		}
	}
	return path;
}

} // namespace

VString GetPHPFolderPath() { return FolderPath(nullptr, kPHPFolderKind, false); }

VString GetBootstrapScriptPath(bool inRefresh)
{
	Registry& registry = TheRegistry();
	StLocker<VCriticalSection> lock(&registry.fLock);
	// An empty cached path counts as unknown, so a missing bootstrap is looked for again on the
	// next request, while one that was found is kept until a refresh.
	if (inRefresh || !registry.fBootstrapKnown || registry.fBootstrapPath.IsEmpty()) {
		VString folder = GetPHPFolderPath();
		std::string path = folder.IsEmpty() ? std::string() : folder.ToUTF8() + "/" + kBootstrapName;
		registry.fBootstrapPath.Clear();
		if (IsFile(path))
			registry.fBootstrapPath.FromUTF8(path);
		registry.fBootstrapKnown = true;
	}
	return registry.fBootstrapPath;
}

// Has the bootstrap call phpversion. The interpreter passes only if the request succeeds,
// something was printed and the error stream stayed empty.
bool ProbeInterpreter(VFastCGI& ioClient)
{
	ioClient.BeginRequest(NextRequestID(), VFastCGI::kRoleResponder);
	ioClient.SetExtraParam("PATH_TRANSLATED", GetBootstrapScriptPath(false).ToUTF8());
	ioClient.SetExtraParam("SCRIPT_FILENAME", GetBootstrapScriptPath(false).ToUTF8());
	ioClient.SetExtraParam("_Qz_ScriptPath", "php_command");
	ioClient.SetExtraParam("_Qz_Process", "123456");
	ioClient.SetExtraParam("_Qz_FunctionName", "phpversion");
	ioClient.SetExtraParam("_Qz_FunctionParams", "");
	ioClient.SetExtraParam("_Qz_UTF8_AND_JSON", "true");
	std::string out, err;
	return ioClient.SendRequest(&out, &err, nullptr, nullptr) == 0 && !out.empty() && err.empty();
}

VString GetPHPPidFolder(VQzDatabase* inDatabase)
{
	VString folder = inDatabase ? FolderPath(inDatabase, kDatabaseFolderKind, true) : VString();
	if (!folder.IsEmpty())
		folder.FromUTF8(folder.ToUTF8() + "/php");
	return folder;
}

// Makes the next PreparePhpIni look at the file again, which it otherwise does once per process.
void ClearPhpIniPrepared()
{
	Registry& registry = TheRegistry();
	StLocker<VCriticalSection> lock(&registry.fLock);
	registry.fPhpIniPrepared = false;
}

std::vector<sLONG> CollectRunningPHPCalls()
{
	Registry& registry = TheRegistry();
	StLocker<VCriticalSection> lock(&registry.fLock);
	std::vector<sLONG> running;
	for (VCallScriptPHP* call : registry.fCalls)
		if (call->IsRunning())
			running.push_back(call->GetProcessNumber());
	return running;
}

// Without inForce, one running call is enough to refuse. With it the interpreters are stopped
// anyway, but the result is still false if a call was running: true means that nothing was
// interrupted.
bool QuitPHPInterpreters(bool inForce, bool inResetOverrides)
{
	Registry& registry = TheRegistry();
	StLocker<VCriticalSection> lock(&registry.fLock);
	// Done ahead of the tests below, so the overrides are reset even when the quit is refused.
	if (inResetOverrides)
		VPHPFastCGIHandler::Get().ResetOverrides();
	if (registry.fQuitting)
		return false;
	registry.fQuitting = true;
	bool running = std::any_of(registry.fCalls.begin(), registry.fCalls.end(), [](VCallScriptPHP* inCall) { return inCall->IsRunning(); });
	if (running && !inForce) {
		registry.fQuitting = false;
		return false;
	}
	for (VCallScriptPHP* call : registry.fCalls)
		call->DisconnectOwnClient();
	VPHPFastCGIHandler::Get().StopAll();
	registry.fQuitting = false;
	return !running;
}

VCallScriptPHP* GetProcessPHPCall(CommandCallBlock& ioBlock)
{
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	if (!context)
		return nullptr;
	// One call object serves the whole context, so options and an external connection carry over
	// from one command to the next.
	if (auto* call = static_cast<VCallScriptPHP*>(context->GetPHPContext()))
		return call;
	VQzTask* process = GetCurrentProcessContext();
	VRefPtr<VCallScriptPHP> call(new VCallScriptPHP(GetCommandApplicationDatabase(ioBlock), context, process ? process->GetNumber() : 0), false);
	context->SetPHPContext(call.Get());
	return call.Get();
}

VCallScriptPHP::VCallScriptPHP(VQzDatabase* inDatabase, VDBLanguageContext* inContext, sLONG inProcessNumber)
	: fDatabase(inDatabase)
	, fContext(inContext)
	, fProcessNumber(inProcessNumber)
{
	{
		Registry& registry = TheRegistry();
		StLocker<VCriticalSection> lock(&registry.fLock);
		registry.fCalls.push_back(this);
	}
	(void)GetBootstrapScriptPath(false);
}

// Leaves the registry first, so that the emptiness test below tells whether this was the last call
// object. When it was, and the dynamic interpreter setting is on, the pool's interpreters are
// stopped too.
VCallScriptPHP::~VCallScriptPHP()
{
	Registry& registry = TheRegistry();
	StLocker<VCriticalSection> lock(&registry.fLock);
	registry.fCalls.erase(std::remove(registry.fCalls.begin(), registry.fCalls.end(), this), registry.fCalls.end());
	DisconnectOwnClient();
	// The language context may be going with this object: only the database's settings are read.
	if (registry.fCalls.empty() && !registry.fQuitting && VPHPFastCGIHandler::Get().GetSettingBoolean(kPHPDynamicInterpreter, fDatabase ? fDatabase->GetSettings() : nullptr))
		VPHPFastCGIHandler::Get().StopAll();
}

void VCallScriptPHP::DisconnectOwnClient()
{
	if (fOwnClient)
		fOwnClient->Disconnect();
	// With the pointer cleared, EnsureInterpreters sets up a new client on the next external call.
	fOwnClient = nullptr;
}

PHPCallSite VCallScriptPHP::MakeSite() const
{
	PHPCallSite site;
	site.fSettings = fDatabase ? fDatabase->GetSettings() : nullptr;
	if (fDatabase) {
		site.fPidFolder = GetPHPPidFolder(fDatabase);
		site.fResourcesFolder = FolderPath(fDatabase, kResourcesFolderKind, true);
	}
	site.fEnvironment = fContext ? fContext->GetEnvironmentVariables() : nullptr;
	return site;
}

// Checks and stores the arguments, then leaves the work to Execute. Either the script or the
// function name may be empty, but not both.
VError VCallScriptPHP::Run(const VString& inScriptPath, const VString& inFunctionName, const VString* inParameters)
{
	fScriptPath.clear();
	fFunctionName.clear();
	fFunctionParams.clear();
	if (inScriptPath.IsEmpty() && inFunctionName.IsEmpty())
		return vThrowError(VE_INVALID_PARAMETER);
	if (!inScriptPath.IsEmpty()) {
		std::string path = inScriptPath.ToUTF8();
		if (path.compare(0, 7, "file://") == 0)
			path = URLPathToNative(path.substr(7));
		if (!IsFile(path))
			return VE_FILE_NOT_FOUND;
		fScriptPath = path;
	}
	fFunctionName = inFunctionName.ToUTF8();
	if (inParameters)
		fFunctionParams = inParameters->ToUTF8();
	return Execute();
}

VError VCallScriptPHP::Execute()
{
	Registry& registry = TheRegistry();
	{
		StLocker<VCriticalSection> lock(&registry.fLock);
		if (registry.fQuitting)
			return vThrowError(kPHPQuitting);
	}
	PHPCallSite site = MakeSite();
	PreparePhpIni(site.fResourcesFolder);
	fRunning = true;
	fErrorFlag = false;
	fStdout.clear();
	fStderr.clear();
	fFunctionResult.clear();
	fHeaders.clear();
	fErrorFields.clear();
	VError result = 0;
	bool special = false;
	// Without a script, a few function names are handled here and never reach PHP. With a script,
	// the same names are sent as ordinary functions.
	if (fScriptPath.empty()) {
		if (fFunctionName.empty()) {
			result = VE_INVALID_PARAMETER;
			special = true;
		} else if (fFunctionName == "quit_qz_php" || fFunctionName == "relaunch_qz_php") {
			special = true;
			if (!fExternal) {
				// This call must stop counting as running first, or QuitPHPInterpreters would find
				// it in the registry and refuse the quit.
				fRunning = false;
				bool quit = QuitPHPInterpreters(false, false);
				// A refused quit shows only in the error flag; the returned error stays 0.
				fErrorFlag = !quit;
				if (quit && fFunctionName == "relaunch_qz_php")
					VPHPFastCGIHandler::Get().StartInterpreters(site);
			}
		} else if (fFunctionName == "count_of_running_scripts") {
			special = true;
			// Cleared before counting, so the call that asks is not part of the answer.
			fRunning = false;
			fStdout = std::to_string(CollectRunningPHPCalls().size());
		}
	}
	if (!special) {
		// An external client is kept by this object and retained for the request; a pooled one
		// goes back through ReleaseClient. The Release at the end serves both.
		VFastCGI* client = nullptr;
		if (!EnsureInterpreters(site))
			result = kFastCGINoInterpreter;
		else if (fExternal)
			(client = fOwnClient.Get())->Retain();
		else
			client = VPHPFastCGIHandler::Get().AcquireClient(site);
		if (result == 0 && !client)
			result = VE_INVALID_PARAMETER;
		if (client) {
			client->BeginRequest(NextRequestID(), VFastCGI::kRoleResponder);
			SetRequestParams(*client);
			sLONG timeout = fNextTimeoutPending ? fNextTimeout : fTimeout;
			client->SetConnectTimeout(timeout);
			client->SetReadTimeout(timeout);
			std::string out, err;
			{
				StErrorContextInstaller exchange(false, true);
				result = client->SendRequest(&out, &err, nullptr, nullptr);
			}
			// The client outlives this request, so a timeout meant for one call must not stay on
			// it.
			if (fNextTimeoutPending) {
				client->SetConnectTimeout(fTimeout);
				client->SetReadTimeout(fTimeout);
			}
			DecodeResult(std::move(out), err);
			if (!fExternal)
				VPHPFastCGIHandler::Get().ReleaseClient(client);
			client->Release();
		}
	}
	fRunning = false;
	// Options set for the next call only are used up here, whether the request succeeded or not.
	fNextRawResultPending = false;
	fNextOptionTextPending = false;
	fNextTimeoutPending = false;
	fScriptPath.clear();
	fFunctionName.clear();
	fFunctionParams.clear();
	// The variables were sent with this request; clearing them keeps them out of the next one.
	if (fContext)
		if (VEnvironmentVariables* environment = fContext->GetEnvironmentVariables())
			environment->Clear();
	if (result != 0)
		vThrowError(result);
	return result;
}

bool VCallScriptPHP::EnsureInterpreters(const PHPCallSite& inSite)
{
	// The choice between pool and external interpreter is read once and holds for the life of this
	// object, even if the setting changes later.
	if (!fSettingsRead) {
		fExternal = VPHPFastCGIHandler::Get().GetSettingBoolean(kPHPExternalInterpreter, inSite.fSettings);
		fSettingsRead = true;
	}
	if (!fExternal)
		return VPHPFastCGIHandler::Get().StartInterpreters(inSite);
	if (!fOwnClient)
		ConnectExternalInterpreter(inSite);
	return true;
}

void VCallScriptPHP::ConnectExternalInterpreter(const PHPCallSite& inSite)
{
	VPHPFastCGIHandler& pool = VPHPFastCGIHandler::Get();
	VString address;
	pool.GetSettingString(kPHPAddress, inSite.fSettings, address);
	sLONG port = pool.GetSettingLong(kPHPPort, inSite.fSettings);
	fOwnClient = VRefPtr<VFastCGI>(new VFastCGI, false);
	fOwnClient->SetAddress(address.ToUTF8());
	// Only the low 16 bits count, and 0 there means port 8002: a setting of 0 or 65536 gives 8002,
	// and 9000 stays 9000.
	fOwnClient->SetPort((port & 0xFFFF) == 0 ? 8002 : uint16_t(port & 0xFFFF));
}

void VCallScriptPHP::SetRequestParams(VFastCGI& ioClient)
{
	std::string bootstrap = GetBootstrapScriptPath(false).ToUTF8();
	ioClient.SetExtraParam("_Qz_IsCalledFromQz", "yes");
	ioClient.SetExtraParam("PATH_TRANSLATED", bootstrap);
	// php-cgi runs the file this names; the bootstrap then runs the user's script.
	ioClient.SetExtraParam("SCRIPT_FILENAME", bootstrap);
	// Texts travel in UTF-8: the system's code page here.
	ioClient.SetExtraParam("_Qz_IsWindows", "no");
	ioClient.SetExtraParam("_Qz_WindowsCodePage", "UTF-8");
	if (fContext)
		if (VEnvironmentVariables* environment = fContext->GetEnvironmentVariables())
			for (const auto& [name, value] : environment->GetVariables())
				ioClient.SetExtraParam(name, value);
	// "php_command" stands in when only a function is called.
	ioClient.SetExtraParam("_Qz_ScriptPath", fScriptPath.empty() ? std::string("php_command") : fScriptPath);
	// The two numbers are joined as text: pid 1234 and process 5 give "12345".
	ioClient.SetExtraParam("_Qz_Process", std::to_string(getpid()) + std::to_string(fProcessNumber));
	ioClient.SetExtraParam("_Qz_FunctionName", fFunctionName);
	ioClient.SetExtraParam("_Qz_FunctionParams", fFunctionParams);
}

// Splits the reply into headers, error fields, function result and body. For "A: 1", CR LF, CR LF,
// "x", the header ends at offset 4, its line break at 6 and the empty line at 8, so the first 8
// bytes are removed and "x" remains.
void VCallScriptPHP::DecodeResult(std::string inStdout, const std::string& inStderr)
{
	fHeaders.clear();
	fErrorFields.clear();
	fFunctionResult.clear();
	fStderr = inStderr;
	fStdout = std::move(inStdout);
	// Headers are looked for only if a colon comes within the first 150 bytes; otherwise the whole
	// output is body.
	size_t window = std::min(fStdout.size(), kHeaderColonWindow);
	if (fStdout.find(':') < window) {
		Fields block;
		size_t at = 0;
		for (;;) {
			size_t nameEnd = at;
			while (nameEnd < fStdout.size() && IsHeaderNameChar(fStdout[nameEnd]))
				++nameEnd;
			// A line that does not open with a name and a colon ends the block. Position at still
			// points to its start, so the line stays in the body.
			if (nameEnd == at || nameEnd >= fStdout.size() || fStdout[nameEnd] != ':')
				break;
			size_t value = nameEnd + 1;
			while (value < fStdout.size() && (fStdout[value] == ' ' || fStdout[value] == '\t'))
				++value;
			size_t valueEnd = fStdout.find_first_of("\r\n", value);
			// A header whose line never ends is not taken, and its text stays in the output.
			if (valueEnd == std::string::npos)
				break;
			std::string name = fStdout.substr(at, nameEnd - at);
			std::string text = fStdout.substr(value, valueEnd - value);
			// A repeated header replaces the earlier value whatever its case, except Set-Cookie,
			// where each line is a cookie of its own and is kept.
			auto same = std::find_if(block.begin(), block.end(), [&](const auto& inField) { return strcasecmp(inField.first.c_str(), name.c_str()) == 0; });
			if (same != block.end() && strcasecmp(name.c_str(), "Set-Cookie") != 0)
				same->second = text;
			else
				block.emplace_back(name, text);
			at = valueEnd;
			for (int breaks = 0; breaks < 2 && at < fStdout.size() && (fStdout[at] == '\r' || fStdout[at] == '\n'); ++breaks) {
				// CR LF counts as a single line break, so the CR LF of an empty line after it is
				// still there for the test below.
				if (fStdout[at] == '\r' && breaks == 0 && at + 1 < fStdout.size() && fStdout[at + 1] == '\n') {
					at += 2;
					break;
				}
				++at;
			}
			// An empty line ends the block and belongs to it.
			if (at < fStdout.size() && (fStdout[at] == '\r' || fStdout[at] == '\n')) {
				at += fStdout.compare(at, 2, "\r\n") == 0 ? 2 : 1;
				break;
			}
		}
		if (!block.empty()) {
			// A raw result keeps the header text in the output, though the headers are still
			// sorted into their fields below.
			if (!IsRawResult())
				fStdout.erase(0, at);
			for (auto& [name, value] : block) {
				if (strncasecmp(name.c_str(), kErrorPrefix, strlen(kErrorPrefix)) == 0)
					fErrorFields.emplace_back(name, value);
				else if (strcasecmp(name.c_str(), kFunctionResultHeader) == 0)
					(void)DecodeBase64(value, fFunctionResult);
				else
					fHeaders.emplace_back(name, value);
			}
		}
	}
	// Any text on the error stream marks the call as failed, even if the request itself went
	// through; that text is then listed as one more error field.
	fErrorFlag = !fStderr.empty() || !fErrorFields.empty();
	if (!fStderr.empty())
		fErrorFields.emplace_back(kInterpreterErrorField, fStderr);
}

// inNextCall stores the value beside the lasting one and marks it pending until Execute ends.
// Setting a lasting value drops a pending one for the same option.
void VCallScriptPHP::SetOption(sLONG inOption, const VString& inText, sLONG inNumber, bool inNextCall)
{
	switch (inOption) {
	case kOptionText:
		(inNextCall ? fNextOptionText : fOptionText) = inText;
		fNextOptionTextPending = inNextCall;
		break;
	case kOptionRawResult:
		(inNextCall ? fNextRawResult : fRawResult) = inNumber != 0;
		fNextRawResultPending = inNextCall;
		break;
	// Zero and negative timeouts select the default.
	case kOptionTimeout:
		(inNextCall ? fNextTimeout : fTimeout) = inNumber > 0 ? inNumber : VFastCGI::kDefaultTimeout;
		fNextTimeoutPending = inNextCall;
		break;
	case kOptionRefreshBootstrap:
		(void)GetBootstrapScriptPath(true);
		break;
	default:
		break;
	}
}

// Reports the value the next call would use, so a pending one hides the lasting one. Asking for
// the bootstrap option looks the script up again and returns nothing.
void VCallScriptPHP::GetOption(sLONG inOption, VString& outText, sLONG& outNumber)
{
	outText.Clear();
	outNumber = 0;
	switch (inOption) {
	case kOptionText: {
		std::string text = (fNextOptionTextPending ? fNextOptionText : fOptionText).ToUTF8();
		// Only the part before the first colon is returned: "a:b" gives "a", and a text without a
		// colon comes back whole.
		outText.FromUTF8(text.substr(0, text.find(':')));
		break;
	}
	case kOptionRawResult:
		outNumber = IsRawResult() ? 1 : 0;
		break;
	case kOptionTimeout:
		outNumber = fNextTimeoutPending ? fNextTimeout : fTimeout;
		break;
	case kOptionRefreshBootstrap:
		(void)GetBootstrapScriptPath(true);
		break;
	default:
		break;
	}
	// A number is also given as text, so a timeout of 30 fills outText with "30"; 0 leaves it
	// empty.
	if (outText.IsEmpty() && outNumber != 0)
		outText.FromUTF8(std::to_string(outNumber));
}

// Makes sure that the php.ini in the resources folder loads the bootstrap before each script. The
// registry lock is held throughout, so two calls cannot rewrite the file at once.
void PreparePhpIni(const VString& inResourcesFolder)
{
	Registry& registry = TheRegistry();
	StLocker<VCriticalSection> lock(&registry.fLock);
	if (registry.fPhpIniPrepared)
		return;
	// Set before the work, so a failed attempt is not repeated until ClearPhpIniPrepared is
	// called.
	registry.fPhpIniPrepared = true;
	VString phpFolder = GetPHPFolderPath();
	if (inResourcesFolder.IsEmpty() || phpFolder.IsEmpty())
		return;
	std::string ini = inResourcesFolder.ToUTF8() + "/php.ini";
	std::string text;
	// The shipped php.ini is copied only when there is none yet, which keeps the user's own
	// settings.
	if (!IsFile(ini)) {
		std::string shipped;
		if (ReadFile(phpFolder.ToUTF8() + "/php.ini", shipped) && !shipped.empty())
			(void)WriteFile(ini, shipped);
	}
	if (!ReadFile(ini, text))
		return;
	std::string line = "auto_prepend_file = \"" + phpFolder.ToUTF8() + "/" + kBootstrapName + "\"";
	if (HasLineAtLineStart(text, line))
		return;
	// Every mention is commented out, so the line added below is the only active one. Mentions
	// that were already comments gain a semicolon, which the loop takes away again:
	// ";auto_prepend_file" becomes ";;auto_prepend_file" and then ";auto_prepend_file".
	ReplaceAllNoCase(text, "auto_prepend_file", ";auto_prepend_file");
	for (const char* commented : { ";;;;auto_prepend_file", ";;;auto_prepend_file", ";;auto_prepend_file" })
		ReplaceAllNoCase(text, commented, ";auto_prepend_file");
	// The leading CR separates the entry from an unfinished last line. It also gives
	// HasLineAtLineStart the line break it needs to recognize the entry next time and leave the
	// file alone.
	text += "\r" + line + "\r";
	(void)WriteFile(ini, text);
}
