#pragma once

// The run of a data tool (verify, compact, repair) over a structure and its data file: the
// engine's data tools opened, the operation, its progress to the user's progress method, its
// stop, and its XML log, a "verifylog" document written as the run goes.

#include "database/maintenance/DataToolsInterface.h"

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace ulmo {
class VSaxWriter;
class VValueBag;
}
class GenericDataTools;

// Each character below 32 as its ASCII name in parentheses ("(TAB)"); outReplaced counts them.
ulmo::VString EscapeControlCharacters(const ulmo::VString& inText, ulmo::sLONG* outReplaced = nullptr);

// Who hears a run's progress: the user's method, with its five parameters (kind 1 progress,
// 2 one object done, 3 an error, 4 the end, 5 a warning); a non-zero answer stops the run.
class IDataToolsProgressMethod {
public:
	virtual ~IDataToolsProgressMethod() = default;
	virtual ulmo::sLONG Call(ulmo::sLONG inKind, ulmo::sLONG inPhase, const ulmo::VString& inText, ulmo::sLONG inNumber, ulmo::sLONG inNumber2) = 0;
};

// The engine's problems and progressions of one run, into the run's log and progress method.
class VDataToolsIntfFeedback : public IDBQz_DataToolsIntf {
public:
	explicit VDataToolsIntfFeedback(GenericDataTools& inOwner)
		: fOwner(inOwner)
	{}

	ulmo::VError AddProblem(const ulmo::VValueBag& inProblem) override;
	ulmo::VError OpenProgression(const ulmo::VString& inTitle, ulmo::sLONG8 inMaximum) override;
	ulmo::VError CloseProgression() override;
	ulmo::VError Progress(ulmo::sLONG8 inCurrent, ulmo::sLONG8 inMaximum) override;
	ulmo::VError SetProgressionTitle(const ulmo::VString& inTitle) override;

	void SetObjectNumber(ulmo::sLONG inNumber, ulmo::sLONG inSubNumber)
	{
		fObjectNumber = inNumber;
		fObjectSubNumber = inSubNumber;
	}
	// An error-level problem was reported during the run.
	bool HasSeenErrors() const { return fErrorsSeen; }

	// Entries written in one progression; past it they are counted and summarised at its end.
	static constexpr ulmo::sLONG kMostEntries = 199;

private:
	GenericDataTools& fOwner;
	bool fErrorsSeen = false;
	ulmo::sLONG fObjectNumber = 0;
	ulmo::sLONG fObjectSubNumber = 0;
	ulmo::sLONG fErrorCount = 0;
	ulmo::sLONG fWarningCount = 0;
	ulmo::sLONG fDepth = 0;
	std::vector<ulmo::VString> fSavedTitles;
};

class GenericDataTools {
public:
	// The files of the run; an empty data path for a tool on the structure alone.
	GenericDataTools(const std::string& inStructurePath, const std::string& inDataPath);
	virtual ~GenericDataTools();
	GenericDataTools(const GenericDataTools&) = delete;
	GenericDataTools& operator=(const GenericDataTools&) = delete;

	virtual const char* GetOperationName() const = 0;
	// 1 verify, 2 compact, 3 repair: the kind of its log.
	virtual ulmo::sLONG GetOperationKind() const = 0;
	virtual bool IsCompactOperation() const { return false; }

	// Opens the log and the data, runs the operation, sends the end notifications and closes
	// the log. The operation's result; the log's error when it could not be opened.
	ulmo::VError Run();

	// --- Options
	void SetWriteLog(bool inWrite) { fWriteLog = inWrite; }
	bool GetWriteLog() const { return fWriteLog; }
	void SetTimestampedLogName(bool inTimestamped) { fTimestampedLogName = inTimestamped; }
	void SetStructureOption(bool inStructure) { fStructureOption = inStructure; }
	bool GetStructureOption() const { return fStructureOption; }
	// The project method called with the progress (the method is looked up in the host
	// database when the run calls it first).
	void SetProgressMethodName(const ulmo::VString& inName);
	// A native listener instead (not owned).
	void SetProgressMethod(IDataToolsProgressMethod* inMethod);
	// The files are those of the database this process has open (read beside its use).
	void SetUsesOpenDatabase(bool inUses) { fUsesOpenDatabase = inUses; }
	bool UsesOpenDatabase() const { return fUsesOpenDatabase; }
	// The engine the run opens its files with (not owned; the SQLite one by default).
	void SetComponent(IDBQzComponent* inComponent) { fComponent = inComponent; }

	const std::string& GetStructurePath() const { return fStructurePath; }
	const std::string& GetDataPath() const { return fDataPath; }

