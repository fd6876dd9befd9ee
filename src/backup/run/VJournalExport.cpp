/*
 * Writes a journal as text, one line an operation, into a scratch file that replaces the
 * destination only after a complete run. VExportJournalTask does this on its own thread and
 * reports the outcome through fError and fFinished. The two progress callbacks answer in opposite
 * senses: true stops ExportJournal, while true lets the task go on.
 */
#include "backup/run/VJournalExport.h"

#include "backup/run/VParseJournalTask.h"
#include "platform/base/VErrorCodes.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/DBQzErrors.h"
#include "platform/engine/DBQzJournal.h"
#include "platform/engine/DBQzJournalOperation.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <utility>

namespace ulmo {

namespace {

namespace fs = std::filesystem;

constexpr const char* kHeader = "Operation;Action;Table;PrimaryKey;Process;Size;Date;Hour;User;Value;Records";

std::string TwoDigits(int inValue, int inWidth = 2)
{
	char text[16];
	std::snprintf(text, sizeof(text), "%0*d", inWidth, inValue);
	return text;
}

// One field as the export writes it.
std::string QuoteExportField(const std::string& inField)
{
	// Only fields that need it are quoted: a;b"c becomes "a;b""c", and plain text stays as it is.
	if (inField.find_first_of(";\"\r\n") == std::string::npos)
		return inField;
	std::string quoted = "\"";
	for (char c : inField) {
		if (c == '"')
			quoted += '"';
		quoted += c;
	}
	return quoted + "\"";
}

// The eleven fields of an operation, joined.
std::string FormatExportLine(const VParsedJournalOp& inOp, sLONG inLevel)
{
	// Year 0 means the operation has no time, which gives an empty field; otherwise the date is
	// month-day-year, such as 03-07-2024.
	const std::string date = inOp.fYear != 0 ? TwoDigits(inOp.fMonth) + "-" + TwoDigits(inOp.fDay) + "-" + TwoDigits(inOp.fYear, 4) : std::string();
	// The order must match kHeader. The record number appears twice, under PrimaryKey and under
	// Records.
	const std::string fields[] = { std::to_string(inOp.fNumber), inOp.fAction, inOp.fTable, inOp.fRecord, std::to_string(inOp.fProcess), std::to_string(inOp.fSize), date, inOp.fHour, inOp.fUser, inOp.fValues, inOp.fRecord };
	// A journal may close more transactions than it opened; a negative level must not reach
	// size_t, where it would become a huge length.
	std::string line(size_t(std::max<sLONG>(inLevel, 0)), '\t');
	for (size_t i = 0; i < std::size(fields); ++i)
		line += (i ? ";" : "") + QuoteExportField(fields[i]);
	return line;
}

} // namespace

VError ExportJournal(const std::string& inJournalPath, const std::string& inDestination, CDBQzDatabase* inBase, uLONG8 inFirst, const std::function<bool(uLONG8)>& inProgress)
{
	DBQzJournal::Reader reader;
	VError err = reader.Open(inJournalPath);
	if (err != VE_OK)
		return err;
	// Lying beside the destination keeps the later rename within one directory, and the process id
	// keeps two exporting processes apart.
	const std::string scratch = inDestination + ".export-" + std::to_string(getpid());
	std::ofstream out(scratch, std::ios::binary | std::ios::trunc);
	if (!out)
		return VE_STREAM_CANNOT_WRITE;
	out << kHeader << "\r\n";
	sLONG level = 0;
	uLONG8 done = 0;
	const JournalTableNames tables = CollectJournalTableNames(inBase);
	DBQzJournal::Operation operation;
	VParsedJournalOp parsed;
	while (err == VE_OK && reader.Next(operation, &err)) {
		FillParsedJournalOp(operation, tables, parsed);
		// The level drops before a closing line and rises after an opening one, so both stand at
		// the same indent with their operations one tab deeper. It is also followed for operations
		// below inFirst, which are not written.
		if (parsed.ClosesTransaction())
			--level;
		if (parsed.fNumber >= inFirst)
			out << FormatExportLine(parsed, level) << "\r\n";
		if (parsed.OpensTransaction())
			++level;
		if (inProgress && inProgress(++done))
			err = VE_USER_ABORT;
	}
	// Flushing brings out buffered write errors while the scratch file can still be discarded
	// instead of renamed.
	out.flush();
	if (err == VE_OK && !out)
		err = VE_STREAM_CANNOT_WRITE;
	out.close();
	std::error_code ec;
	if (err == VE_OK) {
		fs::rename(scratch, inDestination, ec);
		if (ec)
			err = VE_STREAM_CANNOT_WRITE;
	}
	if (err != VE_OK)
		fs::remove(scratch, ec);
	return err;
}

} // namespace ulmo

namespace ulmo {

VExportJournalTask::VExportJournalTask(std::string inJournalPath, std::string inDestination, CDBQzDatabase* inBase, Progress inProgress)
	: fJournalPath(std::move(inJournalPath))
	, fDestination(std::move(inDestination))
	, fBase(inBase)
	, fProgress(std::move(inProgress))
{}

VExportJournalTask::~VExportJournalTask()
{
	// A std::thread destroyed while joinable ends the process, so the export is stopped and joined
	// first. The stop is noticed at the next progress call, after an operation.
	Kill();
	WaitForEnd();
}

bool VExportJournalTask::Run()
{
	// A task runs once: the joinable thread refuses a second start before it is joined, fFinished
	// after that.
	if (fThread.joinable() || fFinished.load())
		return false;
	fThread = std::thread([this] {
		// The total only tells the share done: a journal it cannot read fails the export below.
		DBQzJournal::State state;
		const uLONG8 total = DBQzJournal::ReadState(fJournalPath, state) == VE_OK ? state.fOperationCount : 0;
		fError = ExportJournal(fJournalPath, fDestination, fBase, 0, [&](uLONG8 inDone) { return fKilled.load() || (fProgress && !fProgress(inDone, total)); });
		// Stored after fError, so a caller that sees IsFinished true reads the final error.
		fFinished.store(true);
	});
	return true;
}

void VExportJournalTask::WaitForEnd()
{
	// A second call returns at once. The progress callback must not call this, since it runs on
	// the very thread being joined.
	if (fThread.joinable())
		fThread.join();
}

} // namespace ulmo
