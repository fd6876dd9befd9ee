// What application code learns about the machine and the running application (483 to 494,
// 699, 994, 1118), the log writer (667), and the database's components and localization
// (1001, 1009, 1104, 1105, 991).

#include "language/commands/SystemCommands.h"

#include "database/application/VQzDatabase.h"
#include "language/datasources/VDataSource.h"
#include "language/commands/TextCommandBodies.h"
#include "language/context/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "language/registry/DirectBodies.h"
#include "language/registry/LanguageCatalog.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "values/LanguageArray.h"
#include "platform/base/ILogger.h"
#include "platform/base/VFolder.h"
#include "platform/base/VIntlMgr.h"
#include "platform/base/VProcess.h"
#include "platform/base/VSystem.h"
#include "platform/base/VTask.h"
#include "platform/base/VTaskMgr.h"
#include "platform/win/EventLog.h"
#include "resources/SpecialFolders.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#if QZ_MIMALLOC
#include <mimalloc.h>
#elif QZ_SANITIZE
// The sanitizers' allocator, which takes malloc's place in their build.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
extern "C" size_t __sanitizer_get_heap_size();
#endif
#include <sqlite3.h>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// Product version: the low 16 bits are major.minor (0xMMmm), the high 16 bits the patch level.
constexpr uLONG MakeVersionWord(uLONG inMajor, uLONG inMinor, uLONG inPatch)
{
	// Version 1.2.3 gives 0x00030102. The parts are not masked here, so the caller must pass major
	// and minor below 256 and a patch below 65536.
	return (inPatch << 16) | (inMajor << 8) | inMinor;
}

struct ProductVersion {
	uLONG fMajor = 0, fMinor = 0, fPatch = 0;
};

ProductVersion ParseProductVersion()
{
	ProductVersion version;
	// Parts that the text does not hold keep their initial 0, so a version of "1.2" has patch 0.
	std::sscanf(QZ_VERSION, "%u.%u.%u", &version.fMajor, &version.fMinor, &version.fPatch);
	return version;
}

uLONG GetVersionWord()
{
	ProductVersion version = ParseProductVersion();
	// The masks keep an oversized part from spilling into its neighbour's bits.
	return MakeVersionWord(version.fMajor & 0xFF, version.fMinor & 0xFF, version.fPatch & 0xFFFF);
}

// The build number: the version read as one decimal number (0.1.0 gives 100).
sLONG GetBuildNumber()
{
	ProductVersion version = ParseProductVersion();
	// 2.3.4 gives 20304. Minor and patch have two decimal digits each, so builds stay distinct and
	// in order only while both are below 100.
	return sLONG(version.fMajor * 10000 + version.fMinor * 100 + version.fPatch);
}

VString HexDigits(uLONG inValue, int inCount)
{
	static const char kDigits[] = "0123456789ABCDEF";
	std::string text;
	// Digits are taken from the highest wanted one down, and anything above inCount digits is
	// dropped. For the word 0x00030102, a count of 4 gives "0102" and a count of 8 gives
	// "00030102".
	for (int shift = (inCount - 1) * 4; shift >= 0; shift -= 4)
		text += kDigits[(inValue >> shift) & 0x0F];
	return VString(text.c_str());
}

VQzDatabase* GetCommandDatabase(const CommandCallBlock& inBlock)
{
	// Null when the command runs without a frame, so each user of this function has to test the
	// result.
	return inBlock.frame ? inBlock.frame->GetDatabase() : nullptr;
}

// The host database with the star at parameter N, else the command's database.
VQzDatabase* GetDatabaseForStar(CommandCallBlock& ioBlock, int32_t inStarNumber)
{
	VQzDatabase* database = GetCommandDatabase(ioBlock);
	if (IsStarParam(ioBlock, inStarNumber)) {
		// With the star a component is answered for the host; if no host is registered, the
		// application its own database belongs to is used, and null if there is no database
		// either.
		if (VQzDatabase* host = VQzDatabase::GetHostDatabase())
			return host;
		return database ? database->GetApplication() : nullptr;
	}
	return database;
}

std::string WithTrailingSlash(std::string inPath)
{
	// An empty path stays empty: adding the slash would turn "no folder" into the root folder.
	if (!inPath.empty() && inPath.back() != '/')
		inPath += '/';
	return inPath;
}

std::string GetHome()
{
	const char* home = std::getenv("HOME");
	// A relative HOME counts as none. Callers take the empty text as "no home" and do not build
	// paths on it.
	return home && home[0] == '/' ? std::string(home) : std::string();
}

