/*
 * Writes and reads a record file made of a header that lists the items, then records that carry
 * their own length. For writing, WriteHeader chooses how names are stored and WriteRecord
 * serializes one row of the export items. For reading, OpenInput must come first, because Analyze
 * parses names by the version it found; Analyze in turn sets the byte order and record count that
 * ReadRecord relies on.
 */
#include "importexport/engine/_Qz_IE.h"

#include "platform/base/VPtrStream.h"
#include "runtime/memory/MemHandles.h"
#include "values/HandleStream.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValueBinary.h"

#include <cstring>

using namespace ulmo;

namespace {

constexpr char kMagic[] = "QzIE";
constexpr uLONG kVersionCode = 0x00110000;
constexpr uLONG kVersion8Bit = 0x00010001;
constexpr uLONG kVersionStrings = 0x00010002;

// Most significant byte first: 0x0102 in 2 bytes gives 01 02, whatever the machine's own order.
void PutBig(std::string& ioBytes, uLONG inValue, int inSize)
{
	for (int i = inSize - 1; i >= 0; --i)
		ioBytes.push_back(char((inValue >> (8 * i)) & 0xFF));
}

uLONG GetBig(const uBYTE* inBytes, int inSize)
{
	uLONG value = 0;
	for (int i = 0; i < inSize; ++i)
		value = (value << 8) | inBytes[i];
	return value;
}

// The name as an 8-bit Mac string when it goes there and back unchanged in 127 characters.
bool GetMacName(const VString& inName, std::string& outBytes)
{
	// The limit lets the length fit the single byte that WriteHeader puts before the name.
	if (inName.GetLength() > 127 || !VTextConverters::ConvertFromString(inName.GetCPointer(), inName.GetLength(), VTC_MacOSAnsi, outBytes))
		return false;
	VString back;
	(void)VTextConverters::ConvertToString(outBytes.data(), outBytes.size(), VTC_MacOSAnsi, back);
	return back == inName && outBytes.find('\0') == std::string::npos;
}

} // namespace

bool _Qz_IE::WriteHeader()
{
	IE_FieldList& items = fSettings->GetExportItems();
	// One version covers the whole header, so a single name that fails the Mac form switches all
	// the names to toolkit strings.
	fVersion = kVersion8Bit;
	std::string name;
	for (auto& item : items) {
		if (!GetMacName(item->GetTitle(), name))
			fVersion = kVersionStrings;
	}
	std::string bytes(kMagic);
	PutBig(bytes, kVersionCode, 4);
	PutBig(bytes, fVersion, 4);
	// The values are written in the machine's order, and this byte records it: 1 for
	// little-endian, 0 for big-endian. It opens the 8-byte group (order, a zero, record count,
	// item count) that Analyze reads at offset 12.
	bytes.push_back(char(std::endian::native == std::endian::little ? 1 : 0));
	bytes.push_back('\0');
	PutBig(bytes, uLONG(std::abs(fRecordCount)), 4);
	PutBig(bytes, uLONG(items.size()), 2);
	for (auto& item : items) {
		if (fVersion == kVersion8Bit) {
			(void)GetMacName(item->GetTitle(), name);
			bytes.push_back(char(name.size()));
			bytes += name;
		} else {
			VPtrStream stream;
			if (stream.OpenWriting() != VE_OK || item->GetTitle().WriteToStream(&stream) != VE_OK || stream.CloseWriting() != VE_OK)
				return false;
			bytes.append(static_cast<const char*>(stream.GetDataPtr()), stream.GetDataSize());
		}
		PutBig(bytes, uLONG(uWORD(item->GetKind())), 2);
	}
	return WriteBytes(bytes.data(), bytes.size());
}

bool _Qz_IE::WriteRecord(sLONG inRow)
{
	CBufferTemp buffer(false, true);
	for (auto& item : fSettings->GetExportItems()) {
		// The cell starts undefined and is written even for a null or absent element, because
		// ReadRecord expects one value per item and would otherwise take the next column's.
		LanguageValue cell;
		cell.fKind = lkUndefined;
		cell.fMode = 0;
		const VValueSingle* value = item->GetElement(size_t(inRow));
		if (value && !value->IsNull())
			(void)SetLanguageValueFromVValue(*value, cell);
		// The result is kept aside so that the cell is cleared on failure too.
		int16_t result = WriteValueToBlob(buffer.Stream(), cell, fContext);
		ClearLanguageValue(cell);
		if (result != kBlobOK)
			return false;
	}
	std::string length;
	PutBig(length, uLONG(GetHandleStreamLength(buffer.Stream())), 4);
	// The stream's data is locked while it is written, and ok is held until the unlock so that
	// both outcomes reach it.
	uBYTE* data = LockHandleStreamData(buffer.Stream());
	bool ok = WriteBytes(length.data(), 4) && WriteBytes(data, size_t(GetHandleStreamLength(buffer.Stream())));
	UnlockHandleStreamData(buffer.Stream());
	return ok;
}

sLONG _Qz_IE::OpenInput()
{
	if (!OpenInputStream())
		return -1;
	(void)SetStreamPos(0);
	uBYTE header[12];
	// The signature is bytes 0 to 3 and the format version bytes 8 to 11; the writer's version
	// code between them is not checked.
	if (ReadRaw(header, sizeof(header)) == sizeof(header) && std::memcmp(header, kMagic, 4) == 0) {
		uLONG version = GetBig(header + 8, 4);
		if (version == kVersion8Bit || version == kVersionStrings) {
			fVersion = version;
			fBlockStart = kIENoBlock;
			fCurrentRecord = 0;
			return kIEOK;
		}
	}
	(void)SetStreamPos(0);
	return -1;
}

