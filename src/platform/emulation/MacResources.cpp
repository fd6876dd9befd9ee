// Index of this file (sections marked "// ---"):
//  - Open files and their index
//  - Lookups in files and the chain
//  - Writing and opening files
//  - Resource files
//  - Finding resources
//  - New resources
//  - A resource's information and its edits
//  - The emulation's own calls

#include "platform/emulation/MacResources.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>

// Keeps open resource files in memory and answers lookups by type, id, index or name with memory
// handles. OpenPath reads a fork into an OpenResFileRecord with one ResourceSlot per resource and
// enters the slots in sIndex; a lookup finds a slot there or by walking a file's slots, and
// HandOut turns it into a handle. sHandles leads back from a handle to its slot, which is how the
// editing calls find what to change. Edits mark the slot or its file, and Flush later writes the
// whole fork. sIndex and sHandles hold raw slot pointers, so a slot must leave both before it is
// destroyed.
std::atomic<ResFileRefNum> EmuCurrentResFile{ -1 };

namespace {

struct OpenResFileRecord;

// --- Open files and their index

// One resource of an open file: its record, and the handle handed out for it.
struct ResourceSlot {
	// Back pointer to the owner. It stays valid while sFiles grows or shrinks around it, because
	// the records are held by unique_ptr and do not move.
	OpenResFileRecord* fFile = nullptr;
	MacResourceRecord fRecord;
	// Null until the first lookup, and again after the resource is detached or released; the next
	// lookup then makes a new handle.
	Handle fHandle = nullptr;
	// False beside a non-null handle means that the handle is still empty, because loading was off
	// or filling it failed. Flush must not take bytes from such a handle, or it would replace the
	// resource with nothing.
	bool fLoaded = false;
};

struct OpenResFileRecord {
	ResFileRefNum fRefNum = -1;
	std::string fPath;
	// Device and inode together identify the file, so two paths that lead to one file through a
	// link find the same record.
	dev_t fDevice = 0;
	ino_t fInode = 0;
	bool fReadOnly = false;
	// Covers edits that no resChanged bit can carry, such as a removed resource or a new id.
	// Either this or one changed resource is enough to make Flush write.
	bool fMapChanged = false;
	uint16_t fMapAttributes = 0;
	// The bytes of the fork as read. Records with fInImage set hold an offset and a length into
	// it, so it has to live as long as the file is open.
	std::vector<uint8_t> fImage;
	std::vector<std::unique_ptr<ResourceSlot>> fSlots;
	ResFlipProc fFlip = nullptr;
};

// Recursive because calls that hold it use others that take it again: FSpOpenResFile, for one,
// locks and then calls EmuFSSpecToFullPath.
std::recursive_mutex sLock;
// The chain of files is defined by position here, not by reference number: numbers wrap round and
// are reused, so a later file can have a smaller one.
std::vector<std::unique_ptr<OpenResFileRecord>> sFiles; // in the order they were opened
// Entry 0 stays null since numbers start at 1, and a closed file leaves null in its place until
// its number is given out again.
std::vector<OpenResFileRecord*> sByRefNum; // by reference number, grown as files open
std::unordered_map<Handle, ResourceSlot*> sHandles;
// Every resource of every open file by type and id, each list in the order of the files'
// opening and of their maps: a lookup in any file, or in an ordered list of files, is one
// hash lookup and a walk of the few resources that share the type and id.
struct IndexEntry {
	ResFileRefNum fFile;
	ResourceSlot* fSlot;
};
std::unordered_map<uint64_t, std::vector<IndexEntry>> sIndex;
ResFileRefNum sLastRefNum = 0;
std::atomic<OSErr> sResError{ noErr };
// Starts at 1 and only grows, which leaves 0 free to tell a caller of EmuGetResourceInFiles that
// the answer must not be remembered.
std::atomic<uint64_t> sChangeCount{ 1 }; // changed under sLock only
bool sResLoad = true;
std::map<int32_t, int32_t> sOptions;
// Folders are appended and not removed, so a folder number already stored in an FSSpec keeps its
// meaning.
std::vector<std::string> sFolders; // folder number n + 2 is sFolders[n]

constexpr int32_t kFirstFolderID = 2;
constexpr int16_t kVolume = -1;
constexpr int16_t kFirstUniqueID = 128;

using Lock = std::lock_guard<std::recursive_mutex>;

// --- Lookups in files and the chain

OSErr SetError(OSErr inErr)
{
	sResError.store(inErr, std::memory_order_relaxed);
	return inErr;
}

std::string PascalToString(ConstStr255Param inText)
{
	return inText ? std::string(reinterpret_cast<const char*>(inText + 1), inText[0]) : std::string();
}

void StringToPascal(const std::string& inText, StringPtr outText)
{
	// The length of a Pascal string is one byte, so longer text is cut: 300 bytes in give a length
	// of 255 and the first 255 bytes. outText needs room for 256 bytes.
	size_t n = std::min<size_t>(inText.size(), 255);
	outText[0] = uint8_t(n);
	std::memcpy(outText + 1, inText.data(), n);
}

OpenResFileRecord* FindFile(ResFileRefNum inRefNum)
{
	// Numbers of 0 or less are turned away before the cast to size_t, which would make a large
	// index of a negative one.
	return inRefNum > 0 && size_t(inRefNum) < sByRefNum.size() ? sByRefNum[size_t(inRefNum)] : nullptr;
}

uint64_t IndexKey(ResType inType, int16_t inID)
{
	// The id goes through uint16_t so that a negative one does not sign-extend over the type: type
	// 1 with id -1 gives 0x1FFFF, with the type still readable above bit 16.
	return (uint64_t(inType) << 16) | uint16_t(inID);
}

// Under sLock: what lookups answer may differ from now on.
void NoteChange()
{
	// Release order pairs with the acquire load in EmuResourceChangeCount, which reads the count
	// without the lock.
	sChangeCount.fetch_add(1, std::memory_order_release);
}

void IndexAdd(ResourceSlot* inSlot)
{
	// The key is built from the record's present type and id, and the entry takes its file's
	// number, so all three must be set before the slot is added.
	NoteChange();
	sIndex[IndexKey(inSlot->fRecord.fType, inSlot->fRecord.fID)].push_back({ inSlot->fFile->fRefNum, inSlot });
}

void IndexRemove(ResourceSlot* inSlot)
{
	NoteChange();
	// The entry is looked for under the type and id the record has now. A caller that renumbers a
	// resource must therefore remove it first and change the id afterwards, or the old entry stays
	// behind.
	auto found = sIndex.find(IndexKey(inSlot->fRecord.fType, inSlot->fRecord.fID));
	if (found == sIndex.end())
		return;
	std::vector<IndexEntry>& entries = found->second;
	entries.erase(std::remove_if(entries.begin(), entries.end(), [&](const IndexEntry& e) { return e.fSlot == inSlot; }), entries.end());
	if (entries.empty())
		sIndex.erase(found);
}

// The first resource of that type and id in the file, null when it has none.
ResourceSlot* Indexed(const OpenResFileRecord* inFile, ResType inType, int16_t inID)
{
	auto found = inFile ? sIndex.find(IndexKey(inType, inID)) : sIndex.end();
	if (found == sIndex.end())
		return nullptr;
	// The list mixes the resources of all open files that share the type and id, so it is filtered
	// by file. When one file has duplicates, the entry added first wins.
	for (const IndexEntry& entry : found->second) {
		if (entry.fFile == inFile->fRefNum)
			return entry.fSlot;
	}
	return nullptr;
}

// Index in sFiles of the current file, -1 when there is none.
ptrdiff_t CurrentIndex()
{
	for (size_t i = 0; i < sFiles.size(); ++i) {
		if (sFiles[i]->fRefNum == EmuCurrentResFile.load(std::memory_order_relaxed))
			return ptrdiff_t(i);
	}
	return -1;
}

ResourceSlot* SlotOf(Handle inHandle)
{
	auto found = inHandle ? sHandles.find(inHandle) : sHandles.end();
	return found == sHandles.end() ? nullptr : found->second;
}

const uint8_t* StoredData(const ResourceSlot& inSlot, size_t& outSize)
{
	if (inSlot.fRecord.fInImage) {
		outSize = inSlot.fRecord.fImageLength;
		return inSlot.fFile->fImage.data() + inSlot.fRecord.fImageOffset;
	}
	outSize = inSlot.fRecord.fData.size();
	return inSlot.fRecord.fData.data();
}

// Copies the stored bytes into the slot's handle, in the processor's order.
bool FillHandle(ResourceSlot& ioSlot)
{
	size_t size = 0;
	const uint8_t* data = StoredData(ioSlot, size);
	// The handle is resized before the copy, as it may be empty or have another length. The result
	// comes through MemError, and on failure fLoaded stays false, so a later lookup tries again.
	SetHandleSize(ioSlot.fHandle, Size(size));
	if (MemError() != noErr)
		return false;
	if (size > 0)
		std::memcpy(*ioSlot.fHandle, data, size);
	// The flip works on the handle's copy; the stored bytes stay in the file's order and can fill
	// another handle after a release.
	if (ioSlot.fFile->fFlip && size > 0)
		ioSlot.fFile->fFlip(0, ioSlot.fRecord.fType, Size(size), *ioSlot.fHandle);
	ioSlot.fLoaded = true;
	return true;
}

// The slot's handle, made (and filled unless loading is off) on first use.
Handle HandOut(ResourceSlot& ioSlot)
{
	if (!ioSlot.fHandle) {
		ioSlot.fHandle = NewHandle(0);
		if (!ioSlot.fHandle) {
			SetError(memFullErr);
			return nullptr;
		}
		// From here on the handle counts as a resource for the calls that take one, even if
		// filling it fails below.
		sHandles[ioSlot.fHandle] = &ioSlot;
		ioSlot.fLoaded = false;
	}
	// A handle given out empty while loading was off is filled by the next lookup with loading on,
	// and the caller's old handle gets the bytes too. A loaded one is left alone, so edits in it
	// survive repeated lookups.
	if (!ioSlot.fLoaded && sResLoad && !FillHandle(ioSlot)) {
		SetError(memFullErr);
		return nullptr;
	}
	SetError(noErr);
	return ioSlot.fHandle;
}

// The found slot's handle, or null with the error of a lookup that found nothing.
Handle HandOutFound(ResourceSlot* inSlot, OSErr inMissing = resNotFound)
{
	if (!inSlot) {
		SetError(inMissing);
		return nullptr;
	}
	return HandOut(*inSlot);
}

template <class Match>
ResourceSlot* FindIn(OpenResFileRecord& inFile, Match&& inMatch)
{
	for (auto& slot : inFile.fSlots) {
		if (inMatch(slot->fRecord))
			return slot.get();
	}
	return nullptr;
}

// The current file, then the files opened before it, until inVisit answers true.
template <class Visit>
void WalkChain(Visit&& inVisit)
{
	// Walks down from the current file's position, so files opened after it are not seen. With no
	// current file the index is -1 and nothing is visited.
	for (ptrdiff_t i = CurrentIndex(); i >= 0; --i) {
		if (inVisit(*sFiles[size_t(i)]))
			return;
	}
}

OpenResFileRecord* CurrentFile()
{
	return FindFile(EmuCurrentResFile.load(std::memory_order_relaxed));
}

int16_t CountOfType(const OpenResFileRecord& inFile, ResType inType)
{
	int32_t n = 0;
	for (auto& slot : inFile.fSlots)
		n += slot->fRecord.fType == inType;
	return int16_t(std::min<int32_t>(n, 32767));
}

std::vector<ResType> TypesOf(const OpenResFileRecord& inFile)
{
	std::vector<ResType> types;
	for (auto& slot : inFile.fSlots) {
		if (std::find(types.begin(), types.end(), slot->fRecord.fType) == types.end())
			types.push_back(slot->fRecord.fType);
	}
	return types;
}

ResourceSlot* IndexedOfType(OpenResFileRecord& inFile, ResType inType, int16_t inIndex)
{
	int16_t seen = 0;
	for (auto& slot : inFile.fSlots) {
		// The counter moves only on slots of the right type and is raised before the comparison,
		// so the first match is 1 and an index of 0 or less finds nothing.
		if (slot->fRecord.fType == inType && ++seen == inIndex)
			return slot.get();
	}
	return nullptr;
}

// --- Writing and opening files

// Takes the changed resources' bytes from their handles and writes the file when anything
// changed.
OSErr Flush(OpenResFileRecord& ioFile)
{
	bool changed = ioFile.fMapChanged;
	for (auto& slot : ioFile.fSlots) {
		if (!(slot->fRecord.fAttributes & resChanged))
			continue;
		changed = true;
		// A changed resource without a loaded handle keeps its stored bytes; only its record goes
		// out again.
		if (slot->fHandle && slot->fLoaded) {
			Size size = GetHandleSize(slot->fHandle);
			std::vector<uint8_t> bytes(static_cast<size_t>(size));
			if (size > 0)
				std::memcpy(bytes.data(), *slot->fHandle, size_t(size));
			// The bytes are flipped in the copy, since the program may go on using the handle and
			// expects the processor's order there.
			if (ioFile.fFlip && size > 0)
				ioFile.fFlip(1, slot->fRecord.fType, size, bytes.data());
			slot->fRecord.SetData(std::move(bytes));
		}
	}
	if (!changed || ioFile.fReadOnly)
		return noErr;
	MacResourceFork fork;
	fork.fMapAttributes = ioFile.fMapAttributes;
	// The image is lent to the fork for the write, because records with fInImage set refer to it
	// by offset. It is moved back before the error is looked at, as those resources need it
	// whether or not the write worked.
	fork.fImage = std::move(ioFile.fImage);
	fork.fResources.reserve(ioFile.fSlots.size());
	for (auto& slot : ioFile.fSlots)
		fork.fResources.push_back(slot->fRecord);
	OSErr err = WriteMacResourceForkFile(ioFile.fPath, fork);
	ioFile.fImage = std::move(fork.fImage);
	if (err != noErr)
		return err;
	// The marks are cleared only after a successful write, so after a failure the next Flush still
	// sees the changes and tries again.
	for (auto& slot : ioFile.fSlots)
		slot->fRecord.fAttributes &= uint8_t(~resChanged);
	ioFile.fMapChanged = false;
	return noErr;
}

void DisposeSlotHandle(ResourceSlot& ioSlot)
{
	if (!ioSlot.fHandle)
		return;
	// A remembered lookup may hold this handle, so the change is noted before the handle goes.
	// Without a handle nothing was given out, and the count stays.
	NoteChange();
	sHandles.erase(ioSlot.fHandle);
	DisposeHandle(ioSlot.fHandle);
	ioSlot.fHandle = nullptr;
	ioSlot.fLoaded = false;
}

ResFileRefNum NextRefNum()
{
	// Goes on from the last number given rather than from the lowest free one, so a number just
	// closed is not reused at once. After 32767 comes 1, and as many tries as there are numbers
	// visit each of them once. 0 is never given, which lets EmuFindOpenResFile use it for "none".
	for (int tries = 0; tries < 32767; ++tries) {
		sLastRefNum = ResFileRefNum(sLastRefNum >= 32767 ? 1 : sLastRefNum + 1);
		if (!FindFile(sLastRefNum))
			return sLastRefNum;
	}
	return -1;
}

ResFileRefNum OpenPath(const std::string& inPath, int8_t inPermission)
{
	struct stat info {};
	if (inPath.empty() || ::stat(inPath.c_str(), &info) != 0) {
		SetError(fnfErr);
		return -1;
	}
	for (auto& file : sFiles) {
		if (file->fDevice == info.st_dev && file->fInode == info.st_ino) {
			EmuCurrentResFile.store(file->fRefNum, std::memory_order_release);
			SetError(noErr);
			return file->fRefNum;
		}
	}
	bool writable = ::access(inPath.c_str(), W_OK) == 0;
	// Only the permissions that ask for writing fail on a file that cannot be written. fsCurPerm
	// (0) passes here and the file is then opened read-only; fsWrPerm (2) gives permErr.
	if (inPermission > fsRdPerm && !writable) {
		SetError(permErr);
		return -1;
	}
	MacResourceFork fork;
	if (OSErr err = ReadMacResourceForkFile(inPath, fork); err != noErr) {
		SetError(err);
		return -1;
	}
	auto file = std::make_unique<OpenResFileRecord>();
	file->fRefNum = NextRefNum();
	if (file->fRefNum < 0) {
		SetError(ioErr);
		return -1;
	}
	// The table is enlarged so that the number is a valid index: number 5 with a table of 3
	// entries grows it to 6, the gap filled with null.
	if (size_t(file->fRefNum) >= sByRefNum.size())
		sByRefNum.resize(size_t(file->fRefNum) + 1, nullptr);
	file->fPath = inPath;
	file->fDevice = info.st_dev;
	file->fInode = info.st_ino;
	file->fReadOnly = inPermission == fsRdPerm || !writable || (fork.fMapAttributes & mapReadOnly);
	file->fMapAttributes = fork.fMapAttributes;
	file->fImage = std::move(fork.fImage);
	for (MacResourceRecord& record : fork.fResources) {
		auto slot = std::make_unique<ResourceSlot>();
		slot->fFile = file.get();
		slot->fRecord = std::move(record);
		file->fSlots.push_back(std::move(slot));
	}
	ResFileRefNum refNum = file->fRefNum;
	// Adding in slot order makes the first of two duplicates the one Indexed answers. The number
	// was copied beforehand because the move into sFiles empties the local pointer.
	for (auto& slot : file->fSlots)
		IndexAdd(slot.get());
	sByRefNum[size_t(refNum)] = file.get();
	sFiles.push_back(std::move(file));
	EmuCurrentResFile.store(refNum, std::memory_order_release);
	SetError(noErr);
	return refNum;
}

void CreatePath(const std::string& inPath)
{
	struct stat info {};
	if (inPath.empty()) {
		SetError(paramErr);
		return;
	}
	// Only a missing file or an empty regular one may be written. Anything else at the path, a
	// folder included, gives dupFNErr and is left untouched.
	if (::stat(inPath.c_str(), &info) == 0 && (!S_ISREG(info.st_mode) || info.st_size != 0)) {
		SetError(dupFNErr);
		return;
	}
	SetError(WriteMacResourceForkFile(inPath, MacResourceFork()));
}

bool SameFolder(const std::string& inFolder, int32_t& outID)
{
	for (size_t i = 0; i < sFolders.size(); ++i) {
		if (sFolders[i] == inFolder) {
			outID = int32_t(i) + kFirstFolderID;
			return true;
		}
	}
	return false;
}

// The handle's resource; null, with resNotFound set, when it is none.
ResourceSlot* ResourceOf(Handle inHandle)
{
	ResourceSlot* slot = SlotOf(inHandle);
	if (!slot)
		SetError(resNotFound);
	return slot;
}

// The slot of a resource whose handle may go: null with the error set when it is no resource
// or holds a change not written yet (the change would be lost).
ResourceSlot* UnchangedResourceOf(Handle inHandle)
{
	ResourceSlot* slot = ResourceOf(inHandle);
	if (slot && (slot->fRecord.fAttributes & resChanged)) {
		// The caller must save the resource first, for example with WriteResource, which clears
		// resChanged when the write succeeds.
		SetError(resAttrErr);
		return nullptr;
	}
	return slot;
}

// An edit of the resource's file: the slot when the file may be written, else null with the
// error set.
ResourceSlot* EditableSlot(Handle inHandle, OSErr inNotResource)
{
	ResourceSlot* slot = SlotOf(inHandle);
	if (!slot) {
		SetError(inNotResource);
		return nullptr;
	}
	if (slot->fFile->fReadOnly) {
		SetError(wrPermErr);
		return nullptr;
	}
	return slot;
}

} // namespace