// An XDG base folder: the variable when it holds an absolute path, else the default below
// the home folder.
std::string GetXDGBase(const char* inVariable, const char* inBelowHome)
{
	// With HOME=/home/u and XDG_CONFIG_HOME unset, ".config" gives /home/u/.config. A relative
	// value in the variable is ignored, as the XDG specification asks.
	const char* value = std::getenv(inVariable);
	if (value && value[0] == '/')
		return value;
	std::string home = GetHome();
	return home.empty() ? std::string() : home + "/" + inBelowHome;
}

// An XDG user folder (XDG_DESKTOP_DIR ...): the environment, then user-dirs.dirs, then the
// default below the home folder.
std::string GetXDGUserFolder(const char* inKey, const char* inBelowHome)
{
	const char* value = std::getenv(inKey);
	if (value && value[0] == '/')
		return value;
	std::string home = GetHome();
	std::ifstream dirs(GetXDGBase("XDG_CONFIG_HOME", ".config") + "/user-dirs.dirs");
	const std::string prefix = std::string(inKey) + "=\"";
	// When the file can't be opened the first read fails, the loop is passed over and the default
	// below applies.
	for (std::string line; std::getline(dirs, line);) {
		// A usable line has the form KEY="value". The length test makes sure that the closing
		// quote is not the opening one: the text KEY=" alone also ends in a quote but holds no
		// value.
		if (line.compare(0, prefix.size(), prefix) != 0 || line.size() < prefix.size() + 1 || line.back() != '"')
			continue;
		std::string path = line.substr(prefix.size(), line.size() - prefix.size() - 1);
		// The file writes paths relative to the home folder with a literal $HOME, which nothing
		// else would expand: $HOME/Desk becomes /home/u/Desk.
		if (path.compare(0, 5, "$HOME") == 0 && !home.empty())
			path = home + path.substr(5);
		// Only an absolute path is accepted. After an unusable one the search goes on with the
		// lines that follow.
		if (!path.empty() && path[0] == '/')
			return path;
	}
	return home.empty() ? std::string() : home + "/" + inBelowHome;
}

// Folders of 487 on this system. Windows kinds that have no counterpart here (the Windows
// and system folders, favourites) give an empty text, as unknown kinds do:
//   1 fonts: $XDG_DATA_HOME/fonts           2 data of all users: the first of $XDG_DATA_DIRS
//   3 the user's profile: $HOME               4 programs started for every user: /etc/xdg/autostart
//   5 the user's started programs: $XDG_CONFIG_HOME/autostart
//   8 menu entries of all users: /usr/share/applications
//   9 the user's menu entries: $XDG_DATA_HOME/applications
//   15 desktop: XDG_DESKTOP_DIR   16 programs: /opt   17 documents: XDG_DOCUMENTS_DIR
std::string GetSystemFolderForKind(int32_t inKind)
{
	switch (inKind) {
		case 1: return GetXDGBase("XDG_DATA_HOME", ".local/share") + "/fonts";
		case 2: {
			const char* dirs = std::getenv("XDG_DATA_DIRS");
			// The variable is a list separated by colons: "/a:/b" gives "/a", and a list without a
			// colon is taken whole.
			std::string first = dirs ? std::string(dirs).substr(0, std::string(dirs).find(':')) : std::string();
			return !first.empty() && first[0] == '/' ? first : std::string("/usr/local/share");
		}
		case 3: return GetHome();
		case 4: return "/etc/xdg/autostart";
		case 5: return GetXDGBase("XDG_CONFIG_HOME", ".config") + "/autostart";
		case 8: return "/usr/share/applications";
		case 9: return GetXDGBase("XDG_DATA_HOME", ".local/share") + "/applications";
		case 15: return GetXDGUserFolder("XDG_DESKTOP_DIR", "Desktop");
		case 16: return "/opt";
		case 17: return GetXDGUserFolder("XDG_DOCUMENTS_DIR", "Documents");
		default: return std::string();
	}
}

void SetResultPath(CommandCallBlock& ioBlock, const std::string& inFolder)
{
	VString path;
	// Folder results end in a slash, so that application code can append a file name directly; an
	// empty text still means that there is no such folder.
	path.FromUTF8(inFolder.empty() ? inFolder : WithTrailingSlash(inFolder));
	SetResultString(ioBlock, path);
}

void SystemHostName(CommandCallBlock& ioBlock)
{
	VString name;
	VSystem::GetHostName(name);
	SetResultString(ioBlock, name);
}

void SystemUserName(CommandCallBlock& ioBlock)
{
	VString name;
	VSystem::GetLoginUserName(name);
	SetResultString(ioBlock, name);
}

