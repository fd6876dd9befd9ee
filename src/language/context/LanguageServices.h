#pragma once

// The objects that language contexts and roots hold for commands, per process or per
// database. Each is the least its owning subsystem needs from the language layer so far:
// the holders make them on first use, hand them out, replace them and release them. The
// owning subsystems grow their behaviour here or replace these classes.

#include "printing/quickreport/VQRController.h"
#include "language/registry/CommandCallBlock.h"
#include "platform/base/VCriticalSection.h"
#include "platform/base/VFilePath.h"
#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/base/VValueBag.h"
#include "platform/link/VEnvironmentVariables.h"
#include "platform/wire/client/VAuthInfos.h"
#include "platform/wire/client/VHTTPClient.h"
#include "runtime/locks/VQzUserLockManager.h"
#include "runtime/memory/MemHandles.h"
#include "runtime/windows/VWindowStack.h"
#include "widgets/hierlist/VTreeCommands.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class VDBLanguageContext;
class VDBQzTableProxy;
class VNamedSelectionList;
class VNamedSetList;
class VQzDatabase;

namespace ulmo {
class VFileDesc;
class VFolder;
}
using ulmo::VEnvironmentVariables;

// --- Per-process objects

// An object another area keeps on a process's language context (the XML settings): the
// context holds it and deletes it at its own end or a job's.
class IContextAttachment {
public:
	virtual ~IContextAttachment() = default;
};

// Makes a process object of another area (one reference) when its slot is empty.
using ProcessObjectMaker = ulmo::IRefCountable* (*)();

// The HTTP client of a process and its server and proxy credentials.
using ulmo::VAuthInfos;
using ulmo::VHTTPClient;

// The SVG graph generator of a process: the graph data bag.
class VGraphSVG_xsl : public ulmo::IRefCountable {
public:
	ulmo::VValueBag& GetGraphData() { return *fGraphData; }

private:
	ulmo::VRefPtr<ulmo::VValueBag> fGraphData{ new ulmo::VValueBag, false };
};

// Objects the SQL, SOAP, web, directory and plug-in layers attach to a process; the
// language layer only keeps and releases them.
// The SOAP request a process serves: the web layer's VSOAPContext.
class VSOAPRequestContext : public ulmo::IRefCountable {};
// The SOAP client of a process: the web layer's VSOAPClient.
class VSOAPClientObject : public ulmo::IRefCountable {};
class VBeginEndSQLSession : public ulmo::IRefCountable {};
class VDirectoryConnection : public ulmo::IRefCountable {};
class VPHPContext : public ulmo::IRefCountable {};
class VPluginNotifierList : public ulmo::IRefCountable {};
class VODBCStatement : public ulmo::IRefCountable {};
class VEngineSQLContext : public ulmo::IRefCountable {};

// A connection of the SQL login commands or of the ODBC commands.
class VSQLConnection : public ulmo::IRefCountable {
public:
	VSQLConnection(int64_t inID, const ulmo::VString& inName, bool inKept = false)
		: fID(inID)
		, fName(inName)
		, fKept(inKept)
	{}
	int64_t GetID() const { return fID; }
	const ulmo::VString& GetName() const { return fName; }
	bool IsKept() const { return fKept; }

private:
	int64_t fID;
	ulmo::VString fName;
	bool fKept;
};

// The link of the ODBC commands to a SQL server by id and name; ";DBQz_SQL_LOCAL;" names the
// local SQL server.
class VODBCLink {
public:
	VODBCLink(int64_t inID, const ulmo::VString& inName)
		: fID(inID)
		, fName(inName)
	{}
	int64_t GetID() const { return fID; }
	const ulmo::VString& GetName() const { return fName; }

private:
	int64_t fID;
	ulmo::VString fName;
};

// The application's SQL connection manager, as the language layer calls it.
class ISQLConnectionManager {
public:
	virtual ~ISQLConnectionManager() = default;
	virtual void CloseConnection(int64_t inConnectionID) = 0;
	virtual void StatementContextDropped(VEngineSQLContext* inContext) = 0;
};
// Installed by the SQL layer; null until then (nothing to close).
void SetSQLConnectionManager(ISQLConnectionManager* inManager);
ISQLConnectionManager* GetSQLConnectionManager();

// --- Debug log

// Kinds of debug log records.
enum : int32_t {
	kDebugLogCommand = 1,
	kDebugLogMethod = 2,
	kDebugLogMessage = 3,
	kDebugLogProcess = 8
};

// One record of the debug log: a command or method call, or a process's life, with its start
// and end values.
class VDebugLoggerInfo : public ulmo::IRefCountable {
public:
	explicit VDebugLoggerInfo(int32_t inCommandNumber, int32_t inKind = kDebugLogCommand)
		: fCommandNumber(inCommandNumber)
		, fKind(inKind)
	{}
	int32_t GetCommandNumber() const { return fCommandNumber; }
	int32_t GetKind() const { return fKind; }
	int32_t fStartDepth = 0;
	int32_t fEndDepth = -1;
	void CopyStartToEnd() { fEndDepth = fStartDepth; }
	// The process the record was made in (0 the main task, -1 a task of no process).
	int32_t fProcess = -1;
	// Process records: the process's name, and its log UUID as text (empty when null).
	// Command and method records: the parameters' text (with the log's flag 2); method
	// records: the method's display name in fExtra.
	ulmo::VString fText;
	ulmo::VString fExtra;
	// Method records: the descriptor's kind (project, form object or form method).
	int16_t fMethodKind = 0;
	// Written records: the sequence number given, that of the start for an end record, and
	// the call's start (steady clock) and duration.
	int64_t fSequence = 0;
	int64_t fStartSequence = 0;
	int64_t fStartNanoseconds = 0;
	int64_t fDurationMicroseconds = 0;
	int32_t fProcessUID = 0;

private:
	int32_t fCommandNumber;
	int32_t fKind;
};

