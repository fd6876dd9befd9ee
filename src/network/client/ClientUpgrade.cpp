/*
 * Brings a client up to the version its server offers. UpgradeClientFromServer drives it:
 * FetchUpgradeInfo empties the upgrade folder and fetches the description, the user is asked
 * unless the build says otherwise, and AutoUpgradeClient downloads, verifies, expands and hands
 * over to the updater in ClientUpdaterSlot. The steps pass their data through files in the upgrade
 * folder, so their order is fixed. Failures travel as errors pushed in the current error context,
 * which UpgradeClientFromServer reads at the end. sUpgradeProgress is shared state that lets the
 * archive reader's plain callback reach the running indicator.
 */
#include "network/client/ClientUpgrade.h"

#include "backup/archive/VArchiveStreamWrapper.h"
#include "database/application/ApplicationEvents.h"
#include "forms/dialogs/AlertDialogs.h"
#include "network/client/ClientFolders.h"
#include "network/client/NetworkLog.h"
#include "network/client/ServerLogin.h"
#include "network/client/VSpecialFolderSync.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VFile.h"
#include "platform/base/VFolder.h"
#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"
#include "platform/base/VProgressIndicator.h"
#include "platform/base/VTask.h"
#include "platform/base/VTime.h"
#include "platform/base/VValueBag.h"
#include "platform/wire/VSignatureCheck.h"
#include "resources/SpecialFolders.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/errors/VErrorQz.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "runtime/progress/VQzProgressIndicator.h"

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace ulmo;
namespace fs = std::filesystem;

// While VNoClientUpdater fills the slot, PrepareUpdater answers 1, so an upgrade is downloaded,
// verified and expanded and then ends with kUpdaterNotReady.
QZ_DEFINE_SERVICE_SLOT(IClientUpdater, VNoClientUpdater, ClientUpdaterSlot);

namespace {

constexpr sLONG kUpgradeFolderKind = 16;
constexpr sLONG kClientUpgradeFolderKind = 17;
const char* const kInfoFileName = "info.json";
const char* const kExpansionFolderName = "Client PC";
const char* const kSignatureExtension = ".sig";

// The indicator of the upgrade that runs (one at a time), for the expansion's progress.
VQzProgressIndicator* sUpgradeProgress = nullptr;

VString Localized(const char* inKey)
{
	VString text;
	if (!LocalizeXliffKeyC(inKey, text))
		text.FromUTF8(inKey);
	return text;
}

std::string PathOf(const VFilePath& inPath)
{
	return inPath.GetPath().ToUTF8();
}

VFilePath SubFile(const VFilePath& inFolder, const std::string& inName)
{
	VFilePath path(inFolder);
	VString name;
	name.FromUTF8(inName);
	return path.ToSubFile(name);
}

// The upgrade folder, made when missing; null when the application's folder is not known.
VRefPtr<VFolder> RetainUpgradeFolder()
{
	VRefPtr<VFolder> folder(RetainSpecialFolder(kClientUpgradeFolderKind, true, GetCurrentFolderDatabase()), false);
	if (folder && !folder->Exists() && folder->CreateRecursive() != VE_OK)
		return VRefPtr<VFolder>();
	return folder;
}

void DeleteUpgradeFolder(const VFolder& inFolder)
{
	std::error_code error;
	fs::remove_all(PathOf(inFolder.GetPath()), error);
}

VError PushUpgradeError(int16_t inNumber, const char* inPath)
{
	VRefPtr<VValueBag> bag(new VValueBag, false);
	// The "path" entry carries whatever the message should name: a file, or the property
	// "winUpdate" when the description lacks it. Null leaves the bag empty.
	if (inPath) {
		VString path;
		path.FromUTF8(inPath);
		bag->SetString("path", path);
	}
	return PushErrorQuietly(new VErrorQz_generic(MakeLanguageError(inNumber), VString(), VString(), bag.Get()));
}

// "winUpdate" names a file of the server's folder: a plain name.
bool IsPlainFileName(const std::string& inName)
{
	// The name is joined to the upgrade folder, so "client.zip" passes but "../client.zip" fails
	// on its slash. A NUL is refused because it would cut the path short once passed on as a C
	// string.
	return !inName.empty() && inName != "." && inName != ".." && inName.find('/') == std::string::npos && inName.find('\\') == std::string::npos
		&& inName.find('\0') == std::string::npos;
}

// Nothing in the expanded client is a link (the reader writes none; a link there was put by
// someone else and could lead the updater out of the folder).
bool HoldsNoLinks(const std::string& inFolder)
{
	std::error_code error;
	// With directory_options::none a linked folder is listed but not entered, and is_symlink tests
	// the entry itself, not its target. A folder that cannot be opened or walked to its end gives
	// false, as if it held a link.
	for (fs::recursive_directory_iterator it(inFolder, fs::directory_options::none, error), end; !error && it != end; it.increment(error))
		if (it->is_symlink(error))
			return false;
	return !error;
}

void ArchiveProgress(sLONG inPhase, uLONG8 inDone, uLONG8 inTotal, bool*)
{
	ExpandProgressCallback(inPhase, sLONG8(inDone), sLONG8(inTotal));
}

} // namespace