// The application's folders by kind come from the special folders.
void ApplicationFolderPath(CommandCallBlock& ioBlock)
{
	int32_t kind = 0;
	GetOptionalParamLong(ioBlock, 1, kind);
	if (HasPendingLanguageError(ioBlock))
		return;
	// The star may come first, without a kind. It is then also what the line above read as a
	// number, which is why the kind is put back to 0.
	const int32_t starAt = IsStarParam(ioBlock, 1) ? 1 : 2;
	if (starAt == 1)
		kind = 0;
	VString path;
	GetLanguageFolderPath(GetDatabaseForStar(ioBlock, starAt), path, kind);
	SetResultString(ioBlock, path);
	SetSuccessFlag(ioBlock, path.IsEmpty() ? 0 : 1);
}

void TemporaryFolderPath(CommandCallBlock& ioBlock)
{
	VRefPtr<VFolder> folder(VFolder::RetainSystemFolder(eFK_Temporary, false), false);
	SetResultPath(ioBlock, folder ? folder->GetPath().GetNativePath() : std::string());
}

void SystemFolderPath(CommandCallBlock& ioBlock)
{
	int32_t kind = 0;
	GetOptionalParamLong(ioBlock, 1, kind);
	if (!HasPendingLanguageError(ioBlock))
		SetResultPath(ioBlock, GetSystemFolderForKind(kind));
}

// The structure file of the command's database (of the host with the star); a component
// without one answers the host's. (A remote host would answer its server's name, which needs
// the client.)
void StructureFilePath(CommandCallBlock& ioBlock)
{
	VQzDatabase* database = GetDatabaseForStar(ioBlock, 1);
	VString path;
	if (database)
		path = database->GetStructureFilePath();
	// Only a component falls back on the host's path. Any other database without a structure file
	// answers an empty text.
	if (path.IsEmpty() && database && database->IsComponent()) {
		VQzDatabase* host = VQzDatabase::GetHostDatabase();
		if (!host)
			host = database->GetApplication();
		if (host)
			path = host->GetStructureFilePath();
	}
	SetResultString(ioBlock, path);
}

void ApplicationExecutablePath(CommandCallBlock& ioBlock)
{
	VString path;
	VProcess::GetExecutableFilePath(path);
	SetResultString(ioBlock, path);
}

void ApplicationIsCompiled(CommandCallBlock& ioBlock)
{
	VQzDatabase* database = GetDatabaseForStar(ioBlock, 1);
	SetResultBoolean(ioBlock, database && database->IsCompiled());
}

void ApplicationVersionGet(CommandCallBlock& ioBlock)
{
	int32_t digits = 4;
	// A star in first place asks for the long form and leaves no parameter to write. Otherwise
	// parameter 1 receives the build number, and the mere presence of a second parameter, whatever
	// it holds, selects the long form.
	if (IsStarParam(ioBlock, 1)) {
		digits = 8;
	} else if (ioBlock.count >= 1) {
		SetParamLong(ioBlock, 1, GetBuildNumber());
		if (ioBlock.count >= 2)
			digits = 8;
	}
	// Four digits show major and minor only; eight put the patch level in front of them.
	SetResultString(ioBlock, HexDigits(GetVersionWord(), digits));
}

void ApplicationKind(CommandCallBlock& ioBlock)
{
	VQzDatabase* host = VQzDatabase::GetHostDatabase();
	if (!host) {
		VQzDatabase* database = GetCommandDatabase(ioBlock);
		host = database ? database->GetApplication() : nullptr;
	}
	// 4 for a remote application, 1 for anything else, which includes the case where no host was
	// found.
	SetResultLong(ioBlock, host && host->IsApplicationRemote() ? 4 : 1);
}

void LegacyThirdParameter(CommandCallBlock& ioBlock)
{
	int32_t value = 0;
	if (ioBlock.count >= 3)
		value = GetParamLong(ioBlock, 3);
	SetResultLong(ioBlock, value);
}

// Position of day, month and year by the date order (kinds 15, 16, 17).
const char kDatePositions[6][3] = {
	{ '2', '1', '3' }, { '1', '2', '3' }, { '3', '2', '1' }, { '3', '1', '2' }, { '1', '3', '2' }, { '2', '3', '1' }
};

