#include "forms/objects/FormObjectLists.h"

#include "forms/context/VFormContext.h"
#include "language/datasources/VDataSource.h"
#include "forms/objects/VFormObjectIterator.h"
#include "forms/objects/VFormObject_PopUpMenu.h"
#include "forms/objects/VFormObject_TabControl.h"
#include "forms/objects/VFormObject_Tree.h"
#include "widgets/hierlist/VTree.h"
#include "widgets/hierlist/VTreeCommands.h"

ulmo::VRefPtr<VTree> FindListOfObject(const ulmo::VString& inName, const VFormContext* inContext)
{
	if (!inContext)
		return ulmo::VRefPtr<VTree>();
	for (VFormObjectIterator it(inContext, nullptr); it.Current(); it.NextFormObject()) {
		VFormObject* object = it.CurrentObject();
		if (auto* tabs = dynamic_cast<VFormObject_TabControl*>(object); tabs && tabs->GetName() == inName)
			return tabs->GetTabsList();
		if (!object || (!dynamic_cast<VFormObject_Tree*>(object) && !dynamic_cast<VFormObject_PopUpMenu*>(object)) || object->GetName() != inName)
			continue;
		int32_t reference = 0;
		VDataSource* source = object->GetDataSource();
		if (!source || source->GetLong(reference) != 0)
			return ulmo::VRefPtr<VTree>();
		return GetTreeByListReference(reference, inContext->GetDatabase());
	}
	return ulmo::VRefPtr<VTree>();
}
