/*
 * Holds the choices of one database open (target, user, modes, import files) and moves them
 * between memory and a keyed bag, the form shortcut files are read from. Two kinds of target share
 * the object: a server, described by name, path and address, or a local structure file with its
 * data file. Saving writes mainly the values that differ from their defaults, and loading puts
 * those defaults back for absent keys, so the two must agree on each default. Files travel in the
 * bag as file URLs, converted by the pair of functions ahead of the class's methods.
 */
#include "database/opening/VDatabaseStartupParameters.h"

#include "database/opening/OpeningStandIns.h"
#include "database/opening/XMLBagFile.h"
#include "platform/base/VFolder.h"
#include "platform/base/VURLEscapes.h"
#include "platform/wire/net/VNetAddress.h"

#include <filesystem>

using namespace ulmo;

namespace {

// Keys of the bag, also the attributes of the shortcut files.
constexpr const char* kIsRemote = "is_remote";
// These three keys come from shared constants instead of literals here; LoadFromBag and
// LoadUserFromBag both look them up, so a change to one of them reaches both.
constexpr const char* kUserName = kStartupUserNameKey;
constexpr const char* kPassword = kStartupPasswordKey;
constexpr const char* kDigest = kStartupDigestKey;
// The key strings are a stored format. If one is renamed, a shortcut written earlier still loads,
// but the setting silently falls back to its default.
constexpr const char* kStructureOpeningMode = "structure_opening_mode";
constexpr const char* kReopenDesignWindows = "reopen_design_windows";
constexpr const char* kServerDatabaseName = "server_database_name";
constexpr const char* kServerPath = "server_path";
constexpr const char* kServerCertificatePin = "server_certificate_sha256";
constexpr const char* kServerCAFile = "server_ca_file";
constexpr const char* kCacheFolderName = "cache_folder_name";
constexpr const char* kOpenLoginDialog = "open_login_dialog";
constexpr const char* kClearCacheFolder = "clear_cache_folder";
constexpr const char* kDataOpeningMode = "data_opening_mode";
constexpr const char* kCreateStructureFile = "create_structure_file";
constexpr const char* kOpenTools = "open_tools";
constexpr const char* kStructureFile = "structure_file";
constexpr const char* kCreateDataFile = "create_data_file";
constexpr const char* kDataFile = "data_file";
constexpr const char* kSkipOnStartup = "skip_onstartup_method";
constexpr const char* kStructureConversionMode = "structure_conversion_mode";
constexpr const char* kDataConversionMode = "data_conversion_mode";
constexpr const char* kDefinitionImportFile = "definition_import_file";
constexpr const char* kResourcesImportFile = "resources_import_file";
constexpr const char* kAllowNewerData = "allowed_to_open_one_version_more_recent_data";
constexpr const char* kOpenPrimaryKeyAssistant = "open_primary_key_assistant";
constexpr const char* kExplorerGroupsFile = "explorer_groups_file";
constexpr const char* kUseJournalFile = "use_journal_file";

// Null stands for a missing key, an empty value and a URL that NewFileFromURL refuses alike; the
// caller cannot tell them apart. The false argument adopts the reference the new file is born
// with, so it is not counted twice.
VRefPtr<VFile> ReadFileKey(const VValueBag& inBag, const char* inKey)
{
	VString url;
	if (!inBag.GetString(inKey, url) || url.IsEmpty())
		return VRefPtr<VFile>();
	return VRefPtr<VFile>(NewFileFromURL(url), false);
}

// A null file writes no key at all, which ReadFileKey turns back into null.
void WriteFileKey(VValueBag& ioBag, const char* inKey, const VFile* inFile)
{
	if (inFile)
		ioBag.SetString(inKey, MakeFileURL(*inFile));
}

} // namespace

VString MakeFileURL(const VFile& inFile)
{
	std::error_code ec;
	std::string path = std::filesystem::absolute(inFile.GetPath().GetNativePath(), ec).lexically_normal().string();
	std::string url = "file://" + PercentEncode(path, "/");
	VString text;
	text.FromUTF8(url.data(), VSize(url.size()));
	return text;
}

// The inverse of MakeFileURL. The caller owns the returned file, and null means the URL was
// refused. Whether the file exists is not checked here.
VFile* NewFileFromURL(const VString& inURL)
{
	std::string url = inURL.ToUTF8();
	const std::string prefix = "file://";
	std::string path;
	if (url.compare(0, prefix.size(), prefix) != 0 || !PercentDecode(std::string_view(url).substr(prefix.size()), path, true))
		return nullptr;
	// Only an absolute path to a file: a host part or a folder is no file URL here.
	if (path.empty() || path[0] != '/' || path.back() == '/')
		return nullptr;
	VString text;
	text.FromUTF8(path.data(), VSize(path.size()));
	return new VFile(text);
}

