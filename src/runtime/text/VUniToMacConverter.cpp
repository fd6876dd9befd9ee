/*
 * Loads tables that map between a Mac script's bytes and UTF-16, and runs conversions over them. A
 * table file is found by the script code in its header, checked, and kept as one block that the
 * four table pointers lead into; script 0 can do without a file, as its tables are generated in
 * the same format. GetConverterForScript caches converters, and the application's is picked from
 * the dialect at its first use. The conversion functions share two loops, one for each direction,
 * which move the caller's pointers and return false when the destination lacks room.
 */
#include "platform/base/VProcess.h"
#include "runtime/text/VUniToMacConverter.h"

#include "platform/base/VFileIterator.h"
#include "platform/base/VIntlMgr.h"
#include "platform/base/VTextConverters.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>

using namespace ulmo;

namespace {

constexpr uint32_t kMagicUCVT = 0x55435654; // 'UCVT'

// Table files are big-endian whatever the machine. The casts come before the shifts, as a high
// first byte shifted by 24 would overflow an int.
uint32_t ReadBE32(const uBYTE* p)
{
	return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

uint16_t ReadBE16(const uBYTE* p)
{
	return uint16_t((p[0] << 8) | p[1]);
}

void WriteBE32(std::vector<uBYTE>& out, size_t at, uint32_t v)
{
	out[at] = uBYTE(v >> 24);
	out[at + 1] = uBYTE(v >> 16);
	out[at + 2] = uBYTE(v >> 8);
	out[at + 3] = uBYTE(v);
}

// Body sizes after the 12-byte table header.
constexpr size_t kOneByteToUnicodeBody = 256 * 2;
constexpr size_t kOneByteFromUnicodeBody = 65536;
// 256 lead-byte flags, 256 bytes the lookups pass over, then a two-byte unit for each 16-bit code:
// 512 + 131072 = 131584 bytes.
constexpr size_t kTwoByteToUnicodeBody = 256 + 256 + 65536 * 2;
constexpr size_t kTwoByteFromUnicodeBody = 65536 * 2;

std::mutex sFolderMutex;
std::filesystem::path sTableFolder;

bool sNonRoman = false;
std::mutex sCacheMutex;
std::map<int32_t, VRefPtr<VUniToMacConverter>> sConverterCache;
// Not retained: a converter from the cache lives on there, but one given to
// SetApplicationConverter must be kept alive by whoever set it.
VUniToMacConverter* sApplicationConverter = nullptr;

// Reads at most inMax bytes and shrinks the vector to what came. A shorter file still gives true,
// so callers compare the size themselves.
bool ReadFile(const std::filesystem::path& inPath, std::vector<uBYTE>& outBytes, size_t inMax)
{
	std::ifstream in(inPath, std::ios::binary);
	if (!in)
		return false;
	outBytes.resize(inMax);
	in.read(reinterpret_cast<char*>(outBytes.data()), std::streamsize(inMax));
	outBytes.resize(size_t(in.gcount()));
	return true;
}

} // namespace

// The Roman tables in the table-file format, so the built-in set loads like any file.
std::vector<uBYTE> BuildRomanTableFile()
{
	const size_t toOffset = VConverterData::kHeaderSize;
	const size_t fromOffset = toOffset + VConverterData::kTableHeaderSize + kOneByteToUnicodeBody;
	std::vector<uBYTE> file(fromOffset + VConverterData::kTableHeaderSize + kOneByteFromUnicodeBody, 0);
	WriteBE32(file, 0, kMagicUCVT);
	WriteBE32(file, 8, 0);
	WriteBE32(file, 12, uint32_t(toOffset));
	WriteBE32(file, 16, uint32_t(fromOffset));
	// The secondary tables are the primary ones again, so the offsets repeat.
	WriteBE32(file, 20, uint32_t(toOffset));
	WriteBE32(file, 24, uint32_t(fromOffset));
	// The kind is a big-endian 16-bit value at byte 8 of the table header, so its low byte is at
	// 9. LoadFromBytes reads it from this second table.
	file[fromOffset + 9] = 1; // one-byte kind
	uBYTE* to = file.data() + toOffset + VConverterData::kTableHeaderSize;
	uBYTE* from = file.data() + fromOffset + VConverterData::kTableHeaderSize;
	// The characters come from the toolkit's Mac Roman converter, one byte at a time.
	VRefPtr<VToUnicodeConverter> roman = VTextConverters::RetainToUnicodeConverter(VTC_MacOSAnsi);
	if (!roman)
		return {};
	for (int b = 0; b < 256; ++b) {
		uBYTE byte = uBYTE(b);
		VString unit;
		roman->Convert(&byte, 1, unit, true);
		UniChar u = unit.GetLength() == 1 ? unit.GetUniChar(1) : UniChar('?');
		// For byte 0x8E, e acute or U+00E9, the first table gets 00 E9 at 0x11C and the second
		// gets 0x8E at 0xE9. Units that no byte reaches stay 0 there, which FromUnicode takes as
		// having no byte.
		to[2 * b] = uBYTE(u >> 8);
		to[2 * b + 1] = uBYTE(u);
		from[u] = uBYTE(b);
	}
	return file;
}

// --- VConverterData

void SetConverterTableFolder(const std::filesystem::path& inFolder)
{
	std::lock_guard lock(sFolderMutex);
	sTableFolder = inFolder;
}

// A folder that was set is used as it stands; otherwise it is Language Support under QZ_SHARE_DIR,
// or under the source share folder when that variable is unset or empty.
std::filesystem::path GetConverterTableFolder()
{
	std::lock_guard lock(sFolderMutex);
	if (!sTableFolder.empty())
		return sTableFolder;
	const char* share = std::getenv("QZ_SHARE_DIR");
	return std::filesystem::path(share && *share ? share : GetSourceShareFolder()) / "Language Support";
}

std::filesystem::path VConverterData::FindTableFile() const
{
	VRefPtr<VFolder> folder(new VFolder(VString(GetConverterTableFolder().string())), false);
	std::vector<std::filesystem::path> candidates;
	for (VFileIterator it(folder.Get(), FI_WANT_FILES | FI_RESOLVE_ALIASES); it.IsValid(); ++it) {
		VString fullPath;
		it->GetPath(fullPath);
		std::filesystem::path path(fullPath.ToUTF8());
		std::vector<uBYTE> header;
		if (!ReadFile(path, header, kHeaderSize) || header.size() < size_t(kHeaderSize))
			continue;
		if (ReadBE32(header.data()) == kMagicUCVT && int32_t(ReadBE32(header.data() + 8)) == fScriptCode)
			candidates.push_back(path);
	}
	if (candidates.empty())
		return {};
	// Directory order is not stable on Linux; name order stands for the iteration order.
	std::sort(candidates.begin(), candidates.end());
	std::filesystem::path chosen = candidates.front();
	// Without a break the last win_ name wins, and with no such name the first candidate stays: of
	// a, win_b and win_c, win_c is chosen.
	for (const auto& path : candidates)
		if (VString(path.filename().string()).BeginsWith("win_", true))
			chosen = path;
	return chosen;
}

bool VConverterData::Load()
{
	std::filesystem::path path = FindTableFile();
	// The built-in tables serve only when no file is found: a file that is there but cannot be
	// loaded fails the load, even for script 0.
	if (path.empty())
		return fScriptCode == 0 && LoadBuiltInRoman();
	std::error_code ec;
	auto size = std::filesystem::file_size(path, ec);
	if (ec || size > (64u << 20))
		return false;
	std::vector<uBYTE> bytes;
	if (!ReadFile(path, bytes, size_t(size)) || bytes.size() != size)
		return false;
	return LoadFromBytes(std::move(bytes));
}

bool VConverterData::LoadBuiltInRoman()
{
	return LoadFromBytes(BuildRomanTableFile());
}

bool VConverterData::LoadFromBytes(std::vector<uBYTE> inBytes)
{
	if (inBytes.size() < size_t(kHeaderSize) || ReadBE32(inBytes.data()) != kMagicUCVT)
		return false;
	uint32_t offsets[4];
	for (int i = 0; i < 4; ++i)
		offsets[i] = ReadBE32(inBytes.data() + 12 + 4 * i);
	const size_t size = inBytes.size();
	if (size_t(offsets[1]) + kTableHeaderSize > size)
		return false;
	uint16_t kind = ReadBE16(inBytes.data() + offsets[1] + 8);
	// Every table must lie whole inside the file: a short or corrupt file is refused.
	const bool oneByte = kind == 1;
	const size_t toBody = oneByte ? kOneByteToUnicodeBody : kTwoByteToUnicodeBody;
	const size_t fromBody = oneByte ? kOneByteFromUnicodeBody : kTwoByteFromUnicodeBody;
	const size_t needs[4] = { toBody, fromBody, toBody, fromBody };
	for (int i = 0; i < 4; ++i)
		if (size_t(offsets[i]) + kTableHeaderSize + needs[i] > size)
			return false;
	// Nothing in the object changes before all the checks have passed. The pointers below lead
	// into fBlock, which must not be resized or replaced while they are in use.
	fBlock = std::move(inBytes);
	fTableKind = kind;
	fPrimaryToUnicode = fBlock.data() + offsets[0];
	fPrimaryFromUnicode = fBlock.data() + offsets[1];
	fSecondaryToUnicode = fBlock.data() + offsets[2];
	fSecondaryFromUnicode = fBlock.data() + offsets[3];
	return true;
}

// --- VUniToMacConverter

VUniToMacConverter::VUniToMacConverter(VConverterData* inData)
	: fData(RetainRefCountable(inData))
{}

VUniToMacConverter::~VUniToMacConverter()
{
	fData->Release();
}

void VUniToMacConverter::GetTables(Tables& outTables) const
{
	outTables.fVersion = 1;
	outTables.fPrimaryToUnicode = fData->fPrimaryToUnicode;
	outTables.fPrimaryFromUnicode = fData->fPrimaryFromUnicode;
	outTables.fSecondaryFromUnicode = fData->fSecondaryFromUnicode;
	outTables.fSecondaryToUnicode = fData->fSecondaryToUnicode;
}

UniChar VUniToMacConverter::ToUnicode(const uBYTE* inTable, const uBYTE*& ioSource, const uBYTE* inEnd) const
{
	const uBYTE* body = inTable + VConverterData::kTableHeaderSize;
	uBYTE b = *ioSource++;
	if (!fData->IsTwoByte())
		return ReadBE16(body + 2 * b);
	if (b <= 0x7F)
		return b;
	size_t code = b;
	// A lead byte at the very end of the source is looked up alone: nothing past the end is read.
	if (body[b] != 0 && ioSource < inEnd)
		code = (size_t(b) << 8) | *ioSource++;
	// The entries start behind the first 512 bytes: lead 0x88 with trail 0x9F makes code 0x889F,
	// read at 512 + 2 × 34975 = 70462.
	return ReadBE16(body + 512 + 2 * code);
}

int VUniToMacConverter::FromUnicode(const uBYTE* inTable, UniChar inUnit, uBYTE outBytes[2]) const
{
	const uBYTE* body = inTable + VConverterData::kTableHeaderSize;
	if (!fData->IsTwoByte()) {
		uBYTE b = body[inUnit];
		// Zero marks a unit with no byte and becomes a question mark, except for unit 0, which
		// stays itself.
		outBytes[0] = (b == 0 && inUnit != 0) ? uBYTE('?') : b;
		return 1;
	}
	if (inUnit <= 0x7F) {
		outBytes[0] = uBYTE(inUnit);
		return 1;
	}
	uint16_t v = ReadBE16(body + 2 * size_t(inUnit));
	if (v <= 0xFF) {
		outBytes[0] = v == 0 ? uBYTE('?') : uBYTE(v);
		return 1;
	}
	outBytes[0] = uBYTE(v >> 8);
	outBytes[1] = uBYTE(v);
	return 2;
}

// --- Script codes and the application's converter

int32_t GetScriptCodeForDialect(uint16_t inDialect)
{
	// The low ten bits are the primary language and the rest the sublanguage: 0x0804 splits into 4
	// and 2 and gives 25, while 0x0404 splits into 4 and 1 and gives 2.
	uint16_t dialect = inDialect ? inDialect : VIntlMgr::GetDefaultMgr()->GetDialectCode();
	// Mac script codes by primary language of the dialect.
	switch (dialect & 0x3FF) {
		case 0x11: return 1; // Japanese
		case 0x04: return (dialect >> 10) == 2 || (dialect >> 10) == 4 ? 25 : 2; // Chinese: simplified or traditional
		case 0x12: return 3; // Korean
		case 0x01: return 4; // Arabic
		case 0x0D: return 5; // Hebrew
		case 0x08: return 6; // Greek
		case 0x19:
		case 0x02:
		case 0x22:
		case 0x23:
		case 0x1C: return 7; // Cyrillic
		case 0x1E: return 21; // Thai
		case 0x05:
		case 0x0E:
		case 0x15:
		case 0x1B:
		case 0x24: return 29; // Central European
		default: return 0;
	}
}

VUniToMacConverter* NewUniToMacConverter(int32_t inScriptCode)
{
	auto* data = new VConverterData(inScriptCode);
	VUniToMacConverter* converter = data->Load() ? new VUniToMacConverter(data) : nullptr;
	// The converter holds its own reference to the data; after a failed load this release frees
	// it.
	data->Release();
	return converter;
}

VUniToMacConverter* GetConverterForScript(int32_t inScriptCode)
{
	// Held through the load too, so that two callers asking for one script do not load it twice.
	// Nothing removes an entry, so the returned pointer stays good without a retain.
	std::lock_guard lock(sCacheMutex);
	auto found = sConverterCache.find(inScriptCode);
	if (found != sConverterCache.end())
		return found->second.Get();
	VUniToMacConverter* converter = NewUniToMacConverter(inScriptCode);
	if (!converter)
		return nullptr; // not kept: a later call tries again
	sConverterCache[inScriptCode] = VRefPtr<VUniToMacConverter>(converter, false);
	return converter;
}

void InitApplicationConverter()
{
	int32_t script = GetScriptCodeForDialect(0);
	// The flag follows the dialect's script even when its tables are missing and the Roman
	// converter steps in, so it alone does not tell that the converter is two-byte.
	if (script != 0)
		sNonRoman = true;
	VUniToMacConverter* converter = GetConverterForScript(script);
	// A script without tables falls back to Roman so that conversions always have a converter.
	sApplicationConverter = converter ? converter : GetConverterForScript(0);
}

void SetApplicationConverter(VUniToMacConverter* inConverter)
{
	// Null makes the next GetApplicationConverter pick one from the dialect again.
	sApplicationConverter = inConverter;
}

VUniToMacConverter* GetApplicationConverter()
{
	if (!sApplicationConverter)
		InitApplicationConverter();
	return sApplicationConverter;
}

bool IsNonRomanScript()
{
	return sNonRoman;
}

void SetNonRomanScript(bool inNonRoman)
{
	sNonRoman = inNonRoman;
}

// --- Conversion loops

namespace {

// When the destination is full, ioSource is left on the first byte not converted: 3 one-byte
// characters into 2 units give false with one byte to go.
bool ToUnicodeLoop(const VUniToMacConverter* inConverter, const uBYTE* inTable, const uBYTE*& ioSource, UniChar*& ioDest, UniChar* inDestEnd, int32_t inByteCount)
{
	const uBYTE* end = ioSource + (inByteCount > 0 ? inByteCount : 0);
	while (ioSource < end) {
		if (ioDest >= inDestEnd)
			return false;
		*ioDest++ = inConverter->ToUnicode(inTable, ioSource, end);
	}
	return true;
}

bool FromUnicodeLoop(const VUniToMacConverter* inConverter, const uBYTE* inTable, bool inCRLF, const UniChar*& ioSource, uBYTE*& ioDest, uBYTE* inDestEnd, int32_t inUnitCount)
{
	const UniChar* end = ioSource + (inUnitCount > 0 ? inUnitCount : 0);
	while (ioSource < end) {
		if (ioDest >= inDestEnd)
			return false;
		UniChar u = *ioSource;
		uBYTE bytes[2];
		int count;
		// Line and paragraph separators skip the tables and become a carriage return, with a line
		// feed after it in the secondary conversion.
		if (u == 0x2028 || u == 0x2029) {
			bytes[0] = 0x0D;
			bytes[1] = 0x0A;
			count = inCRLF ? 2 : 1;
		} else
			count = inConverter->FromUnicode(inTable, u, bytes);
		// A character is never split at the end of the destination.
		if (count > inDestEnd - ioDest)
			return false;
		for (int i = 0; i < count; ++i)
			*ioDest++ = bytes[i];
		// Moved only once the whole character is written, so after a false the source still points
		// at the unit that did not fit.
		++ioSource;
	}
	return true;
}

} // namespace

bool ConvertMacCharsToUnicode(const VUniToMacConverter* inConverter, const uBYTE*& ioSource, UniChar*& ioDest, UniChar* inDestEnd, int32_t inByteCount)
{
	return ToUnicodeLoop(inConverter, inConverter->GetData()->fPrimaryToUnicode, ioSource, ioDest, inDestEnd, inByteCount);
}

bool ConvertMacCharsToUnicodeSecondary(const VUniToMacConverter* inConverter, const uBYTE*& ioSource, UniChar*& ioDest, UniChar* inDestEnd, int32_t inByteCount)
{
	return ToUnicodeLoop(inConverter, inConverter->GetData()->fSecondaryToUnicode, ioSource, ioDest, inDestEnd, inByteCount);
}

bool ConvertUnicodeToMac(const VUniToMacConverter* inConverter, const UniChar*& ioSource, uBYTE*& ioDest, uBYTE* inDestEnd, int32_t inUnitCount)
{
	return FromUnicodeLoop(inConverter, inConverter->GetData()->fPrimaryFromUnicode, false, ioSource, ioDest, inDestEnd, inUnitCount);
}

bool ConvertUnicodeToMacSecondary(const VUniToMacConverter* inConverter, const UniChar*& ioSource, uBYTE*& ioDest, uBYTE* inDestEnd, int32_t inUnitCount)
{
	return FromUnicodeLoop(inConverter, inConverter->GetData()->fSecondaryFromUnicode, true, ioSource, ioDest, inDestEnd, inUnitCount);
}

// Looks up a byte with nothing after it. A result of 0 is not the zero byte's alone: a lead byte
// gives it too.
UniChar ConvertMacCharToUnicode(const VUniToMacConverter* inConverter, uBYTE inByte)
{
	const uBYTE* source = &inByte;
	UniChar unit = 0;
	UniChar* dest = &unit;
	if (inConverter->IsTwoByte() && inByte > 0x7F && inConverter->GetData()->fPrimaryToUnicode[VConverterData::kTableHeaderSize + inByte] != 0)
		return 0; // a lead byte needs its trail byte
	ConvertMacCharsToUnicode(inConverter, source, dest, dest + 1, 1);
	return unit;
}
