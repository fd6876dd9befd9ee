/*
 * Serves the picture library interface by passing calls to a VPictureLibrary, and holds one design
 * lock between LockForDesign and UnlockForDesign.
 */
#include "database/application/PictureLibraryAccess.h"

#include "pictures/library/VPictureLibrary.h"
#include "platform/paint/VPicture.h"

using namespace ulmo;

VPictureLibraryAccess::VPictureLibraryAccess(CPseudoResContainer* inContainer, VQzUserLockManager* inLocks)
	: fContainer(inContainer)
	, fLibrary(new VPictureLibrary(inContainer, inLocks, nullptr), false)
{}

// A lock still held is released here, while fLibrary is alive.
VPictureLibraryAccess::~VPictureLibraryAccess() { UnlockForDesign(); }

bool VPictureLibraryAccess::LockForDesign()
{
	// A repeated call keeps the lock already held, so one unlock ends it.
	if (!fDesignLock)
		fDesignLock = fLibrary->LockLibrary(nullptr);
	return fDesignLock != nullptr;
}

void VPictureLibraryAccess::UnlockForDesign()
{
	VPictureLibrary::ReleaseLock(fDesignLock);
	fDesignLock = nullptr;
}

sLONG VPictureLibraryAccess::StorePicture(const std::vector<uBYTE>& inBytes)
{
	VPicture picture;
	picture.EncapsulateBlob(inBytes.data(), inBytes.size());
	sLONG number = 0;
	// Bytes that give an empty picture never reach the library.
	if (picture.IsEmpty() || fLibrary->StorePicture(fDesignLock, number, VString(), picture, VPictureLibrary::kStoreUnderNewNumber) != VE_OK)
		return 0;
	return number;
}

bool VPictureLibraryAccess::GetLibraryPicture(sLONG inNumber, VPicture& outPicture) { return fLibrary->GetPicture(inNumber, outPicture); }
