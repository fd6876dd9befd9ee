#pragma once

// What an opening opens and how: a local structure with an optional data file, or a database
// on a server, the user who signs in and the opening options. Travels as a value bag, whose
// keys are also the attributes of the database shortcut files.

#include "platform/base/VFile.h"
#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/base/VValueBag.h"

#include <memory>
#include <vector>

namespace ulmo {
class VNetAddress;
}

// Three states of "use_journal_file".
enum EJournalChoice : ulmo::sLONG {
	kJournalNo = 0,
	kJournalYes = 1,
	kJournalNotSpecified = 2
};

// The user keys of the bag, also those of the credentials files.
inline constexpr const char* kStartupUserNameKey = "user_name";
inline constexpr const char* kStartupPasswordKey = "password";
inline constexpr const char* kStartupDigestKey = "md5_password";

// Data opening modes the open sequence sets.
constexpr ulmo::sLONG kDataOpeningNormal = 1;
constexpr ulmo::sLONG kDataOpeningRestore = 4;

class VDatabaseStartupParameters : public ulmo::IRefCountable {
public:
	VDatabaseStartupParameters();
	// Files are shared (retained), the extra bag cloned, the server address duplicated.
	VDatabaseStartupParameters(const VDatabaseStartupParameters& inOther);
	VDatabaseStartupParameters& operator=(const VDatabaseStartupParameters&) = delete;

	// Retain the new file (may be null), release the previous one and set the create flag.
	void SetStructureFile(ulmo::VFile* inFile, bool inCreate);
	void SetDataFile(ulmo::VFile* inFile, bool inCreate);
	ulmo::VFile* GetStructureFile() const { return fStructureFile.Get(); }
	ulmo::VFile* GetDataFile() const { return fDataFile.Get(); }
	bool GetCreateStructureFile() const { return fCreateStructureFile; }
	bool GetCreateDataFile() const { return fCreateDataFile; }

	// Takes the address (may be null).
	void SetServer(const ulmo::VString& inDatabaseName, const ulmo::VString& inPath, ulmo::VNetAddress* inAddress);
	void GetServerDatabaseName(ulmo::VString& outName) const { outName = fServerDatabaseName; }
	const ulmo::VString& GetServerPath() const { return fServerPath; }
	const ulmo::VNetAddress* GetServerAddress() const { return fServerAddress.get(); }
	// How a server's certificate is trusted: its pinned SHA-256 (hexadecimal) or a CA file.
	const ulmo::VString& GetServerCertificatePin() const { return fServerCertificatePin; }
	const ulmo::VString& GetServerCAFile() const { return fServerCAFile; }
	const ulmo::VString& GetCacheFolderName() const { return fCacheFolderName; }
	void SetCacheFolderName(const ulmo::VString& inName) { fCacheFolderName = inName; }

	void SetUserStrings(const ulmo::VString& inUser, const ulmo::VString& inPassword, const ulmo::VString& inDigest);
	void GetUserStrings(ulmo::VString& outUser, ulmo::VString& outPassword, ulmo::VString& outDigest) const;

	// Made empty on first request.
	ulmo::VValueBag* GetExtraBag();
	void SetLegacySegments(const std::vector<ulmo::VRefPtr<ulmo::VFile>>& inSegments) { fLegacySegments = inSegments; }
	const std::vector<ulmo::VRefPtr<ulmo::VFile>>& GetLegacySegments() const { return fLegacySegments; }

	bool IsRemote() const { return !fServerDatabaseName.IsEmpty(); }
	bool HasStructureFile() const { return bool(fStructureFile); }
	bool HasNoTarget() const { return !IsRemote() && !HasStructureFile(); }

	// Parameters that open the same database again (files without their create flags, or the
	// server), with the user strings and nothing else; null without target. One reference.
	VDatabaseStartupParameters* CopyForReopen() const;
	// Drops both files and their create flags; answers whether a target remains (remote).
	bool ClearLocalFiles();

	// Writes the keys that differ from a new object's; never the password nor its digest,
	// so that no bag (nor the shortcut file made from it) holds credentials.
	void SaveToBag(ulmo::VValueBag& ioBag) const;
	// Resets every member but the cache folder name, then reads the bag.
	void LoadFromBag(const ulmo::VValueBag& inBag);
	// "user_name", "md5_password", "password"; false (nothing changed) for a null bag or when
	// both the user name and the digest are empty.
	bool LoadUserFromBag(const ulmo::VValueBag* inBag);

