#pragma once

// Opening an application's files: the structure (with its resource container), the settings
// levels and the cache, then the data file with its journal, or the decision to reopen in
// restore or maintenance mode. Headless, every question takes its refusing answer and the
// alert says so; the cache question is the exception (see OpenApplicationFiles).

#include "platform/base/VFile.h"
#include "platform/base/VTypes.h"

#include <string>

class CPseudoResContainer;
class CPseudoResManager;
class IMaintenanceTools;
class VDatabaseStartupParameters;
class VQzDatabase_application_impl;

// What the opening asks of the application shell: the initial resources of a structure it
// made. The shell installs it at start-up; without it no structure is made.
class INewStructureResources {
public:
	virtual ~INewStructureResources() = default;
	virtual bool WriteInitialResources(CPseudoResContainer* inContainer) = 0;
};
// Installs the service (null: none); answers the one installed before.
INewStructureResources* SetNewStructureResources(INewStructureResources* inService);

// Status of an opening.
enum EOpenStatus : ulmo::sWORD {
	kOpenStatusOpened = 0,
	kOpenStatusUnusable = 3, // an alert said why
	kOpenStatusJournalNotAttached = 4,
	kOpenStatusMaintenance = 5, // reopens in the maintenance centre
	kOpenStatusRestore = 6, // reopens in restore mode
	kOpenStatusCancelled = -128
};

// Engine flags of a structure open: 2; 34 to convert (no maintenance tools); 0x180 added for
// a "QzCatalog" file.
ulmo::uLONG ComputeStructureOpenFlags(const VDatabaseStartupParameters& inParameters, const ulmo::VFile& inStructure, bool inWithTools);
// Engine flags of a data open: 0x12, 0x8 when not plain, 0x800 to allow a newer data file,
// 0x20 to convert.
ulmo::uLONG ComputeDataOpenFlags(const VDatabaseStartupParameters& inParameters, bool inPlain);

// Opens the structure of the parameters writable, else read-only (asking whether a read-only
// structure will do, unless its settings allow one), with its resource container in the
// manager's chain. A structure this opening created gets its initial resources; any other
// with at most one resource is damaged and refused. False, everything closed, on failure.
// With maintenance tools nothing is asked, the structure is written only when the tools want
// it, and its duplicate resources are checked (see CheckDuplicateResources).
bool OpenStructureFile(VQzDatabase_application_impl& ioDatabase, CPseudoResManager& ioResources, IMaintenanceTools* inTools = nullptr);
// The structure step of a server's application (OpenStructureFile's branch for remote start-up
// parameters): through the client/server layer (RemoteStructureOpening.h); false with the
// reason noted in the opening's notes.
bool OpenRemoteStructure(VQzDatabase_application_impl& ioDatabase, CPseudoResManager& ioResources);

// Opens (or creates) the data file and answers the status. Reopens are scheduled through
// ScheduleReopen.
ulmo::sWORD OpenDataFile(VQzDatabase_application_impl& ioDatabase);
// 0 opened, 1 not opened (or damaged), 3 unusable.
ulmo::sLONG OpenDataFileWithEngine(VQzDatabase_application_impl& ioDatabase, const ulmo::VFile& inFile, bool inPlain, bool inAllowNewer);
bool CreateDataFileWithEngine(VQzDatabase_application_impl& ioDatabase, const ulmo::VFile& inFile, const std::string& inJournalPath);
// 0, 4 or 6.
ulmo::sWORD CheckJournal(VQzDatabase_application_impl& ioDatabase, const ulmo::VFile& inDataFile);
// A journal with operations the data file lacks. Integration is not available yet, so the
// journal is reset: kept under its name and the current time, and a new one at its path takes
// over, still enabled. Both steps are written into the backup journal; an error is shown
// ("ErrorDuringIntegration", or 171/11) and answered.
[[nodiscard]] ulmo::VError IntegrateOrResetJournal(VQzDatabase_application_impl& ioDatabase, const ulmo::VFile& inDataFile, const std::string& inJournalPath);
// When the last integration or reset ran (seconds since the epoch); 0 since the data file's
// opening began, when none ran.
ulmo::sLONG8 GetLastJournalIntegrationTime();
// The journal a data file's properties name: "filepath" beginning with "." is inside the data
// file's folder ("/" separating), and a path that climbs out of it ("..") is refused: "".
std::string ResolveJournalPath(const std::string& inFilePath, const ulmo::VFile& inDataFile);

// The structure, the settings levels, the cache and the data file, in the open sequence's
// order; the status (-128 when the structure did not open).
ulmo::sWORD OpenApplicationFiles(VQzDatabase_application_impl& ioDatabase, CPseudoResManager& ioResources);

// The parameters of the next opening the current one asks for (one reference kept), and
// their taking by the application object (one reference handed over; null when none).
void ScheduleReopen(VDatabaseStartupParameters* inParameters);
VDatabaseStartupParameters* TakeScheduledReopen();
// Whether an opening asked for the next one (nothing taken).
bool IsReopenScheduled();
