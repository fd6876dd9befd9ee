/*
 * Keeps pictures loaded from files in a map by key and reloads one when its source has changed. A
 * lookup compares the block's stamp, taken from the file's time and size, with a fresh one, and
 * the block's parent stamp with the cache's own. The two caches at the end supply the loading and
 * the source stamp: one takes the key's name as a path, the other looks it up in a folder and its
 * localized subfolders. Blocks are reference-counted, so one a caller has retained outlives its
 * removal from the map.
 */
#include "platform/paint/VPictureProxyCache.h"

#include "platform/base/VFolder.h"
#include "platform/base/VIntlMgr.h"
#include "platform/base/VSystem.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPictureCodec.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

namespace ulmo {

namespace fs = std::filesystem;

VPictureCacheBlock::VPictureCacheBlock(const VPicture& inPicture, uLONG8 inStamp, uLONG8 inParentStamp)
	: fPicture(inPicture)
	, fStamp(inStamp)
	, fParentStamp(inParentStamp)
{
	Touch();
}

void VPictureCacheBlock::SetPicture(const VPicture& inPicture, uLONG8 inStamp, uLONG8 inParentStamp)
{
	fPicture = inPicture;
	fStamp = inStamp;
	fParentStamp = inParentStamp;
	Touch();
}

void VPictureCacheBlock::Touch()
{
	fLastAccess = VSystem::GetTickCount();
}

bool IsVPictureUsed(const VPicture& inPicture)
{
	const VPictureData* data = inPicture.GetData();
	// The picture holds one reference itself, so a count above 1 means that someone else shares
	// the data.
	return data != nullptr && data->GetRefCount() > 1;
}

bool VPictureCacheKey::operator<(const VPictureCacheKey& inOther) const
{
	// The number decides first and the name only breaks ties, which gives the map one consistent
	// order.
	if (fNumber != inOther.fNumber)
		return fNumber < inOther.fNumber;
	return fName.CompareToStringRaw(inOther.fName) == CR_SMALLER;
}

VPictureProxyCache::VPictureProxyCache(sWORD inKind)
	: fKind(inKind)
{}

VPictureProxyCache::~VPictureProxyCache() = default;

VPictureCacheBlock* VPictureProxyCache::FindBlock(const VPictureCacheKey& inKey) const
{
	auto found = fEntries.find(inKey);
	// The pointer is borrowed from the map; a caller who keeps it past a change to the map must
	// retain it.
	return found == fEntries.end() ? nullptr : found->second.Get();
}

// Answers the block with a reference added, which the caller must release, or null. Without
// permission to load, it gives whatever is held, neither checked for changes nor touched.
VPictureCacheBlock* VPictureProxyCache::RetainAndUpdateCacheBlock(const VPictureCacheKey& inKey, bool inLoadAllowed)
{
	VPictureCacheBlock* block = FindBlock(inKey);
	if (!inLoadAllowed) {
		if (block)
			block->Retain();
		return block;
	}
	if (block && !IsEntryChanged(inKey)) {
		block->Touch();
		block->Retain();
		return block;
	}
	VPicture picture;
	uLONG8 stamp = 0;
	if (!LoadPicture(inKey, picture, stamp)) {
		// A source that no longer loads takes its old block out of the map, so an outdated picture
		// is not served.
		fEntries.erase(inKey);
		return nullptr;
	}
	if (block) {
		// Updated in place, so those who already hold this block see the new picture too.
		block->SetPicture(picture, stamp, fParentStamp);
	} else {
		block = new VPictureCacheBlock(picture, stamp, fParentStamp);
		// Passing false lets the map take over the new block's first reference; the Retain below
		// adds the caller's own.
		fEntries[inKey] = VRefPtr<VPictureCacheBlock>(block, false);
	}
	block->Retain();
	return block;
}

bool VPictureProxyCache::GetStamp(const VPictureCacheKey& inKey, uLONG8& outStamp) const
{
	const VPictureCacheBlock* block = FindBlock(inKey);
	if (!block)
		return false;
	outStamp = block->GetStamp();
	return true;
}

bool VPictureProxyCache::IsEntryChanged(const VPictureCacheKey& inKey) const
{
	const VPictureCacheBlock* block = FindBlock(inKey);
	// A differing parent stamp makes an entry stale without its source being looked at, so
	// changing fParentStamp outdates all blocks at once.
	if (!block || block->GetParentStamp() != fParentStamp)
		return true;
	uLONG8 source = 0;
	// A source that can give no stamp counts as unchanged.
	return GetSourceStamp(inKey, source) && source != block->GetStamp();
}

// Brings the caller's picture and stamp up to date and tells whether the picture changed. When
// nothing can be loaded both are reset, and that counts as a change only if there was a picture
// before.
bool VPictureProxyCache::Synchronize(const VPictureCacheKey& inKey, VPicture& ioPicture, uLONG8& ioStamp)
{
	// The false takes over the reference already added, which is released at the end of the
	// function.
	VRefPtr<VPictureCacheBlock> block(RetainAndUpdateCacheBlock(inKey, true), false);
	const bool wasEmpty = ioPicture.IsEmpty();
	if (!block) {
		ioPicture = VPicture();
		ioStamp = 0;
		return !wasEmpty;
	}
	// Equal stamps are not enough: the caller's picture must also share the block's data, or it is
	// replaced.
	if (block->GetStamp() == ioStamp && !wasEmpty && ioPicture.HasSameData(block->GetPicture()))
		return false;
	ioPicture = block->GetPicture();
	ioStamp = block->GetStamp();
	return !(wasEmpty && ioPicture.IsEmpty());
}

void VPictureProxyCache::RemoveEntry(const VPictureCacheKey& inKey)
{
	fEntries.erase(inKey);
}

void VPictureProxyCache::RemoveAllEntries()
{
	fEntries.clear();
}

// Drops blocks whose picture nobody else shares once they have gone untouched for kWashDelay.
// Forcing skips the wait but still spares pictures in use.
void VPictureProxyCache::AutoWash(bool inForce)
{
	const uLONG now = VSystem::GetTickCount();
	for (auto entry = fEntries.begin(); entry != fEntries.end();) {
		const VPictureCacheBlock* block = entry->second.Get();
		bool keep = false;
		if (block != nullptr) {
			if (IsVPictureUsed(block->GetPicture()))
				keep = true;
			else if (!inForce && uLONG(now - block->GetLastAccess()) < kWashDelay)
				keep = true;
		}
		entry = keep ? std::next(entry) : fEntries.erase(entry);
	}
}

namespace {

bool StatPictureFile(const fs::path& inPath, uLONG8& outStamp, uintmax_t& outSize)
{
	std::error_code ec;
	if (!fs::is_regular_file(inPath, ec))
		return false;
	outSize = fs::file_size(inPath, ec);
	if (ec)
		return false;
	const auto time = fs::last_write_time(inPath, ec);
	if (ec)
		return false;
	const uLONG8 ticks = uLONG8(time.time_since_epoch().count());
	// Mixing in the size catches a file replaced by one with the same time. The multiplier is odd,
	// so different sizes give different products.
	outStamp = ticks ^ (uLONG8(outSize) * 0x9E3779B97F4A7C15ull);
	// 0 is kept to mean a missing file, so a real stamp never takes that value.
	if (outStamp == 0)
		outStamp = 1;
	return true;
}

fs::path NativePath(const VString& inPosixPath)
{
	return fs::path(inPosixPath.ToUTF8());
}

// A relative name that stays inside its folder: no absolute path, no ".." step, no empty name.
bool IsNameInsideFolder(const VString& inName)
{
	const std::string name = inName.ToUTF8();
	if (name.empty() || name.front() == '/' || name.find('\0') != std::string::npos)
		return false;
	// Any ".." step is refused, even where the path would end up inside again: "icons/save.png"
	// passes, "a/../save.png" does not.
	for (const auto& step : fs::path(name))
		if (step == "..")
			return false;
	return true;
}

} // namespace

bool GetPictureFileStamp(const VString& inPosixPath, uLONG8& outStamp)
{
	uintmax_t size = 0;
	return StatPictureFile(NativePath(inPosixPath), outStamp, size);
}

bool ReadPictureFile(const VString& inPosixPath, VPicture& outPicture, uLONG8& outStamp, sLONG8 inMaxBytes)
{
	const fs::path path = NativePath(inPosixPath);
	uintmax_t size = 0;
	// The stamp is taken before the bytes are read, so a file rewritten meanwhile shows a
	// different stamp at the next check. It may be set even when the read then fails; outPicture
	// is not.
	if (!StatPictureFile(path, outStamp, size) || size == 0 || size > uintmax_t(inMaxBytes))
		return false;
	std::ifstream in(path, std::ios::binary);
	std::vector<uBYTE> bytes(size);
	if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size)))
		return false;
	// A Mac picture file opens with 512 bytes of its own before the picture, and holds more than
	// the 20 bytes after them that its header takes.
	constexpr size_t kPictFileHeader = 512, kPictFileLeast = 533;
	size_t start = 0;
	// Both uses of min keep a short file in bounds: for 300 bytes the offset is 300 and the count
	// 0.
	const VPictureCodec* afterHeader = VPictureCodecFactory::RetainDecoder(bytes.data() + std::min(bytes.size(), kPictFileHeader), bytes.size() - std::min(bytes.size(), kPictFileHeader));
	// The header is skipped only if the whole file is not recognised by itself and what follows
	// belongs to the "pict" codec, so other formats are read from their first byte.
	if (bytes.size() >= kPictFileLeast && !VPictureCodecFactory::RetainDecoder(bytes.data(), bytes.size()) && afterHeader && afterHeader == VPictureCodecFactory::RetainDecoderForExtension("pict"))
		start = kPictFileHeader;
	VPicture picture;
	picture.EncapsulateBlob(bytes.data() + start, bytes.size() - start);
	// Data no codec reads is no picture file; our own format may hold a composed picture.
	if (picture.IsEmpty() || (picture.GetData() && !picture.GetData()->GetCodec()))
		return false;
	outPicture = picture;
	return true;
}