// --- Resource files

void UseResFile(ResFileRefNum inRefNum)
{
	Lock lock(sLock);
	if (inRefNum != -1 && !FindFile(inRefNum)) {
		SetError(resFNotFound);
		return;
	}
	EmuCurrentResFile.store(inRefNum, std::memory_order_release);
	SetError(noErr);
}

ResFileRefNum OpenResFile(ConstStr255Param inPath)
{
	Lock lock(sLock);
	return OpenPath(PascalToString(inPath), fsCurPerm);
}

ResFileRefNum FSpOpenResFile(const FSSpec* inSpec, int8_t inPermission)
{
	Lock lock(sLock);
	std::string path;
	if (!inSpec || EmuFSSpecToFullPath(*inSpec, path) != noErr) {
		SetError(fnfErr);
		return -1;
	}
	if (inPermission < fsCurPerm || inPermission > fsRdWrShPerm) {
		SetError(paramErr);
		return -1;
	}
	return OpenPath(path, inPermission);
}

void CreateResFile(ConstStr255Param inPath)
{
	Lock lock(sLock);
	CreatePath(PascalToString(inPath));
}

void FSpCreateResFile(const FSSpec* inSpec, OSType, OSType, int16_t)
{
	// The creator, type and script have nowhere to go on this file system.
	Lock lock(sLock);
	std::string path;
	if (!inSpec || EmuFSSpecToFullPath(*inSpec, path) != noErr) {
		SetError(dirNFErr);
		return;
	}
	CreatePath(path);
}