sLONG _Qz_IE::Analyze()
{
	(void)IE::Analyze();
	fSettings->FreeImportItems();
	(void)SetStreamPos(12);
	uBYTE fixed[8];
	if (ReadRaw(fixed, sizeof(fixed)) != sizeof(fixed))
		return kIEEndOfData;
	// Values are swapped when the file's order differs from the machine's. A file marked 1 read on
	// a little-endian machine needs no swap; one marked 0 does.
	fSwap = fixed[0] == 0 ? std::endian::native == std::endian::little : std::endian::native == std::endian::big;
	sLONG8 count = sLONG8(GetBig(fixed + 2, 4));
	size_t items = GetBig(fixed + 6, 2);
	for (size_t i = 0; i < items; ++i) {
		VString name;
		if (fVersion == kVersion8Bit) {
			int length = ReadByte();
			// EOF is negative, so the length is raised to 0 before it becomes a size.
			std::string bytes(size_t(std::max(0, length)), '\0');
			if (length == EOF || ReadRaw(bytes.data(), bytes.size()) != bytes.size())
				return kIEEndOfData;
			(void)VTextConverters::ConvertToString(bytes.data(), bytes.size(), VTC_MacOSAnsi, name);
		} else {
			// The toolkit string: read from what the file still holds.
			sLONG8 at = GetStreamPos();
			// The string's size is not known beforehand, so up to 1 MB is read ahead. The file is
			// then put back to just after the bytes the stream used, where the kind begins.
			std::string rest(size_t(std::clamp<sLONG8>(fFileSize - at, 0, 1 << 20)), '\0');
			rest.resize(ReadRaw(rest.data(), rest.size()));
			VPtrStream stream(rest.data(), rest.size());
			if (stream.OpenReading() != VE_OK || name.ReadFromStream(&stream) != VE_OK)
				return kIEEndOfData;
			(void)SetStreamPos(at + stream.GetPos());
			(void)stream.CloseReading();
		}
		uBYTE kind[2];
		if (ReadRaw(kind, 2) != 2)
			return kIEEndOfData;
		fSettings->AddImportItem(sWORD(kind[1]), name, 0);
	}
	fDataStart = GetStreamPos();
	// Each record takes at least its 4-byte length: a count past that is not believed.
	fRecordCount = sLONG(std::min<sLONG8>(count, (fFileSize - fDataStart) / 4));
	return kIEOK;
}

bool _Qz_IE::ReadRecordData(std::string& outData)
{
	uBYTE length[4];
	if (ReadRaw(length, 4) != 4)
		return false;
	size_t size = GetBig(length, 4);
	// The length is compared with what remains before memory is taken for it. A length of 0 also
	// ends the reading.
	if (size == 0 || sLONG8(size) > fFileSize - GetStreamPos())
		return false;
	outData.resize(size);
	return ReadRaw(outData.data(), size) == size;
}

// Records vary in length, so skipping one reads its data and drops it; no import item is touched.
sLONG _Qz_IE::SkipRecord()
{
	std::string data;
	if (fCurrentRecord >= fRecordCount || !ReadRecordData(data))
		return kIEEndOfData;
	++fCurrentRecord;
	return kIEOK;
}

sLONG _Qz_IE::ReadRecord()
{
	std::string data;
	if (fCurrentRecord >= fRecordCount || !ReadRecordData(data)) {
		// The count drops to the records really read, so later calls stop at once.
		fRecordCount = fCurrentRecord;
		return kIEEndOfData;
	}
	MemHandle handle = NewMemHandle(int32_t(data.size()));
	if (!handle)
		return kIEEndOfData;
	std::memcpy(*handle, data.data(), data.size());
	HandleStream stream;
	InitInputHandleStreamWithLength(stream, fSwap, handle, int32_t(data.size()));
	IE_FieldList& items = fSettings->GetImportItems();
	// Rows are relative to the current block: record 250 in a block that starts at 200 goes to row
	// 50.
	size_t row = size_t(fCurrentRecord - fBlockStart);
	bool damaged = false;
	for (auto& item : items) {
		LanguageValue cell;
		cell.fKind = lkUndefined;
		cell.fMode = 0;
		if (ReadValueFromBlob(stream, cell, fContext) != kBlobOK) {
			ClearLanguageValue(cell);
			damaged = true;
			break;
		}
		std::unique_ptr<VValueSingle> value(NewValueOfIEKind(item->GetKind()));
		// This is the reverse of WriteRecord, which writes a null as an undefined value.
		if (cell.fKind == lkUndefined)
			value->SetNull(true);
		else if (CopyLanguageValueIntoVValue(cell, *value) != 0) {
			// A value of another kind than its column says (a column written as alpha from a
			// settings item of no kind): kept in its own kind.
			VValueSingle* own = nullptr;
			if (MakeVValueFromLanguageValue(cell, &own) == 0 && own)
				value.reset(own);
			else
				value->SetNull(true);
		}
		item->StoreValue(row, *value);
		ClearLanguageValue(cell);
	}
	DisposeHandleStream(stream);
	// The loop leaves by break rather than return so that the stream is disposed of first. The
	// damaged record is not counted, though columns before the damage were already stored in its
	// row.
	if (damaged) {
		fRecordCount = fCurrentRecord;
		return kIEEndOfData;
	}
	++fCurrentRecord;
	return kIEOK;
}
