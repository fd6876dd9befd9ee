/*
 * Puts a gate in front of the base store, so that a container whose file may not exist can still
 * be asked anything. The calls that add or write data go through EnsureOpen, which opens the store
 * and, if need be, creates its file before the base method runs. The other calls test IsOpen and,
 * on a closed store, give a fixed answer without touching the disk. The base methods are therefore
 * reached only with an open store, apart from Open itself. A new override has to pick one of the
 * two gates, and that choice decides whether the call can bring a file into being.
 */
#include "resources/CPseudoCustResDbQz.h"

#include "platform/base/VFile.h"

using namespace ulmo;

CPseudoCustResDbQz::CPseudoCustResDbQz(VFile* inFile, bool inReadOnly, sLONG inCreationValue, sLONG inCreationValue2, CPseudoResManager* inManager)
	: CPseudoResDBQz(inFile, inReadOnly, inManager, nullptr, false)
	, fCreationValue(inCreationValue)
	, fCreationValue2(inCreationValue2)
{
}

// The base open is tried first, and creation follows only when it failed, the container is
// writable and there is a file object whose file is absent. A store made this way turns the error
// into kPseudoResOK; in every other case the caller gets the base's own error.
int16_t CPseudoCustResDbQz::Open(bool inInsert, bool inCreateIndexes, bool inOption)
{
	int16_t err = CPseudoResDBQz::Open(inInsert, inCreateIndexes, inOption);
	// Only a missing file is made: a damaged one is never replaced.
	if (err != kPseudoResOK && !fReadOnly && fFile && !fFile->Exists() && CreateStore(fCreationValue, fCreationValue2, true, inOption))
		err = kPseudoResOK;
	return err;
}

bool CPseudoCustResDbQz::EnsureOpen()
{
	// Open's result is dropped because the answer wanted is the state afterwards, which IsOpen
	// gives. An open store is left as it is, so each write can call this at little cost.
	if (!IsOpen())
		(void)Open(false, false, false);
	return IsOpen();
}

// --- Writes open the store on demand

int16_t CPseudoCustResDbQz::AddResourceData(const void* inData, sLONG inSize, ResType inType, sLONG inID, const VResourceInfo* inInfo, sLONG* outStamp, bool inFlag)
{
	// With a read-only container and a missing file, EnsureOpen answers false and the write ends
	// in kPseudoResFailed. The same holds for the four writes below.
	return EnsureOpen() ? CPseudoResDBQz::AddResourceData(inData, inSize, inType, inID, inInfo, outStamp, inFlag) : kPseudoResFailed;
}

int16_t CPseudoCustResDbQz::AddResource(MemHandle inHandle, ResType inType, sLONG inID, const VResourceInfo* inInfo, bool inFlag)
{
	return EnsureOpen() ? CPseudoResDBQz::AddResource(inHandle, inType, inID, inInfo, inFlag) : kPseudoResFailed;
}

int16_t CPseudoCustResDbQz::WriteResource(MemHandle inHandle)
{
	return EnsureOpen() ? CPseudoResDBQz::WriteResource(inHandle) : kPseudoResFailed;
}

int16_t CPseudoCustResDbQz::SetResourceData(ResType inType, sLONG inID, const void* inData, sLONG inSize, sLONG* outStamp)
{
	return EnsureOpen() ? CPseudoResDBQz::SetResourceData(inType, inID, inData, inSize, outStamp) : kPseudoResFailed;
}

int16_t CPseudoCustResDbQz::StoreResource(const void* inData, sLONG inSize, MemHandle inHandle, ResType inType, sLONG inID, const VResourceInfo* inInfo, sLONG* outStamp)
{
	return EnsureOpen() ? CPseudoResDBQz::StoreResource(inData, inSize, inHandle, inType, inID, inInfo, outStamp) : kPseudoResFailed;
}

// --- Reads answer as an empty store while it is closed

int16_t CPseudoCustResDbQz::GetResourceName(ResType inType, sLONG inID, VString& outName)
{
	return IsOpen() ? CPseudoResDBQz::GetResourceName(inType, inID, outName) : kPseudoResFailed;
}

int16_t CPseudoCustResDbQz::SetResourceName(ResType inType, sLONG inID, const VString& inName)
{
	// A rename tests IsOpen and not EnsureOpen: a store that is not there has no resource to
	// rename, so no file is made for it.
	return IsOpen() ? CPseudoResDBQz::SetResourceName(inType, inID, inName) : kPseudoResFailed;
}

int16_t CPseudoCustResDbQz::GetResourceIntoValue(ResType inType, sLONG inID, sLONG inOption, VBlob& outValue, bool* outNeedsSwap)
{
	return IsOpen() ? CPseudoResDBQz::GetResourceIntoValue(inType, inID, inOption, outValue, outNeedsSwap) : kPseudoResFailed;
}

int16_t CPseudoCustResDbQz::ReadResourceData(ResType inType, sLONG inID, IPseudoResFunctor* inReader)
{
	return IsOpen() ? CPseudoResDBQz::ReadResourceData(inType, inID, inReader) : kPseudoResFailed;
}

int16_t CPseudoCustResDbQz::GetResourceStamp(ResType inType, sLONG inID, sLONG* outStamp)
{
	return IsOpen() ? CPseudoResDBQz::GetResourceStamp(inType, inID, outStamp) : kPseudoResFailed;
}

MemHandle CPseudoCustResDbQz::GetResourceNameList(ResType inType)
{
	return IsOpen() ? CPseudoResDBQz::GetResourceNameList(inType) : nullptr;
}

std::vector<sLONG>* CPseudoCustResDbQz::NewResourceIDList(ResType inType)
{
	// A closed store gives a null list, not an empty one, so callers test the pointer before they
	// use it.
	return IsOpen() ? CPseudoResDBQz::NewResourceIDList(inType) : nullptr;
}