	// --- Progress and stop
	bool IsStopped();
	void Stop(ulmo::sLONG inCode)
	{
		fStopped = true;
		fStopCode = inCode;
	}
	ulmo::sLONG GetStopCode() const { return fStopCode; }
	// The error a stopped operation ends with: the stop code as a signed error, VE_USER_ABORT
	// for an interruption (-128).
	ulmo::VError GetStopError() const;
	void SetProgress(ulmo::sLONG8 inCurrent, ulmo::sLONG8 inMaximum);
	void CallProgressMethod(ulmo::sLONG inKind, ulmo::sLONG inPhase, const ulmo::VString& inText, ulmo::sLONG inNumber, ulmo::sLONG inNumber2);
	void ReportDone(ulmo::sLONG inNumber, ulmo::sLONG inNumber2);
	void SetPhase(ulmo::sLONG inPhase) { fPhase = inPhase; }
	ulmo::sLONG GetPhase() const { return fPhase; }
	const ulmo::VString& GetCurrentTitle() const { return fCurrentTitle; }
	void SetCurrentTitle(const ulmo::VString& inTitle) { fCurrentTitle = inTitle; }

	// --- The log
	ulmo::VError OpenLog();
	void CloseLog();
	// Empty when no log is written.
	ulmo::VError GetLogFilePath(std::string& outPath) const;
	void WriteStep(const ulmo::VString& inTitle);
	void EndLogElement();
	void WriteErrorStart(ulmo::sLONG inType, ulmo::sLONG inNumber);
	void WriteWarningStart(ulmo::sLONG inType, ulmo::sLONG inNumber);
	void PutLogText(const ulmo::VString& inText);
	void PutLogTextFormatted(const char* inFormat, ...) __attribute__((format(printf, 2, 3)));
	void WriteInfo(const ulmo::VString& inText);
	void WriteIndent();
	void WriteLineBreak();
	// An element without its start tag's indent and line break, for the elements other
	// writers add (a moved file).
	void StartLogElement(const char* inName, const std::vector<std::pair<const char*, ulmo::VString>>& inAttributes);
	void EndLogElementNoIndent();
	// An internal failure: an error element of type and number 0 and a kind 3 progress call.
	void ReportError(const char* inFormat, ...) __attribute__((format(printf, 2, 3)));
	// An entry whose text is item inIndex of string list inList formatted with "Name" to
	// "Name4" (the name itself when both are 0).
	void WriteErrorEntry(ulmo::sLONG inList, ulmo::sLONG inIndex, const ulmo::VString& inName, const ulmo::VString* inName2 = nullptr, const ulmo::VString* inName3 = nullptr, const ulmo::VString* inName4 = nullptr);
	void WriteWarningEntry(ulmo::sLONG inList, ulmo::sLONG inIndex, const ulmo::VString& inName, const ulmo::VString* inName2 = nullptr, const ulmo::VString* inName3 = nullptr, const ulmo::VString* inName4 = nullptr);
	bool IsLogOpen() const { return fLog != nullptr; }
	// An error came up in the run: from the engine or from the tool's own checks, logged or
	// not (the log's "success" and the tools' result).
	bool HasSeenErrors() const { return fErrorsWritten || (fFeedback && fFeedback->HasSeenErrors()); }

	VDataToolsIntfFeedback* GetFeedback() const { return fFeedback.get(); }
	IDBQzRawDataBase* GetRawBase() const { return fRawBase.Get(); }
	void ReleaseRawBase();

protected:
	virtual ulmo::VError DoOperation() = 0;
	// The mode the data is opened in.
	virtual EDataToolsOpenMode GetOpenMode() const { return EDataToolsOpenMode::kVerify; }
	ulmo::VValueBag* GetExtraProperties() const { return fExtraProperties.Get(); }

private:
	void WriteEntry(bool inError, ulmo::sLONG inList, ulmo::sLONG inIndex, const ulmo::VString& inName, const ulmo::VString* inName2, const ulmo::VString* inName3, const ulmo::VString* inName4);
	// The writer's text so far, to the file.
	void FlushLog();

	std::string fStructurePath;
	std::string fDataPath;
	IDBQzComponent* fComponent;
	ulmo::VRefPtr<IDBQzRawDataBase> fRawBase;
	ulmo::VRefPtr<ulmo::VValueBag> fExtraProperties;
	std::unique_ptr<VDataToolsIntfFeedback> fFeedback;
	std::unique_ptr<IDataToolsProgressMethod> fOwnProgressMethod;
	IDataToolsProgressMethod* fProgressMethod = nullptr;
	bool fWriteLog = true;
	bool fTimestampedLogName = false;
	bool fStructureOption = false;
	bool fUsesOpenDatabase = false;
	std::FILE* fLogFile = nullptr;
	std::unique_ptr<ulmo::VSaxWriter> fLog;
	ulmo::sLONG fDepth = 0;
	ulmo::VString fCurrentTitle;
	ulmo::sLONG fPhase = 0;
	// The percentage this run reported last: the method hears each change once.
	ulmo::sLONG8 fLastReportedPercentage = 0;
	bool fStopped = false;
	ulmo::sLONG fStopCode = 0;
	bool fErrorsWritten = false;
};
