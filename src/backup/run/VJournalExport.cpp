#include "backup/run/VJournalExport.h"

#include "backup/run/VBackupModule.h"
#include "platform/base/VErrorCodes.h"
#include "platform/base/VTime.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzTable.h"
#include "platform/engine/DBQzErrors.h"
#include "platform/engine/DBQzJournalOperation.h"

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace ulmo {

namespace {

namespace fs = std::filesystem;

constexpr const char* kHeader = "Operation;Action;Table;PrimaryKey;Process;Size;Date;Hour;User;Value;Records";

struct ActionLabel {
	uLONG fKind;
	sLONG fItem; // of list 3039
	const char* fDefault;
};
// A change shows the label of item 3 and a deletion that of item 2.
constexpr ActionLabel kActionLabels[] = {
	{ DBQzJournal::kCreateRecord, 1, "Create record" },
	{ DBQzJournal::kModifyRecord, 3, "Modify record" },
	{ DBQzJournal::kDeleteRecord, 2, "Delete record" },
	{ DBQzJournal::kStartTransaction, 4, "Start transaction" },
	{ DBQzJournal::kValidateTransaction, 5, "Validate transaction" },
	{ DBQzJournal::kCancelTransaction, 6, "Cancel transaction" },
};

std::string ValueText(const DBQzJournal::ImageColumn& inColumn)
{
	switch (inColumn.fType) {
		case SQLITE_INTEGER:
			return std::to_string(inColumn.fInteger);
		case SQLITE_FLOAT: {
			char text[32];
			std::snprintf(text, sizeof(text), "%.17g", inColumn.fReal);
			return text;
		}
		case SQLITE_TEXT:
			return std::string(inColumn.fBytes.begin(), inColumn.fBytes.end());
		case SQLITE_BLOB:
			return "[" + std::to_string(inColumn.fBytes.size()) + " bytes]";
		default:
			return std::string();
	}
}

std::string TwoDigits(int inValue, int inWidth = 2)
{
	char text[16];
	std::snprintf(text, sizeof(text), "%0*d", inWidth, inValue);
	return text;
}

// The label of list 3039 for an operation's kind ("" for a kind without one).
VString GetJournalActionLabel(uLONG inKind)
{
	for (const ActionLabel& label : kActionLabels)
		if (label.fKind == inKind)
			return GetBackupString3039(label.fItem, label.fDefault);
	return VString();
}

// One field as the export writes it.
std::string QuoteExportField(const std::string& inField)
{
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
std::string FormatExportLine(const DBQzJournal::Operation& inOperation, CDBQzDatabase* inBase, sLONG inLevel)
{
	std::string table;
	if (inOperation.fOlderForm) {
		CDBQzTable* found = inBase ? inBase->GetTable(inOperation.fTableNumber) : nullptr;
		table = found ? found->GetName().ToUTF8() : std::to_string(inOperation.fTableNumber);
	} else if (!inOperation.fTable.IsNullUUID()) {
		VString text;
		inOperation.fTable.GetString(text);
		table = text.ToUTF8();
		for (sLONG n = 1; inBase && n <= inBase->CountTables(); ++n)
			if (CDBQzTable* candidate = inBase->GetTable(n); candidate && candidate->GetUUID() == inOperation.fTable)
				table = candidate->GetName().ToUTF8();
	}
	std::string values;
	for (const DBQzJournal::ImageColumn& column : inOperation.fImage) {
		if (column.fName == "rec")
			continue;
		values += (values.empty() ? "" : " ; ") + ValueText(column);
	}
	std::string date;
	std::string hour;
	if (inOperation.fTime != 0) {
		VTime time;
		time.FromMillisecondsSince1970(inOperation.fTime);
		sWORD year, month, day, hours, minutes, seconds, milliseconds;
		time.GetLocalTime(year, month, day, hours, minutes, seconds, milliseconds);
		date = TwoDigits(month) + "-" + TwoDigits(day) + "-" + TwoDigits(year, 4);
		hour = TwoDigits(hours) + ":" + TwoDigits(minutes) + ":" + TwoDigits(seconds);
	}
	const std::string record = inOperation.fRecord >= 0 ? std::to_string(inOperation.fRecord) : std::string();
	const std::string fields[] = { std::to_string(inOperation.fNumber), GetJournalActionLabel(inOperation.fKind).ToUTF8(), table, record, std::to_string(inOperation.fProcess), std::to_string(inOperation.fSize), date, hour, inOperation.fUser, values, record };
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
	const std::string scratch = inDestination + ".export-" + std::to_string(getpid());
	std::ofstream out(scratch, std::ios::binary | std::ios::trunc);
	if (!out)
		return VE_STREAM_CANNOT_WRITE;
	out << kHeader << "\r\n";
	sLONG level = 0;
	uLONG8 done = 0;
	DBQzJournal::Operation operation;
	while (err == VE_OK && reader.Next(operation, &err)) {
		if (operation.fKind == DBQzJournal::kValidateTransaction || operation.fKind == DBQzJournal::kCancelTransaction)
			--level;
		if (operation.fNumber >= inFirst)
			out << FormatExportLine(operation, inBase, level) << "\r\n";
		if (operation.fKind == DBQzJournal::kStartTransaction)
			++level;
		if (inProgress && inProgress(++done))
			err = VE_USER_ABORT;
	}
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
