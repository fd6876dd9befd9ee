// The database's named internal commands and named signals.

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

void VQzDatabase::AddNamedSignal(const VString& inName)
{
	std::lock_guard<std::mutex> lock(fNamedSignalsLock);
	auto& signal = fNamedSignals[inName.ToUTF8()];
	if (!signal)
		signal = std::make_unique<NotificationSignal>(VSignal::ESM_Asynchronous);
}

VQzDatabase::NotificationSignal* VQzDatabase::FindNamedSignal(const VString& inName) const
{
	std::lock_guard<std::mutex> lock(fNamedSignalsLock);
	auto found = fNamedSignals.find(inName.ToUTF8());
	return found == fNamedSignals.end() ? nullptr : found->second.get();
}

void VQzDatabase::DispatchNotificationBag(VValueBag* inBag)
{
	if (!inBag)
		return;
	VString kind;
	if (!inBag->GetString("kind", kind))
		return;
	// Signals are never removed before the database goes: the one found stays valid.
	if (NotificationSignal* signal = FindNamedSignal(kind))
		signal->Trigger(this, VRefPtr<VValueBag>(inBag));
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
