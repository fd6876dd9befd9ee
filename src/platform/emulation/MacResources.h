#pragma once

// The resource manager of the Mac Toolbox emulation: resource files (MacResourceFork.h) open
// by reference number, one process-wide current file, and lookups either in the current file
// alone (the "1" calls) or through the current file and every file opened before it. A
// resource is handed out as a memory handle that stays the file's until it is detached,
// released or its file closed. Every call sets the result ResError answers. All state is
// process-wide under one lock, so calls from several threads do not tear it; a sequence of
// calls that changes the current file is its caller's to serialise.

#include "platform/emulation/MacResourceFork.h"

#include <atomic>

#include <string>

using ResFileRefNum = int16_t;
using OSType = uint32_t;
using ConstStr255Param = const unsigned char*;
using StringPtr = unsigned char*;

// A file by folder and name, as the file dialogs and resource calls of the Mac take it. The
// folder is a number the emulation gives each folder path it is asked about; one volume.
struct FSSpec {
	int16_t vRefNum = 0;
	int32_t parID = 0;
	unsigned char name[256] = {}; // Pascal string
};

constexpr OSErr dupFNErr = -48; // the file exists already
constexpr OSErr paramErr = -50;
constexpr OSErr permErr = -54; // the file cannot be had with the permission asked for
constexpr OSErr wrPermErr = -61; // the file is open read-only
constexpr OSErr dirNFErr = -120; // no such folder

// Permissions of FSpOpenResFile.
constexpr int8_t fsCurPerm = 0; // read and write when the file allows it, else read only
constexpr int8_t fsRdPerm = 1;
constexpr int8_t fsWrPerm = 2;
constexpr int8_t fsRdWrPerm = 3;
constexpr int8_t fsRdWrShPerm = 4;

// The option that is 1 while resource files are opened or created on behalf of the program
// (see EmuSetOption).
constexpr int32_t kEmuOptionOpeningResources = 107;

// The current file, written under the resource lock and read without it: the scheduler
// reads it at every process switch.
extern std::atomic<ResFileRefNum> EmuCurrentResFile;
// -1 when no file is open.
inline ResFileRefNum CurResFile() { return EmuCurrentResFile.load(std::memory_order_acquire); }
// A number that is not open leaves the current file and sets resFNotFound; -1 leaves no file
// current (a caller restoring the state it found).
void UseResFile(ResFileRefNum inRefNum);
// A file already open answers its number (and becomes current); a new one is opened and
// becomes current. -1 on failure: fnfErr, permErr, mapReadErr (no resource file or a damaged
// one), ioErr.
ResFileRefNum OpenResFile(ConstStr255Param inPath);
ResFileRefNum FSpOpenResFile(const FSSpec* inSpec, int8_t inPermission);
// Creates an empty resource file. An existing file is left alone (dupFNErr) unless it is empty.
void CreateResFile(ConstStr255Param inPath);
void FSpCreateResFile(const FSSpec* inSpec, OSType inCreator, OSType inFileType, int16_t inScript);
// Writes the file's changes, disposes of its resources' handles and closes it; when it was
// current, the file opened before it becomes current.
void CloseResFile(ResFileRefNum inRefNum);
// Writes the changed resources and the map when anything changed.
void UpdateResFile(ResFileRefNum inRefNum);
OSErr ResError();
// Off, lookups hand out empty handles that LoadResource fills.
void SetResLoad(bool inLoad);

Handle Get1Resource(ResType inType, int16_t inID);
Handle GetResource(ResType inType, int16_t inID);
// inIndex counts from 1 in the order of the file's reference list.
Handle Get1IndResource(ResType inType, int16_t inIndex);
Handle GetIndResource(ResType inType, int16_t inIndex);
Handle Get1NamedResource(ResType inType, ConstStr255Param inName);
Handle GetNamedResource(ResType inType, ConstStr255Param inName);
int16_t Count1Resources(ResType inType);
int16_t CountResources(ResType inType);
int16_t Count1Types();
int16_t CountTypes();
// Leaves *outType as it was when the index is out of range.
void Get1IndType(ResType* outType, int16_t inIndex);
void GetIndType(ResType* outType, int16_t inIndex);
// The smallest id from 128 that the current file (or the chain) does not use for the type.
int16_t Unique1ID(ResType inType);
int16_t UniqueID(ResType inType);

