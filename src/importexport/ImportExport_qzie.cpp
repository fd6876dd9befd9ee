// The program's own record file (format 5): "QzIE", the writer's version code, the format
// version, the values' byte order, the record count and the items (name and value type), then
// each record as its length and its values in the language's binary value form. Header values
// and record lengths are big-endian; the values are written in this machine's order (byte 1).

#include "importexport/ImportExport.h"
#include "importexport/ImportExportRun.h"

#include "values/HandleStream.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValueBinary.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VPtrStream.h"
#include "platform/base/VValue.h"
#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/CDBQzSelection.h"
#include "platform/engine/CDBQzTable.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/memory/MemHandles.h"

#include <cstring>
#include <fstream>
#include <iterator>

using namespace ulmo;

namespace {

constexpr uLONG kVersionCode = 0x00110000; // the writer's version, not read back
constexpr uLONG kFormatVersion8Bit = 0x00010001; // item names as 8-bit strings
constexpr uLONG kFormatVersionStrings = 0x00010002; // item names as toolkit strings
// 4 bytes of magic, 4 of version code, 4 of format version, 2 of byte order, 4 of record count and
// 2 of item count make 20.
constexpr size_t kHeaderItemsOffset = 20;

// Shifting makes the result independent of the machine's own order: 0x00010002 in 4 bytes gives 00
// 01 00 02.
void PutBig(std::string& ioBytes, uLONG8 inValue, int inSize)
{
	for (int i = inSize - 1; i >= 0; --i)
		ioBytes.push_back(char((inValue >> (8 * i)) & 0xFF));
}

// Does no bounds check: the caller must know that inSize bytes exist at inAt. The cast to uBYTE
// keeps bytes of 0x80 and above from being sign-extended into the higher bits. Bytes 01 2C give
// 300.
uLONG8 GetBig(const std::string& inBytes, size_t inAt, int inSize)
{
	uLONG8 value = 0;
	for (int i = 0; i < inSize; ++i)
		value = (value << 8) | uBYTE(inBytes[inAt + size_t(i)]);
	return value;
}

// Names of plain ASCII up to 127 characters go as 8-bit strings; any other asks for the
// toolkit's strings for the whole file.
bool FitsEightBitNames(const std::vector<IEColumn>& inColumns)
{
	// One name with an accented letter is enough to switch the whole file, as the header has a
	// single format version for all items.
	for (const IEColumn& column : inColumns) {
		if (column.fName.GetLength() > 127)
			return false;
		for (VIndex i = 1; i <= column.fName.GetLength(); ++i) {
			UniChar c = column.fName.GetUniChar(i);
			if (c == 0 || c >= 128)
				return false;
		}
	}
	return true;
}

bool WriteToolkitString(const VString& inText, std::string& ioBytes)
{
	VPtrStream stream;
	// The stream is closed for writing before its data is taken below; a failure at any of the
	// three steps appends nothing.
	if (stream.OpenWriting() != VE_OK || inText.WriteToStream(&stream) != VE_OK || stream.CloseWriting() != VE_OK)
		return false;
	ioBytes.append(static_cast<const char*>(stream.GetDataPtr()), stream.GetDataSize());
	return true;
}

bool ReadToolkitString(const std::string& inBytes, size_t& ioAt, VString& outText)
{
	// The stream spans all the remaining bytes because the string's length is not known
	// beforehand; its final position tells how far ioAt moves.
	VPtrStream stream(inBytes.data() + ioAt, inBytes.size() - ioAt);
	if (stream.OpenReading() != VE_OK || outText.ReadFromStream(&stream) != VE_OK)
		return false;
	ioAt += size_t(stream.GetPos());
	return stream.CloseReading() == VE_OK;
}

// A record's values as language values: the field's toolkit value made a value cell.
bool WriteRecordValues(VDBLanguageContext* inContext, CDBQzRecord& inRecord, const std::vector<IEColumn>& inColumns, std::string& ioBytes, VError& outError)
{
	// One buffer collects all values of the record, since the length written in front of them is
	// known only at the end.
	CBufferTemp buffer(false, true);
	for (const IEColumn& column : inColumns) {
		ErrorOr<VValueSingle*> read = inRecord.GetFieldValue(column.fField);
		if (!read) {
			outError = read.GetError();
			return false;
		}
		VValueSingle* value = read.GetValue();
		LanguageValue cell;
		cell.fKind = lkUndefined;
		cell.fMode = 0;
		// A null field stays an undefined cell but is still written, so the values after it keep
		// their places; the import leaves the field of such a cell unset.
		if (value && !value->IsNull())
			(void)SetLanguageValueFromVValue(*value, cell);
		int16_t result = WriteValueToBlob(buffer.Stream(), cell, inContext);
		// Cleared before the result is tested, so the early return does not leave the cell's
		// content behind.
		ClearLanguageValue(cell);
		if (result != kBlobOK)
			return false;
	}
	// The data pointer is used only between the lock and the unlock; the bytes are copied out
	// before the buffer goes away.
	uBYTE* data = LockHandleStreamData(buffer.Stream());
	int32_t length = GetHandleStreamLength(buffer.Stream());
	PutBig(ioBytes, uLONG(length), 4);
	ioBytes.append(reinterpret_cast<const char*>(data), size_t(length));
	UnlockHandleStreamData(buffer.Stream());
	return true;
}

} // namespace

