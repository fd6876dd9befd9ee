#include "resources/CPseudoResContainer.h"

#include "platform/base/VBlob.h"
#include "platform/base/VFile.h"
#include "resources/CPseudoResManager.h"
#include "runtime/dialogs/Alerts.h"

#include <mutex>

using namespace ulmo;

namespace {

// At most 32767 containers exist at once: their numbers are signed 16-bit.
constexpr size_t kMaxContainerRefNums = 32767;

std::mutex& RefNumMutex()
{
	static std::mutex* sMutex = new std::mutex; // used until exit
	return *sMutex;
}

std::vector<CPseudoResContainer*>& RefNumTable()
{
	static std::vector<CPseudoResContainer*>* sTable = new std::vector<CPseudoResContainer*>;
	return *sTable;
}

// A type's four characters for a message, most significant first; control characters and
// bytes of 128 or more (negative as signed bytes) show as '?'.
std::string TypeText(ResType inType)
{
	std::string text;
	for (int shift = 24; shift >= 0; shift -= 8) {
		auto byte = static_cast<signed char>((inType >> shift) & 0xFF);
		text += byte < 14 ? '?' : char(byte);
	}
	return text;
}

} // namespace

int16_t AllocateContainerRefNum(CPseudoResContainer* inContainer)
{
	std::lock_guard<std::mutex> guard(RefNumMutex());
	auto& table = RefNumTable();
	for (size_t i = 0; i < table.size(); ++i) {
		if (!table[i]) {
			table[i] = inContainer;
			return int16_t(i + 1);
		}
	}
	if (table.size() >= kMaxContainerRefNums)
		return 0;
	table.push_back(inContainer);
	return int16_t(table.size());
}

void FreeContainerRefNum(int16_t inRefNum, CPseudoResContainer* inContainer)
{
	std::lock_guard<std::mutex> guard(RefNumMutex());
	auto& table = RefNumTable();
	if (inRefNum > 0 && size_t(inRefNum) <= table.size() && table[size_t(inRefNum - 1)] == inContainer)
		table[size_t(inRefNum - 1)] = nullptr;
}

CPseudoResContainer* GetResourceContainer(int16_t inRefNum)
{
	std::lock_guard<std::mutex> guard(RefNumMutex());
	auto& table = RefNumTable();
	return inRefNum > 0 && size_t(inRefNum) <= table.size() ? table[size_t(inRefNum - 1)] : nullptr;
}

CPseudoResContainer::CPseudoResContainer(VFile* inFile, bool inReadOnly, CPseudoResManager* inManager)
	: fFile(inFile)
	, fManager(inManager)
	, fReadOnly(inReadOnly)
{
	fRefNum = AllocateContainerRefNum(this);
	if (fManager)
		fManager->RegisterContainer(this);
}

CPseudoResContainer::~CPseudoResContainer()
{
	FreeContainerRefNum(fRefNum, this);
	if (fManager) {
		fManager->RemoveContainerFromChain(this);
		fManager->UnregisterContainer(this);
	}
	delete fCompanion;
}

// --- Defaults