void SystemFormatGet(CommandCallBlock& ioBlock)
{
	int32_t kind = GetParamLong(ioBlock, 1);
	if (HasPendingLanguageError(ioBlock))
		return;
	VIntlMgr* intl = VTask::GetCurrentIntlManager();
	// The task's own settings go first, so that two processes with different settings can get
	// different answers; the default manager serves tasks that have none.
	if (!intl)
		intl = VIntlMgr::GetDefaultMgr();
	VString value;
	bool known = true;
	switch (kind) {
		case 0: value = intl->GetDecimalSeparator(); break;
		case 1: value = intl->GetThousandsSeparator(); break;
		case 2: value = intl->GetCurrencySymbol(); break;
		case 3: value = intl->GetShortTimePattern(); break;
		case 4: value = intl->GetMediumTimePattern(); break;
		case 5: value = intl->GetLongTimePattern(); break;
		case 6: value = intl->GetShortDatePattern(); break;
		case 7: value = intl->GetMediumDatePattern(); break;
		case 8: value = intl->GetLongDatePattern(); break;
		case 13: value = intl->GetDateSeparator(); break;
		case 14: value = intl->GetTimeSeparator(); break;
		case 15:
		case 16:
		case 17: {
			sLONG order = intl->GetDateOrder();
			// The kind picks the column: 15 day, 16 month, 17 year. In order 2 the row is 3, 2, 1,
			// so kind 15 answers "3" and kind 17 answers "1". An order outside the table leaves
			// the text empty, and the kind still counts as known.
			if (order >= 0 && order <= 5)
				value = VString(std::string(1, kDatePositions[order][kind - 15]).c_str());
			break;
		}
		case 18: value = intl->GetAMString(); break;
		case 19: value = intl->GetPMString(); break;
		default: known = false; break;
	}
	// The parameter is written for an unknown kind too, with an empty text, so it never keeps an
	// old value; the success flag tells the two cases apart.
	SetParamString(ioBlock, 2, value);
	SetSuccessFlag(ioBlock, known ? 1 : 0);
}

// Rows of 1118, written into the three arrays at the end.
struct MemoryRows {
	std::vector<VString> fNames;
	std::vector<double> fValues;
	std::vector<double> fCounts;
	// The three lists grow only here and together, which keeps element i of each array on the same
	// row.
	void Add(const char* inName, double inValue, double inCount = 0)
	{
		fNames.emplace_back(inName);
		fValues.push_back(inValue);
		fCounts.push_back(inCount);
	}
};

// Takes over the array: it is cleared on every path, also when the parameter can't be written, so
// the caller must not use or clear it afterwards.
bool WriteArrayParam(CommandCallBlock& ioBlock, int32_t inNumber, LanguageValue& ioArray, uBYTE inKind)
{
	VDataSource* source = GetParamDataSource(ioBlock, inNumber, false);
	// A parameter without a data source is treated as not writable, so it reaches the same error
	// report as a refused write.
	int32_t err = source ? source->SetValue(ioArray, int32_t(VDataSource::kNotify | VDataSource::kHandOver)) : kDsNotWritable;
	if (source)
		source->Release();
	ClearLanguageValue(ioArray);
	return ReportDataSourceError(ioBlock.frame, err, inKind);
}

bool WriteRealArrayParam(CommandCallBlock& ioBlock, int32_t inNumber, const std::vector<double>& inValues)
{
	LanguageValue array;
	int32_t err = MakeLanguageArrayValue(array, lkRealArray, 0, int32_t(inValues.size()));
	if (err != kLvOK)
		return ReportDataSourceError(ioBlock.frame, err, lkRealArray);
	// The array was made at its full size, so elements are only filled in. Language arrays count
	// from 1, vectors from 0.
	for (size_t i = 0; i < inValues.size(); ++i)
		SetNumericArrayElementFromReal(array, int32_t(i + 1), inValues[i]);
	return WriteArrayParam(ioBlock, inNumber, array, lkRealArray);
}

// What the process's allocator holds from the system and how much of it is in blocks in use.
struct AllocatorFigures {
	size_t fAllocated = 0;
	size_t fUsed = 0;
};

#if QZ_MIMALLOC
// Called by mimalloc once for each area of the heap. The blocks in use are counted with their full
// size, padding included; returning true asks for the next area.
bool AddHeapArea(const mi_heap_t*, const mi_heap_area_t* inArea, void*, size_t, void* ioFigures)
{
	AllocatorFigures& figures = *static_cast<AllocatorFigures*>(ioFigures);
	figures.fAllocated += inArea->committed;
	figures.fUsed += inArea->used * inArea->full_block_size;
	return true;
}
#endif

