/*
 * Writes and reads the bytes of engine requests and replies. DBQzRequestWriter appends to fData,
 * integers lowest byte first, and DBQzRequestReader takes them back in the same order through
 * Take, which checks the bytes left. Once a read fails, fFailed makes later ones fail too, so
 * callers can chain reads. A value travels as its kind in two bytes, a null byte and, when not
 * null, a payload whose form FormOfKind picks for both sides.
 */
#include "platform/engine/remote/DBQzRequestCoding.h"

#include "platform/base/VBlob.h"
#include "platform/base/VTime.h"

#include <cstring>
#include <limits>

using namespace ulmo;

namespace {

// How a value kind travels.
enum class EValueForm { kNone, kInteger, kReal, kText, kBytes, kUUID };

// Groups the kinds by payload, for PutValue and GetValue alike: booleans, times and durations go
// as 8-byte integers, and a kind not listed can't travel.
EValueForm FormOfKind(ValueKind inKind)
{
	switch (inKind) {
		case VK_BOOLEAN:
		case VK_BYTE:
		case VK_WORD:
		case VK_LONG:
		case VK_LONG8:
		case VK_TIME:
		case VK_DURATION:
			return EValueForm::kInteger;
		case VK_REAL:
		case VK_FLOAT:
			return EValueForm::kReal;
		case VK_STRING:
		case VK_TEXT:
			return EValueForm::kText;
		case VK_BLOB:
			return EValueForm::kBytes;
		case VK_UUID:
			return EValueForm::kUUID;
		default:
			return EValueForm::kNone;
	}
}

} // namespace

// Pushes the lowest inBytes bytes whatever the machine's own byte order: 258 in 4 bytes gives 2,
// 1, 0, 0.
void DBQzRequestWriter::PutLittleEndian(uLONG8 inValue, int inBytes)
{
	for (int i = 0; i < inBytes; ++i)
		fData.push_back(uBYTE(inValue >> (8 * i)));
}

void DBQzRequestWriter::PutReal(ulmo::Real inValue)
{
	uLONG8 bits = 0;
	static_assert(sizeof bits == sizeof inValue);
	// The bits are copied, not converted, so GetReal gives back exactly the same number.
	std::memcpy(&bits, &inValue, sizeof bits);
	PutLittleEndian(bits, 8);
}

void DBQzRequestWriter::PutBytes(const void* inData, size_t inLength)
{
	PutLong(sLONG(inLength));
	const uBYTE* bytes = static_cast<const uBYTE*>(inData);
	fData.insert(fData.end(), bytes, bytes + inLength);
}

void DBQzRequestWriter::PutText(const VString& inText)
{
	std::string utf8 = inText.ToUTF8();
	PutBytes(utf8.data(), utf8.size());
}

void DBQzRequestWriter::PutUUID(const VUUID& inUUID)
{
	const VUUID::Bytes& bytes = inUUID.GetBytes();
	fData.insert(fData.end(), bytes.begin(), bytes.end());
}

bool DBQzRequestWriter::PutValue(const VValueSingle& inValue)
{
	ValueKind kind = inValue.GetValueKind();
	EValueForm form = FormOfKind(kind);
	if (form == EValueForm::kNone)
		return false;
	// Texts travel as strings: the receiver makes the value it can.
	PutLittleEndian(kind == VK_TEXT ? VK_STRING : kind, 2);
	// A null value ends here at 3 bytes; an integer value takes 11, with 8 for the number.
	PutByte(inValue.IsNull() ? 1 : 0);
	if (inValue.IsNull())
		return true;
	switch (form) {
		case EValueForm::kInteger:
			PutLong8(inValue.GetLong8());
			break;
		case EValueForm::kReal:
			PutReal(inValue.GetReal());
			break;
		case EValueForm::kText: {
			VString text;
			inValue.GetString(text);
			PutText(text);
			break;
		}
		case EValueForm::kBytes: {
			const VBlob& blob = static_cast<const VBlob&>(inValue);
			std::vector<uBYTE> bytes(size_t(blob.GetSize()));
			if (!bytes.empty() && blob.GetData(bytes.data(), VSize(bytes.size())) != VE_OK)
				bytes.clear();
			PutBytes(bytes.data(), bytes.size());
			break;
		}
		case EValueForm::kUUID:
			PutUUID(static_cast<const VUUID&>(inValue));
			break;
		case EValueForm::kNone:
			break;
	}
	return true;
}

bool DBQzRequestReader::Take(size_t inBytes, const uBYTE*& outBytes)
{
	// Subtracting keeps the test from overflowing on a huge inBytes; fPosition moves only after
	// the test, so it stays within fLength.
	if (fFailed || inBytes > fLength - fPosition) {
		fFailed = true;
		return false;
	}
	outBytes = fData + fPosition;
	fPosition += inBytes;
	return true;
}

bool DBQzRequestReader::GetLittleEndian(int inBytes, uLONG8& outValue)
{
	const uBYTE* bytes = nullptr;
	if (!Take(size_t(inBytes), bytes))
		return false;
	outValue = 0;
	for (int i = 0; i < inBytes; ++i)
		outValue |= uLONG8(bytes[i]) << (8 * i);
	return true;
}

bool DBQzRequestReader::GetByte(uBYTE& outByte)
{
	uLONG8 value = 0;
	if (!GetLittleEndian(1, value))
		return false;
	outByte = uBYTE(value);
	return true;
}

bool DBQzRequestReader::GetBool(bool& outValue)
{
	uBYTE byte = 0;
	if (!GetByte(byte))
		return false;
	if (byte > 1) {
		fFailed = true;
		return false;
	}
	outValue = byte == 1;
	return true;
}