void CloseResFile(ResFileRefNum inRefNum)
{
	Lock lock(sLock);
	auto found = std::find_if(sFiles.begin(), sFiles.end(), [&](auto& file) { return file->fRefNum == inRefNum; });
	if (found == sFiles.end()) {
		SetError(resFNotFound);
		return;
	}
	// Flush has to come first, because it takes changed bytes out of the handles that the loop
	// disposes of. Its error is kept and set last, as the file is closed either way.
	OSErr err = Flush(**found);
	for (auto& slot : (*found)->fSlots) {
		DisposeSlotHandle(*slot);
		IndexRemove(slot.get());
	}
	if (size_t(inRefNum) < sByRefNum.size())
		sByRefNum[size_t(inRefNum)] = nullptr;
	// The file opened before the closed one takes its place as current (the last one opened
	// when it was the first).
	ResFileRefNum before = found != sFiles.begin() ? (*(found - 1))->fRefNum : -1;
	sFiles.erase(found);
	// The current file changes only when it was the one closed. With files 1, 2 and 3 open,
	// closing 2 as current leaves 1 current, and closing 1 as current leaves 3.
	if (EmuCurrentResFile.load(std::memory_order_relaxed) == inRefNum)
		EmuCurrentResFile.store(before != -1 ? before : (sFiles.empty() ? ResFileRefNum(-1) : sFiles.back()->fRefNum), std::memory_order_release);
	SetError(err);
}