// The debug log of a database: makes the record of a command and writes records as calls
// start and end.
class VDebugLogger : public ulmo::IRefCountable {
public:
	// A record for the command (one reference), or null for a command the log leaves out.
	virtual VDebugLoggerInfo* MakeCommandRecord(VDBLanguageContext* inContext, const CommandCallBlock& inBlock);
	// The start of a call whose end comes later through WriteRecord.
	virtual void WriteStartRecord(VDebugLoggerInfo* inRecord);
	// A finished record (the end of its call).
	virtual void WriteRecord(VDebugLoggerInfo* inRecord);
	int32_t CountStartedRecords() const { return fStarted.load(); }
	int32_t CountWrittenRecords() const { return fWritten.load(); }

private:
	std::atomic<int32_t> fStarted{ 0 };
	std::atomic<int32_t> fWritten{ 0 };
};

// A process's start in the debug log of its language context's database, when the log is on:
// a process record (name, and the log UUID text when not empty) is written and stays open on
// the context until LogProcessStop writes its end.
void LogProcessStart(VDBLanguageContext* inContext, int32_t inProcess, const ulmo::VString& inName, const ulmo::VString& inLogUUID);
void LogProcessStop(VDBLanguageContext* inContext);

// --- Per-database objects

// Open documents of the language by reference number, and remembered folders.
class VQzFileManager : public ulmo::IRefCountable {
public:
	VQzFileManager() = default;
	// The file's number (its existing one when already registered, else the smallest free).
	// The manager owns the file from now on.
	int32_t RegisterFileDesc(ulmo::VFileDesc* inFile);
	ulmo::VFileDesc* FindFileDesc(int32_t inNumber) const;
	void CloseFileDesc(int32_t inNumber);
	void SetFolder(int32_t inNumber, const ulmo::VFilePath& inPath);
	// A folder (one reference) for the path under the number, null when none or not a folder.
	ulmo::VFolder* RetainFolder(int32_t inNumber) const;
	size_t CountOpenFiles() const { return fFiles.size(); }

protected:
	~VQzFileManager() override;

private:
	std::map<int32_t, ulmo::VFilePath> fFolders;
	std::map<int32_t, ulmo::VFileDesc*> fFiles;
};

// --- Formula cache

class ACommandEnabler;

// Token buffers of recently parsed formula texts of one database, most recently used kept.
class VQzFormulaCache {
public:
	// Parses a formula text for a table (none: 0) under a command filter (none: every
	// command); null when it does not parse.
	using Parser = std::function<MemHandle(VQzDatabase* inDatabase, VDBQzTableProxy* inTable, const ulmo::VString& inText, bool inOption, uint8_t inParserOption, const ACommandEnabler* inFilter)>;

	// The parser of every cache made without one; none installed: ParseFormulaText.
	static void SetDefaultParser(Parser inParser);

	VQzFormulaCache(VQzDatabase* inDatabase, uint32_t inCapacity, uint8_t inParserOption = 0, Parser inParser = nullptr);
	~VQzFormulaCache();
	VQzFormulaCache(const VQzFormulaCache&) = delete;
	VQzFormulaCache& operator=(const VQzFormulaCache&) = delete;

	// The buffer stays the cache's; null when it does not parse or the capacity is 0. A
	// formula parsed under the program's command filter while it holds is another entry than
	// the same text unfiltered, and than the text under the filter's earlier settings.
	MemHandle GetFormula(VDBQzTableProxy* inTable, const ulmo::VString& inText, bool inOption = false, bool inFiltered = false);
	// A new capacity drops every entry.
	void SetCapacity(uint32_t inCapacity);
	uint32_t GetCapacity() const { return fCapacity; }
	size_t Count() const { return fEntries.size(); }
	// Frees the dropped buffers: only when no caller can still be evaluating one.
	void FreeRetired();
	size_t CountRetired() const { return fRetired.size(); }

private:
	struct Entry {
		MemHandle fTokens;
		std::list<std::string>::iterator fPosition;
	};
	void Clear();

	VQzDatabase* fDatabase;
	uint32_t fCapacity;
	uint8_t fParserOption;
	Parser fParser;
	std::list<std::string> fOrder; // most recently used first
	std::unordered_map<std::string, Entry> fEntries;
	// Buffers dropped while a caller may still evaluate them.
	std::vector<MemHandle> fRetired;
};

// Makes the object of an atomic slot once: the first maker's object stays, a losing copy
// is released. The slot holds one reference.
template <class T, class Make>
T* PublishOnce(std::atomic<T*>& ioSlot, Make inMake)
{
	T* current = ioSlot.load(std::memory_order_acquire);
	if (current)
		return current;
	T* made = inMake();
	if (ioSlot.compare_exchange_strong(current, made, std::memory_order_acq_rel, std::memory_order_acquire))
		return made;
	made->Release();
	return current;
}

// Empties an atomic slot and releases what it held.
template <class T>
void ReleaseSlot(std::atomic<T*>& ioSlot)
{
	if (T* held = ioSlot.exchange(nullptr, std::memory_order_acq_rel))
		held->Release();
}
