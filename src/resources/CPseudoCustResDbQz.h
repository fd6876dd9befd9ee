#pragma once

// The alternate resource container: a second resource store beside a structure file (the
// extension "QzA"), the companion of the structure's container. Its file may not exist: it
// then answers as an empty store and is created on its first write, never for a read.

#include "resources/CPseudoResDBQz.h"

constexpr ulmo::OsType kAlternateCreator = ulmo::MakeOsType("BASA");

class CPseudoCustResDbQz : public CPseudoResDBQz {
public:
	CPseudoCustResDbQz(ulmo::VFile* inFile, bool inReadOnly, ulmo::sLONG inCreationValue, ulmo::sLONG inCreationValue2, CPseudoResManager* inManager);

	// Opens the store; when that fails and the container is writable, creates it.
	int16_t Open(bool inInsert, bool inCreateIndexes, bool inOption) override;
	// Opens the store on demand (creating it when writable); whether it is open now.
	virtual bool EnsureOpen();
	virtual bool IsOpen() const { return IsStoreOpen(); }

	ulmo::OsType GetContainerKind() override { return kContainerKindAlternate; }
	int16_t AddResourceData(const void* inData, ulmo::sLONG inSize, ResType inType, ulmo::sLONG inID, const VResourceInfo* inInfo, ulmo::sLONG* outStamp, bool inFlag) override;
	int16_t AddResource(MemHandle inHandle, ResType inType, ulmo::sLONG inID, const VResourceInfo* inInfo, bool inFlag) override;
	int16_t WriteResource(MemHandle inHandle) override;
	int16_t SetResourceData(ResType inType, ulmo::sLONG inID, const void* inData, ulmo::sLONG inSize, ulmo::sLONG* outStamp) override;
	int16_t StoreResource(const void* inData, ulmo::sLONG inSize, MemHandle inHandle, ResType inType, ulmo::sLONG inID, const VResourceInfo* inInfo, ulmo::sLONG* outStamp) override;
	int16_t GetResourceName(ResType inType, ulmo::sLONG inID, ulmo::VString& outName) override;
	int16_t SetResourceName(ResType inType, ulmo::sLONG inID, const ulmo::VString& inName) override;
	int16_t GetResourceIntoValue(ResType inType, ulmo::sLONG inID, ulmo::sLONG inOption, ulmo::VBlob& outValue, bool* outNeedsSwap) override;
	int16_t ReadResourceData(ResType inType, ulmo::sLONG inID, IPseudoResFunctor* inReader) override;
	int16_t GetResourceStamp(ResType inType, ulmo::sLONG inID, ulmo::sLONG* outStamp) override;
	MemHandle GetResourceNameList(ResType inType) override;
	std::vector<ulmo::sLONG>* NewResourceIDList(ResType inType) override;
	std::vector<ResType>* NewResourceTypeList() override;
	MemHandle GetResource(ResType inType, ulmo::sLONG inID, int16_t* outError) override;
	MemHandle GetIndResource(ResType inType, ulmo::sLONG inIndex) override;
	MemHandle GetLoadedResource(ResType inType, ulmo::sLONG inID) override;
	MemHandle NewResourceRefList() override;
	int16_t GetResourceIDList(ResType inType, std::vector<ulmo::sLONG>& ioIDs) override;
	ulmo::sLONG GetResourceSize(ResType inType, ulmo::sLONG inID) override;
	int16_t RemoveResource(ResType inType, ulmo::sLONG inID) override;
	ulmo::sLONG CountAllResources() override;
	ulmo::sLONG CountResources(ResType inType) override;
	ulmo::sLONG CountTypes() override;
	ResType GetIndType(ulmo::sLONG inIndex) override;
	bool HasResource(ResType inType, ulmo::sLONG inID) override;
	bool OwnsHandle(MemHandle inHandle) override;
	bool GetResourceInfo(MemHandle inHandle, ulmo::sLONG* outID, ResType* outType) override;
	bool GetResourceFlag(MemHandle inHandle) override;
	bool ReloadResource(MemHandle inHandle) override;
	bool IsResourceProtected(MemHandle inHandle) override;
	bool GetResourceDate(ResType inType, ulmo::sLONG inID, ulmo::VTime& outDate) override;
	bool HandleOperation(MemHandle inHandle, int16_t inOperation) override;
	uint16_t GetIndResourceAttributes(ResType inType, ulmo::sLONG inIndex, ulmo::sLONG* outID) override;
	ulmo::sLONG GetUniqueID(ResType inType, int16_t* outError) override;
	ulmo::sLONG GetUniqueID1(ResType inType, int16_t* outError) override;

private:
	const ulmo::sLONG fCreationValue;
	const ulmo::sLONG fCreationValue2;
};
