// Other programs of the system: starting one with its input and collected outputs (811),
// waiting for one started without waiting (1360), the variables and options of the next
// launch (812), and opening a URL or a document with the desktop (673). Programs start
// through the process launcher, never through a shell.

#include "language/commands/SystemCommands.h"
#include "language/commands/TextCommandBodies.h"

#include "language/datasources/VDataSource.h"
#include "language/context/VDBLanguageContext.h"
#include "language/registry/FileParameters.h"
#include "language/registry/LanguageCatalog.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "platform/base/VMemoryBuffer.h"
#include "platform/base/VSystem.h"
#include "platform/base/VURLEscapes.h"
#include "platform/link/VShellServices.h"
#include "platform/link/VProcessLauncher.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string>

using namespace ulmo;

namespace {

const char* const kOptionPrefix = "_Qz_OPTION_";
const char* const kOptionDirectory = "_Qz_OPTION_CURRENT_DIRECTORY";
const char* const kOptionBlocking = "_Qz_OPTION_BLOCKING_EXTERNAL_PROCESS";
constexpr int32_t kDefaultWaitMilliseconds = 60000;
constexpr sLONG kWaitPassMilliseconds = 10;

// Outcomes of 1360.
constexpr int32_t kWaitNoProcess = 0;
constexpr int32_t kWaitRunning = 1;
constexpr int32_t kWaitEnded = 2;
constexpr int32_t kWaitTimedOut = 3;
constexpr int32_t kWaitFailed = 4;

// The blocking option: "true" waits without limit, "false" not at all, a whole number of
// seconds whose text reads back the same ("5", not "05") at most that long; anything else
// waits without limit.
sLONG GetWaitOption(const VEnvironmentVariables& inVariables)
{
	VString value;
	if (!inVariables.Get(VString(kOptionBlocking), value) || value == VString("true"))
		return VProcessLauncher::kWaitWithoutLimit;
	if (value == VString("false"))
		return 0;
	std::string text = value.ToUTF8();
	char* end = nullptr;
	errno = 0;
	long long seconds = std::strtoll(text.c_str(), &end, 10);
	if (text.empty() || errno != 0 || *end != 0 || std::to_string(seconds) != text)
		return VProcessLauncher::kWaitWithoutLimit;
	if (seconds <= 0)
		return seconds == 0 ? 0 : VProcessLauncher::kWaitWithoutLimit;
	return sLONG(std::min<long long>(seconds, (VProcessLauncher::kWaitWithoutLimit - 1) / 1000) * 1000);
}

bool IsOutputSlotKind(uBYTE inKind)
{
	return inKind == lkTextHandle || inKind == lkUnicodeText || inKind == lkPascalText || inKind == lkBlob || inKind == lkUndefined;
}

bool IsVariableParam(const CommandCallBlock& inBlock, int32_t inNumber)
{
	return inNumber >= 1 && inNumber <= inBlock.count && inBlock.params && inBlock.params[inNumber - 1] && IsReferenceCell(*inBlock.params[inNumber - 1]);
}

// A BLOB receives the bytes; a text their UTF-8 reading, or in a database of Mac texts the
// bytes themselves, cut to what such a text holds.
void StoreCollected(CommandCallBlock& ioBlock, int32_t inNumber, const VCollectedBytes& inBytes)
{
	if (GetParamKind(ioBlock, inNumber) == lkBlob) {
		MemHandle handle = inBytes.GetSize() <= size_t(INT32_MAX) ? NewMemHandle(int32_t(inBytes.GetSize())) : nullptr;
		if (!handle) {
			ReportDataSourceError(ioBlock.frame, kDsNoMemory, lkBlob);
			return;
		}
		inBytes.CopyTo(*handle);
		SetParamBlobHandle(ioBlock, inNumber, handle);
		return;
	}
	std::string bytes = inBytes.ToString();
	if (IsCommandUnicodeMode(ioBlock)) {
		VString text;
		text.FromUTF8(bytes);
		SetParamString(ioBlock, inNumber, text);
	} else {
		SetParamTextBytes(ioBlock, inNumber, bytes.data(), int32_t(std::min(bytes.size(), kMaxMacTextBytes)));
	}
}

// Empties the process's set when the launch ends, whatever way it ends: variables apply to
// one launch only.
class StClearEnvironment {
public:
	explicit StClearEnvironment(VEnvironmentVariables* inVariables)
		: fVariables(inVariables)
	{}
	~StClearEnvironment()
	{
		if (fVariables)
			fVariables->Clear();
	}
	StClearEnvironment(const StClearEnvironment&) = delete;
	StClearEnvironment& operator=(const StClearEnvironment&) = delete;

private:
	VEnvironmentVariables* fVariables;
};

void ExternalProcessLaunch(CommandCallBlock& ioBlock)
{
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	VEnvironmentVariables* environment = context ? context->GetEnvironmentVariables() : nullptr;
	StClearEnvironment clear(environment);
	if (!environment) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	VString commandLine;
	GetParamString(ioBlock, 1, commandLine);

	// Text, BLOB or undefined parameters fill input, output and error in turn; a long is
	// the process id and ends the scan.
	int32_t slots[3] = { 0, 0, 0 };
	int32_t filled = 0;
	int32_t pidParam = 0;
	for (int32_t n = 2; n <= std::min(ioBlock.count, int32_t(5)); ++n) {
		uBYTE kind = GetParamKind(ioBlock, n);
		if (kind == lkLongInteger) {
			pidParam = n;
			break;
		}
		if (!IsOutputSlotKind(kind)) {
			ReportDataSourceError(ioBlock.frame, kDsWrongKind, lkUnicodeText);
			SetSuccessFlag(ioBlock, 0);
			return;
		}
		if (filled < 3)
			slots[filled++] = n;
	}
	if (HasPendingLanguageError(ioBlock) || commandLine.IsEmpty()) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}

