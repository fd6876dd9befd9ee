/*
 * Injects failures by number: one fault at a time is armed for the whole process, in atomics that
 * Arm fills and Counts reads. CallFails, WriteFails and MemoryFails ask Counts about their own
 * kind. WriteFails also serves the SQLite file layer defined here, which wraps the system's
 * default one and answers SQLITE_FULL in place of the chosen write, truncate, sync or growth of
 * shared memory. GetVFSName registers that layer on its first call and finds the system's one, so
 * it has to run before a connection names the layer.
 */
#include "platform/engine/DBQzFaults.h"

#include <sqlite3.h>

#include <atomic>
#include <mutex>

using namespace ulmo;

namespace {

std::atomic<bool> sArmed{ false };
std::atomic<int> sKind{ 0 };
std::atomic<sLONG8> sNth{ 0 };
// Counts calls of the armed kind only, the failing ones included; it goes on after the fault has
// fired.
std::atomic<sLONG8> sCount{ 0 };
std::atomic<bool> sPersistent{ false };
std::atomic<bool> sFired{ false };
std::atomic<sLONG8> sSyncs{ 0 };

// The increment gives concurrent callers distinct numbers, so a fault that is not persistent hits
// exactly one of them. With sNth = 3, calls 1 and 2 pass and 3 fails; call 4 passes, or fails too
// when the fault is persistent.
bool Counts(DBQzFaults::Kind inKind)
{
	if (!sArmed.load(std::memory_order_relaxed) || sKind.load() != int(inKind))
		return false;
	sLONG8 count = ++sCount;
	sLONG8 nth = sNth.load();
	if (count == nth || (count > nth && sPersistent.load())) {
		sFired = true;
		return true;
	}
	return false;
}

// The file layer: every call goes to the system's own layer; writes may fail on purpose.
struct FaultFile {
	// Has to stay the first member: SQLite hands back a sqlite3_file*, and Real() casts that same
	// address to a FaultFile.
	sqlite3_file base;
	sqlite3_file* real; // allocated right after this struct
};

sqlite3_vfs* RealVFS();

sqlite3_file* Real(sqlite3_file* inFile)
{
	return reinterpret_cast<FaultFile*>(inFile)->real;
}

int Close(sqlite3_file* f)
{
	int rc = Real(f)->pMethods ? Real(f)->pMethods->xClose(Real(f)) : SQLITE_OK;
	f->pMethods = nullptr;
	return rc;
}
int Read(sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return Real(f)->pMethods->xRead(Real(f), b, n, o); }
int Write(sqlite3_file* f, const void* b, int n, sqlite3_int64 o)
{
	// A failing write never reaches the real file, so it leaves no partial data behind.
	return DBQzFaults::WriteFails() ? SQLITE_FULL : Real(f)->pMethods->xWrite(Real(f), b, n, o);
}
int Truncate(sqlite3_file* f, sqlite3_int64 s)
{
	return DBQzFaults::WriteFails() ? SQLITE_FULL : Real(f)->pMethods->xTruncate(Real(f), s);
}
int Sync(sqlite3_file* f, int flags)
{
	// Counted before the fault is asked about, so a sync made to fail still counts. Relaxed order
	// is enough, as no other data depends on this number.
	sSyncs.fetch_add(1, std::memory_order_relaxed);
	return DBQzFaults::WriteFails() ? SQLITE_FULL : Real(f)->pMethods->xSync(Real(f), flags);
}
int FileSize(sqlite3_file* f, sqlite3_int64* s) { return Real(f)->pMethods->xFileSize(Real(f), s); }
int Lock(sqlite3_file* f, int l) { return Real(f)->pMethods->xLock(Real(f), l); }
int Unlock(sqlite3_file* f, int l) { return Real(f)->pMethods->xUnlock(Real(f), l); }
int CheckReservedLock(sqlite3_file* f, int* r) { return Real(f)->pMethods->xCheckReservedLock(Real(f), r); }
int FileControl(sqlite3_file* f, int op, void* a) { return Real(f)->pMethods->xFileControl(Real(f), op, a); }
int SectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
int DeviceCharacteristics(sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); }
int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** p)
{
	// Growing the shared memory writes to its file.
	if (extend && DBQzFaults::WriteFails())
		return SQLITE_FULL;
	return Real(f)->pMethods->xShmMap(Real(f), region, size, extend, p);
}
int ShmLock(sqlite3_file* f, int o, int n, int flags) { return Real(f)->pMethods->xShmLock(Real(f), o, n, flags); }
void ShmBarrier(sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); }
int ShmUnmap(sqlite3_file* f, int del) { return Real(f)->pMethods->xShmUnmap(Real(f), del); }
int Fetch(sqlite3_file* f, sqlite3_int64 o, int n, void** p) { return Real(f)->pMethods->xFetch(Real(f), o, n, p); }
int Unfetch(sqlite3_file* f, sqlite3_int64 o, void* p) { return Real(f)->pMethods->xUnfetch(Real(f), o, p); }

