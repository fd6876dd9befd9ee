/*
 * Turns a request to open a database into an open application, or into errors on the current task.
 * The opener object takes the request and separates a server's link, an old structure and a
 * current one. Files go straight to OpenDatabaseWithReport; a server's link passes through
 * OpenServerApplication first, which may ask for the server. From there either the conversion or
 * OpenLocalOrRemote runs, and both lead to OpenApplicationDatabase. One parameters object travels
 * down the path and is changed on the way, so the order of the steps matters.
 */
#include "database/opening/ApplicationOpener.h"

#include "database/application/ApplicationEvents.h"
#include "database/application/VQzDatabase_application.h"
#include "database/conversion/ConvertOldDataFile.h"
#include "database/conversion/ConvertOldStructure.h"
#include "database/opening/DatabaseFiles.h"
#include "database/opening/DatabaseLocation.h"
#include "database/opening/OpeningDialogs.h"
#include "database/opening/StartupLocation.h"
#include "database/opening/VApplicationOpening.h"
#include "database/opening/VApplicationStartUp.h"
#include "database/opening/VDatabaseStartupParameters.h"
#include "database/opening/VersionChecks.h"
#include "platform/base/VFile.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/DBQzFileLock.h"
#include "platform/panes/VFrame.h"
#include "platform/base/VErrorContext.h"
#include "runtime/dialogs/Alerts.h"
#include "runtime/dialogs/StandardDialogs.h"
#include "runtime/errors/TaskErrors.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/errors/VErrorQz.h"

#include <filesystem>

using namespace ulmo;

namespace fs = std::filesystem;

namespace {

constexpr sLONG kVersionAlerts = 400;
constexpr sLONG kOlderCompiledOnly = 5;
// The host the converted catalog's document type names.
constexpr const char* kCatalogDTDHost = "www.qz-marrowin.invalid";

// The error code overload keeps a file system failure from throwing: an unreadable path counts as
// no file, as does a path that names a folder.
bool FileExists(const VFilePath& inPath)
{
	std::error_code ec;
	return inPath.IsFile() && fs::is_regular_file(inPath.GetNativePath(), ec);
}

// The error names the structure by its file name alone, while the data file, when one is given,
// goes in with its full path.
void PushOpenError(sLONG inNumber, const VFilePath& inStructure, const VFilePath* inDataFile, const VString& inDetail = VString())
{
	VRefPtr<VValueBag> parameters(new VValueBag, false);
	VString name;
	inStructure.GetFileName(name);
	parameters->SetString("database_name", name);
	if (inDataFile)
		parameters->SetString("datafile_path", inDataFile->GetPath());
	PushErrorQuietly(new VErrorQz_generic(MakeLanguageError(inNumber), VString(), inDetail, parameters.Get()));
}

// The missing-data-file dialog as the files check asks it, when someone can answer.
MissingDataFileChooser MissingDataFileChooserOfDialogs()
{
	// With nobody to answer, the returned chooser is empty, and the files check has to decide
	// without a question. The chooser keeps a reference to the installed dialogs, so it is meant
	// to be used at once, not stored.
	IOpeningDialogs& dialogs = OpeningDialogsSlot().Get();
	if (!dialogs.CanAsk())
		return nullptr;
	return [&dialogs](const VDatabaseStartupParameters& inParameters, VFilePath& outData, bool& outCreate) {
		bool noData = false;
		bool shown = false;
		outData = dialogs.ShowMissingDataFileDialog(inParameters.GetStructureFile()->GetPath(), outCreate, false, false, noData, shown);
		// A dialog that never appeared is told apart from one the user dismissed: both can leave
		// no file in outData, but only the second is a refusal.
		if (!shown)
			return EMissingDataChoice::kNotAsked;
		return outData.IsFile() ? EMissingDataChoice::kChosen : EMissingDataChoice::kRefused;
	};
}

// Sole owner of the open database. Closing is the destruction of the database object, so
// GetDatabase returns null after SaveAndClose, and the destructor's own Close then finds nothing
// left to do.
class VOpenedApplication : public IOpenedApplication {
public:
	explicit VOpenedApplication(VQzDatabase_application_impl* inDatabase)
		: fDatabase(inDatabase)
	{}
	~VOpenedApplication() override { Close(); }

	VQzDatabase* GetDatabase() const override { return fDatabase.get(); }
	bool IsBusy() const override { return fDatabase && fDatabase->IsBusy(); }
	// The design resources are written as they change: closing flushes the engine and
	// closes the files.
	void SaveAndClose() override { Close(); }

private:
	void Close() { fDatabase.reset(); }

