// The database's named internal commands.

#include "database/application/VQzDatabase.h"

#include "database/application/StructureOpenerCommands.h"

using namespace ulmo;

void VQzDatabase::RegisterInternalCommand(const VString& inName, InternalCommandHandler inHandler)
{
	if (inHandler)
		fInternalCommands[inName.ToUTF8()] = inHandler;
	else
		fInternalCommands.erase(inName.ToUTF8());
}

VQzDatabase::InternalCommandHandler VQzDatabase::FindInternalCommand(const VString& inName) const
{
	auto found = fInternalCommands.find(inName.ToUTF8());
	return found == fInternalCommands.end() ? nullptr : found->second;
}

QZ_DEFINE_SERVICE_SLOT(IStructureOpenerCommands, VNoStructureOpenerCommands, StructureOpenerCommandsSlot);

bool VQzDatabase::RegisterStructureGenerator()
{
	bool opener = IsStructureOpener() || (fApplication && fApplication->IsStructureOpener());
	if (opener) {
		if (InternalCommandHandler generator = StructureOpenerCommandsSlot().Get().GetStructureGenerator())
			RegisterInternalCommand(VString("$GENERATE STRUCTURE FROM DATA"), generator);
	}
	return true;
}
