#include "database/application/MenuServices.h"

#include "database/opening/OpenSequenceStandIns.h"

using namespace ulmo;

QZ_DEFINE_SERVICE_SLOT(IMenuServices, VMenuServicesStandIn, MenuServicesSlot);

VValueBag* NewMenuBarBag(const VMenuBarRecord& inBar, sLONG inResourceID)
{
	VValueBag* bag = new VValueBag;
	bag->SetLong("Qz_id", inBar.fID);
	bag->SetLong("Qz_resource_id", inResourceID);
	for (sLONG menu : inBar.fMenus) {
		VRefPtr<VValueBag> item(new VValueBag, false);
		item->SetLong("Qz_menu_ref", menu);
		bag->AddElement("item", item.Get());
	}
	return bag;
}