bool DBQzRequestReader::GetLong(sLONG& outValue)
{
	uLONG8 value = 0;
	if (!GetLittleEndian(4, value))
		return false;
	// Going through uLONG keeps the low 32 bits, so FF FF FF FF comes out as -1 and not
	// 4294967295.
	outValue = sLONG(uLONG(value));
	return true;
}

bool DBQzRequestReader::GetLong8(sLONG8& outValue)
{
	uLONG8 value = 0;
	if (!GetLittleEndian(8, value))
		return false;
	outValue = sLONG8(value);
	return true;
}

bool DBQzRequestReader::GetReal(ulmo::Real& outValue)
{
	uLONG8 bits = 0;
	if (!GetLittleEndian(8, bits))
		return false;
	std::memcpy(&outValue, &bits, sizeof outValue);
	return true;
}

bool DBQzRequestReader::GetBytes(std::vector<uBYTE>& outBytes)
{
	sLONG length = 0;
	// A negative length, or one beyond the bytes left, is refused before any memory is taken for
	// it.
	if (!GetCount(length, 1, std::numeric_limits<sLONG>::max()))
		return false;
	const uBYTE* bytes = nullptr;
	if (!Take(size_t(length), bytes))
		return false;
	outBytes.assign(bytes, bytes + length);
	return true;
}

bool DBQzRequestReader::GetText(VString& outText)
{
	std::vector<uBYTE> bytes;
	if (!GetBytes(bytes))
		return false;
	outText.FromUTF8(reinterpret_cast<const char*>(bytes.data()), VSize(bytes.size()));
	return true;
}

bool DBQzRequestReader::GetUUID(VUUID& outUUID)
{
	const uBYTE* bytes = nullptr;
	VUUID::Bytes value{};
	if (!Take(value.size(), bytes))
		return false;
	std::memcpy(value.data(), bytes, value.size());
	outUUID.FromBytes(value);
	return true;
}

bool DBQzRequestReader::GetCount(sLONG& outCount, size_t inItemBytes, sLONG inMaximum)
{
	sLONG count = 0;
	if (!GetLong(count))
		return false;
	// Dividing the bytes left avoids multiplying the count: with 20 bytes left and items of 8, a
	// count of 2 passes and 3 fails. An item size of 0 skips that test and leaves inMaximum as the
	// upper limit.
	if (count < 0 || count > inMaximum || (inItemBytes != 0 && size_t(count) > GetRemaining() / inItemBytes)) {
		fFailed = true;
		return false;
	}
	outCount = count;
	return true;
}

std::unique_ptr<VValueSingle> DBQzRequestReader::GetValue()
{
	uLONG8 kind = 0;
	bool isNull = false;
	if (!GetLittleEndian(2, kind) || !GetBool(isNull))
		return nullptr;
	EValueForm form = FormOfKind(ValueKind(kind));
	std::unique_ptr<VValueSingle> value;
	// PutValue sends texts as VK_STRING, so VK_TEXT in the bytes is refused like an unknown kind.
	if (form != EValueForm::kNone && kind != VK_TEXT)
		value.reset(CreateValueOfKind(ValueKind(kind)));
	if (!value) {
		fFailed = true;
		return nullptr;
	}
	if (isNull) {
		value->SetNull(true);
		return value;
	}
	bool read = false;
	switch (form) {
		case EValueForm::kInteger: {
			sLONG8 number = 0;
			read = GetLong8(number);
			// Runs even after a failed read, with 0; the test of read below then drops the value.
			value->FromLong8(number);
			break;
		}
		case EValueForm::kReal: {
			ulmo::Real number = 0;
			read = GetReal(number);
			value->FromReal(number);
			break;
		}
		case EValueForm::kText: {
			VString text;
			read = GetText(text);
			value->FromString(text);
			break;
		}
		case EValueForm::kBytes: {
			std::vector<uBYTE> bytes;
			// An empty block skips PutData; SetNull(false) below still marks the blob as not null.
			read = GetBytes(bytes) && (bytes.empty() || static_cast<VBlob&>(*value).PutData(bytes.data(), VSize(bytes.size())) == VE_OK);
			break;
		}
		case EValueForm::kUUID: {
			VUUID uuid;
			read = GetUUID(uuid);
			static_cast<VUUID&>(*value).FromBytes(uuid.GetBytes());
			break;
		}
		case EValueForm::kNone:
			break;
	}
	if (!read) {
		// The reader doesn't notice a failed PutData by itself, so it is marked here and later
		// reads fail as well.
		fFailed = true;
		return nullptr;
	}
	value->SetNull(false);
	return value;
}

void WriteSelectionNumbers(const std::vector<sLONG>& inNumbers, DBQzRequestWriter& ioWriter)
{
	ioWriter.PutLong(sLONG(inNumbers.size()));
	for (sLONG number : inNumbers)
		ioWriter.PutLong(number);
}

bool ReadSelectionNumbers(DBQzRequestReader& ioReader, sLONG inMaximum, std::vector<sLONG>& outNumbers)
{
	sLONG count = 0;
	if (!ioReader.GetCount(count, sizeof(sLONG), inMaximum))
		return false;
	// Sized only after GetCount has checked that the numbers fit: 3 numbers need 12 bytes after
	// the count. On a false return the vector may hold zeros for numbers not read.
	outNumbers.assign(size_t(count), 0);
	for (sLONG& number : outNumbers) {
		// The largest record number (kDBQzMaxRecordNumber).
		if (!ioReader.GetLong(number) || number < 0 || number > 0x7FFFFFFE)
			return false;
	}
	return true;
}