// Makes the handle a new resource of the current file (marked changed); the file owns it.
void AddResource(Handle inData, ResType inType, int16_t inID, ConstStr255Param inName);
// A null name leaves the name as it is; an empty one removes it.
void SetResInfo(Handle inResource, int16_t inID, ConstStr255Param inName);
void GetResInfo(Handle inResource, int16_t* outID, ResType* outType, StringPtr outName);
int16_t GetResAttrs(Handle inResource);
// Sets the attribute bits but resChanged, which keeps its state; ChangedResource and
// WriteResource make them last.
void SetResAttrs(Handle inResource, int16_t inAttributes);
void ChangedResource(Handle inResource);
// Writes the resource to its file when it was changed.
void WriteResource(Handle inResource);
// The resource leaves its file; the handle becomes the caller's.
void RemoveResource(Handle inResource);
// The handle becomes the caller's; the resource stays in its file. A changed resource cannot
// be detached or released (resAttrErr): its changes would be lost.
void DetachResource(Handle inResource);
void ReleaseResource(Handle inResource);
void LoadResource(Handle inResource);
int32_t GetResourceSizeOnDisk(Handle inResource);
// -1 when the handle is no resource.
ResFileRefNum HomeResFile(Handle inResource);

// The resource from the first of the files (in the order given) that has it, whichever file
// is current; null when none has it. The lookup through a program's chain of files. With
// outChangeCount, the change count (EmuResourceChangeCount) under which the answer holds, or 0
// when it must not be remembered (a resource whose bytes were not loaded).
Handle EmuGetResourceInFiles(const ResFileRefNum* inFiles, size_t inCount, ResType inType, int16_t inID, uint64_t* outChangeCount = nullptr);
// Grows with every change that can alter what a lookup answers or the handle it hands out: a
// resource added, removed or renumbered, a file opened or closed, a handle released or
// detached. A lookup's answer stays right while the count is the one it was given with.
uint64_t EmuResourceChangeCount();
// A remembered answer of EmuGetResourceInFiles given again: the last error is set as that
// lookup set it.
void EmuRepeatResourceLookup(Handle inAnswer);

// A procedure that converts a resource's bytes in place between the file's byte order
// (direction 0: as read) and the processor's (direction 1: before writing); false leaves the
// bytes as they were. Each open file may have one.
using ResFlipProc = bool (*)(int32_t inDirection, ResType inType, Size inSize, void* ioData);
void EmuSetResFileFlipProc(ResFileRefNum inRefNum, ResFlipProc inProc);

// A full path (8-bit bytes) into an FSSpec. noErr when the file exists, fnfErr when only its
// folder does (the FSSpec is made), dirNFErr or paramErr when none can be made.
OSErr EmuPathToFSSpec(const char* inPath, FSSpec* outSpec);
// The full path of an FSSpec; fnfErr for a folder number the emulation never gave.
OSErr EmuFSSpecToFullPath(const FSSpec& inSpec, std::string& outPath);
// The number of an open resource file that is the same file as the FSSpec, 0 when none.
ResFileRefNum EmuFindOpenResFile(const FSSpec& inSpec);

// Numbered options of the emulation; answers the previous value (0 for an option never set).
int32_t EmuSetOption(int32_t inOption, int32_t inValue);
int32_t EmuGetOption(int32_t inOption);

// Number of open resource files (tests check that owners close theirs).
int32_t EmuCountOpenResFiles();