	VProcessLauncher launcher;
	if (!launcher.CreateArgumentsFromFullCommandLine(commandLine)) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	VString directory;
	if (environment->Get(VString(kOptionDirectory), directory))
		launcher.SetDefaultDirectory(directory);
	const sLONG wait = GetWaitOption(*environment);
	launcher.SetWaitClosingChildProcess(wait);
	launcher.SetEnvironmentVariables(*environment);
	launcher.SetDroppedVariablePrefix(kOptionPrefix);

	if (slots[0] != 0) {
		if (GetParamKind(ioBlock, slots[0]) == lkBlob) {
			VMemoryBuffer<> buffer;
			if (!GetParamBlobToBuffer(ioBlock, slots[0], buffer)) {
				SetSuccessFlag(ioBlock, 0);
				return;
			}
			launcher.SetInput(std::string(static_cast<const char*>(buffer.GetDataPtr()), buffer.GetDataSize()));
		} else if (GetParamKind(ioBlock, slots[0]) != lkUndefined) {
			VString input;
			GetParamString(ioBlock, slots[0], input);
			launcher.SetInput(input.ToUTF8());
		}
	}
	const bool collectOutput = wait != 0 && IsVariableParam(ioBlock, slots[1]);
	const bool collectError = wait != 0 && IsVariableParam(ioBlock, slots[2]);
	launcher.SetCollectOutput(collectOutput);
	launcher.SetCollectError(collectError);
	if (HasPendingLanguageError(ioBlock) || launcher.Start() != 0) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	if (pidParam != 0)
		SetParamLong(ioBlock, pidParam, int32_t(launcher.GetProcessID()));
	sLONG answer = launcher.Shutdown();
	if (collectOutput)
		StoreCollected(ioBlock, slots[1], launcher.GetOutput());
	if (collectError)
		StoreCollected(ioBlock, slots[2], launcher.GetError());
	SetSuccessFlag(ioBlock, answer == 0 ? 1 : 0);
}

// Only children this program started and has not yet seen end are waited for: any other
// number answers 0 and is never signalled or reaped.
void WaitForExternalProcess(CommandCallBlock& ioBlock)
{
	int32_t pid = GetParamLong(ioBlock, 1);
	int32_t timeout = kDefaultWaitMilliseconds;
	GetOptionalParamLong(ioBlock, 2, timeout);
	if (HasPendingLanguageError(ioBlock))
		return;
	const sLONG8 start = VSystem::GetCurrentMicroseconds();
	int32_t outcome = kWaitNoProcess;
	do {
		switch (VProcessLauncher::WaitForProcess(pid_t(pid), kWaitPassMilliseconds)) {
			case eProcessEnded: outcome = kWaitEnded; break;
			case eProcessUnknown: outcome = outcome == kWaitRunning ? kWaitEnded : kWaitNoProcess; break;
			case eProcessWaitFailed: outcome = kWaitFailed; break;
			case eProcessRunning: {
				sLONG8 elapsed = (VSystem::GetCurrentMicroseconds() - start) / 1000;
				outcome = timeout > 0 && elapsed > timeout ? kWaitTimedOut : kWaitRunning;
				break;
			}
		}
	} while (timeout != 0 && outcome == kWaitRunning);
	SetResultLong(ioBlock, outcome);
}

void EnvironmentVariableSet(CommandCallBlock& ioBlock)
{
	VString name, value;
	GetParamString(ioBlock, 1, name);
	GetParamString(ioBlock, 2, value);
	if (HasPendingLanguageError(ioBlock))
		return;
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	if (VEnvironmentVariables* environment = context ? context->GetEnvironmentVariables() : nullptr)
		environment->SetEnvironmentVariable(name, value);
}

bool StartsWithNoCase(const std::string& inText, const char* inPrefix)
{
	size_t length = std::char_traits<char>::length(inPrefix);
	if (inText.size() < length)
		return false;
	for (size_t i = 0; i < length; ++i) {
		if (std::tolower(static_cast<unsigned char>(inText[i])) != inPrefix[i])
			return false;
	}
	return true;
}

// Only web and mail addresses and existing local files are handed on, as one argument; the
// application, when given, must be an absolute path to an executable. OK tells whether the
// target was handed to its opener.
void URLOpen(CommandCallBlock& ioBlock)
{
	VString text;
	VRefPtr<VFile> document;
	GetParamFileURLOrPath(ioBlock, 1, text, document);
	VString application;
	const bool raw = IsStarParam(ioBlock, 2);
	if (!raw)
		GetParamStringIfText(ioBlock, 2, application);
	if (HasPendingLanguageError(ioBlock))
		return;
	std::string target = text.ToUTF8();
	int16_t err = -50;
	if (document) {
		err = ShellOpen(document->GetPath().GetPath().ToUTF8(), application.ToUTF8());
	} else if (StartsWithNoCase(target, "http://") || StartsWithNoCase(target, "https://")) {
		err = OpenURLWithShell(target, !raw, application.ToUTF8());
	} else if (StartsWithNoCase(target, "mailto:")) {
		err = OpenURLWithShell(target, false, application.ToUTF8());
	}
	SetSuccessFlag(ioBlock, err == 0 ? 1 : 0);
}

const CommandRow kExternalProcessRows[] = {
	{ 811, ExternalProcessLaunch, kCommandPreemptive },
	{ 1360, WaitForExternalProcess, 0 },
	{ 812, EnvironmentVariableSet, kCommandPreemptive },
	{ 673, URLOpen, kCommandPreemptive },
};

} // namespace

QZ_REGISTER_COMMAND_ROWS(ExternalProcessCommands, kExternalProcessRows);