void UpdateResFile(ResFileRefNum inRefNum)
{
	Lock lock(sLock);
	OpenResFileRecord* file = FindFile(inRefNum);
	SetError(file ? Flush(*file) : resFNotFound);
}

OSErr ResError()
{
	return sResError.load(std::memory_order_relaxed);
}

void SetResLoad(bool inLoad)
{
	Lock lock(sLock);
	sResLoad = inLoad;
}

// --- Finding resources

Handle Get1Resource(ResType inType, int16_t inID)
{
	Lock lock(sLock);
	OpenResFileRecord* file = CurrentFile();
	ResourceSlot* slot = Indexed(file, inType, inID);
	// With no current file the error is resFNotFound, while GetResource answers resNotFound, since
	// its walk then simply visits nothing.
	return HandOutFound(slot, file ? resNotFound : resFNotFound);
}

Handle GetResource(ResType inType, int16_t inID)
{
	Lock lock(sLock);
	ResourceSlot* slot = nullptr;
	WalkChain([&](OpenResFileRecord& file) {
		slot = Indexed(&file, inType, inID);
		return slot != nullptr;
	});
	return HandOutFound(slot);
}

Handle Get1IndResource(ResType inType, int16_t inIndex)
{
	Lock lock(sLock);
	OpenResFileRecord* file = CurrentFile();
	ResourceSlot* slot = file ? IndexedOfType(*file, inType, inIndex) : nullptr;
	return HandOutFound(slot);
}