VPictureProxyFileCache::VPictureProxyFileCache()
	: VPictureProxyCache(2)
{}

bool VPictureProxyFileCache::LoadPicture(const VPictureCacheKey& inKey, VPicture& outPicture, uLONG8& outStamp)
{
	return ReadPictureFile(inKey.fName, outPicture, outStamp);
}

bool VPictureProxyFileCache::GetSourceStamp(const VPictureCacheKey& inKey, uLONG8& outStamp) const
{
	if (!GetPictureFileStamp(inKey.fName, outStamp))
		outStamp = 0; // gone: differs from any block's stamp
	return true;
}

VPictureProxyCache_LocalizedFolder::VPictureProxyCache_LocalizedFolder(const VFolder& inFolder, sLONG inDialect)
	: VPictureProxyCache(1)
	, fDialect(inDialect)
{
	inFolder.GetPath().GetPosixPath(fFolderPath);
	if (!fFolderPath.EndsWith(VString("/")))
		fFolderPath.AppendCString("/");
}

// Tries the localized subfolders in the order given, then the folder itself, so a localized file
// wins over the common one. A dialect of -2 goes straight to the folder. outPosixPath is written
// only when a file is found.
bool VPictureProxyCache_LocalizedFolder::ResolveName(const VString& inName, VString& outPosixPath) const
{
	if (!IsNameInsideFolder(inName))
		return false;
	std::error_code ec;
	const fs::path folder = NativePath(fFolderPath);
	const fs::path relative(inName.ToUTF8());
	if (fDialect != -2) {
		std::vector<VString> names;
		VIntlMgr::GetLocalizationFolderNames(DialectCode(fDialect), names);
		for (const VString& lproj : names) {
			const fs::path candidate = folder / lproj.ToUTF8() / relative;
			if (fs::is_regular_file(candidate, ec)) {
				outPosixPath.FromUTF8(candidate.string());
				return true;
			}
		}
	}
	const fs::path candidate = folder / relative;
	if (!fs::is_regular_file(candidate, ec))
		return false;
	outPosixPath.FromUTF8(candidate.string());
	return true;
}

bool VPictureProxyCache_LocalizedFolder::LoadPicture(const VPictureCacheKey& inKey, VPicture& outPicture, uLONG8& outStamp)
{
	VString path;
	return ResolveName(inKey.fName, path) && ReadPictureFile(path, outPicture, outStamp);
}

bool VPictureProxyCache_LocalizedFolder::GetSourceStamp(const VPictureCacheKey& inKey, uLONG8& outStamp) const
{
	VString path;
	// The name is resolved anew at each check, so a localized file added later is noticed through
	// its own stamp.
	if (!ResolveName(inKey.fName, path) || !GetPictureFileStamp(path, outStamp))
		outStamp = 0;
	return true;
}

} // namespace ulmo
