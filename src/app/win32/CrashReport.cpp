/*
 * Turns a fatal signal or a deliberate stop into a text file and one line on standard error.
 * InstallCrashHandler does beforehand what a handler should not: it resolves the folder into
 * sFolder, warms up backtrace and sets aside an alternate stack. The handler and WriteStopReport
 * then share WriteReport and PrintReportLine, which build their text in fixed SafeText buffers.
 * While sFolder is empty no report can be made; once filled it keeps its value for the rest of the
 * process.
 */
#include "app/win32/CrashReport.h"

#include "app/ProgramEntry.h"
#include "platform/base/VFilePath.h"
#include "platform/base/VFolder.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

using namespace ulmo;

namespace {

constexpr int kFatalSignals[] = { SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT };
constexpr size_t kFatalSignalCount = sizeof(kFatalSignals) / sizeof(kFatalSignals[0]);

// Set before the handlers are installed, read-only afterwards.
char sFolder[2048];
// Filled in the order of kFatalSignals, so an index names the same signal in both arrays.
struct sigaction sPrevious[kFatalSignalCount];
bool sInstalled = false;
char* sAlternateStack = nullptr;

// A fixed buffer filled with async-signal-safe appends.
struct SafeText {
	char fText[4096];
	size_t fLength = 0;

