/*
 * Fetches a picture through the menu services slot and wraps it in a proxy, and separately builds
 * the bag of a menu bar from its record.
 */
#include "database/application/MenuServices.h"

#include "database/opening/OpenSequenceStandIns.h"
#include "resources/VQzPictureProxy.h"

using namespace ulmo;

QZ_DEFINE_SERVICE_SLOT(IMenuServices, VMenuServicesStandIn, MenuServicesSlot);

VQzPictureProxy* GetLibraryPictureProxy(VQzDatabase* inDatabase, sLONG inNumber)
{
	IPictureLibrary* library = inDatabase ? MenuServicesSlot().Get().GetPictureLibrary(*inDatabase) : nullptr;
	VPicture picture;
	// The library test comes first, so GetLibraryPicture runs only on a real library.
	if (!library || !library->GetLibraryPicture(inNumber, picture))
		return nullptr;
	return new VQzPictureProxy(picture);
}

VValueBag* NewMenuBarBag(const VMenuBarRecord& inBar, sLONG inResourceID)
{
	VValueBag* bag = new VValueBag;
	bag->SetLong("Qz_id", inBar.fID);
	bag->SetLong("Qz_resource_id", inResourceID);
	// Items keep the order of fMenus; a bar without menus gets none.
	for (sLONG menu : inBar.fMenus) {
		VRefPtr<VValueBag> item(new VValueBag, false);
		item->SetLong("Qz_menu_ref", menu);
		bag->AddElement("item", item.Get());
	}
	return bag;
}
