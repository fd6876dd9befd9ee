#pragma once

// The program's door to the emulation's resource calls: each method is one call, so the resource
// chains and the older toolkit reach the emulation through one object that tests and the
// chain's users can reason about. Stateless; one process-wide instance.

#include "platform/emulation/MacResources.h"

class VMacResourceMgr {
public:
	// Made on first use.
	static VMacResourceMgr* Get();

	void UseResFile(ResFileRefNum inRefNum) const;
	ResFileRefNum CurResFile() const;
	void AddResource(Handle inData, ResType inType, int16_t inID, ConstStr255Param inName) const;
	void ChangedResource(Handle inResource) const;
	void WriteResource(Handle inResource) const;
	void RemoveResource(Handle inResource) const;
	void ReleaseResource(Handle inResource) const;
	void CloseResFile(ResFileRefNum inRefNum) const;
	void UpdateResFile(ResFileRefNum inRefNum) const;
	// The current file alone.
	int16_t Count1Resources(ResType inType) const;
	int16_t Count1Types() const;
	Handle Get1IndResource(ResType inType, int16_t inIndex) const;
	void Get1IndType(ResType* outType, int16_t inIndex) const;
	Handle Get1Resource(ResType inType, int16_t inID) const;
	Handle Get1NamedResource(ResType inType, ConstStr255Param inName) const;
	// The first of the files, in the order given, that has the resource; with outChangeCount,
	// the change count under which the answer may be remembered (0: it may not).
	Handle GetResourceInFiles(const ResFileRefNum* inFiles, size_t inCount, ResType inType, int16_t inID, uint64_t* outChangeCount = nullptr) const;
	uint64_t ResourceChangeCount() const { return ::EmuResourceChangeCount(); }
	// Gives a remembered answer of GetResourceInFiles again (the last error as it set it).
	void RepeatResourceLookup(Handle inAnswer) const { ::EmuRepeatResourceLookup(inAnswer); }
	// Through the emulation's own chain of open files.
	int16_t CountResources(ResType inType) const;
	int16_t UniqueID(ResType inType) const;
	void GetResInfo(Handle inResource, int16_t* outID, ResType* outType, StringPtr outName) const;
	int16_t GetResAttrs(Handle inResource) const;
	void SetResAttrs(Handle inResource, int16_t inAttributes) const;
	void SetResInfo(Handle inResource, int16_t inID, ConstStr255Param inName) const;
	// false turns the loading of resource data off, true on.
	void SetResLoad(bool inLoad) const;
	OSErr ResError() const;
};

// Deletes the instance (the next Get makes a new one).
void ReleaseMacResourceMgr();
