// The database's file-system namespace (its "PROJECT" root is the structure file's folder)
// and its picture manager.

#include "database/application/VQzDatabase.h"

#include "database/application/PictureLibraryAccess.h"
#include "pictures/library/VPictureLibrary.h"

#include "platform/base/VFile.h"
#include "platform/base/VFileSystemNamespace.h"
#include "platform/base/VFolder.h"

using namespace ulmo;

VFileSystemNamespace* VQzDatabase::GetFileSystemNamespace() const
{
	if (fStructurePath.IsEmpty())
		return nullptr;
	if (!fFileSystemNamespace || !fNamespaceStructurePath.EqualToStringRaw(fStructurePath)) {
		VRefPtr<VFileSystemNamespace> space(new VFileSystemNamespace, false);
		VRefPtr<VFile> structure(new VFile(fStructurePath), false);
		VRefPtr<VFolder> folder(structure->RetainParentFolder(), false);
		if (folder)
			space->SetRoot(VFileSystemNamespace::kProjectRootName, folder.Get());
		fFileSystemNamespace = space;
		fNamespaceStructurePath = fStructurePath;
	}
	return fFileSystemNamespace.Get();
}

void VQzDatabase::SetPictureManager(VQzPictureManager* inManager)
{
	fPictureManager.Set(inManager);
}

VPictureLibraryAccess* VQzDatabase::GetPictureLibrary() const
{
	if (!fResources)
		return nullptr;
	if (!fPictureLibrary || fPictureLibrary->GetContainer() != fResources)
		fPictureLibrary = std::make_shared<VPictureLibraryAccess>(fResources, GetUserLockManager());
	return fPictureLibrary.get();
}

VQzPictureProxy* VQzDatabase::NewLibraryPictureProxy(const VString& inReference) const
{
	VPictureLibraryAccess* access = GetPictureLibrary();
	return access ? access->GetLibrary().NewProxyByName(inReference, this, true) : nullptr;
}