// mimalloc keeps a heap per thread: the figures are those of the calling thread's, where the
// language's values live (the others' are summed over the process).
AllocatorFigures GetAllocatorFigures()
{
	AllocatorFigures figures;
#if QZ_MIMALLOC
	// The false argument asks for the areas only, which saves a call for each single block.
	mi_heap_visit_blocks(mi_heap_get_default(), false, AddHeapArea, &figures);
#elif QZ_SANITIZE
	figures.fAllocated = __sanitizer_get_heap_size();
	figures.fUsed = __sanitizer_get_current_allocated_bytes();
#else
	struct mallinfo2 info = mallinfo2();
	// Blocks that malloc maps directly are not part of the arena, so they are added to both
	// figures: they are held from the system and in use at once.
	figures.fAllocated = info.arena + info.hblkhd;
	figures.fUsed = info.uordblks + info.hblkhd;
#endif
	// The figures are unsigned and the caller subtracts used from allocated. Should the two
	// sources disagree, raising the total keeps that difference at 0 instead of letting it wrap to
	// a huge number.
	if (figures.fUsed > figures.fAllocated)
		figures.fAllocated = figures.fUsed;
	return figures;
}

// The engine is SQLite: its memory stands for the cache figures, and the process's allocator
// for the emulation library's memory (bit 128). The engine has no block-level memory manager,
// so bits 2, 4, 8, 32, 64 and 256 add nothing.
void MemoryStatisticsGet(CommandCallBlock& ioBlock)
{
	int32_t selection = GetParamLong(ioBlock, 1);
	if (HasPendingLanguageError(ioBlock))
		return;
	MemoryRows rows;
	// The selection is a set of bits: 129 gives the rows of bit 1 followed by those of bit 128,
	// and 0 leaves all three arrays empty.
	if (selection & 1) {
		// The peak of SQLite's memory so far stands for the size, its present use for the used
		// part. The 0 leaves the peak as it is; any other argument would reset it at each call.
		rows.Add("cacheSize", double(sqlite3_memory_highwater(0)));
		rows.Add("usedCacheSize", double(sqlite3_memory_used()));
		rows.Add("Physical Memory Size", double(VSystem::GetPhysicalMemSize()));
		rows.Add("Free Memory", double(VSystem::GetPhysicalFreeMemSize()));
		rows.Add("Used physical memory", double(VSystem::GetApplicationPhysicalMemSize()));
		rows.Add("Used virtual memory", double(VSystem::VirtualMemoryUsedSize()));
		rows.Add("Stack memory", double(VTask::GetCurrent()->GetStackSize()));
		rows.Add("Free stack memory", double(VTask::GetCurrentFreeStackSize()));
	}
	if (selection & 16) {
		// The list holds references, so a task that ends in the meantime can still be asked for
		// its stack size.
		std::vector<VRefPtr<VTask>> tasks;
		VTaskMgr::Get()->GetTasks(tasks);
		double total = 0;
		for (const VRefPtr<VTask>& task : tasks)
			total += double(task->GetStackSize());
		// The one row with a count: the number of tasks whose stacks were added up. The other rows
		// write 0 in the third array.
		rows.Add("Size of stacks", total, double(tasks.size()));
	}
	if (selection & 128) {
		AllocatorFigures figures = GetAllocatorFigures();
		rows.Add("Emulation Free Memory", double(figures.fAllocated - figures.fUsed));
		rows.Add("Emulation Allocated Memory", double(figures.fAllocated));
		rows.Add("Emulation Used Memory", double(figures.fUsed));
	}
	// The arrays are written in turn and the first failure stops the rest, so a later array may
	// keep its old content after an error.
	if (SetParamTextArray(ioBlock, 2, rows.fNames) && WriteRealArrayParam(ioBlock, 3, rows.fValues))
		WriteRealArrayParam(ioBlock, 4, rows.fCounts);
}

constexpr OsType kApplicationSignature = OsType('A') << 24 | OsType('P') << 16 | OsType('P') << 8 | OsType('L');