VDatabaseStartupParameters::VDatabaseStartupParameters() = default;

// The base is built afresh so that the copy starts with its own reference count. File objects are
// shared with the source. The list is kept by hand: a new field that is not added here keeps its
// default in each copy.
VDatabaseStartupParameters::VDatabaseStartupParameters(const VDatabaseStartupParameters& inOther)
	: IRefCountable()
	, fUserName(inOther.fUserName)
	, fPassword(inOther.fPassword)
	, fPasswordDigest(inOther.fPasswordDigest)
	, fStructureOpeningMode(inOther.fStructureOpeningMode)
	, fServerDatabaseName(inOther.fServerDatabaseName)
	, fServerPath(inOther.fServerPath)
	, fCacheFolderName(inOther.fCacheFolderName)
	, fServerCertificatePin(inOther.fServerCertificatePin)
	, fServerCAFile(inOther.fServerCAFile)
	, fOpenLoginDialog(inOther.fOpenLoginDialog)
	, fClearCacheFolder(inOther.fClearCacheFolder)
	, fStructureFile(inOther.fStructureFile)
	, fCreateStructureFile(inOther.fCreateStructureFile)
	, fDataFile(inOther.fDataFile)
	, fCreateDataFile(inOther.fCreateDataFile)
	, fSkipOnStartup(inOther.fSkipOnStartup)
	, fStructureConversionMode(inOther.fStructureConversionMode)
	, fDataConversionMode(inOther.fDataConversionMode)
	, fStructureVersion(inOther.fStructureVersion)
	, fDataOpeningMode(inOther.fDataOpeningMode)
	, fOpenTools(inOther.fOpenTools)
	, fAllowNewerData(inOther.fAllowNewerData)
	, fOpenPrimaryKeyAssistant(inOther.fOpenPrimaryKeyAssistant)
	, fReopenDesignWindows(inOther.fReopenDesignWindows)
	, fDefinitionImportFile(inOther.fDefinitionImportFile)
	, fResourcesImportFile(inOther.fResourcesImportFile)
	, fLegacySegments(inOther.fLegacySegments)
	, fExplorerGroupsFile(inOther.fExplorerGroupsFile)
	, fUseJournalFile(inOther.fUseJournalFile)
{
	// The bag and the address are duplicated, not shared, so that changing or freeing them through
	// one object leaves the other intact.
	if (inOther.fExtraBag)
		fExtraBag = VRefPtr<VValueBag>(inOther.fExtraBag->Clone(), false);
	if (inOther.fServerAddress)
		fServerAddress.reset(inOther.fServerAddress->Duplicate());
}

VDatabaseStartupParameters::~VDatabaseStartupParameters() = default;

// The file is retained, so the caller keeps its own reference. File and create flag are set
// together; passing null and false clears both.
void VDatabaseStartupParameters::SetStructureFile(VFile* inFile, bool inCreate)
{
	fStructureFile = VRefPtr<VFile>(inFile);
	fCreateStructureFile = inCreate;
}

void VDatabaseStartupParameters::SetDataFile(VFile* inFile, bool inCreate)
{
	fDataFile = VRefPtr<VFile>(inFile);
	fCreateDataFile = inCreate;
}

// Takes ownership of inAddress.
void VDatabaseStartupParameters::SetServer(const VString& inDatabaseName, const VString& inPath, VNetAddress* inAddress)
{
	fServerDatabaseName = inDatabaseName;
	fServerPath = inPath;
	// Passing the address already held is allowed: resetting to the same pointer would delete it
	// and leave the member dangling.
	if (inAddress != fServerAddress.get())
		fServerAddress.reset(inAddress);
}

void VDatabaseStartupParameters::SetUserStrings(const VString& inUser, const VString& inPassword, const VString& inDigest)
{
	fUserName = inUser;
	fPassword = inPassword;
	fPasswordDigest = inDigest;
}

void VDatabaseStartupParameters::GetUserStrings(VString& outUser, VString& outPassword, VString& outDigest) const
{
	outUser = fUserName;
	outPassword = fPassword;
	outDigest = fPasswordDigest;
}

// Creates the bag on first use, so the answer is never null. The object keeps the reference; the
// pointer must not be released by the caller and goes stale once LoadFromBag drops the bag.
VValueBag* VDatabaseStartupParameters::GetExtraBag()
{
	if (!fExtraBag)
		fExtraBag = VRefPtr<VValueBag>(new VValueBag, false);
	return fExtraBag.Get();
}