std::vector<ResType>* CPseudoCustResDbQz::NewResourceTypeList()
{
	return IsOpen() ? CPseudoResDBQz::NewResourceTypeList() : nullptr;
}

MemHandle CPseudoCustResDbQz::GetResource(ResType inType, sLONG inID, int16_t* outError)
{
	if (IsOpen())
		return CPseudoResDBQz::GetResource(inType, inID, outError);
	// The code here is kPseudoResNotFound, where most of the calls above give kPseudoResFailed: to
	// the caller the resource is simply absent.
	if (outError)
		*outError = kPseudoResNotFound;
	return nullptr;
}

MemHandle CPseudoCustResDbQz::GetIndResource(ResType inType, sLONG inIndex)
{
	return IsOpen() ? CPseudoResDBQz::GetIndResource(inType, inIndex) : nullptr;
}

MemHandle CPseudoCustResDbQz::GetLoadedResource(ResType inType, sLONG inID)
{
	return IsOpen() ? CPseudoResDBQz::GetLoadedResource(inType, inID) : nullptr;
}

MemHandle CPseudoCustResDbQz::NewResourceRefList()
{
	return IsOpen() ? CPseudoResDBQz::NewResourceRefList() : nullptr;
}

int16_t CPseudoCustResDbQz::GetResourceIDList(ResType inType, std::vector<sLONG>& ioIDs)
{
	return IsOpen() ? CPseudoResDBQz::GetResourceIDList(inType, ioIDs) : kPseudoResFailed;
}

sLONG CPseudoCustResDbQz::GetResourceSize(ResType inType, sLONG inID)
{
	return IsOpen() ? CPseudoResDBQz::GetResourceSize(inType, inID) : 0;
}

int16_t CPseudoCustResDbQz::RemoveResource(ResType inType, sLONG inID)
{
	// A removal never creates the file either; on a closed store it answers 0.
	return IsOpen() ? CPseudoResDBQz::RemoveResource(inType, inID) : 0;
}

sLONG CPseudoCustResDbQz::CountAllResources()
{
	return IsOpen() ? CPseudoResDBQz::CountAllResources() : 0;
}

sLONG CPseudoCustResDbQz::CountResources(ResType inType)
{
	return IsOpen() ? CPseudoResDBQz::CountResources(inType) : 0;
}

sLONG CPseudoCustResDbQz::CountTypes()
{
	if (!IsOpen())
		return 0;
	// The list is allocated for its caller, so the unique_ptr frees it once it is counted. A null
	// list counts as 0 types.
	std::unique_ptr<std::vector<ResType>> types(NewResourceTypeList());
	return types ? sLONG(types->size()) : 0;
}

ResType CPseudoCustResDbQz::GetIndType(sLONG inIndex)
{
	return IsOpen() ? CPseudoResDBQz::GetIndType(inIndex) : kResTypeUnknown;
}

bool CPseudoCustResDbQz::HasResource(ResType inType, sLONG inID)
{
	return IsOpen() && CPseudoResDBQz::HasResource(inType, inID);
}

bool CPseudoCustResDbQz::OwnsHandle(MemHandle inHandle)
{
	return IsOpen() && CPseudoResDBQz::OwnsHandle(inHandle);
}

bool CPseudoCustResDbQz::GetResourceInfo(MemHandle inHandle, sLONG* outID, ResType* outType)
{
	return IsOpen() && CPseudoResDBQz::GetResourceInfo(inHandle, outID, outType);
}

bool CPseudoCustResDbQz::GetResourceFlag(MemHandle inHandle)
{
	return IsOpen() && CPseudoResDBQz::GetResourceFlag(inHandle);
}

bool CPseudoCustResDbQz::ReloadResource(MemHandle inHandle)
{
	return IsOpen() && CPseudoResDBQz::ReloadResource(inHandle);
}

bool CPseudoCustResDbQz::IsResourceProtected(MemHandle inHandle)
{
	return IsOpen() && CPseudoResDBQz::IsResourceProtected(inHandle);
}

bool CPseudoCustResDbQz::GetResourceDate(ResType inType, sLONG inID, VTime& outDate)
{
	return IsOpen() && CPseudoResDBQz::GetResourceDate(inType, inID, outDate);
}

bool CPseudoCustResDbQz::HandleOperation(MemHandle inHandle, int16_t inOperation)
{
	return IsOpen() && CPseudoResDBQz::HandleOperation(inHandle, inOperation);
}

uint16_t CPseudoCustResDbQz::GetIndResourceAttributes(ResType inType, sLONG inIndex, sLONG* outID)
{
	if (IsOpen())
		return CPseudoResDBQz::GetIndResourceAttributes(inType, inIndex, outID);
	// The id is cleared so that the caller does not go on with whatever its variable held before.
	if (outID)
		*outID = 0;
	return 0;
}

sLONG CPseudoCustResDbQz::GetUniqueID(ResType inType, int16_t* outError)
{
	if (IsOpen())
		return CPseudoResDBQz::GetUniqueID(inType, outError);
	// The id returned is 1 even though none was found, so only outError tells this answer from a
	// real id.
	if (outError)
		*outError = kPseudoResNoUniqueID;
	return 1;
}

sLONG CPseudoCustResDbQz::GetUniqueID1(ResType inType, int16_t* outError)
{
	if (IsOpen())
		return CPseudoResDBQz::GetUniqueID1(inType, outError);
	// Same answer as GetUniqueID on a closed store: the error code carries the failure, not the
	// returned 1.
	if (outError)
		*outError = kPseudoResNoUniqueID;
	return 1;
}
