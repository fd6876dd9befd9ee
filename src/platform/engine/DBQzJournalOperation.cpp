/*
 * Turns operations into the bytes a journal record holds and back, takes a SQLite row as an image,
 * and reads a journal file one operation at a time. EncodeOperation writes through Writer and
 * DecodeOperation reads through Cursor, field by field in the same order and widths, so a change
 * to one needs the same change in the other. Reader::Open checks the header; Reader::Next then
 * finds the bounds of one record, checks its number and hands its bytes to DecodeOperation. The
 * first failure or the end of the file stops a Reader until it is opened again.
 */
#include "platform/engine/DBQzJournalOperation.h"

#include "platform/base/VString.h"
#include "platform/engine/DBQzErrors.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>

using namespace ulmo;

namespace {

// The current form's bytes start with this mark; the older form is six bytes (table, record).
constexpr uBYTE kFormMark = 0xA2;
// Cannot be mistaken for the current form, which takes at least 14 bytes: mark 1, time 8, process
// 4 and the user's length 1.
constexpr size_t kOlderFormSize = 6;
// Bounds of what a decoded image may claim (a journal is outside input).
constexpr uLONG kMaxColumns = 32768;
// The longest length that fits the single byte written before a name.
constexpr uLONG kMaxName = 255;

class Writer {
public:
	void Byte(uBYTE inValue) { fBytes.push_back(inValue); }
	// Writes the lowest inCount bytes, highest first, whatever the machine's own byte order:
	// 0x0102 in 4 bytes becomes 00 00 01 02. Higher bytes of a larger value are dropped.
	void Number(uLONG8 inValue, int inCount)
	{
		for (int shift = (inCount - 1) * 8; shift >= 0; shift -= 8)
			fBytes.push_back(uBYTE(inValue >> shift));
	}
	void Bytes(const void* inBytes, size_t inCount)
	{
		const uBYTE* bytes = static_cast<const uBYTE*>(inBytes);
		fBytes.insert(fBytes.end(), bytes, bytes + inCount);
	}
	std::vector<uBYTE> fBytes;
};

// Reads over bytes it does not own. Both reads check what is left first, and one that fails moves
// nothing and leaves its output untouched.
class Cursor {
public:
	Cursor(const uBYTE* inBytes, size_t inCount)
		: fBytes(inBytes)
		, fLeft(inCount)
	{}
	bool Number(uLONG8& outValue, int inCount)
	{
		if (fLeft < size_t(inCount))
			return false;
		outValue = 0;
		for (int i = 0; i < inCount; ++i)
			outValue = (outValue << 8) | fBytes[i];
		Skip(inCount);
		return true;
	}
	// Gives a pointer into the caller's buffer, not a copy: it holds only as long as that buffer
	// does.
	bool Bytes(size_t inCount, const uBYTE*& outBytes)
	{
		if (fLeft < inCount)
			return false;
		outBytes = fBytes;
		Skip(inCount);
		return true;
	}
	bool AtEnd() const { return fLeft == 0; }

private:
	void Skip(size_t inCount)
	{
		fBytes += inCount;
		fLeft -= inCount;
	}
	const uBYTE* fBytes;
	size_t fLeft;
};

bool IsRecordKind(uLONG inKind)
{
	return inKind == DBQzJournal::kCreateRecord || inKind == DBQzJournal::kModifyRecord || inKind == DBQzJournal::kDeleteRecord;
}

// Layout: a 4-byte column count, then for each column a 1-byte name length, the name, a 1-byte
// type and the value. Columns are appended, so the caller empties outImage first; after a failure
// it holds those decoded so far.
bool DecodeImage(Cursor& ioCursor, std::vector<DBQzJournal::ImageColumn>& outImage)
{
	uLONG8 count = 0;
	if (!ioCursor.Number(count, 4) || count > kMaxColumns)
		return false;
	for (uLONG8 i = 0; i < count; ++i) {
		DBQzJournal::ImageColumn column;
		uLONG8 length = 0;
		uLONG8 type = 0;
		const uBYTE* bytes = nullptr;
		if (!ioCursor.Number(length, 1) || length == 0 || length > kMaxName || !ioCursor.Bytes(length, bytes))
			return false;
		column.fName.assign(reinterpret_cast<const char*>(bytes), length);
		if (!ioCursor.Number(type, 1))
			return false;
		column.fType = int(type);
		uLONG8 value = 0;
		switch (column.fType) {
			case SQLITE_INTEGER:
				if (!ioCursor.Number(value, 8))
					return false;
				// Undoes the cast made in encoding: -1 travels as eight FF bytes and comes back as
				// -1.
				column.fInteger = sLONG8(value);
				break;
			case SQLITE_FLOAT:
				if (!ioCursor.Number(value, 8))
					return false;
				// The number travels as its bit pattern, so it comes back exactly, with no
				// rounding through text.
				std::memcpy(&column.fReal, &value, sizeof(value));
				break;
			case SQLITE_TEXT:
			case SQLITE_BLOB:
				// The claimed length is checked against the bytes left before anything is copied,
				// so it cannot cause an allocation larger than the input.
				if (!ioCursor.Number(length, 4) || !ioCursor.Bytes(length, bytes))
					return false;
				column.fBytes.assign(bytes, bytes + length);
				break;
			case SQLITE_NULL:
				break;
			// The size of an unknown type's value is unknown too, so the next column could not be
			// found.
			default:
				return false;
		}
		outImage.push_back(std::move(column));
	}
	return true;
}

} // namespace