// Outputs of 667: 0 the system's event log, 1 the debugger's output (standard output here,
// where a method run from the command line shows its results), 2 the server's request log and
// 3 the debug log (neither exists yet: nothing is written), 4 and 5 the process's logger.
void EventLogWrite(CommandCallBlock& ioBlock)
{
	int32_t output = 0;
	int32_t first = 1;
	// The output number may be left out: a first parameter that is not numeric is already the
	// message, which then goes to output 0, and the importance moves up to parameter 2.
	if (IsNumericKind(GetParamKind(ioBlock, 1))) {
		output = GetParamLong(ioBlock, 1);
		first = 2;
	}
	VString message;
	GetParamString(ioBlock, first, message);
	int32_t importance = 0;
	GetOptionalParamLong(ioBlock, first + 1, importance);
	if (HasPendingLanguageError(ioBlock))
		return;
	switch (output) {
		case 0: {
			// Importance 1 and 2 have their own codes; any other value, a missing one included, is
			// logged as plain information. Outputs 4 and 5 below follow the same rule.
			uint32_t code = importance == 1 ? 0x80000006u
				: importance == 2           ? 0xC0000007u
											: 0x40000008u;
			LogEvent(code, message.ToUTF8());
			break;
		}
		case 1: {
			std::string line = EscapeEventLogText(message.ToUTF8()) + "\n";
			// The length is given explicitly, so a zero character in the message does not cut it
			// short. The flush makes the line appear at once, even when standard output is a pipe.
			std::fwrite(line.data(), 1, line.size(), stdout);
			std::fflush(stdout);
			break;
		}
		case 4:
		case 5: {
			VProcess* process = VProcess::Get();
			VRefPtr<ILogger> logger(process ? process->GetLogger() : VRefPtr<ILogger>());
			sLONG level = importance == 1 ? EML_Warning
				: importance == 2         ? EML_Error
										  : EML_Information;
			// Without a process or a logger the message is dropped and no error is raised.
			if (logger)
				logger->LogMessage(level, message, kApplicationSignature);
			break;
		}
		default: break;
	}
}

void ComponentListGet(CommandCallBlock& ioBlock)
{
	VQzDatabase* database = GetCommandApplicationDatabase(ioBlock);
	std::vector<VString> names;
	for (sLONG i = 1; database && i <= database->CountComponents(); ++i) {
		VString name;
		if (VQzDatabase* component = database->GetComponent(i))
			component->GetComponentName(name);
		// A component that can't be had still adds an empty name, so that a position in the array
		// remains the component's number.
		names.push_back(name);
	}
	SetParamTextArray(ioBlock, 1, names);
}

VString DialectToCode(DialectCode inDialect)
{
	VString code;
	if (!VIntlMgr::GetRFC3066BisLanguageCodeWithDialectCode(inDialect, code))
		code.Clear();
	return code;
}

void DatabaseLocalizationGet(CommandCallBlock& ioBlock)
{
	// The empty answer is set first, so every early return below gives an empty text.
	SetResultString(ioBlock, VString());
	int32_t kind = 0;
	const bool starFirst = IsStarParam(ioBlock, 1);
	if (!starFirst)
		GetOptionalParamLong(ioBlock, 1, kind);
	if (HasPendingLanguageError(ioBlock))
		return;
	VQzDatabase* command = GetCommandDatabase(ioBlock);
	// The command's own database must have localized resources, even when the star asks about the
	// host; otherwise the answer is empty.
	if (!command || !command->GetLocalizationManager())
		return;
	VQzDatabase* database = GetDatabaseForStar(ioBlock, starFirst ? 1 : 2);
	VQzLocalizationManager* manager = database ? database->GetLocalizationManager() : nullptr;
	DialectCode dialect = kDialectNone;
	switch (kind) {
		case 1: dialect = manager ? manager->GetDialectCode() : kDialectNone; break;
		case 2: {
			VIntlMgr* intl = VTask::GetCurrentIntlManager();
			// Kind 2 is the current task's language, or the process-wide one when the task has no
			// manager of its own.
			dialect = intl ? intl->GetDialectCode() : VIntlMgr::GetCurrentDialectCode();
			break;
		}
		case 3: {
			VIntlMgr* intl = GetCommandIntlManager(ioBlock);
			dialect = intl ? intl->GetDialectCode() : kDialectNone;
			break;
		}
		// Kind 0, which is also what a missing kind gives, and unknown kinds answer the dialect
		// the database itself has, which may differ from the one its manager uses.
		default: dialect = database ? DialectCode(database->GetOwnLocalizationDialect()) : kDialectNone; break;
	}
	if (dialect != kDialectNone)
		SetResultString(ioBlock, DialectToCode(dialect));
}

