#pragma once

// A database of no files for the tests of what reaches a database's folders and pictures:
// every question answered with null or false; a test overrides what it gives.

#include "platform/base/VString.h"
#include "resources/ISpecialFolderDatabase.h"

namespace qztest {

class NullSpecialFolderDatabase : public ISpecialFolderDatabase {
public:
	ulmo::VFile* RetainStructureFile() const override { return nullptr; }
	ulmo::VFile* RetainDataFile() const override { return nullptr; }
	void GetName(ulmo::VString& outName) const override { outName = ulmo::VString("test"); }
	const ISpecialFolderDatabase* GetApplicationDatabase() const override { return this; }
	bool IsApplicationRemote() const override { return false; }
	bool IsInternalDialogs() const override { return false; }
	bool HasOwnResourceBundle() const override { return false; }
	ulmo::VFolder* RetainOwnResourcesFolder() const override { return nullptr; }
	ulmo::VFolder* RetainSelectorFolder() const override { return nullptr; }
	VQzPictureManager* GetPictureManager() const override { return nullptr; }
	ulmo::VFileSystemNamespace* GetFileSystemNamespace() const override { return nullptr; }
};

} // namespace qztest