bool ExportOwnRecords(IERun& ioRun, const CDBQzSelection& inSelection, sLONG* outCount)
{
	*outCount = 0;
	// An existing file is emptied here, before any record is loaded.
	std::ofstream out(ioRun.fPath, std::ios::binary | std::ios::trunc);
	if (!out)
		return ReportIEFailure(ioRun.fContext, kErrorImportExportAccess, VString(ioRun.fPath.c_str()));
	bool eightBit = FitsEightBitNames(ioRun.fColumns);
	// The order and sizes of these fields are fixed: the import reads the format version at offset
	// 8, the byte order at 12, the record count at 14 and the item count at 18.
	std::string bytes(kIEOwnRecordsMagic);
	PutBig(bytes, kVersionCode, 4);
	PutBig(bytes, eightBit ? kFormatVersion8Bit : kFormatVersionStrings, 4);
	bytes.push_back(char(1)); // the values follow in this machine's (little-endian) order
	bytes.push_back(char(0));
	// Written before the records are walked, so it is the number expected; an export that stops
	// early marks its end with a zero length instead.
	PutBig(bytes, uLONG(inSelection.GetCount()), 4);
	PutBig(bytes, ioRun.fColumns.size(), 2);
	for (const IEColumn& column : ioRun.fColumns) {
		if (eightBit) {
			// These names are plain ASCII, so the UTF-8 size equals the character count and, at
			// 127 or less, fits the single length byte.
			std::string name = column.fName.ToUTF8();
			bytes.push_back(char(name.size()));
			bytes += name;
		} else if (!WriteToolkitString(column.fName, bytes)) {
			return ReportIEFailure(ioRun.fContext, kErrorImportExportAccess, VString(ioRun.fPath.c_str()));
		}
		PutBig(bytes, uLONG(column.fValueKind), 2);
	}
	CDBQzBaseContext* context = ioRun.fEngineContext;
	context->BeginReadPass();
	VError err = VE_OK;
	bool ok = true;
	for (sLONG number : inSelection.GetRecordNumbers()) {
		ErrorOr<VRefPtr<CDBQzRecord>> loaded = context->LoadWalkedRecord(&ioRun, ioRun.fEngineTable, number, false);
		err = loaded.GetError();
		VRefPtr<CDBQzRecord> record = loaded.ValueOr(nullptr);
		if (!record || !WriteRecordValues(ioRun.fContext, *record, ioRun.fColumns, bytes, err)) {
			// The records written stay; a zero length ends the file after the last one.
			PutBig(bytes, 0, 4);
			ok = false;
			break;
		}
		++*outCount;
		// Memory use stays bounded by writing out about every 1 MiB; the header leaves with the
		// first batch.
		if (bytes.size() >= (1 << 20)) {
			out.write(bytes.data(), std::streamsize(bytes.size()));
			bytes.clear();
		}
	}
	// The cursor is ended under the same key, the run's address, that LoadWalkedRecord was given,
	// and before the read pass closes.
	context->EndWalkCursor(&ioRun);
	context->EndReadPass();
	// Writes what is left since the last batch, which for a small export is the whole file, header
	// included.
	out.write(bytes.data(), std::streamsize(bytes.size()));
	out.close();
	if (err != VE_OK)
		vThrowError(err);
	// Stream errors stay set once they occur, so this one test after close covers the writes of
	// the loop as well.
	if (!out)
		return ReportIEFailure(ioRun.fContext, kErrorImportExportAccess, VString(ioRun.fPath.c_str()));
	return ok && err == VE_OK;
}