	std::unique_ptr<VQzDatabase_application_impl> fDatabase;
};

class VProgramApplicationOpener : public IApplicationOpener {
public:
	std::unique_ptr<IOpenedApplication> Open(const VApplicationOpenRequest& inRequest) override
	{
		bool quit = false;
		if (inRequest.fServer) {
			// The opening works on a copy, because choosing a server changes the parameters and
			// the request is const.
			VRefPtr<VDatabaseStartupParameters> parameters(new VDatabaseStartupParameters(*inRequest.fServer), false);
			VQzDatabase_application_impl* database = OpenServerApplication(*parameters, inRequest.fServerPlaces ? *inRequest.fServerPlaces : VServerLinkPlaces(), &quit);
			return database ? std::make_unique<VOpenedApplication>(database) : nullptr;
		}
		if (!FileExists(inRequest.fStructure)) {
			PushOpenError(kErrorDatabaseNotOpened, inRequest.fStructure, nullptr, VString("the structure file is missing"));
			return nullptr;
		}
		// Tested before any parameters are built, so a structure held by another process is
		// refused without a dialog or a conversion being started.
		if (DBQzFileLock::IsInUse(inRequest.fStructure.GetPath().ToUTF8(), false)) {
			PushOpenError(kErrorDatabaseNotOpened, inRequest.fStructure, nullptr, VString("the structure file is in use by another process: engine error 1508"));
			return nullptr;
		}
		VRefPtr<VDatabaseStartupParameters> parameters(new VDatabaseStartupParameters, false);
		SetStructureFilePath(*parameters, inRequest.fStructure);
		// An old structure's data file is the conversion's to find.
		if (IsOldStructureFile(inRequest.fStructure.GetNativePath())) {
			// This mark is what makes OpenDatabaseWithReport take the conversion path; the data
			// file given in the request is not looked at here.
			parameters->SetStructureVersion(kOlderFormatVersion);
			VQzDatabase_application_impl* converted = OpenDatabaseWithReport(*parameters, &quit, false);
			return converted ? std::make_unique<VOpenedApplication>(converted) : nullptr;
		}
		// The request's data file is put in the parameters first so that ResolveDataFile can take
		// it into account. Its answer then replaces both the file and the create flag, whether or
		// not one was given.
		if (inRequest.fData.IsValid()) {
			VRefPtr<VFile> given(new VFile(inRequest.fData), false);
			parameters->SetDataFile(given.Get(), inRequest.fCreateData);
		}
		bool create = false;
		VFilePath data = ResolveDataFile(inRequest.fStructure, *parameters, create);
		VRefPtr<VFile> dataFile(new VFile(data), false);
		parameters->SetDataFile(dataFile.Get(), create);
		// A data file asked to be made must not be there yet.
		if (create && FileExists(data)) {
			PushOpenError(kErrorDataFileMissing, inRequest.fStructure, &data, VString("the data file to create is already there"));
			return nullptr;
		}
		VQzDatabase_application_impl* database = OpenDatabaseWithReport(*parameters, &quit, false);
		if (!database)
			return nullptr;
		return std::make_unique<VOpenedApplication>(database);
	}
};

} // namespace

// A null result does not always come with an error from here: a missing structure, a given-up Alt
// dialog or a failed files check just returns. OpenDatabaseWithReport relies on that and adds the
// closing error itself.
VQzDatabase_application_impl* OpenLocalOrRemote(VDatabaseStartupParameters& ioParameters, bool* outQuit, bool inSkipOlderDataCheck, bool inConvert)
{
	*outQuit = false;
	(void)inSkipOlderDataCheck; // no older-format data file is recognised: nothing to convert
	// A server's application: its structure comes through the client/server layer, no data
	// file is opened here.
	if (ioParameters.IsRemote())
		return OpenApplicationDatabase(&ioParameters, inConvert, false);
	VFile* structure = ioParameters.GetStructureFile();
	if (!structure)
		return nullptr;
	IOpeningDialogs& dialogs = OpeningDialogsSlot().Get();
	// The Alt dialog runs only for an existing structure, and before the files check, since it
	// receives the parameters and can change what is checked next.
	if (dialogs.IsAltKeyHeld() && !ioParameters.GetCreateStructureFile() && !dialogs.RunAltKeyDialog(ioParameters))
		return nullptr;
	if (!CheckDatabaseFilesPresent(ioParameters, MissingDataFileChooserOfDialogs()))
		return nullptr;
	if (!CheckVersions(ioParameters, false, CDBQzDatabase::GetEngineVersion())) {
		PushOpenError(kErrorDatabaseNotOpened, structure->GetPath(), nullptr, VString("the file versions do not allow the opening"));
		return nullptr;
	}
	// Shift can only turn the login dialog on; without the key, a value already in the parameters
	// stays as it was.
	if (VEventMgr::IsShiftKeyDown())
		ioParameters.SetOpenLoginDialog(true);
	return OpenApplicationDatabase(&ioParameters, inConvert, false);
}

