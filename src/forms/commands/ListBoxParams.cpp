#include "forms/commands/ListBoxParams.h"

#include "forms/commands/FormObjectParams.h"
#include "forms/context/VFormContext.h"
#include "language/commands/CommandBodies.h"
#include "language/registry/DesignationParameters.h"
#include "values/VQzPointer.h"

using namespace ulmo;

ListBoxDesignation ReadListBoxDesignation(CommandCallBlock& ioBlock)
{
	ListBoxDesignation designation;
	int32_t index = 0;
	const LanguageValue* cell = nullptr;
	GetParamObjectOrName(ioBlock, index, cell, designation.fName);
	designation.fNext = index + 1;
	designation.fForm = GetCommandFormContext(ioBlock);
	if (designation.fForm && cell) {
		VDBLanguageContext* context = designation.fForm->GetLanguageContext() ? designation.fForm->GetLanguageContext() : GetCommandContext(ioBlock);
		designation.fPointer.Adopt(MakeDesignatedPointer(context, cell));
		// A cell that designates nothing designates no list box.
		if (!designation.fPointer)
			designation.fForm = nullptr;
	}
	return designation;
}