bool ImportOwnRecords(IERun& ioRun, sLONG* outCount)
{
	*outCount = 0;
	std::ifstream in(ioRun.fPath, std::ios::binary);
	std::string bytes;
	if (in)
		bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	// A file shorter than the header gets version 0, which matches neither format, so the reads at
	// fixed offsets below stay inside the bytes. A file that could not be opened ends up here too,
	// as empty.
	uLONG version = bytes.size() >= kHeaderItemsOffset ? uLONG(GetBig(bytes, 8, 4)) : 0;
	if (bytes.compare(0, 4, kIEOwnRecordsMagic) != 0 || (version != kFormatVersion8Bit && version != kFormatVersionStrings))
		return ReportIEFailure(ioRun.fContext, kErrorFileFormat, VString(("no record file of the program: " + ioRun.fPath).c_str()));
	// Concerns the values only; the header and the record lengths are read through GetBig whatever
	// this byte says.
	bool swap = bytes[12] == 0; // written big-endian: swapped on this machine
	sLONG total = sLONG(GetBig(bytes, 14, 4));
	size_t items = size_t(GetBig(bytes, 18, 2));
	size_t at = kHeaderItemsOffset;
	std::vector<sWORD> kinds;
	for (size_t i = 0; i < items; ++i) {
		VString name;
		if (version == kFormatVersion8Bit) {
			size_t length = at < bytes.size() ? uBYTE(bytes[at]) : 0;
			// May step past the end when the length byte promises more than there is; the test
			// below catches that before anything is read there.
			at += 1 + length;
		} else if (!ReadToolkitString(bytes, at, name)) {
			// Moves beyond the end on purpose, so an unreadable name fails the same test as a
			// truncated item.
			at = bytes.size() + 1;
		}
		if (at + 2 > bytes.size())
			return ReportIEFailure(ioRun.fContext, kErrorFileFormat, VString(("a damaged record file: " + ioRun.fPath).c_str()));
		// Takes the low byte of the big-endian pair: 00 09 gives 9.
		kinds.push_back(sWORD(uBYTE(bytes[at + 1])));
		at += 2;
	}
	CDBQzBaseContext* context = ioRun.fEngineContext;
	std::vector<sLONG> imported;
	VError err = VE_OK;
	bool damaged = false;
	for (sLONG r = 0; r < total && err == VE_OK; ++r) {
		if (at + 4 > bytes.size()) {
			damaged = true; // 217: the records read stay imported
			break;
		}
		size_t length = size_t(GetBig(bytes, at, 4));
		at += 4;
		// A zero length is the end mark of an export that stopped early and is no damage; a length
		// reaching past the file's end is.
		if (length == 0 || at + length > bytes.size()) {
			damaged = length != 0;
			break;
		}
		MemHandle handle = NewMemHandle(int32_t(length));
		if (!handle) {
			err = VE_MEMORY_FULL;
			break;
		}
		std::memcpy(*handle, bytes.data() + at, length);
		at += length;
		HandleStream stream;
		// The stream is limited to this record's own bytes, and swap tells it whether the values
		// were written in the other byte order.
		InitInputHandleStreamWithLength(stream, swap, handle, int32_t(length));
		ErrorOr<VRefPtr<CDBQzRecord>> made = ioRun.fEngineTable->NewRecord(context);
		err = made.GetError();
		VRefPtr<CDBQzRecord> record = made.ValueOr(nullptr);
		// Cells are read in file order and matched to the columns by position; the names and types
		// in the header are not compared with the table.
		for (size_t i = 0; record && i < kinds.size() && err == VE_OK; ++i) {
			LanguageValue cell;
			cell.fKind = lkUndefined;
			cell.fMode = 0;
			if (ReadValueFromBlob(stream, cell, ioRun.fContext) != kBlobOK) {
				damaged = true;
				ClearLanguageValue(cell);
				break;
			}
			// Items beyond the table's columns are read and dropped.
			if (i < ioRun.fColumns.size() && cell.fKind != lkUndefined) {
				sLONG field = ioRun.fColumns[i].fField;
				ErrorOr<VValueSingle*> value = record->GetFieldValue(field);
				err = value.GetError();
				// Only a value that could be copied marks its field as changed; one that could not
				// leaves the field alone and the record goes on.
				if (value && CopyLanguageValueIntoVValue(cell, *value.GetValue()) == 0)
					record->TouchField(field);
			}
			ClearLanguageValue(cell);
		}
		// The loop above leaves by break only, so the stream is disposed of for each record, also
		// for one that failed.
		DisposeHandleStream(stream);
		// Leaves before Save, so a record read only in part is not stored.
		if (damaged || !record)
			break;
		if (err == VE_OK)
			err = record->Save();
		if (err == VE_OK)
			imported.push_back(record->GetRecordNumber());
	}
	// An engine or memory error fails the whole import: the count stays 0 and the current
	// selection is not changed.
	if (err != VE_OK) {
		vThrowError(err);
		return false;
	}
	*outCount = sLONG(imported.size());
	SelectImportedRecords(ioRun, imported);
	if (damaged)
		return ReportIEFailure(ioRun.fContext, kErrorFileFormat, VString(("a damaged record file: " + ioRun.fPath).c_str()));
	return true;
}