int16_t CPseudoResContainer::AddResourceData(const void*, sLONG, ResType, sLONG, const VResourceInfo*, sLONG*, bool) { return kPseudoResOK; }
int16_t CPseudoResContainer::AddResource(MemHandle, ResType, sLONG, const VResourceInfo*, bool) { return kPseudoResOK; }
sLONG CPseudoResContainer::GetResourceIDByName(ResType, const VString&) { return 0; }
int16_t CPseudoResContainer::GetResourceName(ResType, sLONG, VString&) { return kPseudoResOK; }
int16_t CPseudoResContainer::SetResourceName(ResType, sLONG, const VString&) { return kPseudoResOK; }
MemHandle CPseudoResContainer::GetResourceNameList(ResType) { return nullptr; }
int16_t CPseudoResContainer::GetResourceIDList(ResType, std::vector<sLONG>&) { return kPseudoResFailed; }
std::vector<sLONG>* CPseudoResContainer::NewResourceIDList(ResType) { return nullptr; }
int16_t CPseudoResContainer::GetResourceIDListMatching(ResType, sLONG, std::vector<sLONG>&) { return kPseudoResFailed; }
std::vector<ResType>* CPseudoResContainer::NewResourceTypeList() { return nullptr; }
sLONG CPseudoResContainer::GetResourceSize(ResType, sLONG) { return -1; }
ResType CPseudoResContainer::GetIndType(sLONG) { return 0; }
MemHandle CPseudoResContainer::GetResource(ResType, sLONG, int16_t*) { return nullptr; }
int16_t CPseudoResContainer::GetResourceIntoValue(ResType, sLONG, sLONG, VBlob&, bool*) { return kPseudoResFailed; }
MemHandle CPseudoResContainer::GetIndResource(ResType, sLONG) { return nullptr; }
int16_t CPseudoResContainer::ReadResourceData(ResType, sLONG, IPseudoResFunctor*) { return kPseudoResOK; }
int16_t CPseudoResContainer::RemoveResource(ResType, sLONG) { return kPseudoResNotFound; }
int16_t CPseudoResContainer::RemoveResourcesOfType(ResType) { return kPseudoResFailed; }
bool CPseudoResContainer::GetResourceFlag(MemHandle) { return false; }
sLONG CPseudoResContainer::CountTypes() { return 0; }
MemHandle CPseudoResContainer::GetLoadedResource(ResType, sLONG) { return nullptr; }
bool CPseudoResContainer::GetResourceInfo(MemHandle, sLONG*, ResType*) { return false; }
bool CPseudoResContainer::ReloadResource(MemHandle) { return false; }
MemHandle CPseudoResContainer::NewResourceRefList() { return nullptr; }
int16_t CPseudoResContainer::WriteResource(MemHandle) { return kPseudoResFailed; }
int16_t CPseudoResContainer::SetResourceData(ResType, sLONG, const void*, sLONG, sLONG*) { return kPseudoResFailed; }
bool CPseudoResContainer::HasResource(ResType, sLONG) { return false; }
sLONG CPseudoResContainer::PurgeResources(sLONG, sLONG) { return 0; }
bool CPseudoResContainer::OwnsHandle(MemHandle) { return false; }
bool CPseudoResContainer::IsResourceProtected(MemHandle) { return false; }
int16_t CPseudoResContainer::SetResourcePurgeable(ResType, sLONG, bool) { return kPseudoResFailed; }
uint16_t CPseudoResContainer::GetIndResourceAttributes(ResType, sLONG, sLONG*) { return 0; }
bool CPseudoResContainer::GetResourceDate(ResType, sLONG, VTime&) { return false; }
sLONG CPseudoResContainer::CountAllResources() { return 0; }
sLONG CPseudoResContainer::CountResources(ResType) { return 0; }
sLONG CPseudoResContainer::GetUniqueID(ResType, int16_t*) { return 0; }
sLONG CPseudoResContainer::GetUniqueID1(ResType, int16_t*) { return 0; }
bool CPseudoResContainer::RemoveAllResources() { return false; }
sLONG CPseudoResContainer::GetCurrentStamp() { return 0; }
bool CPseudoResContainer::HandleOperation(MemHandle, int16_t) { return false; }

int16_t CPseudoResContainer::GetResourceStamp(ResType, sLONG, sLONG* outStamp)
{
	if (outStamp)
		*outStamp = 0;
	return kPseudoResFailed;
}

void CPseudoResContainer::CloseAndDelete(bool)
{
	if (fCompanion) {
		fCompanion->CloseAndDelete(true);
		fCompanion = nullptr;
	}
	delete this;
}

bool CPseudoResContainer::SwapAfterRead(bool inSwap, ResType inType, sLONG inSize, void* ioBytes)
{
	return !inSwap || (fSwapProc && fSwapProc(true, inType, inSize, ioBytes));
}

bool CPseudoResContainer::SwapBeforeWrite(bool inSwap, ResType inType, sLONG inSize, void* ioBytes)
{
	return !inSwap || (fSwapProc && fSwapProc(false, inType, inSize, ioBytes));
}

void CPseudoResContainer::SetSharedFlag(bool inShared)
{
	for (CPseudoResContainer* container = this; container; container = container->fCompanion)
		container->fShared = inShared;
}

bool CPseudoResContainer::CopyResourcesFrom(CPseudoResContainer* inSource, IResourceFilter* inFilter)
{
	bool ok = true;
	sLONG types = inSource->CountTypes();
	StPseudoResChanges changes(this);
	(void)RemoveAllResources();
	for (sLONG i = 1; i <= types && ok; ++i) {
		ResType type = inSource->GetIndType(i);
		sLONG count = inSource->CountResources(type);
		for (sLONG j = 1; j <= count && ok; ++j) {
			ok = false;
			MemHandle handle = inSource->GetIndResource(type, j);
			if (!handle) {
				// Reported, never waited on: the alert sink shows it (standard error when headless).
				ShowPlainAlert(VString(("Pseudo resource ('" + TypeText(type) + "'," + std::to_string(j) + ") damaged.").c_str()));
				break;
			}
			sLONG id = 0;
			ResType sourceType = 0;
			if (!inSource->GetResourceInfo(handle, &id, &sourceType) || sourceType != type)
				break;
			ok = true;
			if (inFilter && !inFilter->Accept(type, id, IsResourceProtected(handle)))
				continue;
			VTime date;
			(void)inSource->GetResourceDate(type, id, date);
			VString name;
			(void)inSource->GetResourceName(type, id, name);
			VResourceInfo info(name, date);
			if (AddResourceData(*handle, GetMemHandleSize(handle), type, id, &info, nullptr, true) != kPseudoResOK)
				break; // the rest of this type is abandoned
			(void)inSource->MakeResourcePurgeable(handle);
		}
	}
	return changes.End() == kPseudoResOK && ok;
}
