#pragma once

// The structure's picture library as the menus, the dialogs and the conversion of menu-bar
// icons reach it.

#include "database/application/MenuServices.h"
#include "platform/base/VRefCountable.h"

class CPseudoResContainer;
class VPictureLibrary;
class VQzUserLock;
class VQzUserLockManager;

class VPictureLibraryAccess : public IPictureLibrary {
public:
	VPictureLibraryAccess(CPseudoResContainer* inContainer, VQzUserLockManager* inLocks);
	~VPictureLibraryAccess() override;

	CPseudoResContainer* GetContainer() const { return fContainer; }
	VPictureLibrary& GetLibrary() const { return *fLibrary; }

	bool LockForDesign() override;
	void UnlockForDesign() override;
	// Under a new number, without a name.
	ulmo::sLONG StorePicture(const std::vector<ulmo::uBYTE>& inBytes) override;
	bool GetLibraryPicture(ulmo::sLONG inNumber, ulmo::VPicture& outPicture) override;

private:
	CPseudoResContainer* const fContainer;
	ulmo::VRefPtr<VPictureLibrary> fLibrary;
	VQzUserLock* fDesignLock = nullptr;
};
