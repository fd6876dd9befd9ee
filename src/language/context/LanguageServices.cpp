/*
 * Keeps debug log records, open documents by number, remembered folders and parsed formulas for
 * the language layer. A process's log record is pushed on its context at start and popped at stop,
 * together with whatever was left above it. A formula request builds a key from its text and
 * conditions, then returns the cached token buffer or parses and stores one. Buffers that leave
 * the cache go to a retired list instead of being freed, because callers hold bare handles to
 * them.
 */
#include "language/context/LanguageServices.h"

#include "database/access/VDBQzTableProxy.h"
#include "language/context/FormulaEntryPoints.h"
#include "language/context/FormulaFilter.h"
#include "language/context/VDBLanguageContext.h"
#include "language/context/VDBLanguageRoot.h"

#include "platform/base/VFileDesc.h"
#include "platform/base/VFolder.h"
#include "runtime/memory/MemHandles.h"

#include <mutex>

using namespace ulmo;

namespace {

std::atomic<ISQLConnectionManager*> sSQLConnectionManager{ nullptr };

std::mutex sDefaultParserLock;
VQzFormulaCache::Parser& DefaultParser()
{
	static VQzFormulaCache::Parser sParser;
	return sParser;
}

} // namespace

void SetSQLConnectionManager(ISQLConnectionManager* inManager)
{
	sSQLConnectionManager.store(inManager);
}

ISQLConnectionManager* GetSQLConnectionManager()
{
	return sSQLConnectionManager.load();
}

// --- Small per-process objects

// --- Debug log

VDebugLoggerInfo* VDebugLogger::MakeCommandRecord(VDBLanguageContext*, const CommandCallBlock& inBlock)
{
	return new VDebugLoggerInfo(inBlock.commandNumber);
}

void VDebugLogger::WriteStartRecord(VDebugLoggerInfo* inRecord)
{
	if (inRecord)
		++fStarted;
}

void VDebugLogger::WriteRecord(VDebugLoggerInfo* inRecord)
{
	if (inRecord)
		++fWritten;
}

void LogProcessStart(VDBLanguageContext* inContext, int32_t inProcess, const VString& inName, const VString& inLogUUID)
{
	if (!inContext || !inContext->GetRoot())
		return;
	VRefPtr<VDebugLogger> logger(inContext->GetRoot()->RetainDebugLogger(), false);
	if (!logger)
		return;
	VRefPtr<VDebugLoggerInfo> record(new VDebugLoggerInfo(0, kDebugLogProcess), false);
	record->fProcess = inProcess;
	record->fText = inName;
	record->fExtra = inLogUUID;
	// Taken before the push, so it counts the entries below this record: with two already open it
	// is 2, and CopyStartToEnd later gives the end the same depth.
	record->fStartDepth = int32_t(inContext->CountDebugLogEntries());
	logger->WriteStartRecord(record.Get());
	inContext->PushDebugLogEntry(record.Get());
}

void LogProcessStop(VDBLanguageContext* inContext)
{
	if (!inContext)
		return;
	// Records of calls left open above the process's own (a call ended by an abort) go first.
	VRefPtr<VDebugLoggerInfo> record;
	while (inContext->CountDebugLogEntries() > 0) {
		record.Adopt(inContext->PopDebugLogEntry());
		if (record && record->GetKind() == kDebugLogProcess)
			break;
		// Cleared so that a stack emptied without meeting a process record leaves null, and
		// nothing is written.
		record = nullptr;
	}
	if (!record)
		return;
	// Stopped while the log was off: the start stays the only record.
	VRefPtr<VDebugLogger> logger(inContext->GetRoot() ? inContext->GetRoot()->RetainDebugLogger() : nullptr, false);
	if (!logger)
		return;
	record->CopyStartToEnd();
	logger->WriteRecord(record.Get());
}

// --- File manager

VQzFileManager::~VQzFileManager()
{
	for (auto& [number, file] : fFiles)
		delete file;
	fFiles.clear();
	fFolders.clear();
}

int32_t VQzFileManager::RegisterFileDesc(VFileDesc* inFile)
{
	for (auto& [number, file] : fFiles)
		if (file == inFile)
			return number;
	// With 1, 2 and 4 in use the new number is 3. A number freed by CloseFileDesc is handed out
	// again, so it must not be kept after closing.
	int32_t number = 1;
	while (fFiles.count(number) != 0)
		++number;
	fFiles[number] = inFile;
	return number;
}

VFileDesc* VQzFileManager::FindFileDesc(int32_t inNumber) const
{
	auto found = fFiles.find(inNumber);
	return found == fFiles.end() ? nullptr : found->second;
}

