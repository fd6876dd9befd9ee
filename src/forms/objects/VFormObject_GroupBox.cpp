#include "forms/objects/VFormObject_GroupBox.h"

// The frame and the title are drawn by the painter (VFormObject::Draw) from the description.

VFormObject_GroupBox::VFormObject_GroupBox(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource)
	: VFormObject(inContext, inDescription, inPage, inSource)
{
	fDynamicTitle.Prepare(*this);
}

void VFormObject_GroupBox::CopyFrom(const VFormObject& inSource)
{
	VFormObject::CopyFrom(inSource);
	if (const auto* source = dynamic_cast<const VFormObject_GroupBox*>(&inSource))
		fDynamicTitle = source->fDynamicTitle;
}

void VFormObject_GroupBox::Activate()
{
	fDynamicTitle.Refresh(*this);
	VFormObject::Activate();
}