// Version 3 tells SQLite that the shared memory and Fetch entries may be called; the real file's
// methods have to offer them too, as the forwarders call them directly. The entries follow the
// order of SQLite's struct.
const sqlite3_io_methods sMethods = {
	3, Close, Read, Write, Truncate, Sync, FileSize, Lock, Unlock, CheckReservedLock, FileControl,
	SectorSize, DeviceCharacteristics, ShmMap, ShmLock, ShmBarrier, ShmUnmap, Fetch, Unfetch
};

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags)
{
	auto* file = reinterpret_cast<FaultFile*>(f);
	// SQLite allocates szOsFile bytes for f, which GetVFSName sizes for both structs; the real
	// file lives in the tail and needs no allocation or release of its own.
	file->real = reinterpret_cast<sqlite3_file*>(file + 1);
	// Cleared before xOpen, so that a method table found afterwards was surely set by the real
	// layer.
	file->real->pMethods = nullptr;
	f->pMethods = nullptr;
	int rc = RealVFS()->xOpen(RealVFS(), name, file->real, flags, outFlags);
	// The methods are set whenever the real file needs closing, even after a failure.
	if (file->real->pMethods)
		f->pMethods = &sMethods;
	return rc;
}
int Delete(sqlite3_vfs*, const char* n, int s) { return RealVFS()->xDelete(RealVFS(), n, s); }
int Access(sqlite3_vfs*, const char* n, int flags, int* r) { return RealVFS()->xAccess(RealVFS(), n, flags, r); }
int FullPathname(sqlite3_vfs*, const char* n, int size, char* out) { return RealVFS()->xFullPathname(RealVFS(), n, size, out); }
void* DlOpen(sqlite3_vfs*, const char* n) { return RealVFS()->xDlOpen(RealVFS(), n); }
void DlError(sqlite3_vfs*, int n, char* m) { RealVFS()->xDlError(RealVFS(), n, m); }
void (*DlSym(sqlite3_vfs*, void* h, const char* s))(void) { return RealVFS()->xDlSym(RealVFS(), h, s); }
void DlClose(sqlite3_vfs*, void* h) { RealVFS()->xDlClose(RealVFS(), h); }
int Randomness(sqlite3_vfs*, int n, char* out) { return RealVFS()->xRandomness(RealVFS(), n, out); }
int Sleep(sqlite3_vfs*, int us) { return RealVFS()->xSleep(RealVFS(), us); }
int CurrentTime(sqlite3_vfs*, double* t) { return RealVFS()->xCurrentTime(RealVFS(), t); }
int GetLastError(sqlite3_vfs*, int n, char* m) { return RealVFS()->xGetLastError ? RealVFS()->xGetLastError(RealVFS(), n, m) : 0; }
int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* t) { return RealVFS()->xCurrentTimeInt64(RealVFS(), t); }

// Set once in GetVFSName before the layer is registered, so the forwarders find it filled when
// SQLite calls them.
sqlite3_vfs* sReal = nullptr;

sqlite3_vfs* RealVFS()
{
	return sReal;
}

} // namespace

namespace DBQzFaults {

void Arm(Kind inKind, sLONG8 inNth, bool inPersistent)
{
	// Switched off first and on last, so that calls arriving while the other fields change are not
	// counted.
	sArmed = false;
	sKind = int(inKind);
	sNth = inNth;
	sCount = 0;
	// A full disk persists whatever the caller asked: Arm(kDiskFull, 2) lets one write pass and
	// fails those after it until Disarm.
	sPersistent = inPersistent || inKind == Kind::kDiskFull;
	sFired = false;
	sArmed = true;
}

void Disarm()
{
	// The count and the fired flag stay as they are, so a test can disarm first and ask HasFired
	// or GetCount afterwards.
	sArmed = false;
}

bool HasFired()
{
	return sFired;
}

sLONG8 GetCount()
{
	return sCount;
}

sLONG8 CountSyncs()
{
	return sSyncs.load(std::memory_order_relaxed);
}

bool CallFails()
{
	return Counts(Kind::kCallFails);
}

bool WriteFails()
{
	return Counts(Kind::kDiskFull);
}

bool MemoryFails()
{
	return Counts(Kind::kMemoryFails);
}

const char* GetVFSName()
{
	static std::once_flag sOnce;
	// Static because SQLite keeps the pointer it is given at registration, not a copy.
	static sqlite3_vfs sVFS;
	std::call_once(sOnce, [] {
		sqlite3_initialize();
		// A null name finds the default layer. This runs before ours is registered.
		sReal = sqlite3_vfs_find(nullptr);
		sVFS = sqlite3_vfs{};
		// Version 2 covers xCurrentTimeInt64; version 3 would announce system call entries, which
		// are not filled here.
		sVFS.iVersion = 2;
		// Room for both structs in one block: if FaultFile takes 16 bytes and the system's file
		// 120, SQLite allocates 136 and the real file starts at byte 16.
		sVFS.szOsFile = int(sizeof(FaultFile)) + sReal->szOsFile;
		sVFS.mxPathname = sReal->mxPathname;
		sVFS.zName = "qz-engine";
		sVFS.xOpen = Open;
		sVFS.xDelete = Delete;
		sVFS.xAccess = Access;
		sVFS.xFullPathname = FullPathname;
		sVFS.xDlOpen = DlOpen;
		sVFS.xDlError = DlError;
		sVFS.xDlSym = DlSym;
		sVFS.xDlClose = DlClose;
		sVFS.xRandomness = Randomness;
		sVFS.xSleep = Sleep;
		sVFS.xCurrentTime = CurrentTime;
		sVFS.xGetLastError = GetLastError;
		sVFS.xCurrentTimeInt64 = CurrentTimeInt64;
		// The 0 keeps the system's layer as the default: only connections opened with this layer's
		// name go through it.
		sqlite3_vfs_register(&sVFS, 0);
	});
	return "qz-engine";
}

} // namespace DBQzFaults
