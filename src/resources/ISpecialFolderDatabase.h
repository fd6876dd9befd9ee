#pragma once

// What the resources area needs of an open database (its special folders, pictures and paths).
// Every database object implements it; a database without files answers null, and the kinds
// that need those files then give null.

class VQzPictureManager;
class VQzPictureProxy;

namespace ulmo {
class VFile;
class VFileSystemNamespace;
class VFolder;
class VString;
} // namespace ulmo

class ISpecialFolderDatabase {
public:
	virtual ~ISpecialFolderDatabase() = default;
	// One reference each, or null.
	virtual ulmo::VFile* RetainStructureFile() const = 0;
	virtual ulmo::VFile* RetainDataFile() const = 0;
	virtual void GetName(ulmo::VString& outName) const = 0;
	// The database that hosts a component; the database itself for an application; null for
	// a database that belongs to no application.
	virtual const ISpecialFolderDatabase* GetApplicationDatabase() const = 0;
	// The application was opened from a server.
	virtual bool IsApplicationRemote() const = 0;
	virtual bool IsInternalDialogs() const = 0;
	// Whether the database has its own "Resources" folder (RetainOwnResourcesFolder).
	virtual bool HasOwnResourceBundle() const = 0;
	virtual ulmo::VFolder* RetainOwnResourcesFolder() const = 0;
	// The folder the database keeps for the folder selector 8, null when none.
	virtual ulmo::VFolder* RetainSelectorFolder() const = 0;
	// The database's picture manager (borrowed), null before it is made.
	virtual VQzPictureManager* GetPictureManager() const = 0;
	// The roots that file-system paths of the database start from (borrowed), null for none.
	virtual ulmo::VFileSystemNamespace* GetFileSystemNamespace() const = 0;
	// A new proxy (the caller's) on the picture of its picture library of the name (any case),
	// synchronised; null when the library has none.
	virtual VQzPictureProxy* NewLibraryPictureProxy(const ulmo::VString&) const { return nullptr; }
};