// Builds a reduced copy that the caller owns, or null when there is nothing to open again. Fields
// not copied here, such as the conversion modes and the import files, return to their defaults, so
// one-time work is not repeated.
VDatabaseStartupParameters* VDatabaseStartupParameters::CopyForReopen() const
{
	if (HasNoTarget())
		return nullptr;
	auto* copy = new VDatabaseStartupParameters;
	if (IsRemote()) {
		copy->SetServer(fServerDatabaseName, fServerPath, fServerAddress ? fServerAddress->Duplicate() : nullptr);
		copy->fCacheFolderName = fCacheFolderName;
		copy->fServerCertificatePin = fServerCertificatePin;
		copy->fServerCAFile = fServerCAFile;
	} else {
		// The create flags are passed as false: a reopen uses the files as they are, even if the
		// first open was asked to create them.
		copy->SetStructureFile(fStructureFile.Get(), false);
		copy->SetDataFile(fDataFile.Get(), false);
		copy->fStructureOpeningMode = fStructureOpeningMode;
	}
	copy->SetUserStrings(fUserName, fPassword, fPasswordDigest);
	return copy;
}

// Drops both local files with their create flags, then answers whether a server target is still
// there.
bool VDatabaseStartupParameters::ClearLocalFiles()
{
	SetStructureFile(nullptr, false);
	SetDataFile(nullptr, false);
	return IsRemote();
}

// Adds to the bag without clearing it: a key that is skipped because its value is the default
// keeps whatever ioBag already held.
void VDatabaseStartupParameters::SaveToBag(VValueBag& ioBag) const
{
	// The password and its digest stay in memory: a bag is written to shortcut files.
	bool remote = IsRemote();
	if (remote)
		ioBag.SetBool(kIsRemote, true);
	if (!fUserName.IsEmpty())
		ioBag.SetString(kUserName, fUserName);
	if (fStructureOpeningMode != 0)
		ioBag.SetLong(kStructureOpeningMode, fStructureOpeningMode);
	// This default is true, so it is the false value that is written, the reverse of most flags
	// here.
	if (!fReopenDesignWindows)
		ioBag.SetBool(kReopenDesignWindows, false);
	if (remote) {
		ioBag.SetString(kServerDatabaseName, fServerDatabaseName);
		if (!fServerPath.IsEmpty())
			ioBag.SetString(kServerPath, fServerPath);
		if (!fCacheFolderName.IsEmpty())
			ioBag.SetString(kCacheFolderName, fCacheFolderName);
		if (fOpenLoginDialog)
			ioBag.SetBool(kOpenLoginDialog, true);
		if (fClearCacheFolder)
			ioBag.SetBool(kClearCacheFolder, true);
	}
	// Everything below belongs to a local open. Without a structure file none of it is written,
	// not even a data file that is set.
	if (!fStructureFile)
		return;
	if (fDataOpeningMode != kDataOpeningNormal)
		ioBag.SetLong(kDataOpeningMode, fDataOpeningMode);
	if (fCreateStructureFile)
		ioBag.SetBool(kCreateStructureFile, true);
	if (fOpenTools)
		ioBag.SetBool(kOpenTools, true);
	WriteFileKey(ioBag, kStructureFile, fStructureFile.Get());
	if (fCreateDataFile)
		ioBag.SetBool(kCreateDataFile, true);
	WriteFileKey(ioBag, kDataFile, fDataFile.Get());
	if (fSkipOnStartup)
		ioBag.SetBool(kSkipOnStartup, true);
	if (fStructureConversionMode != 0)
		ioBag.SetLong(kStructureConversionMode, fStructureConversionMode);
	if (fDataConversionMode != 0)
		ioBag.SetLong(kDataConversionMode, fDataConversionMode);
	WriteFileKey(ioBag, kDefinitionImportFile, fDefinitionImportFile.Get());
	WriteFileKey(ioBag, kResourcesImportFile, fResourcesImportFile.Get());
	if (fAllowNewerData)
		ioBag.SetBool(kAllowNewerData, true);
	if (fOpenPrimaryKeyAssistant)
		ioBag.SetBool(kOpenPrimaryKeyAssistant, true);
	WriteFileKey(ioBag, kExplorerGroupsFile, fExplorerGroupsFile.Get());
	if (fUseJournalFile == kJournalNo)
		ioBag.SetBool(kUseJournalFile, false);
}

