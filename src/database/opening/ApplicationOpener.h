#pragma once

// The one seam through which the application opens its database. The program's opener runs
// the full open sequence (OpenApplicationDatabase) on the structure and data file asked for;
// tests install their own.

#include "database/opening/ServerLink.h"
#include "database/opening/VDatabaseStartupParameters.h"
#include "platform/base/VFilePath.h"
#include "platform/base/VRefCountable.h"
#include "platform/base/VValueBag.h"

#include <memory>

class VDatabaseStartupParameters;
class VQzDatabase;
class VQzDatabase_application_impl;

// What to open: a structure file and its data file. Without a data file, the one the
// structure names is taken, else the file beside it with the structure's name and the data
// file extension.
class VApplicationOpenRequest : public ulmo::IRefCountable {
public:
	VApplicationOpenRequest() = default;
	VApplicationOpenRequest(const ulmo::VFilePath& inStructure, const ulmo::VFilePath& inData)
		: fStructure(inStructure)
		, fData(inData)
	{}

	ulmo::VFilePath fStructure;
	ulmo::VFilePath fData;
	// Open the maintenance centre on the structure rather than the application, with the
	// options of the restart that asked for it (none allowed): "which_operation",
	// "extra_array" and the rollback's.
	bool fOpenTools = false;
	ulmo::VRefPtr<ulmo::VValueBag> fOptions;
	// Make the data file, which must not exist yet (a new data file asked by the language).
	bool fCreateData = false;
	// A server's application: the start-up parameters of its link (no file paths then).
	ulmo::VRefPtr<VDatabaseStartupParameters> fServer;
	// Where the program keeps its server link and what its build allows: a server path with
	// no host is chosen by the user, and a read-only built client may choose another server
	// after a failure. None: a plain program's.
	std::shared_ptr<const VServerLinkPlaces> fServerPlaces;
};

// An open application database; destroying it closes the database without saving.
class IOpenedApplication {
public:
	virtual ~IOpenedApplication() = default;
	// The host database, installed as such for the lifetime of this object.
	virtual VQzDatabase* GetDatabase() const = 0;
	// Whether the engine still works for the database (the quit sequence waits for it).
	virtual bool IsBusy() const = 0;
	// Writes what the design resources changed and closes the files; once.
	virtual void SaveAndClose() = 0;
};

class IApplicationOpener {
public:
	virtual ~IApplicationOpener() = default;
	// The open database; null when it cannot be opened, the reason pushed on the current task's
	// error context: -10524 for a missing data file ("database_name", "datafile_path"),
	// -10509 for anything else ("database_name"), after any alert of the step that failed.
	virtual std::unique_ptr<IOpenedApplication> Open(const VApplicationOpenRequest& inRequest) = 0;
};

// The program's opener: the full open sequence.
IApplicationOpener& GetApplicationOpener();

// The local opening of the parameters: versions checked (without questions), then the open
// sequence. A remote opening (a server database name) has no client/server layer to go
// through: error -10509 naming the server database. Null on failure, the reason pushed.
// outQuit is set when the opening asks the program to quit.
VQzDatabase_application_impl* OpenLocalOrRemote(VDatabaseStartupParameters& ioParameters, bool* outQuit, bool inSkipOlderDataCheck, bool inConvert);

// The attempt to open: an older-format structure through its conversion, anything else
// through OpenLocalOrRemote. A failure with a target ends in -10509 naming the database (the
// server's name, or the structure file's). Null on failure.
VQzDatabase_application_impl* OpenDatabaseWithReport(VDatabaseStartupParameters& ioParameters, bool* outQuit, bool inConvert);
// An older-format structure: refused when it holds compiled code only (alert 400/5), else
// converted beside itself and the new structure opened.
// A server's application: a read-only built client through ConnectBuiltClientWithRetry, any
// other whose server path has no host once the user chose the server (ChooseServer); then the
// attempt. A server not chosen ends in -10509 naming the database.
VQzDatabase_application_impl* OpenServerApplication(VDatabaseStartupParameters& ioParameters, const VServerLinkPlaces& inPlaces, bool* outQuit);
VQzDatabase_application_impl* OpenOlderStructure(VDatabaseStartupParameters& ioParameters, bool* outQuit);
