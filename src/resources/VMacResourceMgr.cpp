/*
 * Forwards resource calls to the emulation's global functions through a single shared object. Get
 * makes that object on first use and ReleaseMacResourceMgr deletes it, both under one lock. The
 * methods keep nothing themselves, so the current file, the load switch and the last error live
 * behind the global calls. Order therefore matters: UseResFile goes before calls on the current
 * file, and ResError directly after the call it reports on.
 */
#include "resources/VMacResourceMgr.h"

#include <atomic>
#include <mutex>

namespace {

std::mutex sInstanceLock;
std::atomic<VMacResourceMgr*> sInstance{ nullptr };

} // namespace

VMacResourceMgr* VMacResourceMgr::Get()
{
	// Every resource lookup asks: the common case takes no lock.
	if (VMacResourceMgr* instance = sInstance.load(std::memory_order_acquire))
		return instance;
	std::lock_guard<std::mutex> lock(sInstanceLock);
	// Another thread may have made the instance while this one waited for the lock, so the pointer
	// is tested again; otherwise two could be made and one lost. The release store pairs with the
	// acquire load above: a thread that sees the pointer also sees the finished object.
	if (!sInstance.load(std::memory_order_relaxed))
		sInstance.store(new VMacResourceMgr, std::memory_order_release);
	return sInstance.load(std::memory_order_relaxed);
}

void ReleaseMacResourceMgr()
{
	// The lock holds off a Get that is making the instance, but not callers that already have the
	// pointer; they must be done with it by now.
	std::lock_guard<std::mutex> lock(sInstanceLock);
	// With no instance the exchange gives null, and deleting null does nothing.
	delete sInstance.exchange(nullptr);
}

// The leading :: in these methods picks the global function; without it a method would call itself
// without end.
void VMacResourceMgr::UseResFile(ResFileRefNum inRefNum) const { ::UseResFile(inRefNum); }
ResFileRefNum VMacResourceMgr::CurResFile() const { return ::CurResFile(); }
void VMacResourceMgr::AddResource(Handle inData, ResType inType, int16_t inID, ConstStr255Param inName) const { ::AddResource(inData, inType, inID, inName); }
void VMacResourceMgr::ChangedResource(Handle inResource) const { ::ChangedResource(inResource); }
void VMacResourceMgr::WriteResource(Handle inResource) const { ::WriteResource(inResource); }
void VMacResourceMgr::RemoveResource(Handle inResource) const { ::RemoveResource(inResource); }
void VMacResourceMgr::ReleaseResource(Handle inResource) const { ::ReleaseResource(inResource); }
void VMacResourceMgr::CloseResFile(ResFileRefNum inRefNum) const { ::CloseResFile(inRefNum); }
void VMacResourceMgr::UpdateResFile(ResFileRefNum inRefNum) const { ::UpdateResFile(inRefNum); }
int16_t VMacResourceMgr::Count1Resources(ResType inType) const { return ::Count1Resources(inType); }
int16_t VMacResourceMgr::Count1Types() const { return ::Count1Types(); }
Handle VMacResourceMgr::Get1IndResource(ResType inType, int16_t inIndex) const { return ::Get1IndResource(inType, inIndex); }
void VMacResourceMgr::Get1IndType(ResType* outType, int16_t inIndex) const { ::Get1IndType(outType, inIndex); }
Handle VMacResourceMgr::Get1Resource(ResType inType, int16_t inID) const { return ::Get1Resource(inType, inID); }
Handle VMacResourceMgr::Get1NamedResource(ResType inType, ConstStr255Param inName) const { return ::Get1NamedResource(inType, inName); }
Handle VMacResourceMgr::GetResourceInFiles(const ResFileRefNum* inFiles, size_t inCount, ResType inType, int16_t inID, uint64_t* outChangeCount) const { return ::EmuGetResourceInFiles(inFiles, inCount, inType, inID, outChangeCount); }

int16_t VMacResourceMgr::CountResources(ResType inType) const { return ::CountResources(inType); }
int16_t VMacResourceMgr::UniqueID(ResType inType) const { return ::UniqueID(inType); }
void VMacResourceMgr::GetResInfo(Handle inResource, int16_t* outID, ResType* outType, StringPtr outName) const { ::GetResInfo(inResource, outID, outType, outName); }
int16_t VMacResourceMgr::GetResAttrs(Handle inResource) const { return ::GetResAttrs(inResource); }
void VMacResourceMgr::SetResAttrs(Handle inResource, int16_t inAttributes) const { ::SetResAttrs(inResource, inAttributes); }
void VMacResourceMgr::SetResInfo(Handle inResource, int16_t inID, ConstStr255Param inName) const { ::SetResInfo(inResource, inID, inName); }
void VMacResourceMgr::SetResLoad(bool inLoad) const { ::SetResLoad(inLoad); }
OSErr VMacResourceMgr::ResError() const { return ::ResError(); }