// Converts, then opens the result within the same call. The compiled-code test comes first, so a
// structure that is refused never reaches the wizard.
VQzDatabase_application_impl* OpenOlderStructure(VDatabaseStartupParameters& ioParameters, bool* outQuit)
{
	*outQuit = false;
	VFile* structure = ioParameters.GetStructureFile();
	if (!structure)
		return nullptr;
	VFilePath folder(structure->GetPath());
	folder.ToFolder();
	if (GetStructureInfo(structure->GetPath(), folder).fKind == kCompiledCodeOnly) {
		ShowAlertFromList(nullptr, kVersionAlerts, kOlderCompiledOnly);
		return nullptr;
	}
	// The wizard's choices drive the conversion; the parameters then name its results.
	const VFilePath old = structure->GetPath();
	VString message;
	// An empty message stands for a cancelled conversion and gets a text of its own. The error
	// names the old structure from the copy made above, as the parameters may name another file by
	// now.
	if (!ConvertOldStructure(ioParameters, VString(kCatalogDTDHost), message)) {
		PushOpenError(kErrorDatabaseNotOpened, old, nullptr, message.IsEmpty() ? VString("the conversion was cancelled") : message);
		return nullptr;
	}
	// Clears the older-format mark, since the parameters now describe a current structure; left in
	// place, another pass through OpenDatabaseWithReport would convert again.
	ioParameters.SetStructureVersion(0);
	return OpenLocalOrRemote(ioParameters, outQuit, true, false);
}

VQzDatabase_application_impl* OpenDatabaseWithReport(VDatabaseStartupParameters& ioParameters, bool* outQuit, bool inConvert)
{
	// The structure version alone picks the path. An older structure ignores inConvert, as
	// OpenOlderStructure opens its result with false.
	VQzDatabase_application_impl* database = ioParameters.GetStructureVersion() == kOlderFormatVersion ? OpenOlderStructure(ioParameters, outQuit) : OpenLocalOrRemote(ioParameters, outQuit, false, inConvert);
	// Both paths reset outQuit on entry, so a true value here comes from this attempt and rules
	// out a second one.
	if (!database && !*outQuit) {
		// A data file that cannot be used opens again at once in restore mode, where its last
		// backup replaces it; the first attempt's errors go with it. Other reopenings wait.
		VRefPtr<VDatabaseStartupParameters> reopen(TakeScheduledReopen(), false);
		// Taking the scheduled reopening removes it, which is why one in any other mode is
		// scheduled again below. The second attempt uses the reopening's parameters, but a failure
		// is still reported under the name in ioParameters.
		if (reopen && reopen->GetDataOpeningMode() == kDataOpeningRestore) {
			VErrorTaskContext::GetCurrent()->FlushErrors();
			database = OpenLocalOrRemote(*reopen, outQuit, false, inConvert);
		} else if (reopen) {
			ScheduleReopen(reopen.Get());
		}
	}
	if (database || ioParameters.HasNoTarget())
		return database;
	// An opening that made the application quit (a client updating itself) reports nothing.
	if (ApplicationEventsSlot().Get().IsApplicationQuitting())
		return nullptr;
	// Every failure ends in the error the application reports, naming the database, once.
	VErrorBase* last = VErrorTaskContext::GetCurrent()->GetContext()->GetLast();
	// Only the last error is compared. When the version check refuses the files, OpenLocalOrRemote
	// has already pushed this number with its own detail, and a second one would add nothing.
	if (last && last->GetError() == MakeLanguageError(kErrorDatabaseNotOpened))
		return nullptr;
	VString name;
	if (ioParameters.IsRemote())
		ioParameters.GetServerDatabaseName(name);
	else
		ioParameters.GetStructureFile()->GetPath().GetFileName(name);
	VRefPtr<VValueBag> attributes(new VValueBag, false);
	attributes->SetString("database_name", name);
	PushErrorQuietly(new VErrorQz_generic(MakeLanguageError(kErrorDatabaseNotOpened), VString(), VString(), attributes.Get()));
	return nullptr;
}

