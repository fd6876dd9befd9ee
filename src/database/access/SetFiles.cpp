/*
 * Saves a named set to a file and loads one back. WriteSetFile finds the set, clones its engine
 * set and has WriteSetFileContent fill a temporary file, which takes the target's place only when
 * writing and closing have succeeded. ReadSetFile has ReadSetFileContent fill a fresh set and
 * passes it to StoreNamedSet only when it was read whole, so a damaged file does not touch a set
 * already stored under that name.
 */
#include "database/access/SetFiles.h"

#include "database/access/NamedSets.h"
#include "database/access/StructureAccess.h"
#include "database/access/VNamedSet.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VFile.h"
#include "platform/base/VFileStream.h"
#include "platform/base/VFolder.h"
#include "platform/base/VStream.h"
#include "platform/engine/CDBQzSet.h"
#include "platform/engine/CDBQzTable.h"
#include "platform/engine/DBQzErrors.h"
#include "runtime/errors/LanguageErrors.h"

#include <atomic>
#include <cstring>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

using namespace ulmo;

namespace {

constexpr uLONG kSetFileMagic = 0x517A3037; // "Qz07", most significant first
constexpr sWORD kSetFileVersion = 1;
// The older format of an empty set: the header and two bytes of bits.
constexpr sLONG8 kOldEmptyFileSize = 10;

// Shared by the threads of the process. Together with the process id it keeps temporary names
// apart.
std::atomic<uLONG> sTemporaryCounter{ 0 };

// Multi-byte numbers of this machine's streams are little endian: big-endian ones swap.
void SetBigEndian(VStream& ioStream, bool inBig)
{
	ioStream.SetNeedSwap(inBig);
}

} // namespace

VError WriteSetFileContent(VStream& ioStream, const CDBQzSet& inSet, sLONG inCurrentRecord)
{
	// The caller's swap setting is put back at the end, also after an error.
	bool swap = ioStream.NeedSwap();
	SetBigEndian(ioStream, true);
	ioStream.PutLong(inCurrentRecord);
	ioStream.PutLong(0);
	SetBigEndian(ioStream, false);
	// The tag's bytes least significant first, whatever the machine: "70zQ".
	const uBYTE tag[4] = { uBYTE(kSetFileMagic), uBYTE(kSetFileMagic >> 8), uBYTE(kSetFileMagic >> 16), uBYTE(kSetFileMagic >> 24) };
	ioStream.PutData(tag, sizeof(tag));
	ioStream.PutWord(kSetFileVersion);
	ioStream.PutWord(0);
	// The puts above are not checked one by one. An error left by them shows here, and the content
	// is then not written.
	VError err = ioStream.GetLastError() == VE_OK ? inSet.WriteToStream(ioStream) : ioStream.GetLastError();
	ioStream.SetNeedSwap(swap);
	return err;
}

sWORD ReadSetFileContent(VStream& ioStream, CDBQzSet& ioSet, sLONG* outCurrentRecord)
{
	sLONG8 size = ioStream.GetSize();
	SetBigEndian(ioStream, true);
	sLONG current = ioStream.GetLong();
	uLONG bitCount = ioStream.GetULong();
	if (ioStream.GetLastError() != VE_OK)
		return kErrorUnavailable;
	sLONG8 available = ioStream.GetAvailableBytes();
	if (bitCount != 0) {
		// The older format: raw bits, checked against what the file holds before the buffer
		// is made.
		sLONG8 bytes = sLONG8(bitCount / 8) + 2;
		// A count of 1000 needs 1000 / 8 + 2 = 127 bytes after the header.
		if (bitCount > uLONG(CDBQzSet::kMaxCapacity) || available < 0 || bytes > available)
			return kErrorUnavailable;
		std::vector<uint8_t> bits;
		try {
			bits.resize(size_t(bytes));
		} catch (const std::bad_alloc&) {
			return kErrorMemoryFull;
		}
		if (ioStream.GetData(bits.data(), bits.size()) != VE_OK)
			return kErrorUnavailable;
		VError err = ioSet.SetFromBits(bits.data(), sLONG(bitCount));
		if (err != VE_OK)
			return err == VE_DBQZ_MEMORY_FULL ? kErrorMemoryFull : kErrorUnavailable;
	} else if (size == kOldEmptyFileSize) {
		// Eight header bytes and 0 / 8 + 2 bits bytes make 10. The newer format has 16 bytes
		// before its content, so its files cannot have this size.
		ioSet.ClearAll();
	} else {
		uLONG magic = 0;
		// Taken as raw bytes, which the swap setting does not touch. On a little-endian machine
		// the bytes 37 30 7A 51 give the magic itself, and the opposite order gives its swapped
		// value, which turns swapping on for all that follows.
		if (ioStream.GetData(&magic, sizeof(magic)) != VE_OK)
			return kErrorUnavailable;
		if (magic == kSetFileMagic)
			ioStream.SetNeedSwap(false);
		else if (magic == SwapLong(kSetFileMagic))
			ioStream.SetNeedSwap(true);
		else
			return kErrorUnavailable;
		sWORD version = ioStream.GetWord();
		(void)ioStream.GetWord();
		if (ioStream.GetLastError() != VE_OK)
			return kErrorUnavailable;
		// Tested only after the byte order is settled: a version 1 read in the wrong order would
		// be 256.
		if (version != kSetFileVersion)
			return kErrorSetFileVersion;
		VError err = ioSet.ReadFromStream(ioStream);
		if (err != VE_OK)
			return err == VE_DBQZ_MEMORY_FULL ? kErrorMemoryFull : kErrorUnavailable;
	}
	if (outCurrentRecord)
		*outCurrentRecord = current;
	return 0;
}

