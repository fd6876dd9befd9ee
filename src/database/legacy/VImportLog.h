#pragma once

// The log of a legacy data import: its steps, the problems of each table's records gathered
// into ranges of record numbers per error ("7 to 9" in one line), subrecord problems and
// general errors, in UTF-8 text with CR LF line ends. Its texts are lists 1200 (templates and
// titles) and 1201 (the message of error 1000 + n at n).

#include "database/legacy/LegacyQzRecord.h"
#include "platform/base/VString.h"

#include <array>
#include <fstream>
#include <map>
#include <string>

constexpr ulmo::sLONG kImportLogTemplates = 1200;
constexpr ulmo::sLONG kImportLogMessages = 1201;

enum EImportLogTemplate : ulmo::sLONG {
	kImportLogTableLabel = 1,
	kImportLogEveryRecord = 2,
	kImportLogOneRecord = 3,
	kImportLogRange = 4,
	kImportLogSubrecord = 5,
	kImportLogGeneral = 6,
	kImportLogEngineIndex = 7,
	kImportLogEngine = 8,
	kImportLogFinalStep = 9,
	kImportLogTableStep = 10,
	kImportLogProgress = 11
};

// The string of a list, or "STR# list,index" when there is none.
ulmo::VString ImportLogText(ulmo::sLONG inList, ulmo::sLONG inIndex);
// The template with each "{key}" replaced by its value.
std::string FillImportLogTemplate(const std::string& inTemplate, const std::map<std::string, std::string>& inValues);

// One error's records in the current table: the range being gathered.
struct VImportError {
	ulmo::sLONG8 fFirst = 0;
	ulmo::sLONG8 fLast = 0;
};

class VImportLog : public ILegacyProblemLog {
public:
	VImportLog() = default;
	~VImportLog() override { Close(); }

	// Made anew; false when it can't be written.
	bool Open(const std::string& inPath);
	void Close();
	const std::string& GetPath() const { return fPath; }
	// Something was reported.
	bool HasReported() const { return fReported; }
	// Once closed, the log's text shown to the user when something was reported.
	void ShowDetails() const;
	// The log's text as it was written (empty when it cannot be read).
	static ulmo::VString ReadText(const std::string& inPath);

	void WriteStep(const ulmo::VString& inTitle);
	void WriteEndStep();
	// Routes a problem to its line: a subrecord's, a record range's or a general error's.
	void ReportError(ulmo::VError inError, ulmo::sLONG8 inRecord, ulmo::sLONG8 inParent, ulmo::sLONG inField) override;
	void WriteGeneralError(ulmo::VError inError);
	void AddRecordToRange(ulmo::VError inError, ulmo::sLONG8 inRecord);
	// An error the engine gave during the run, on a field ("[field]table") or none (empty
	// names); nothing for VE_OK.
	void WriteEngineError(ulmo::VError inError, const ulmo::VString& inField, const ulmo::VString& inTable);
	// The table whose records follow (the previous one's ranges written first).
	void SetTableStatus(ulmo::sLONG inTable, ulmo::sLONG8 inSlots, const ulmo::VString& inName);
	// Writes the ranges being gathered and drops the table.
	void FlushTableStatus();

private:
	struct TableStatus {
		ulmo::sLONG fTable = 0;
		ulmo::sLONG8 fSlots = 0;
		std::string fName;
		std::array<VImportError, 35> fErrors{};
		bool fReported = false;
		bool fHeaderWritten = false;
	};
	void WriteLine(const std::string& inLine, bool inEnd = true);
	void WriteHeader();
	void WriteRange(ulmo::sLONG inCode, const VImportError& inRange);

	std::ofstream fStream;
	std::string fPath;
	bool fReported = false;
	bool fHasTable = false;
	TableStatus fTable;
};