Handle GetIndResource(ResType inType, int16_t inIndex)
{
	Lock lock(sLock);
	ResourceSlot* slot = nullptr;
	int32_t left = inIndex;
	WalkChain([&](OpenResFileRecord& file) {
		int16_t n = CountOfType(file, inType);
		// The index counts on through the files. With 3 resources of the type in the current file
		// and 2 in the one before, index 4 fails here, becomes 1 after the subtraction and picks
		// the first of the earlier file. An index below 1 only gets smaller and never matches.
		if (left >= 1 && left <= n) {
			slot = IndexedOfType(file, inType, int16_t(left));
			return true;
		}
		left -= n;
		return false;
	});
	return HandOutFound(slot);
}

Handle Get1NamedResource(ResType inType, ConstStr255Param inName)
{
	Lock lock(sLock);
	std::string name = PascalToString(inName);
	OpenResFileRecord* file = CurrentFile();
	// Names are compared byte for byte, and a resource without a name does not match an empty one,
	// as fNamed must be set.
	ResourceSlot* slot = file ? FindIn(*file, [&](const MacResourceRecord& r) { return r.fType == inType && r.fNamed && r.fName == name; }) : nullptr;
	return HandOutFound(slot);
}

Handle GetNamedResource(ResType inType, ConstStr255Param inName)
{
	Lock lock(sLock);
	std::string name = PascalToString(inName);
	ResourceSlot* slot = nullptr;
	WalkChain([&](OpenResFileRecord& file) {
		slot = FindIn(file, [&](const MacResourceRecord& r) { return r.fType == inType && r.fNamed && r.fName == name; });
		return slot != nullptr;
	});
	return HandOutFound(slot);
}