void VQzFileManager::CloseFileDesc(int32_t inNumber)
{
	auto found = fFiles.find(inNumber);
	if (found == fFiles.end())
		return;
	delete found->second;
	fFiles.erase(found);
}

void VQzFileManager::SetFolder(int32_t inNumber, const VFilePath& inPath)
{
	fFolders[inNumber] = inPath;
}

VFolder* VQzFileManager::RetainFolder(int32_t inNumber) const
{
	auto found = fFolders.find(inNumber);
	if (found == fFolders.end() || !found->second.IsFolder())
		return nullptr;
	return new VFolder(found->second);
}

// --- Formula cache

void VQzFormulaCache::SetDefaultParser(Parser inParser)
{
	std::lock_guard<std::mutex> lock(sDefaultParserLock);
	// Reaches only caches made afterwards, since each constructor copies the parser installed at
	// that moment.
	DefaultParser() = std::move(inParser);
}

VQzFormulaCache::VQzFormulaCache(VQzDatabase* inDatabase, uint32_t inCapacity, uint8_t inParserOption, Parser inParser)
	: fDatabase(inDatabase)
	, fCapacity(inCapacity)
	, fParserOption(inParserOption)
	, fParser(std::move(inParser))
{
	if (!fParser) {
		std::lock_guard<std::mutex> lock(sDefaultParserLock);
		fParser = DefaultParser();
	}
	if (!fParser)
		fParser = [](VQzDatabase* inBase, VDBQzTableProxy* inTable, const VString& inText, bool inOption, uint8_t inParserOption, const ACommandEnabler* inFilter) {
			return ParseFormulaText(inTable, inText, inBase, inOption, inParserOption, inFilter);
		};
}

VQzFormulaCache::~VQzFormulaCache()
{
	// Clear moves the live buffers to the retired list, so FreeRetired then disposes of them all;
	// the other order would leak the live ones.
	Clear();
	FreeRetired();
}

void VQzFormulaCache::FreeRetired()
{
	for (MemHandle tokens : fRetired)
		DisposeMemHandle(tokens);
	fRetired.clear();
}

void VQzFormulaCache::Clear()
{
	// A caller may still be evaluating a dropped buffer: it lives as long as the cache.
	for (auto& [key, entry] : fEntries)
		fRetired.push_back(entry.fTokens);
	fEntries.clear();
	fOrder.clear();
}

MemHandle VQzFormulaCache::GetFormula(VDBQzTableProxy* inTable, const VString& inText, bool inOption, bool inFiltered)
{
	if (fCapacity == 0)
		return nullptr;
	// The text a+b for table 5 with inOption set and filter generation 3 is keyed as a+b, #5, *
	// and !3, with a carriage return before each added part. The parser option is left out because
	// it is fixed for the cache's life.
	std::string key = inText.ToUTF8();
	if (inTable)
		key += "\r#" + std::to_string(inTable->GetNumber());
	if (inOption)
		key += "\r*";
	// What the filter allowed when the text was parsed is part of what the entry means.
	const VFormulaCommandEnabler* filter = nullptr;
	if (inFiltered && !IsFormulaFilterOff()) {
		filter = GetCommandEnabler();
		// Entries of an older generation are not removed here; they stop matching and drift to the
		// back of fOrder.
		key += "\r!" + std::to_string(filter->GetGeneration());
	}
	auto found = fEntries.find(key);
	if (found != fEntries.end()) {
		// splice moves the list node itself, so the position stored in the entry stays valid.
		fOrder.splice(fOrder.begin(), fOrder, found->second.fPosition);
		return found->second.fTokens;
	}
	MemHandle tokens = fParser(fDatabase, inTable, inText, inOption, fParserOption, filter);
	// A failed parse is not remembered, and it returns before the eviction below, so bad text
	// never pushes out a good entry.
	if (!tokens)
		return nullptr;
	// With capacity 2 and B used less recently than A, adding C retires B, whose key is at the
	// back.
	if (fEntries.size() >= fCapacity) {
		auto last = fEntries.find(fOrder.back());
		fRetired.push_back(last->second.fTokens);
		fEntries.erase(last);
		fOrder.pop_back();
	}
	// The list must copy the key before the next line moves it into the map.
	fOrder.push_front(key);
	fEntries.emplace(std::move(key), Entry{ tokens, fOrder.begin() });
	return tokens;
}

void VQzFormulaCache::SetCapacity(uint32_t inCapacity)
{
	if (inCapacity == fCapacity)
		return;
	Clear();
	fCapacity = inCapacity;
}