// Replaces the target and its options with those of the bag. The fields are reset first because
// the remote branch returns early, and files or modes from an earlier load would otherwise survive
// beside the server target.
void VDatabaseStartupParameters::LoadFromBag(const VValueBag& inBag)
{
	fServerDatabaseName.Clear();
	fServerPath.Clear();
	fServerAddress.reset();
	fServerCertificatePin.Clear();
	fServerCAFile.Clear();
	fExtraBag = nullptr;
	// Also clears the create flag, which the remote branch never reads.
	SetStructureFile(nullptr, false);
	SetDataFile(nullptr, false);
	fDefinitionImportFile = nullptr;
	fResourcesImportFile = nullptr;
	fExplorerGroupsFile = nullptr;
	fDataOpeningMode = kDataOpeningNormal;
	fSkipOnStartup = fOpenLoginDialog = fClearCacheFolder = fOpenTools = fAllowNewerData = fOpenPrimaryKeyAssistant = false;
	fStructureConversionMode = fDataConversionMode = 0;
	fStructureVersion = 0;

	bool remote = inBag.GetBoolOrDefault(kIsRemote, false);
	fUserName = inBag.GetStringOrDefault(kUserName, VString());
	fPassword = inBag.GetStringOrDefault(kPassword, VString());
	fPasswordDigest = inBag.GetStringOrDefault(kDigest, VString());
	fStructureOpeningMode = inBag.GetLongOrDefault(kStructureOpeningMode, 0);
	fReopenDesignWindows = inBag.GetBoolOrDefault(kReopenDesignWindows, true);
	if (remote) {
		fServerDatabaseName = inBag.GetStringOrDefault(kServerDatabaseName, VString());
		fServerPath = inBag.GetStringOrDefault(kServerPath, VString());
		fOpenLoginDialog = inBag.GetBoolOrDefault(kOpenLoginDialog, false);
		fClearCacheFolder = inBag.GetBoolOrDefault(kClearCacheFolder, false);
		inBag.GetString(kCacheFolderName, fCacheFolderName);
		fServerCertificatePin = inBag.GetStringOrDefault(kServerCertificatePin, VString());
		fServerCAFile = inBag.GetStringOrDefault(kServerCAFile, VString());
		return;
	}
	fDataOpeningMode = inBag.GetLongOrDefault(kDataOpeningMode, kDataOpeningNormal);
	fCreateStructureFile = inBag.GetBoolOrDefault(kCreateStructureFile, false);
	fOpenTools = inBag.GetBoolOrDefault(kOpenTools, false);
	fStructureFile = ReadFileKey(inBag, kStructureFile);
	fCreateDataFile = inBag.GetBoolOrDefault(kCreateDataFile, false);
	fDataFile = ReadFileKey(inBag, kDataFile);
	fSkipOnStartup = inBag.GetBoolOrDefault(kSkipOnStartup, false);
	fStructureConversionMode = inBag.GetLongOrDefault(kStructureConversionMode, 0);
	fDataConversionMode = inBag.GetLongOrDefault(kDataConversionMode, 0);
	fDefinitionImportFile = ReadFileKey(inBag, kDefinitionImportFile);
	fResourcesImportFile = ReadFileKey(inBag, kResourcesImportFile);
	fExplorerGroupsFile = ReadFileKey(inBag, kExplorerGroupsFile);
	fAllowNewerData = inBag.GetBoolOrDefault(kAllowNewerData, false);
	fOpenPrimaryKeyAssistant = inBag.GetBoolOrDefault(kOpenPrimaryKeyAssistant, false);
	bool useJournal = false;
	// Three states from one key: absent gives kJournalNotSpecified, true gives kJournalYes, false
	// gives kJournalNo. GetBool's result, not the value, tells absence from false.
	fUseJournalFile = inBag.GetBool(kUseJournalFile, useJournal) ? (useJournal ? kJournalYes : kJournalNo) : kJournalNotSpecified;
}

// Replaces the user, password and digest together, or leaves all three untouched and answers
// false.
bool VDatabaseStartupParameters::LoadUserFromBag(const VValueBag* inBag)
{
	if (!inBag)
		return false;
	VString user = inBag->GetStringOrDefault(kUserName, VString());
	VString digest = inBag->GetStringOrDefault(kDigest, VString());
	// A password alone identifies nobody: a bag holding only that key is refused, while a digest
	// without a user name is accepted.
	if (user.IsEmpty() && digest.IsEmpty())
		return false;
	SetUserStrings(user, inBag->GetStringOrDefault(kPassword, VString()), digest);
	return true;
}

// Null means only that the file does not exist. If it exists but yields no bag, the caller gets an
// object with default values, so a non-null answer does not prove that a target was read. The
// caller owns the result.
VDatabaseStartupParameters* ReadStartupParametersFromFile(const VFile& inFile)
{
	if (!inFile.Exists())
		return nullptr;
	auto* parameters = new VDatabaseStartupParameters;
	VRefPtr<VValueBag> bag(ReadUntrustedXMLBagFile(inFile, VString("database_shortcut")), false);
	if (bag)
		parameters->LoadFromBag(*bag);
	return parameters;
}

// Same answers as ReadStartupParametersFromFile; the file object made here lives only for the
// call.
VDatabaseStartupParameters* ReadStartupParametersFromFolder(const VFolder& inFolder, const VString& inName)
{
	VRefPtr<VFile> file(new VFile(inFolder, inName), false);
	return ReadStartupParametersFromFile(*file);
}
