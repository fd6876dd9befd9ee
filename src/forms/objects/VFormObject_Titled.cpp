/*
 * Keeps a dynamic title in step with its form object: prepared once at construction, then
 * refreshed on activation, on idle time and on a data source change, before the base class handles
 * activation or the data change.
 */
#include "forms/objects/VFormObject_Titled.h"

VFormObject_Titled::VFormObject_Titled(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource)
	: VFormObject(inContext, inDescription, inPage, inSource)
{
	fDynamicTitle.Prepare(*this);
}

void VFormObject_Titled::Activate()
{
	fDynamicTitle.Refresh(*this);
	VFormObject::Activate();
}

void VFormObject_Titled::Idle()
{
	fDynamicTitle.Refresh(*this);
}

void VFormObject_Titled::DataSourceChanged()
{
	fDynamicTitle.Refresh(*this);
	VFormObject::DataSourceChanged();
}

void VFormObject_Titled::CopyFrom(const VFormObject& inSource)
{
	VFormObject::CopyFrom(inSource);
	if (const auto* source = dynamic_cast<const VFormObject_Titled*>(&inSource))
		fDynamicTitle = source->fDynamicTitle;
}