namespace DBQzJournal {

std::vector<uBYTE> EncodeOperation(const Operation& inOperation)
{
	Writer out;
	out.Byte(kFormMark);
	out.Number(uLONG8(inOperation.fTime), 8);
	out.Number(inOperation.fProcess, 4);
	// A longer user name is cut to what its length byte can state: of 300 bytes, the first 255 are
	// kept.
	size_t user = std::min<size_t>(inOperation.fUser.size(), kMaxName);
	out.Number(user, 1);
	out.Bytes(inOperation.fUser.data(), user);
	// Transaction brackets end here; they have no table, record or image.
	if (!IsRecordKind(inOperation.fKind))
		return std::move(out.fBytes);
	out.Bytes(inOperation.fTable.GetBytes().data(), inOperation.fTable.GetBytes().size());
	out.Number(uLONG(inOperation.fRecord), 4);
	out.Number(inOperation.fImage.size(), 4);
	for (const ImageColumn& column : inOperation.fImage) {
		out.Number(column.fName.size(), 1);
		out.Bytes(column.fName.data(), column.fName.size());
		out.Byte(uBYTE(column.fType));
		// A NULL matches no branch: its type byte says it all.
		if (column.fType == SQLITE_INTEGER) {
			out.Number(uLONG8(column.fInteger), 8);
		} else if (column.fType == SQLITE_FLOAT) {
			uLONG8 bits = 0;
			std::memcpy(&bits, &column.fReal, sizeof(bits));
			out.Number(bits, 8);
		} else if (column.fType == SQLITE_TEXT || column.fType == SQLITE_BLOB) {
			out.Number(column.fBytes.size(), 4);
			out.Bytes(column.fBytes.data(), column.fBytes.size());
		}
	}
	// fBytes is a member, so without the move the return would copy it.
	return std::move(out.fBytes);
}

// Sets the fields the bytes carry but not fNumber, which stands in the record's line and is filled
// by Reader::Next. After an error outOperation may be partly filled.
VError DecodeOperation(uLONG inKind, const uBYTE* inBytes, size_t inCount, Operation& outOperation)
{
	outOperation.fKind = inKind;
	outOperation.fSize = inCount;
	outOperation.fImage.clear();
	outOperation.fUser.clear();
	Cursor in(inBytes, inCount);
	uLONG8 value = 0;
	if (inCount == kOlderFormSize && IsRecordKind(inKind)) {
		// The older form: save (1) or deletion (2) by table and record number.
		outOperation.fOlderForm = true;
		// The results need no check: the size is known to be 6, exactly the 2 and 4 bytes read.
		in.Number(value, 2);
		outOperation.fTableNumber = sLONG(value);
		in.Number(value, 4);
		outOperation.fRecord = sLONG(value);
		if (inKind != kCreateRecord && inKind != kModifyRecord)
			return VE_DBQZ_JOURNAL_DAMAGED;
		// The older numbers mean other things than today's constants: 1 becomes kModifyRecord (2)
		// and 2 becomes kDeleteRecord (3), so that callers see one set of kinds.
		outOperation.fKind = inKind == kCreateRecord ? kModifyRecord : kDeleteRecord;
		return VE_OK;
	}
	outOperation.fOlderForm = false;
	const uBYTE* bytes = nullptr;
	if (inKind < kCreateRecord || inKind > kCancelTransaction || !in.Number(value, 1) || value != kFormMark)
		return VE_DBQZ_JOURNAL_DAMAGED;
	if (!in.Number(value, 8))
		return VE_DBQZ_JOURNAL_DAMAGED;
	outOperation.fTime = sLONG8(value);
	if (!in.Number(value, 4))
		return VE_DBQZ_JOURNAL_DAMAGED;
	outOperation.fProcess = uLONG(value);
	// value is the name's length here; the left side has to succeed before the right side uses it.
	if (!in.Number(value, 1) || !in.Bytes(value, bytes))
		return VE_DBQZ_JOURNAL_DAMAGED;
	outOperation.fUser.assign(reinterpret_cast<const char*>(bytes), value);
	if (IsRecordKind(inKind)) {
		VUUID::Bytes uuid{};
		if (!in.Bytes(uuid.size(), bytes))
			return VE_DBQZ_JOURNAL_DAMAGED;
		std::memcpy(uuid.data(), bytes, uuid.size());
		outOperation.fTable.FromBytes(uuid);
		// value keeps the record's number while the image is decoded, and is stored only once both
		// succeed.
		if (!in.Number(value, 4) || !DecodeImage(in, outOperation.fImage))
			return VE_DBQZ_JOURNAL_DAMAGED;
		outOperation.fRecord = sLONG(value);
	}
	// Bytes left over mean that the content does not match its kind, so they count as damage.
	return in.AtEnd() ? VE_OK : VE_DBQZ_JOURNAL_DAMAGED;
}

// The statement has to stand on a row, with sqlite3_step having just returned SQLITE_ROW. The
// values are copied, so the image outlives the next step.
void ReadRowImage(sqlite3_stmt* inStatement, std::vector<ImageColumn>& outImage)
{
	outImage.clear();
	int count = sqlite3_column_count(inStatement);
	for (int i = 0; i < count; ++i) {
		ImageColumn column;
		column.fName = sqlite3_column_name(inStatement, i);
		// Asked before the value is fetched, since SQLite leaves the type undefined after a
		// conversion.
		column.fType = sqlite3_column_type(inStatement, i);
		switch (column.fType) {
			case SQLITE_INTEGER:
				column.fInteger = sqlite3_column_int64(inStatement, i);
				break;
			case SQLITE_FLOAT:
				column.fReal = sqlite3_column_double(inStatement, i);
				break;
			case SQLITE_TEXT:
			case SQLITE_BLOB: {
				const void* bytes = column.fType == SQLITE_TEXT ? static_cast<const void*>(sqlite3_column_text(inStatement, i)) : sqlite3_column_blob(inStatement, i);
				// Asked after the pointer: sqlite3_column_text may convert the value to UTF-8, and
				// the length has to be that of the converted text.
				int length = sqlite3_column_bytes(inStatement, i);
				// SQLite gives a null pointer for an empty BLOB. fBytes then stays empty, and
				// fType still tells it from a NULL.
				if (bytes && length > 0)
					column.fBytes.assign(static_cast<const uBYTE*>(bytes), static_cast<const uBYTE*>(bytes) + length);
				break;
			}
			default:
				break;
		}
		outImage.push_back(std::move(column));
	}
}

VError Reader::Open(const std::string& inPath)
{
	fIn = std::ifstream(inPath, std::ios::binary);
	// Reset along with the stream, so that one Reader can open several journals in turn.
	fEnded = false;
	fLast = 0;
	std::error_code ec;
	// Taken once: an operation appended later that reaches past this length is treated as cut
	// short.
	fLength = std::filesystem::file_size(inPath, ec);
	std::string magic;
	std::string line;
	if (ec || !fIn || !std::getline(fIn, magic) || magic != "QZJOURNAL 1" || !std::getline(fIn, line) || line.rfind("data_uuid ", 0) != 0)
		return VE_DBQZ_JOURNAL_NOT_FOUND;
	VString uuid;
	// Skips the 10 characters of "data_uuid ".
	std::string text = line.substr(10);
	uuid.FromUTF8(text.data(), VSize(text.size()));
	bool valid = false;
	if (!fDataUUID.FromString(uuid, &valid) || !valid)
		return VE_DBQZ_JOURNAL_NOT_FOUND;
	return VE_OK;
}

bool Reader::Next(Operation& outOperation, VError* outError)
{
	*outError = VE_OK;
	if (fEnded)
		return false;
	std::string line;
	// Reaching the end within a line means that its line feed was never written: the reading ends
	// without an error.
	if (!std::getline(fIn, line) || fIn.eof()) {
		fEnded = true;
		return false;
	}
	// "op NUMBER KIND LENGTH"
	uLONG8 fields[3] = {};
	std::string_view rest(line);
	bool parsed = rest.rfind("op ", 0) == 0;
	rest.remove_prefix(parsed ? 3 : 0);
	for (int i = 0; parsed && i < 3; ++i) {
		size_t space = rest.find(' ');
		std::string_view field = rest.substr(0, space);
		auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), fields[i]);
		// The first two fields need a space after them; only the length may end the line.
		parsed = ec == std::errc() && end == field.data() + field.size() && !field.empty() && (i == 2 || space != std::string_view::npos);
		rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
	}
	if (!parsed || fields[0] == 0 || fields[1] > 0xFFFFFFFF || (fLast > 0 && fields[0] != fLast + 1)) {
		fEnded = true;
		*outError = VE_DBQZ_JOURNAL_DAMAGED;
		return false;
	}
	uLONG8 start = uLONG8(fIn.tellg());
	// Also keeps the resize below from allocating more than the file could hold, whatever length
	// the line claims.
	if (fields[2] >= fLength || start + fields[2] + 1 > fLength) {
		fEnded = true; // cut short
		return false;
	}
	fBytes.resize(fields[2]);
	fIn.read(reinterpret_cast<char*>(fBytes.data()), std::streamsize(fBytes.size()));
	char end = 0;
	if (!fIn || !fIn.get(end) || end != '\n') {
		// A stream that ran out is a record cut short and no error; a byte other than the line
		// feed in its place is damage.
		fEnded = true;
		*outError = fIn ? VE_DBQZ_JOURNAL_DAMAGED : VE_OK;
		return false;
	}
	fLast = fields[0];
	// A fresh value, so that nothing of the previous operation remains in fields that this kind or
	// form does not set.
	outOperation = Operation();
	outOperation.fNumber = fields[0];
	*outError = DecodeOperation(uLONG(fields[1]), fBytes.data(), fBytes.size(), outOperation);
	if (*outError != VE_OK)
		fEnded = true;
	return *outError == VE_OK;
}

} // namespace DBQzJournal