void DatabaseLocalizationSet(CommandCallBlock& ioBlock)
{
	VString code;
	GetParamString(ioBlock, 1, code);
	if (HasPendingLanguageError(ioBlock))
		return;
	DialectCode dialect = kDialectNone;
	// The code is checked before any database is touched, so an unknown language changes nothing.
	if (code.IsEmpty() || !VIntlMgr::GetDialectCodeWithRFC3066BisLanguageCode(code, dialect)) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	VQzDatabase* command = GetCommandDatabase(ioBlock);
	bool ok = true;
	// With the star only the command's own database changes; without it, the host and all of its
	// components do.
	if (IsStarParam(ioBlock, 2)) {
		ok = command && command->SetLocalizationDialect(dialect);
	} else {
		VQzDatabase* host = command ? command->GetApplication() : VQzDatabase::GetHostDatabase();
		ok = host != nullptr;
		// Databases without localized resources have nothing to change.
		auto change = [&](VQzDatabase* inDatabase) {
			// A refusal is noted but does not stop the round. If the second of three components
			// refuses, the host and the other two are changed all the same and the flag is 0.
			if (inDatabase && inDatabase->GetLocalizationManager() && !inDatabase->SetLocalizationDialect(dialect))
				ok = false;
		};
		change(host);
		for (sLONG i = 1; host && i <= host->CountComponents(); ++i)
			change(host->GetComponent(i));
	}
	SetSuccessFlag(ioBlock, ok ? 1 : 0);
}

// The relative path must stay inside the resources folder: no "..", no leading separator.
bool IsContainedRelativePath(const std::string& inPath)
{
	if (inPath.empty() || inPath[0] == '/')
		return false;
	// The parts are compared whole: "a/../b" is refused, while a name that merely contains two
	// dots, such as "a..b", is accepted.
	for (const auto& part : std::filesystem::path(inPath))
		if (part == "..")
			return false;
	return true;
}

VFile* RetainFileIn(const VFilePath& inFolder, const std::string& inRelative, DialectCode inDialect, bool& ioFoundFolder)
{
	if (inDialect == kDialectNone)
		return nullptr;
	VString name;
	name.FromUTF8(inRelative);
	bool found = false;
	VFile* file = VIntlMgr::RetainLocalizationFile(inFolder, name, inDialect, &found);
	// The flag is gathered over several calls: once one dialect had a folder it stays true, even
	// if a later dialect has none.
	ioFoundFolder = ioFoundFolder || found;
	return file;
}

void LocalizedDocumentPath(CommandCallBlock& ioBlock)
{
	SetResultString(ioBlock, VString());
	VString text;
	GetParamString(ioBlock, 1, text);
	if (HasPendingLanguageError(ioBlock))
		return;
	std::string relative = text.ToUTF8();
	// Backslashes are turned before the check, which splits at '/' only: "..\x" would otherwise
	// pass as a single harmless name.
	for (char& c : relative)
		if (c == '\\')
			c = '/';
	if (!IsContainedRelativePath(relative))
		return;
	VQzDatabase* database = IsStarParam(ioBlock, 2) ? GetCommandApplicationDatabase(ioBlock) : GetCommandDatabase(ioBlock);
	VQzLocalizationManager* manager = database ? database->GetLocalizationManager() : nullptr;
	if (!manager || !manager->GetFolder())
		return;
	const VFilePath& folder = manager->GetFolder()->GetPath();
	const DialectCode own = DialectCode(database->GetOwnLocalizationDialect());
	const DialectCode current = manager->GetDialectCode();
	bool foundFolder = false;
	// The dialects are tried from the nearest to the most general: the current one, the database's
	// own, then US English. The conditions below skip a dialect that has been tried already.
	VRefPtr<VFile> file(RetainFileIn(folder, relative, current, foundFolder), false);
	if (!file && own != current)
		file = VRefPtr<VFile>(RetainFileIn(folder, relative, own, foundFolder), false);
	if (!file && own != kDialectEnglishUS && current != kDialectEnglishUS)
		file = VRefPtr<VFile>(RetainFileIn(folder, relative, kDialectEnglishUS, foundFolder), false);
	DialectCode first = kDialectNone;
	// The first dialect present serves only when none of those tried had a folder. If a folder was
	// found and merely lacks the file, another language is not put in its place.
	if (!file && !foundFolder && FindFirstLocalizationDialect(*manager->GetFolder(), first))
		file = VRefPtr<VFile>(RetainFileIn(folder, relative, first, foundFolder), false);
	std::string path;
	if (file) {
		path = file->GetPath().GetNativePath();
	} else {
		// As a last resort the file may lie directly in the resources folder, outside any
		// language. The error code form keeps a failing file system call from throwing; it then
		// counts as no file.
		std::filesystem::path plain = std::filesystem::path(folder.GetNativePath()) / relative;
		std::error_code ignored;
		if (std::filesystem::is_regular_file(plain, ignored))
			path = plain.string();
	}
	VString result;
	result.FromUTF8(path);
	SetResultString(ioBlock, result);
}