int16_t Count1Resources(ResType inType)
{
	Lock lock(sLock);
	OpenResFileRecord* file = CurrentFile();
	SetError(file ? noErr : resFNotFound);
	return file ? CountOfType(*file, inType) : 0;
}

int16_t CountResources(ResType inType)
{
	Lock lock(sLock);
	int32_t n = 0;
	WalkChain([&](OpenResFileRecord& file) {
		n += CountOfType(file, inType);
		return false;
	});
	SetError(noErr);
	return int16_t(std::min<int32_t>(n, 32767));
}

int16_t Count1Types()
{
	Lock lock(sLock);
	OpenResFileRecord* file = CurrentFile();
	SetError(file ? noErr : resFNotFound);
	return file ? int16_t(TypesOf(*file).size()) : 0;
}

namespace {

// The types of the current file and the files opened before it, each once, in that order.
std::vector<ResType> ChainTypes()
{
	std::vector<ResType> types;
	WalkChain([&](OpenResFileRecord& file) {
		for (ResType type : TypesOf(file)) {
			if (std::find(types.begin(), types.end(), type) == types.end())
				types.push_back(type);
		}
		return false;
	});
	return types;
}

void PickType(const std::vector<ResType>& inTypes, ResType* outType, int16_t inIndex)
{
	if (!outType || inIndex < 1 || size_t(inIndex) > inTypes.size()) {
		SetError(resNotFound);
		return;
	}
	*outType = inTypes[size_t(inIndex - 1)];
	SetError(noErr);
}

} // namespace

int16_t CountTypes()
{
	Lock lock(sLock);
	SetError(noErr);
	return int16_t(ChainTypes().size());
}

void Get1IndType(ResType* outType, int16_t inIndex)
{
	Lock lock(sLock);
	OpenResFileRecord* file = CurrentFile();
	PickType(file ? TypesOf(*file) : std::vector<ResType>(), outType, inIndex);
}

void GetIndType(ResType* outType, int16_t inIndex)
{
	Lock lock(sLock);
	PickType(ChainTypes(), outType, inIndex);
}

// --- New resources

namespace {

int16_t FirstFreeID(ResType inType, bool inWholeChain)
{
	// One flag for each id from 0 to 32767. Negative ids are skipped when marking, as they would
	// be no valid index and are not offered either.
	std::vector<bool> used(32768, false);
	auto mark = [&](OpenResFileRecord& file) {
		for (auto& slot : file.fSlots) {
			if (slot->fRecord.fType == inType && slot->fRecord.fID >= 0)
				used[size_t(slot->fRecord.fID)] = true;
		}
		// The answer true ends WalkChain.
		return !inWholeChain;
	};
	if (inWholeChain)
		WalkChain(mark);
	else if (OpenResFileRecord* file = CurrentFile())
		mark(*file);
	// The search begins at 128, so smaller ids are not offered even when free. With 128, 129 and
	// 131 in use the result is 130.
	for (int32_t id = kFirstUniqueID; id < 32768; ++id) {
		if (!used[size_t(id)]) {
			SetError(noErr);
			return int16_t(id);
		}
	}
	SetError(addResFailed);
	return -1;
}

} // namespace

int16_t Unique1ID(ResType inType)
{
	Lock lock(sLock);
	return FirstFreeID(inType, false);
}

int16_t UniqueID(ResType inType)
{
	Lock lock(sLock);
	return FirstFreeID(inType, true);
}

void AddResource(Handle inData, ResType inType, int16_t inID, ConstStr255Param inName)
{
	Lock lock(sLock);
	OpenResFileRecord* file = CurrentFile();
	if (!file) {
		SetError(resFNotFound);
		return;
	}
	if (file->fReadOnly) {
		SetError(wrPermErr);
		return;
	}
	// A handle that is already a resource cannot be added again.
	if (!inData || SlotOf(inData)) {
		SetError(addResFailed);
		return;
	}
	auto slot = std::make_unique<ResourceSlot>();
	slot->fFile = file;
	slot->fRecord.fType = inType;
	slot->fRecord.fID = inID;
	slot->fRecord.fAttributes = resChanged;
	if (inName && inName[0] > 0) {
		slot->fRecord.fNamed = true;
		slot->fRecord.fName = PascalToString(inName);
	}
	slot->fHandle = inData;
	// Marked loaded because the caller's handle already holds the bytes; otherwise a lookup would
	// overwrite them with the record's stored data, and Flush would not collect them.
	slot->fLoaded = true;
	sHandles[inData] = slot.get();
	IndexAdd(slot.get());
	// A new resource goes after the last one of its type, so that the index order is the
	// order the file will have.
	// A new type goes last.
	auto last = std::find_if(file->fSlots.rbegin(), file->fSlots.rend(), [&](auto& s) { return s->fRecord.fType == inType; });
	// last is a reverse iterator, and its base() is the position just after the slot found. With
	// slots of types A, A, B a new A goes in before B. Moving the unique_ptr does not move the
	// slot, so the pointers already in sHandles and sIndex stay right.
	file->fSlots.insert(last == file->fSlots.rend() ? file->fSlots.end() : last.base(), std::move(slot));
	file->fMapChanged = true;
	SetError(noErr);
}

// --- A resource's information and its edits