VError FetchUpgradeInfo(VQzServerSession& inSession, bool& outHasInfo)
{
	outHasInfo = false;
	VRefPtr<VFolder> folder = RetainUpgradeFolder();
	if (!folder)
		return PushErrorQuietly(new VErrorQz_generic(VE_FOLDER_NOT_FOUND, VString(), VString()));
	// Files left by an earlier attempt go first, so a stale description or archive cannot be taken
	// for this server's.
	if (VError error = folder->DeleteContents(); error != VE_OK) {
		DeleteUpgradeFolder(*folder);
		return error;
	}
	const VFilePath info = SubFile(folder->GetPath(), kInfoFileName);
	if (DownloadFork(inSession, kUpgradeFolderKind, kInfoFileName, false, PathOf(info), VTime::Now()) != 0) {
		VRefPtr<VValueBag> bag(new VValueBag, false);
		bag->SetString("path", VString(kInfoFileName));
		bag->SetString("name", VString(kInfoFileName));
		PushErrorQuietly(new VErrorQz_generic(VE_FILE_NOT_FOUND, VString(), VString(), bag.Get()));
		DeleteUpgradeFolder(*folder);
		return VE_FILE_NOT_FOUND;
	}
	outHasInfo = true;
	return VE_OK;
}

bool AskUserToUpgrade()
{
	VRefPtr<VJSONObject> variables(new VJSONObject, false);
	(void)variables->SetPropertyAsString(VString("mess0"), Localized("AskUpgradeClient"));
	VStandardDialogDelegate delegate(VString("UpgradeClient"), variables.Get());
	return RunStandardDialog(delegate, nullptr);
}

// Expects FetchUpgradeInfo to have put the description in the folder; it is read from disk here,
// not fetched again. There is one exit, so the progress session is ended on failure too, and
// outArchiveName stays empty unless both downloads succeeded.
VError DownloadUpgradeFiles(const VFilePath& inUpgradeFolder, VQzServerSession& inSession, VProgressIndicator* inProgress, VString& outArchiveName)
{
	outArchiveName.Clear();
	if (inProgress)
		inProgress->BeginSession(2, Localized("AppCommonDownloadingFiles"));
	VError result = VE_OK;
	const std::string info = PathOf(SubFile(inUpgradeFolder, kInfoFileName));
	if (inProgress)
		(void)inProgress->SetMessageAndValue(VString(kInfoFileName), 1);
	std::ifstream file(info, std::ios::binary);
	if (!file) {
		result = PushUpgradeError(kUpgradeDescriptionMissing, kInfoFileName);
	} else {
		std::ostringstream text;
		text << file.rdbuf();
		const std::string bytes = text.str();
		VJSONValue value;
		VString name;
		// The tests run in this order because GetObject is used only once the value is known to be
		// an object. A missing, empty or non-plain "winUpdate" gives one and the same error.
		if (VJSONImporter(std::string_view(bytes)).Parse(value) != VE_OK || !value.IsObject())
			result = PushUpgradeError(kUpgradeDescriptionNotObject, nullptr);
		else if (!value.GetObject()->GetPropertyAsString(VString("winUpdate"), name) || name.IsEmpty() || !IsPlainFileName(name.ToUTF8()))
			result = PushUpgradeError(kUpgradeDescriptionMissing, "winUpdate");
		else {
			if (inProgress)
				(void)inProgress->SetMessageAndValue(name, 2);
			// For "client.zip" the first request is "client.zip.sig"; if it fails, the || skips
			// the archive itself. Either failure names the archive in the error.
			const std::string archive = name.ToUTF8();
			// The signature first: an archive that arrived without one is not kept.
			const std::string signature = archive + kSignatureExtension;
			if (DownloadFork(inSession, kUpgradeFolderKind, signature, false, PathOf(SubFile(inUpgradeFolder, signature)), VTime::Now()) != 0
				|| DownloadFork(inSession, kUpgradeFolderKind, archive, false, PathOf(SubFile(inUpgradeFolder, archive)), VTime::Now()) != 0)
				result = PushUpgradeError(kUpgradeArchiveNotFetched, archive.c_str());
			else
				outArchiveName = name;
		}
	}
	if (inProgress)
		inProgress->EndSession();
	return result;
}