	ulmo::sLONG GetStructureOpeningMode() const { return fStructureOpeningMode; }
	void SetStructureOpeningMode(ulmo::sLONG inMode) { fStructureOpeningMode = inMode; }
	ulmo::sLONG GetDataOpeningMode() const { return fDataOpeningMode; }
	void SetDataOpeningMode(ulmo::sLONG inMode) { fDataOpeningMode = inMode; }
	ulmo::sLONG GetStructureConversionMode() const { return fStructureConversionMode; }
	void SetStructureConversionMode(ulmo::sLONG inMode) { fStructureConversionMode = inMode; }
	ulmo::sLONG GetDataConversionMode() const { return fDataConversionMode; }
	void SetDataConversionMode(ulmo::sLONG inMode) { fDataConversionMode = inMode; }
	// High half major, low half minor; all bits set for an older-format structure.
	ulmo::uLONG8 GetStructureVersion() const { return fStructureVersion; }
	void SetStructureVersion(ulmo::uLONG8 inVersion) { fStructureVersion = inVersion; }
	ulmo::sLONG GetUseJournalFile() const { return fUseJournalFile; }
	void SetUseJournalFile(ulmo::sLONG inChoice) { fUseJournalFile = inChoice; }
	bool GetOpenTools() const { return fOpenTools; }
	void SetOpenTools(bool inOn) { fOpenTools = inOn; }
	bool GetOpenLoginDialog() const { return fOpenLoginDialog; }
	void SetOpenLoginDialog(bool inOn) { fOpenLoginDialog = inOn; }
	bool GetClearCacheFolder() const { return fClearCacheFolder; }
	void SetClearCacheFolder(bool inOn) { fClearCacheFolder = inOn; }
	bool GetSkipOnStartupMethod() const { return fSkipOnStartup; }
	void SetSkipOnStartupMethod(bool inOn) { fSkipOnStartup = inOn; }
	bool GetAllowNewerData() const { return fAllowNewerData; }
	void SetAllowNewerData(bool inOn) { fAllowNewerData = inOn; }
	bool GetOpenPrimaryKeyAssistant() const { return fOpenPrimaryKeyAssistant; }
	void SetOpenPrimaryKeyAssistant(bool inOn) { fOpenPrimaryKeyAssistant = inOn; }
	bool GetReopenDesignWindows() const { return fReopenDesignWindows; }
	void SetReopenDesignWindows(bool inOn) { fReopenDesignWindows = inOn; }
	ulmo::VFile* GetDefinitionImportFile() const { return fDefinitionImportFile.Get(); }
	void SetDefinitionImportFile(ulmo::VFile* inFile) { fDefinitionImportFile = ulmo::VRefPtr<ulmo::VFile>(inFile); }
	ulmo::VFile* GetResourcesImportFile() const { return fResourcesImportFile.Get(); }
	void SetResourcesImportFile(ulmo::VFile* inFile) { fResourcesImportFile = ulmo::VRefPtr<ulmo::VFile>(inFile); }
	ulmo::VFile* GetExplorerGroupsFile() const { return fExplorerGroupsFile.Get(); }
	void SetExplorerGroupsFile(ulmo::VFile* inFile) { fExplorerGroupsFile = ulmo::VRefPtr<ulmo::VFile>(inFile); }

protected:
	~VDatabaseStartupParameters() override;

private:
	ulmo::VString fUserName;
	ulmo::VString fPassword;
	ulmo::VString fPasswordDigest;
	ulmo::VRefPtr<ulmo::VValueBag> fExtraBag;
	ulmo::sLONG fStructureOpeningMode = 0;
	ulmo::VString fServerDatabaseName;
	ulmo::VString fServerPath;
	ulmo::VString fCacheFolderName;
	ulmo::VString fServerCertificatePin;
	ulmo::VString fServerCAFile;
	std::unique_ptr<ulmo::VNetAddress> fServerAddress;
	bool fOpenLoginDialog = false;
	bool fClearCacheFolder = false;
	ulmo::VRefPtr<ulmo::VFile> fStructureFile;
	bool fCreateStructureFile = false;
	ulmo::VRefPtr<ulmo::VFile> fDataFile;
	bool fCreateDataFile = false;
	bool fSkipOnStartup = false;
	ulmo::sLONG fStructureConversionMode = 0;
	ulmo::sLONG fDataConversionMode = 0;
	ulmo::uLONG8 fStructureVersion = 0;
	ulmo::sLONG fDataOpeningMode = kDataOpeningNormal;
	bool fOpenTools = false;
	bool fAllowNewerData = false;
	bool fOpenPrimaryKeyAssistant = false;
	bool fReopenDesignWindows = true;
	ulmo::VRefPtr<ulmo::VFile> fDefinitionImportFile;
	ulmo::VRefPtr<ulmo::VFile> fResourcesImportFile;
	std::vector<ulmo::VRefPtr<ulmo::VFile>> fLegacySegments;
	ulmo::VRefPtr<ulmo::VFile> fExplorerGroupsFile;
	ulmo::sLONG fUseJournalFile = kJournalNotSpecified;
};

// The file URL of a file ("file://" and the absolute path, reserved bytes escaped), and back:
// null for a text that is no file URL.
ulmo::VString MakeFileURL(const ulmo::VFile& inFile);
ulmo::VFile* NewFileFromURL(const ulmo::VString& inURL);

// Parameters read from a shortcut file (root "database_shortcut"): null when the file does
// not exist, the values of a new object when it does not parse. One reference.
VDatabaseStartupParameters* ReadStartupParametersFromFile(const ulmo::VFile& inFile);
VDatabaseStartupParameters* ReadStartupParametersFromFolder(const ulmo::VFolder& inFolder, const ulmo::VString& inName);