namespace {

// A key with no translation is shown as it is, so a message or button is not left blank.
VString Localized(const char* inKey)
{
	VString text;
	if (!LocalizeXliffKeyC(inKey, text))
		text.FromUTF8(inKey);
	return text;
}

// The opening's attempts and messages as a read-only built client's retries ask for them.
VServerRetryHooks MakeServerRetryHooks(const VServerLinkPlaces& inPlaces)
{
	VServerRetryHooks hooks;
	hooks.fStartupMode = inPlaces.fStartupMode;
	hooks.fSelectionAllowed = inPlaces.fServerSelectionAllowed;
	// The Alt key is read once, when the hooks are made, and not again at each retry. The
	// functions below capture nothing, so they do not depend on inPlaces staying alive.
	hooks.fAltHeld = OpeningDialogsSlot().Get().IsAltKeyHeld();
	hooks.fOpen = [](VDatabaseStartupParameters& ioParameters, bool& outQuit) { return OpenDatabaseWithReport(ioParameters, &outQuit, false); };
	hooks.fIsQuitting = [] { return ApplicationEventsSlot().Get().IsApplicationQuitting(); };
	hooks.fShowErrors = [] {
		// A server that is not there says so in the message that follows.
		VErrorContext* errors = VErrorTaskContext::GetCurrent()->GetContext();
		VErrorBase* last = errors->GetLast();
		// The list is dropped only when -10001 is its single error. With two errors, -10001 being
		// the last, both are kept and reported; with none, nothing is shown.
		if (last && errors->GetErrorCount() == 1 && last->GetError() == MakeLanguageError(-10001))
			VErrorTaskContext::GetCurrent()->FlushErrors();
		else if (last)
			(void)ReportTaskErrors();
	};
	hooks.fShowMessage = [](const char* inKey, const VValueBag& inBag, bool inWithSelect) {
		const VString text = FormatServerMessage(Localized(inKey), inBag);
		// Without the select choice there is only a quit button, so the answer is false whatever
		// the user does.
		if (!inWithSelect) {
			StandardDialogsSlot().Get().ShowAlertWithButtonTitle(text, Localized("CommonQuit"));
			return false;
		}
		return StandardDialogsSlot().Get().ShowConfirmDialogWithTitles(text, Localized("CommonSelect"), Localized("CommonQuit"));
	};
	return hooks;
}

} // namespace

VQzDatabase_application_impl* OpenServerApplication(VDatabaseStartupParameters& ioParameters, const VServerLinkPlaces& inPlaces, bool* outQuit)
{
	*outQuit = false;
	// This case leaves before the host test below: the retry function gets the places and the
	// parameters and handles the choice of a server itself.
	if (inPlaces.fBuiltClient && inPlaces.fReadOnlyApplication)
		return ConnectBuiltClientWithRetry(inPlaces, ioParameters, MakeServerRetryHooks(inPlaces), *outQuit);
	if (GetServerHost(ioParameters.GetServerPath()).IsEmpty()) {
		VString name;
		ioParameters.GetServerDatabaseName(name);
		VString filter = inPlaces.fBuiltClient ? inPlaces.fPublishedName : name;
		// Characters count from 1, so the empty test must come first. One leading caret is
		// removed: "^Sales" filters on "Sales", "^^Sales" on "^Sales", and a lone "^" gives an
		// empty filter.
		if (!filter.IsEmpty() && filter.GetUniChar(1) == '^')
			filter.Remove(1, 1);
		// The choice is handed over in ioParameters, which the attempt below then opens. If none
		// is made, the error carries the name read before the dialog, with its caret if it had
		// one.
		if (!ChooseServer(inPlaces, ioParameters, 0, filter)) {
			VRefPtr<VValueBag> attributes(new VValueBag, false);
			attributes->SetString("database_name", name);
			PushErrorQuietly(new VErrorQz_generic(MakeLanguageError(kErrorDatabaseNotOpened), VString("no server was chosen"), VString(), attributes.Get()));
			return nullptr;
		}
	}
	return OpenDatabaseWithReport(ioParameters, outQuit, false);
}

IApplicationOpener& GetApplicationOpener()
{
	// The opener has no fields, so one shared object, made at the first call, serves all requests;
	// what an opening needs travels in the request.
	static VProgramApplicationOpener sOpener;
	return sOpener;
}