void ExpandProgressCallback(sLONG inKind, sLONG8 inValue, sLONG8 inMaximum)
{
	if (!sUpgradeProgress)
		return;
	// For example (0, 0, 500) opens a session of 500, (2, 250, 500) moves it to 250 and kind 3
	// closes it; a kind such as 1 is ignored.
	switch (inKind) {
		case 0:
			sUpgradeProgress->BeginSession(inMaximum, Localized("AppCommonExpandingArchiveFile"));
			break;
		case 2:
			(void)sUpgradeProgress->SetMessageAndValue(VString(), inValue);
			VTask::Yield();
			break;
		case 3:
			sUpgradeProgress->EndSession();
			break;
		default:
			break;
	}
}

void AutoUpgradeClient(VQzServerSession& inSession, const VClientBuild& inBuild, sLONG inMode)
{
	VRefPtr<VQzProgressIndicator> progress(new VQzProgressIndicator(VString("AutoUpgradeClient"), VString(), 1, 516), false);
	// The raw pointer borrows the indicator that progress owns; it is reset below before progress
	// goes out of scope, so a later callback finds null and does nothing.
	sUpgradeProgress = progress.Get();
	progress->BeginSession(3, Localized("AppCommonUpdatingClient"));
	const bool unasked = inMode == kUpgradeUnasked;
	bool done = false;
	VRefPtr<VFolder> folder = RetainUpgradeFolder();
	if (folder) {
		(void)progress->SetMessageAndValue(Localized(unasked ? "FinalizeInstallation" : "FilesDownloaded"), 1);
		VString archiveName;
		if (DownloadUpgradeFiles(folder->GetPath(), inSession, progress.Get(), archiveName) != VE_OK) {
			PushUpgradeError(kUpgradeFailed, nullptr);
		} else {
			(void)progress->SetMessageAndValue(Localized(unasked ? "FinalizeInstallation" : "ExpandApplication"), 2);
			VFilePath expansion(folder->GetPath());
			expansion.ToSubFolder(VString(kExpansionFolderName));
			const std::string archive = PathOf(SubFile(folder->GetPath(), archiveName.ToUTF8()));
			// Has to follow the naming DownloadUpgradeFiles used, or the signature file is not
			// found.
			const std::string signature = archive + kSignatureExtension;
			std::error_code error;
			fs::remove_all(PathOf(expansion), error);
			// The signature is checked before the reader opens the archive, so a file that fails
			// it is never parsed.
			if (!fs::is_regular_file(archive, error)) {
				PushUpgradeError(kUpgradeFailed, nullptr);
			} else if (!VerifyFileSignature(inBuild.fUpgradePublicKey, archive, signature)) {
				// Nothing of an archive its publisher did not sign is expanded.
				LogNetworkEvent(6, "Qz client, upgrade refused: the archive's signature does not match the build's key");
				PushUpgradeError(kUpgradeNotExpanded, archiveName.ToUTF8().c_str());
			} else {
				fs::create_directories(PathOf(expansion), error);
				VArchiveUnStreamWrapper reader;
				VRefPtr<VFile> file(new VFile(VString(archive.c_str())), false);
				reader.SetArchiveFile(file.Get());
				reader.SetDestinationPath(expansion);
				reader.SetProgressCallback(&ArchiveProgress);
				// error still holds the outcome of create_directories, so the reader starts only
				// when the destination folder could be made.
				VError expanded = error ? VE_FOLDER_NOT_FOUND : reader.ReadCatalog();
				if (expanded == VE_OK)
					expanded = reader.ExtractFiles();
				// Checked again once expanded: the bytes read were the signed ones, and
				// nothing in the folder leads out of it.
				if (expanded != VE_OK || reader.GetCatalogEntries().empty() || !VerifyFileSignature(inBuild.fUpgradePublicKey, archive, signature)
					|| !HoldsNoLinks(PathOf(expansion))) {
					// Reached when reading or extracting failed, the catalog is empty, the second
					// signature check failed or a link was found; in each case the updater has not
					// been touched.
					PushUpgradeError(kUpgradeNotExpanded, archiveName.ToUTF8().c_str());
				} else if (ClientUpdaterSlot().Get().PrepareUpdater() != 0) {
					PushUpgradeError(kUpdaterNotReady, nullptr);
				} else if (!ClientUpdaterSlot().Get().LaunchUpdater(expansion, SubFile(folder->GetPath(), kInfoFileName))) {
					PushUpgradeError(kUpdaterNotLaunched, nullptr);
				} else {
					done = true;
				}
			}
		}
		// On success the folder stays, since the updater was given paths inside it; on failure it
		// goes with everything downloaded.
		if (!done)
			DeleteUpgradeFolder(*folder);
	}
	progress->EndSession();
	sUpgradeProgress = nullptr;
	if (done) {
		LogNetworkEvent(4, "Qz client, upgrade started: the application quits");
		ApplicationEventsSlot().Get().RequestQuit();
	}
}