void LocalizedStringGet(CommandCallBlock& ioBlock)
{
	VString name;
	GetParamString(ioBlock, 1, name);
	if (HasPendingLanguageError(ioBlock))
		return;
	VQzDatabase* database = GetCommandDatabase(ioBlock);
	VQzLocalizationManager* manager = database ? database->GetLocalizationManager() : nullptr;
	VString text;
	VString reference(":xliff:");
	reference.AppendString(name);
	// For the name "cancel" the reference is ":xliff:cancel". Getting the same text back means
	// that nothing was found, so it counts as a failure and the application never sees the raw
	// reference.
	bool resolved = manager && !name.IsEmpty() && manager->ResolveReference(reference, nullptr, GetCommandContext(ioBlock), text) && text != reference;
	SetResultString(ioBlock, resolved ? text : VString());
	SetSuccessFlag(ioBlock, resolved ? 1 : 0);
}

const CommandRow kSystemInfoRows[] = {
	{ 483, SystemHostName, kCommandPreemptive | kCommandSideEffectFree },
	{ 484, SystemUserName, kCommandPreemptive | kCommandSideEffectFree },
	{ 485, ApplicationFolderPath, kCommandPreemptive | kCommandSideEffectFree },
	{ 486, TemporaryFolderPath, kCommandPreemptive | kCommandSideEffectFree },
	{ 487, SystemFolderPath, kCommandPreemptive },
	{ 489, StructureFilePath, kCommandPreemptive | kCommandSideEffectFree },
	{ 491, ApplicationExecutablePath, kCommandPreemptive | kCommandSideEffectFree },
	{ 492, ApplicationIsCompiled, kCommandPreemptive | kCommandSideEffectFree },
	{ 493, ApplicationVersionGet, kCommandPreemptive | kCommandSideEffectFree },
	{ 494, ApplicationKind, kCommandPreemptive | kCommandSideEffectFree },
	{ 699, LegacyThirdParameter, 0 },
	{ 994, SystemFormatGet, kCommandPreemptive },
	{ 1118, MemoryStatisticsGet, 0 },
	{ 667, EventLogWrite, kCommandDirectBody },
	{ 1001, ComponentListGet, 0 },
	{ 1009, DatabaseLocalizationGet, 0 },
	{ 1104, DatabaseLocalizationSet, 0 },
	{ 1105, LocalizedDocumentPath, 0 },
	{ 991, LocalizedStringGet, kCommandPreemptive },
};

} // namespace

bool SetParamTextArray(CommandCallBlock& ioBlock, int32_t inNumber, const std::vector<VString>& inTexts)
{
	LanguageValue array;
	// The element kind follows the database's text mode, so the caller need not know it. The array
	// starts empty and grows by appending, and the first failed append ends the loop.
	int32_t err = MakeLanguageArrayValue(array, IsCommandUnicodeMode(ioBlock) ? lkUnicodeTextArray : lkTextArray, 0, 0);
	for (size_t i = 0; err == kLvOK && i < inTexts.size(); ++i)
		err = AppendStringToTextArray(array, inTexts[i]);
	if (err != kLvOK) {
		// The array is cleared here because this path does not reach WriteArrayParam, which would
		// otherwise do it.
		ClearLanguageValue(array);
		return ReportDataSourceError(ioBlock.frame, err, lkTextArray);
	}
	return WriteArrayParam(ioBlock, inNumber, array, lkTextArray);
}

bool SetParamRealArray(CommandCallBlock& ioBlock, int32_t inNumber, const std::vector<double>& inValues)
{
	return WriteRealArrayParam(ioBlock, inNumber, inValues);
}

bool SetParamLongArray(CommandCallBlock& ioBlock, int32_t inNumber, const std::vector<sLONG>& inValues)
{
	VDataSource* source = GetParamDataSource(ioBlock, inNumber, false);
	// The parameter is tested before the array is made, so there is nothing to clean up on this
	// return.
	if (!source)
		return ReportDataSourceError(ioBlock.frame, kDsNotWritable, lkLongArray);
	StLanguageValue array;
	int32_t err = MakeLanguageArrayValue(array.Get(), lkLongArray, 0, int32_t(inValues.size()));
	for (size_t i = 0; err == kLvOK && i < inValues.size(); ++i)
		SetNumericArrayElementFromLong(array.Get(), int32_t(i + 1), inValues[i]);
	if (err == kLvOK)
		err = source->SetValue(array.Get(), int32_t(VDataSource::kNotify | VDataSource::kHandOver));
	// Reached whether or not the array could be made and written, so the source is released once
	// on every path after the test above.
	source->Release();
	return ReportDataSourceError(ioBlock.frame, err, lkLongArray);
}

QZ_REGISTER_COMMAND_ROWS(SystemInfoCommands, kSystemInfoRows);
