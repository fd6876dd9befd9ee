#include "language/context/debuglog/VDebugLogFile.h"

#include "database/application/VCodeDescriptor.h"
#include "language/context/VDBLanguageContext.h"
#include "language/context/VDBLanguageRoot.h"
#include "language/parser/ILanguageCatalog.h"
#include "resources/CodeSourcesEpoch.h"
#include "runtime/ProcessNumbers.h"

#include "platform/base/VTask.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <ctime>

using namespace ulmo;

namespace {

constexpr char kLogBaseName[] = "QzDebugLog";

int64_t NowNanoseconds()
{
	return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The first log opened in a process starts a file of its own; later ones go on in the number
// the last one closed on.
std::mutex sNumberMutex;
sLONG sLastNumber = 0;

const char* MethodWord(int16_t inKind, bool inEnd)
{
	switch (inKind) {
		case VCodeDescriptor::kFormObjectMethod: return inEnd ? " end_obj: " : " obj: ";
		case VCodeDescriptor::kFormMethod: return inEnd ? " end_form: " : " form: ";
		default: return inEnd ? " end_meth: " : " meth: ";
	}
}

} // namespace

VDebugLogFile::VDebugLogFile(const VString& inLogsFolder, int32_t inFlags, sLONG inNumber)
	: fFile(inLogsFolder, VString(kLogBaseName), inNumber)
	, fFlags(inFlags)
	, fStartNanoseconds(NowNanoseconds())
{
}

VDebugLogFile::~VDebugLogFile()
{
	// A start held back when the log stops is not lost.
	if (fPending && fFile.IsOpened())
		WriteLine(*fPending, false, false);
	std::lock_guard lock(sNumberMutex);
	sLastNumber = fFile.GetNumber();
}

VDebugLogFile* VDebugLogFile::Open(const VString& inLogsFolder, int32_t inFlags)
{
	sLONG number = 1;
	bool first = false;
	{
		std::lock_guard lock(sNumberMutex);
		first = sLastNumber == 0;
		number = first ? 1 : sLastNumber;
	}
	auto* log = new VDebugLogFile(inLogsFolder, inFlags, number);
	if (log->fFile.Open(first) != VE_OK || !log->fFile.IsOpened()) {
		log->Release();
		return nullptr;
	}
	log->RestrictFile();
	char when[128];
	const std::time_t now = std::time(nullptr);
	std::tm local{};
	localtime_r(&now, &local);
	std::strftime(when, sizeof(when), "%A, %B %d, %Y %I:%M:%S %p", &local);
	(void)log->fFile.Write("-- Startup on: " + std::string(when) + " --\n");
	log->fFile.Flush();
	return log;
}

// The file holds what methods were given: only its owner reads it.
void VDebugLogFile::RestrictFile()
{
	if (FILE* file = fFile.GetFile())
		(void)fchmod(fileno(file), S_IRUSR | S_IWUSR);
}

void VDebugLogFile::GetFilePath(VString& outPath) const
{
	std::lock_guard lock(fMutex);
	fFile.GetCurrentPath(outPath);
}

std::string VDebugLogFile::FormatLine(const VDebugLoggerInfo& inRecord, bool inEnd, bool inDuration) const
{
	const int64_t elapsed = (NowNanoseconds() - fStartNanoseconds) / 1000000;
	std::string line = std::to_string(uint32_t(inRecord.fSequence)) + "\t" + std::to_string(elapsed < 0 ? -elapsed : elapsed);
	line += " p=" + std::to_string(inRecord.fProcess) + " puid=" + std::to_string(inRecord.fProcessUID) + "\t(" + std::to_string(inRecord.fStartDepth) + ") ";
	switch (inRecord.GetKind()) {
		case kDebugLogCommand: {
			VString name;
			if (ILanguageCatalog* catalog = GetProgramLanguageCatalog())
				catalog->GetCommandName(inRecord.GetCommandNumber(), name);
			line += inEnd ? " end_cmd: " : " cmd: ";
			line += name.ToUTF8();
			break;
		}
		case kDebugLogMethod:
			line += MethodWord(inRecord.fMethodKind, inEnd);
			line += inRecord.fExtra.ToUTF8();
			break;
		case kDebugLogMessage: line += inRecord.fText.ToUTF8(); break;
		case kDebugLogProcess:
			line += inEnd ? " task stop" : " task start: " + inRecord.fText.ToUTF8();
			if (!inRecord.fExtra.IsEmpty())
				line += "\t" + inRecord.fExtra.ToUTF8();
			break;
		default: break;
	}
	if ((inRecord.GetKind() == kDebugLogCommand || inRecord.GetKind() == kDebugLogMethod) && !inRecord.fText.IsEmpty())
		line += "(" + inRecord.fText.ToUTF8() + ")";
	if (inDuration && inRecord.GetKind() != kDebugLogMessage) {
		const int64_t milliseconds = inRecord.fDurationMicroseconds / 1000;
		line += milliseconds < 1 ? ". < ms" : ". " + std::to_string(milliseconds) + " ms";
	}
	return line;
}

void VDebugLogFile::WriteLine(const VDebugLoggerInfo& inRecord, bool inEnd, bool inDuration)
{
	if (fFile.CheckLogSize())
		RestrictFile();
	(void)fFile.Write(FormatLine(inRecord, inEnd, inDuration) + "\n");
}

void VDebugLogFile::WriteStartRecord(VDebugLoggerInfo* inRecord)
{
	VDebugLogger::WriteStartRecord(inRecord);
	if (!inRecord)
		return;
	inRecord->fProcess = inRecord->GetKind() == kDebugLogProcess ? inRecord->fProcess : CurrentProcessNumber.load();
	inRecord->fProcessUID = int32_t(VTask::GetCurrentID());
	{
		std::lock_guard lock(fMutex);
		inRecord->fSequence = fNextSequence++;
		if (fPending) {
			WriteLine(*fPending, false, false);
			fPending = nullptr;
		}
		if (GetFlags() & kDebugLogHoldStarts) {
			fPending = VRefPtr<VDebugLoggerInfo>(inRecord);
		} else {
			WriteLine(*inRecord, false, false);
			fFile.Flush();
		}
	}
	inRecord->fStartNanoseconds = NowNanoseconds();
}

void VDebugLogFile::WriteRecord(VDebugLoggerInfo* inRecord)
{
	VDebugLogger::WriteRecord(inRecord);
	if (!inRecord)
		return;
	inRecord->fDurationMicroseconds = int64_t(int32_t((NowNanoseconds() - inRecord->fStartNanoseconds) / 1000));
	std::lock_guard lock(fMutex);
	inRecord->fStartSequence = inRecord->fSequence;
	inRecord->fSequence = fNextSequence++;
	if (fPending.Get() == inRecord) {
		WriteLine(*inRecord, false, true);
	} else {
		if (fPending)
			WriteLine(*fPending, false, false);
		WriteLine(*inRecord, true, true);
	}
	fPending = nullptr;
	if (!(GetFlags() & kDebugLogHoldStarts))
		fFile.Flush();
}

bool SetDebugLogFlags(VDBLanguageRoot* inRoot, const VString& inLogsFolder, int32_t inFlags)
{
	if (!inRoot)
		return false;
	// Calls between compiled runs kept from before take the general way again, where the log
	// sees them (and back).
	if (inFlags == 0) {
		inRoot->SetDebugLogger(nullptr);
		NoteCodeSourcesChanged();
		return true;
	}
	VRefPtr<VDebugLogger> current(inRoot->RetainDebugLogger(), false);
	if (auto* file = dynamic_cast<VDebugLogFile*>(current.Get())) {
		file->SetFlags(inFlags);
		return true;
	}
	VRefPtr<VDebugLogFile> log(VDebugLogFile::Open(inLogsFolder, inFlags), false);
	if (!log)
		return false;
	inRoot->SetDebugLogger(log.Get());
	NoteCodeSourcesChanged();
	return true;
}

int32_t GetDebugLogFlags(VDBLanguageContext* inContext)
{
	VRefPtr<VDebugLogger> current(inContext && inContext->GetRoot() ? inContext->GetRoot()->RetainDebugLogger() : nullptr, false);
	auto* file = dynamic_cast<VDebugLogFile*>(current.Get());
	return file ? file->GetFlags() : 0;
}

StDebugLogMethod::StDebugLogMethod(VDBLanguageContext* inContext, const VCodeDescriptor* inDescriptor)
{
	if (!inContext || !inContext->GetRoot() || !inContext->GetRoot()->IsDebugLogOn())
		return;
	VRefPtr<VDebugLogger> logger(inContext->GetRoot()->RetainDebugLogger(), false);
	if (!logger)
		return;
	VRefPtr<VDebugLoggerInfo> record(new VDebugLoggerInfo(0, kDebugLogMethod), false);
	record->fMethodKind = inDescriptor ? inDescriptor->GetKind() : int16_t(VCodeDescriptor::kProjectMethod);
	if (inDescriptor)
		inDescriptor->GetName(record->fExtra, true);
	if (record->fExtra.IsEmpty())
		record->fExtra = VString("_Unknown");
	record->fStartDepth = int32_t(inContext->CountDebugLogEntries());
	inContext->PushDebugLogEntry(record.Get());
	logger->WriteStartRecord(record.Get());
	fContext = inContext;
}

StDebugLogMethod::~StDebugLogMethod()
{
	if (fContext)
		LogCallEnd(fContext);
}

void LogCallEnd(VDBLanguageContext* inContext)
{
	if (!inContext || inContext->CountDebugLogEntries() == 0)
		return;
	VRefPtr<VDebugLoggerInfo> record(inContext->PopDebugLogEntry(), false);
	VRefPtr<VDebugLogger> logger(inContext->GetRoot() ? inContext->GetRoot()->RetainDebugLogger() : nullptr, false);
	if (!record || !logger)
		return;
	record->CopyStartToEnd();
	logger->WriteRecord(record.Get());
}