	void Add(const char* inText)
	{
		// One byte stays free for the terminator, so at most 4095 characters fit; the rest of a
		// longer text is dropped without notice.
		while (*inText && fLength + 1 < sizeof(fText))
			fText[fLength++] = *inText++;
		fText[fLength] = 0;
	}
	// Digits come out lowest first and are then emitted backwards: -305 fills "5", "0", "3", adds
	// "-", then "3", "0", "5". The do loop makes 0 print as "0".
	void AddNumber(long long inValue)
	{
		char digits[24];
		int count = 0;
		bool negative = inValue < 0;
		// Negating as unsigned gives the magnitude of the smallest long long too, which would
		// overflow as a signed value.
		unsigned long long value = negative ? 0ull - (unsigned long long)inValue : (unsigned long long)inValue;
		do {
			digits[count++] = char('0' + value % 10);
			value /= 10;
		} while (value != 0);
		if (negative)
			Add("-");
		char one[2] = { 0, 0 };
		while (count > 0) {
			one[0] = digits[--count];
			Add(one);
		}
	}
};

// Continues after partial and interrupted writes; any other failure drops the rest, as there is
// nobody to report it to.
void WriteAll(int inFile, const char* inText, size_t inLength)
{
	while (inLength > 0) {
		ssize_t written = write(inFile, inText, inLength);
		if (written < 0 && errno == EINTR)
			continue;
		if (written <= 0)
			return;
		inText += written;
		inLength -= size_t(written);
	}
}

const char* SignalName(int inSignal)
{
	switch (inSignal) {
		case SIGSEGV: return "SIGSEGV";
		case SIGBUS: return "SIGBUS";
		case SIGFPE: return "SIGFPE";
		case SIGILL: return "SIGILL";
		case SIGABRT: return "SIGABRT";
		default: return "signal";
	}
}

// Writes the report and prints its path; false when no file could be made.
bool WriteReport(int inSignal, const char* inReason, SafeText& outPath)
{
	if (!sFolder[0])
		return false;
	timespec now{};
	clock_gettime(CLOCK_REALTIME, &now);
	outPath.Add(sFolder);
	outPath.Add("crash-");
	outPath.AddNumber(now.tv_sec);
	outPath.Add("-");
	outPath.AddNumber(getpid());
	outPath.Add(".txt");
	// O_EXCL makes a name that exists already fail instead of overwriting an earlier report, and
	// no link is followed in its place.
	int file = open(outPath.fText, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
	if (file < 0)
		return false;
	SafeText header;
	header.Add(kQzProductName);
	header.Add(" ");
	header.Add(QZ_VERSION);
	header.Add("\nprocess ");
	header.AddNumber(getpid());
	header.Add("\n");
	if (inReason) {
		header.Add("stopped: ");
		header.Add(inReason);
	} else {
		header.Add("fatal signal ");
		header.AddNumber(inSignal);
		header.Add(" (");
		header.Add(SignalName(inSignal));
		header.Add(")");
	}
	header.Add("\nbacktrace:\n");
	// The header goes out before the stack is walked, so the file names the cause even if the walk
	// itself faults.
	WriteAll(file, header.fText, header.fLength);
	void* frames[64];
	int count = backtrace(frames, 64);
	// Writes straight to the descriptor; backtrace_symbols would allocate its result, which may
	// hang or fail when the heap is damaged.
	backtrace_symbols_fd(frames, count, file);
	close(file);
	return true;
}

void PrintReportLine(const char* inWhat, bool inWritten, const SafeText& inPath)
{
	SafeText line;
	line.Add("qz: ");
	line.Add(inWhat);
	if (inWritten) {
		line.Add("; crash report written to ");
		line.Add(inPath.fText);
	} else {
		line.Add("; no crash report could be written");
	}
	line.Add("\n");
	WriteAll(STDERR_FILENO, line.fText, line.fLength);
}

void FatalSignalHandler(int inSignal)
{
	SafeText path;
	bool written = WriteReport(inSignal, nullptr, path);
	SafeText what;
	what.Add("fatal signal ");
	what.Add(SignalName(inSignal));
	PrintReportLine(what.fText, written, path);
	// The handler was reset on entry: the signal now ends the process as it would have.
	signal(inSignal, SIG_DFL);
	// The signal is blocked while its handler runs, so this one stays pending and takes its
	// default action when the handler returns.
	raise(inSignal);
}

bool PrepareFolder()
{
	if (sFolder[0])
		return true;
	VFilePath base;
	if (!VFolder::GetSystemFolderPath(eFK_CommonApplicationData, base))
		return false;
	std::string folder = base.GetPath().ToUTF8();
	if (folder.empty() || folder.back() != '/')
		folder += '/';
	folder += "qz/";
	VRefPtr<VFolder> product(new VFolder(VFilePath(VString(folder), FPS_POSIX)), false);
	if (!product->Exists() && product->CreateRecursive() != VE_OK)
		return false;
	// Applies to a folder that existed before as well, whose mode may have been wider.
	chmod(folder.c_str(), 0700);
	// The size must leave room for the terminator copied below. sFolder is filled only after every
	// check has passed, so a non-empty value means the folder is ready.
	if (folder.size() >= sizeof(sFolder))
		return false;
	std::memcpy(sFolder, folder.c_str(), folder.size() + 1);
	return true;
}

} // namespace

std::string GetCrashReportFolder()
{
	PrepareFolder();
	return sFolder;
}

void InstallCrashHandler()
{
	if (sInstalled || !PrepareFolder())
		return;
	// backtrace loads its unwinder on first use, which must not happen inside a handler.
	void* frame[1];
	backtrace(frame, 1);
	// A stack overflow leaves no stack to run the handler on.
	constexpr size_t kStackSize = 64 * 1024;
	if (!sAlternateStack) {
		// Kept after UninstallCrashHandler, since the kernel still has it registered, and reused
		// by a later install. The handler puts several 4 KiB SafeText buffers on it, so it must
		// grow if they do.
		sAlternateStack = new char[kStackSize];
		stack_t stack{};
		stack.ss_sp = sAlternateStack;
		stack.ss_size = kStackSize;
		sigaltstack(&stack, nullptr);
	}
	struct sigaction action {};
	action.sa_handler = FatalSignalHandler;
	sigemptyset(&action.sa_mask);
	action.sa_flags = SA_RESETHAND | SA_ONSTACK;
	for (size_t i = 0; i < kFatalSignalCount; ++i)
		sigaction(kFatalSignals[i], &action, &sPrevious[i]);
	sInstalled = true;
}

void UninstallCrashHandler()
{
	if (!sInstalled)
		return;
	for (size_t i = 0; i < kFatalSignalCount; ++i)
		sigaction(kFatalSignals[i], &sPrevious[i], nullptr);
	sInstalled = false;
}

// The reason must not be null: it selects the "stopped:" wording in WriteReport, where the signal
// number 0 is then unused, and is printed as it stands.
std::string WriteStopReport(const char* inReason)
{
	PrepareFolder();
	SafeText path;
	bool written = WriteReport(0, inReason, path);
	PrintReportLine(inReason, written, path);
	return written ? std::string(path.fText) : std::string();
}