void SetResInfo(Handle inResource, int16_t inID, ConstStr255Param inName)
{
	Lock lock(sLock);
	ResourceSlot* slot = EditableSlot(inResource, resNotFound);
	if (!slot)
		return;
	if (slot->fRecord.fAttributes & resProtected) {
		SetError(resAttrErr);
		return;
	}
	// The slot leaves the index under its old id and comes back under the new one, so the record's
	// id may change only between these two calls.
	IndexRemove(slot);
	slot->fRecord.fID = inID;
	IndexAdd(slot);
	if (inName) {
		slot->fRecord.fNamed = inName[0] > 0;
		slot->fRecord.fName = PascalToString(inName);
	}
	slot->fFile->fMapChanged = true;
	SetError(noErr);
}

void GetResInfo(Handle inResource, int16_t* outID, ResType* outType, StringPtr outName)
{
	Lock lock(sLock);
	ResourceSlot* slot = ResourceOf(inResource);
	if (!slot)
		return;
	if (outID)
		*outID = slot->fRecord.fID;
	if (outType)
		*outType = slot->fRecord.fType;
	if (outName)
		StringToPascal(slot->fRecord.fNamed ? slot->fRecord.fName : std::string(), outName);
	SetError(noErr);
}

int16_t GetResAttrs(Handle inResource)
{
	Lock lock(sLock);
	ResourceSlot* slot = SlotOf(inResource);
	SetError(slot ? noErr : resNotFound);
	return slot ? slot->fRecord.fAttributes : 0;
}

void SetResAttrs(Handle inResource, int16_t inAttributes)
{
	Lock lock(sLock);
	ResourceSlot* slot = EditableSlot(inResource, resNotFound);
	if (!slot)
		return;
	uint8_t& attributes = slot->fRecord.fAttributes;
	// The cast keeps the low byte of the argument, and its resChanged bit is replaced by the
	// present one. A caller can thus neither drop an unwritten change nor mark one by setting
	// attributes.
	attributes = uint8_t((uint8_t(inAttributes) & ~resChanged) | (attributes & resChanged));
	slot->fFile->fMapChanged = true;
	SetError(noErr);
}

void ChangedResource(Handle inResource)
{
	Lock lock(sLock);
	ResourceSlot* slot = EditableSlot(inResource, resNotFound);
	if (!slot)
		return;
	if (slot->fRecord.fAttributes & resProtected) {
		SetError(resAttrErr);
		return;
	}
	slot->fRecord.fAttributes |= resChanged;
	SetError(noErr);
}

void WriteResource(Handle inResource)
{
	Lock lock(sLock);
	ResourceSlot* slot = ResourceOf(inResource);
	if (!slot)
		return;
	if (!(slot->fRecord.fAttributes & resChanged)) {
		SetError(noErr);
		return;
	}
	// Flush writes the whole file, so other changed resources and map edits of the same file are
	// saved along with this one.
	SetError(slot->fFile->fReadOnly ? wrPermErr : Flush(*slot->fFile));
}

void RemoveResource(Handle inResource)
{
	Lock lock(sLock);
	ResourceSlot* slot = EditableSlot(inResource, rmvResFailed);
	if (!slot)
		return;
	if (slot->fRecord.fAttributes & resProtected) {
		SetError(rmvResFailed);
		return;
	}
	// The file is noted first because erasing the slot destroys it. The handle is taken out of
	// sHandles but not disposed of, as it now belongs to the caller.
	OpenResFileRecord* file = slot->fFile;
	sHandles.erase(inResource);
	IndexRemove(slot);
	file->fSlots.erase(std::find_if(file->fSlots.begin(), file->fSlots.end(), [&](auto& s) { return s.get() == slot; }));
	file->fMapChanged = true;
	SetError(noErr);
}

void DetachResource(Handle inResource)
{
	Lock lock(sLock);
	ResourceSlot* slot = UnchangedResourceOf(inResource);
	if (!slot)
		return;
	// The index does not change here, so the change must be noted directly: a remembered answer
	// would otherwise go on giving out a handle that is no longer the file's.
	NoteChange();
	sHandles.erase(inResource);
	slot->fHandle = nullptr;
	slot->fLoaded = false;
	SetError(noErr);
}

void ReleaseResource(Handle inResource)
{
	Lock lock(sLock);
	ResourceSlot* slot = UnchangedResourceOf(inResource);
	if (!slot)
		return;
	DisposeSlotHandle(*slot);
	SetError(noErr);
}

void LoadResource(Handle inResource)
{
	Lock lock(sLock);
	ResourceSlot* slot = ResourceOf(inResource);
	if (!slot)
		return;
	// Fills the handle whatever SetResLoad was told. A handle already loaded is not read again,
	// which keeps edits made in it.
	if (!slot->fLoaded && !FillHandle(*slot)) {
		SetError(memFullErr);
		return;
	}
	SetError(noErr);
}

int32_t GetResourceSizeOnDisk(Handle inResource)
{
	Lock lock(sLock);
	ResourceSlot* slot = SlotOf(inResource);
	if (!slot) {
		SetError(resNotFound);
		return -1;
	}
	size_t size = 0;
	// Measures the stored bytes and not the handle, so resizing the handle does not show here
	// before Flush has taken it over.
	StoredData(*slot, size);
	SetError(noErr);
	return int32_t(size);
}