int16_t UpgradeClientFromServer(VQzServerSession& inSession, const VClientBuild& inBuild, int16_t* outDetail)
{
	if (outDetail)
		*outDetail = 0;
	auto detailOf = [](const VErrorContext* inContext) -> int16_t {
		const VErrorBase* first = inContext ? inContext->GetFirst() : nullptr;
		// Gives the language error number when there is one, else the native code negated. If the
		// description is not an object, kUpgradeDescriptionNotObject (-10654) is pushed before
		// kUpgradeFailed (-10650), so the detail names the cause and the return value the general
		// failure.
		return first ? int16_t(LanguageErrorNumberOf(first->GetError()) != 0 ? LanguageErrorNumberOf(first->GetError()) : -sLONG(NATIVE_ERRCODE_FROM_VERROR(first->GetError())))
					 : int16_t(0);
	};
	{
		// This context ends with the block, so errors of the fetch are not counted among those of
		// the upgrade below.
		StErrorContextInstaller errors(true);
		bool hasInfo = false;
		if (FetchUpgradeInfo(inSession, hasInfo) != VE_OK || !hasInfo) {
			PushUpgradeError(kUpgradeNoDescription, nullptr);
			if (outDetail)
				*outDetail = kUpgradeNoDescription;
			return kIncompatibleBuild;
		}
	}
	// Declining also removes the upgrade folder with the description just fetched, as both
	// functions use folder kind 17.
	if (!inBuild.fNoQueryForUpgrade && !AskUserToUpgrade()) {
		(void)DeleteClientTemporaryFolders();
		return kIncompatibleBuild;
	}
	StErrorContextInstaller errors(true);
	AutoUpgradeClient(inSession, inBuild, inBuild.fNoQueryForUpgrade ? kUpgradeUnasked : kUpgradeAsked);
	// AutoUpgradeClient returns nothing, so its failures are read from the context: a single
	// pushed error makes the result kUpgradeFailed.
	if (!errors.GetContext()->IsEmpty()) {
		if (outDetail)
			*outDetail = detailOf(errors.GetContext());
		return kUpgradeFailed;
	}
	return kUpgradeStarted;
}