sWORD WriteSetFile(VDBLanguageContext* inContext, const VString& inSetName, const VFilePath& inPath)
{
	VRefPtr<VNamedSet> set(GetNamedSet(inContext, inSetName), false);
	if (!set)
		return kErrorNoSuchSet;
	VFilePath folderPath;
	if (!inPath.IsFile() || !inPath.GetParent(folderPath) || !VRefPtr<VFolder>(new VFolder(folderPath), false)->Exists())
		return kErrorFolderNotFound;
	// The file system's own errors are answered as codes, not raised on the task.
	StErrorContextInstaller quiet(false);
	VError err = VE_OK;
	VRefPtr<CDBQzSet> content(set->CloneEngineSet(&err), false);
	if (!content)
		return kErrorMemoryFull;
	// A temporary of our own beside the target: never a file or link someone else made.
	VString name;
	// For a target "Clients" the temporary is named like ".Clients.tmp412-0".
	inPath.GetFileName(name);
	VRefPtr<VFile> temporary;
	for (int attempt = 0; attempt < 100 && !temporary; ++attempt) {
		VString temporaryName(".");
		temporaryName += name;
		temporaryName += VString((".tmp" + std::to_string(::getpid()) + "-" + std::to_string(sTemporaryCounter.fetch_add(1))).c_str());
		VRefPtr<VFile> candidate(new VFile(VFilePath(folderPath).ToSubFile(temporaryName)), false);
		// A name that cannot be created leaves temporary empty, and the next round tries the next
		// number, up to 100 times.
		if (candidate->Create(FCR_Default) == VE_OK)
			temporary = candidate;
	}
	if (!temporary)
		return kErrorFileNotMade;
	{
		// The block ends the stream's life before the file is moved or deleted.
		VFileStream stream(temporary.Get(), FO_Overwrite);
		err = stream.OpenWriting();
		if (err == VE_OK)
			err = WriteSetFileContent(stream, *content, set->GetCurrentRecord());
		// Closed after a failed write too, but the first error is the one kept.
		VError closed = stream.IsWriting() ? stream.CloseWriting(true) : VE_OK;
		if (err == VE_OK)
			err = closed;
	}
	// The temporary is in the target's own folder, so the move does not cross volumes.
	if (err == VE_OK)
		err = temporary->Move(inPath, nullptr, FCP_Overwrite);
	if (err != VE_OK) {
		(void)temporary->Delete();
		return kErrorUnavailable;
	}
	return 0;
}

sWORD ReadSetFile(VDBLanguageContext* inContext, const VString& inSetName, sWORD inTable, const VFilePath& inPath)
{
	CDBQzTable* table = GetProxyEngineTable(GetTableProxy(inTable));
	// The table is tested before the path, so an unknown table answers -108 even when the file is
	// missing too.
	if (!table)
		return kErrorMemoryFull; // no engine set can be had
	StErrorContextInstaller quiet(false);
	VRefPtr<VFile> file(new VFile(inPath), false);
	if (!inPath.IsFile() || !file->Exists())
		return kErrorFileNotFound;
	VRefPtr<CDBQzSet> set(table->NewSet(), false);
	if (!set)
		return kErrorMemoryFull;
	sLONG current = -1;
	VFileStream stream(file.Get());
	if (stream.OpenReading() != VE_OK)
		return kErrorFileNotFound;
	sWORD code = ReadSetFileContent(stream, *set, &current);
	(void)stream.CloseReading();
	if (code != 0)
		return code;
	return StoreNamedSet(inContext, inSetName, inTable, set.Get(), current, -1);
}