ResFileRefNum HomeResFile(Handle inResource)
{
	Lock lock(sLock);
	ResourceSlot* slot = SlotOf(inResource);
	SetError(slot ? noErr : resNotFound);
	return slot ? slot->fFile->fRefNum : -1;
}

// --- The emulation's own calls

void EmuSetResFileFlipProc(ResFileRefNum inRefNum, ResFlipProc inProc)
{
	Lock lock(sLock);
	OpenResFileRecord* file = FindFile(inRefNum);
	if (!file) {
		SetError(resFNotFound);
		return;
	}
	file->fFlip = inProc;
	SetError(noErr);
}

OSErr EmuPathToFSSpec(const char* inPath, FSSpec* outSpec)
{
	if (!inPath || !outSpec || inPath[0] != '/')
		return paramErr;
	std::string path(inPath);
	// Trailing slashes go, but a lone "/" stays and then fails below for its empty name. "/a/b/"
	// becomes "/a/b", giving folder "/a" and name "b"; "/x" has its slash at 0 and gets "/" as
	// folder.
	while (path.size() > 1 && path.back() == '/')
		path.pop_back();
	size_t slash = path.rfind('/');
	std::string folder = slash == 0 ? std::string("/") : path.substr(0, slash);
	std::string name = path.substr(slash + 1);
	if (name.empty() || name == "." || name == ".." || name.size() > 255)
		return paramErr;
	struct stat info {};
	if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
		return dirNFErr;
	Lock lock(sLock);
	int32_t id = 0;
	if (!SameFolder(folder, id)) {
		sFolders.push_back(folder);
		id = int32_t(sFolders.size()) - 1 + kFirstFolderID;
	}
	outSpec->vRefNum = kVolume;
	outSpec->parID = id;
	StringToPascal(name, outSpec->name);
	// The spec is complete before the file itself is looked for, so with fnfErr it can still be
	// handed to FSpCreateResFile.
	return ::stat(path.c_str(), &info) == 0 ? noErr : fnfErr;
}

OSErr EmuFSSpecToFullPath(const FSSpec& inSpec, std::string& outPath)
{
	Lock lock(sLock);
	// Computed in 64 bits so that a very negative folder number cannot overflow in the
	// subtraction. Number 2 gives index 0, and 0 or 1 come out negative and are refused.
	int64_t index = int64_t(inSpec.parID) - kFirstFolderID;
	if (inSpec.vRefNum != kVolume || index < 0 || index >= int64_t(sFolders.size()) || inSpec.name[0] == 0)
		return fnfErr;
	const std::string& folder = sFolders[size_t(index)];
	// The root folder already ends in a slash, so none is added: "/" and "x" give "/x", not "//x".
	outPath = folder + (folder == "/" ? "" : "/") + PascalToString(inSpec.name);
	return noErr;
}

ResFileRefNum EmuFindOpenResFile(const FSSpec& inSpec)
{
	std::string path;
	struct stat info {};
	Lock lock(sLock);
	if (EmuFSSpecToFullPath(inSpec, path) != noErr || ::stat(path.c_str(), &info) != 0)
		return 0;
	for (auto& file : sFiles) {
		if (file->fDevice == info.st_dev && file->fInode == info.st_ino)
			return file->fRefNum;
	}
	return 0;
}

int32_t EmuSetOption(int32_t inOption, int32_t inValue)
{
	Lock lock(sLock);
	// Indexing the map creates a missing option with the value 0, which is then what the first
	// call answers.
	int32_t& slot = sOptions[inOption];
	return std::exchange(slot, inValue);
}

int32_t EmuGetOption(int32_t inOption)
{
	Lock lock(sLock);
	auto found = sOptions.find(inOption);
	return found == sOptions.end() ? 0 : found->second;
}

int32_t EmuCountOpenResFiles()
{
	Lock lock(sLock);
	return int32_t(sFiles.size());
}

Handle EmuGetResourceInFiles(const ResFileRefNum* inFiles, size_t inCount, ResType inType, int16_t inID, uint64_t* outChangeCount)
{
	Lock lock(sLock);
	// The count is read under the same lock as the lookup, so no change can fall between the two.
	// It stays set when nothing is found, so a miss can be remembered as well.
	if (outChangeCount)
		*outChangeCount = sChangeCount.load(std::memory_order_relaxed);
	auto found = sIndex.find(IndexKey(inType, inID));
	if (found != sIndex.end()) {
		// The files are the outer loop, so the caller's order decides and not the order of
		// opening. The first file that has the resource ends the search, even when its handle
		// cannot be made or filled.
		for (size_t i = 0; i < inCount; ++i) {
			for (const IndexEntry& entry : found->second) {
				if (entry.fFile != inFiles[i])
					continue;
				Handle handle = HandOut(*entry.fSlot);
				// Handing out a new handle is no change: nothing held before is affected.
				if (outChangeCount && (!handle || !entry.fSlot->fLoaded))
					*outChangeCount = 0;
				return handle;
			}
		}
	}
	SetError(resNotFound);
	return nullptr;
}

uint64_t EmuResourceChangeCount()
{
	// Takes no lock, so checking whether a remembered answer still holds is one atomic load.
	return sChangeCount.load(std::memory_order_acquire);
}

void EmuRepeatResourceLookup(Handle inAnswer)
{
	SetError(inAnswer ? noErr : resNotFound);
}
