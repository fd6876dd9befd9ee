/*
 * Converts Mac text to and from Unicode with a 256-entry byte substitution on the Mac side, and
 * keeps the import and export tables for it. The tables hang on the language context or, without
 * one, sit in a static pair behind a mutex. The getters hand out copies and a converter keeps its
 * own, so setting a table later does not change converters already made.
 */
#include "importexport/engine/VFilteredConverters.h"

#include "language/context/VDBLanguageContext.h"

#include <memory>
#include <mutex>
#include <new>
#include <vector>

using namespace ulmo;

namespace {

struct FilterTables : IContextAttachment {
	VCharFilterTable fImport = MakeIdentityFilterTable();
	VCharFilterTable fExport = MakeIdentityFilterTable();
};

// The tables of work outside any process (the tools).
std::mutex sOutsideMutex;
FilterTables sOutside;

// The process's tables, made at their first use; the slot holds nothing else.
FilterTables& TablesOf(VDBLanguageContext& inContext)
{
	auto* tables = static_cast<FilterTables*>(inContext.GetImportExportSlot());
	if (!tables) {
		auto made = std::make_unique<FilterTables>();
		// The pointer is taken before the move, which leaves made empty.
		tables = made.get();
		inContext.SetImportExportSlot(std::move(made));
	}
	return *tables;
}

// The plain auto return type yields a value, not a reference: a getter's table is copied while the
// lock is still held. Work with a context takes no lock here.
template <typename Body>
auto WithTables(VDBLanguageContext* inContext, Body&& inBody)
{
	if (inContext)
		return inBody(TablesOf(*inContext));
	std::lock_guard lock(sOutsideMutex);
	return inBody(sOutside);
}

} // namespace

VCharFilterTable MakeIdentityFilterTable()
{
	VCharFilterTable table;
	for (size_t i = 0; i < table.size(); ++i)
		table[i] = uBYTE(i);
	return table;
}

VCharFilterTable GetImportFilterTable(VDBLanguageContext* inContext)
{
	return WithTables(inContext, [](FilterTables& inTables) { return inTables.fImport; });
}

VCharFilterTable GetExportFilterTable(VDBLanguageContext* inContext)
{
	return WithTables(inContext, [](FilterTables& inTables) { return inTables.fExport; });
}

void SetImportFilterTable(VDBLanguageContext* inContext, const VCharFilterTable& inTable)
{
	WithTables(inContext, [&](FilterTables& ioTables) { ioTables.fImport = inTable; });
}

void SetExportFilterTable(VDBLanguageContext* inContext, const VCharFilterTable& inTable)
{
	WithTables(inContext, [&](FilterTables& ioTables) { ioTables.fExport = inTable; });
}

VFilteredToUnicodeConverter::VFilteredToUnicodeConverter(const VCharFilterTable& inTable, VUniToMacConverter* inConverter, bool inWindows)
	: VToUnicodeConverter(VTC_MacOSAnsi)
	, fTable(inTable)
	, fConverter(inConverter)
	, fWindows(inWindows)
{
}

bool VFilteredToUnicodeConverter::Convert(const void* inBytes, VSize inCount, VString& ioText, bool /*inFlush*/)
{
	// Empty input succeeds before the pointer checks, so a null buffer with a count of 0 is no
	// error.
	if (inCount == 0)
		return true;
	if (!inBytes || !fConverter)
		return false;
	// The caller's bytes are const, so the substitution goes into a scratch copy.
	std::vector<uBYTE> filtered;
	std::vector<UniChar> units;
	try {
		filtered.resize(inCount);
		units.resize(inCount);
	} catch (const std::bad_alloc&) {
		return false;
	}
	const uBYTE* source = static_cast<const uBYTE*>(inBytes);
	for (VSize i = 0; i < inCount; ++i)
		filtered[i] = fTable[source[i]];
	const uBYTE* from = filtered.data();
	// The conversion moves this pointer forward, and its distance from the start is the number of
	// units made. They are appended even when the conversion reports failure.
	UniChar* to = units.data();
	// One unit at most per byte: the destination always holds the whole source.
	bool done = fWindows ? ConvertMacCharsToUnicodeSecondary(fConverter.Get(), from, to, to + units.size(), int32_t(inCount))
						 : ConvertMacCharsToUnicode(fConverter.Get(), from, to, to + units.size(), int32_t(inCount));
	ioText.AppendUniChars(units.data(), VIndex(to - units.data()));
	return done;
}

VFilteredFromUnicodeConverter::VFilteredFromUnicodeConverter(const VCharFilterTable& inTable, VUniToMacConverter* inConverter, bool inWindows)
	: VFromUnicodeConverter(VTC_MacOSAnsi)
	, fTable(inTable)
	, fConverter(inConverter)
	, fWindows(inWindows)
{
}

VSize VFilteredFromUnicodeConverter::Convert(const UniChar* inChars, VIndex inCount, VIndex* outCharsConsumed, void* outBuffer, VSize inBufferSize)
{
	// Set before the checks, so that an early return reports nothing consumed.
	if (outCharsConsumed)
		*outCharsConsumed = 0;
	if (inCount <= 0 || !inChars || !outBuffer || inBufferSize == 0 || !fConverter)
		return 0;
	// The conversion advances both from and to; their distances from the start give the characters
	// consumed and the bytes made, which matters when the buffer fills before the text ends.
	const UniChar* from = inChars;
	uBYTE* start = static_cast<uBYTE*>(outBuffer);
	uBYTE* to = start;
	if (fWindows)
		(void)ConvertUnicodeToMacSecondary(fConverter.Get(), from, to, start + inBufferSize, int32_t(inCount));
	else
		(void)ConvertUnicodeToMac(fConverter.Get(), from, to, start + inBufferSize, int32_t(inCount));
	// The table is indexed by Mac bytes, so it is applied after the conversion, and just to the
	// bytes made.
	for (uBYTE* p = start; p < to; ++p)
		*p = fTable[*p];
	if (outCharsConsumed)
		*outCharsConsumed = VIndex(from - inChars);
	return VSize(to - start);
}

bool VFilteredFromUnicodeConverter::ConvertRealloc(const UniChar* inChars, VIndex inCount, std::string& ioBytes)
{
	if (inCount <= 0)
		return true;
	if (!inChars)
		return false;
	// New bytes go after those already there. With 10 bytes present and 3 characters to convert,
	// the string grows to 16; if 3 bytes are made, it is cut back to 13.
	size_t at = ioBytes.size();
	try {
		// Two bytes at most per unit (a two-byte script, or CR LF).
		ioBytes.resize(at + size_t(inCount) * 2);
	} catch (const std::bad_alloc&) {
		return false;
	}
	VIndex used = 0;
	VSize made = Convert(inChars, inCount, &used, ioBytes.data() + at, size_t(inCount) * 2);
	ioBytes.resize(at + made);
	// False when some characters were left over; the bytes made from the others stay in ioBytes.
	return used == inCount;
}
