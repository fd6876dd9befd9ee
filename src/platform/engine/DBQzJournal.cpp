/*
 * Makes, checks and extends the journal file: two header lines, then operations that each state
 * their length, so that a reader can step over the bytes without understanding them. ReadState
 * walks the records to find the last number and the length of the whole ones. AppendOperation runs
 * that walk before each write, while AppendOperations takes the length and first number from its
 * caller and skips it. Both cut the file back to its whole operations before they append.
 */
#include "platform/engine/DBQzJournal.h"

#include "platform/base/VString.h"
#include "platform/engine/DBQzErrors.h"

#include <charconv>
#include <filesystem>
#include <fstream>

using namespace ulmo;

namespace {

constexpr const char* kMagic = "QZJOURNAL 1";
// The space at the end belongs to the key: ReadDataUUID takes the text after it as the UUID.
constexpr const char* kDataKey = "data_uuid ";
// An operation: "op NUMBER KIND LENGTH", a line feed, LENGTH bytes and a line feed.
constexpr std::string_view kOperationKey = "op";

// Takes the whole text or nothing: "12" gives 12, while "12x", "-1", an empty text and a number
// too large for 64 bits are refused.
bool ParseNumber(std::string_view inText, uLONG8& outValue)
{
	auto [end, ec] = std::from_chars(inText.data(), inText.data() + inText.size(), outValue);
	return ec == std::errc() && end == inText.data() + inText.size() && !inText.empty();
}

// The fields of an operation's line, false when it is not one.
bool ParseOperationLine(std::string_view inLine, uLONG8& outNumber, uLONG8& outKind, uLONG8& outLength)
{
	// Cuts at single spaces: "op 7 2 30" gives number 7, kind 2 and length 30. Two spaces in a row
	// make an empty field, which ParseNumber refuses, and a fifth field is left in inLine and
	// fails the test below.
	std::string_view fields[4];
	size_t count = 0;
	while (!inLine.empty() && count < 4) {
		size_t space = inLine.find(' ');
		fields[count++] = inLine.substr(0, space);
		inLine = space == std::string_view::npos ? std::string_view() : inLine.substr(space + 1);
	}
	return count == 4 && inLine.empty() && fields[0] == kOperationKey && ParseNumber(fields[1], outNumber) && ParseNumber(fields[2], outKind) && ParseNumber(fields[3], outLength) && outKind <= 0xFFFFFFFF;
}

} // namespace

namespace DBQzJournal {

std::string DefaultPathFor(const std::string& inDataPath)
{
	return std::filesystem::path(inDataPath).replace_extension("journal").string();
}

VError Create(const std::string& inPath, const VUUID& inDataUUID)
{
	VString uuid;
	inDataUUID.GetString(uuid);
	std::ofstream out(inPath, std::ios::binary | std::ios::trunc);
	out << kMagic << "\n"
		<< kDataKey << uuid.ToUTF8() << "\n";
	// Flushed before the stream is tested, so that an error in writing the buffered bytes shows in
	// the result.
	out.flush();
	return out ? VE_OK : VE_DBQZ_CANNOT_OPEN_FILE;
}

VError ReadState(const std::string& inPath, State& outState)
{
	outState = State();
	VError err = ReadDataUUID(inPath, outState.fDataUUID);
	if (err != VE_OK)
		return err;
	std::error_code ec;
	uLONG8 size = std::filesystem::file_size(inPath, ec);
	std::ifstream in(inPath, std::ios::binary);
	std::string line;
	// ReadDataUUID has checked these two lines already; they are read again only to bring this
	// stream to the first operation.
	for (int header = 0; header < 2; ++header)
		std::getline(in, line);
	if (ec || in.fail())
		return VE_DBQZ_JOURNAL_NOT_FOUND;
	// A header without its last line feed holds no operation.
	if (in.eof()) {
		outState.fLength = size;
		return VE_OK;
	}
	outState.fLength = uLONG8(in.tellg());
	while (std::getline(in, line)) {
		// A line without its line feed is a write cut short.
		if (in.eof())
			break;
		uLONG8 number = 0;
		uLONG8 kind = 0;
		uLONG8 length = 0;
		if (!ParseOperationLine(line, number, kind, length) || number == 0)
			return VE_DBQZ_JOURNAL_NOT_FOUND;
		// The first operation may carry any number above 0; from there on a gap or a repeat is
		// refused.
		if (outState.fOperationCount > 0 && number != outState.fLastOperation + 1)
			return VE_DBQZ_JOURNAL_NOT_FOUND;
		uLONG8 start = uLONG8(in.tellg());
		// Comparing length alone first keeps the sum from overflowing on a huge claimed length. In
		// a file of 100 bytes with start at 60, a length of 39 just fits with its line feed (60 +
		// 39 + 1 = 100), and 40 counts as cut short.
		if (length >= size || start + length + 1 > size)
			break;
		in.seekg(std::streamoff(length), std::ios::cur);
		char end = 0;
		if (!in.get(end))
			break;
		if (end != '\n')
			return VE_DBQZ_JOURNAL_NOT_FOUND;
		// Updated only once the closing line feed is seen, so that breaking out of the loop leaves
		// the state at the last whole operation.
		outState.fLastOperation = number;
		++outState.fOperationCount;
		outState.fLength = start + length + 1;
	}
	return VE_OK;
}

VError AppendOperation(const std::string& inPath, uLONG8 inNumber, uLONG inKind, const std::vector<uBYTE>& inBytes)
{
	State state;
	VError err = ReadState(inPath, state);
	if (err != VE_OK)
		return err;
	// Checked before the file is touched: a refused number leaves it unchanged.
	if (inNumber == 0 || (state.fOperationCount > 0 && inNumber != state.fLastOperation + 1))
		return VE_DBQZ_INVALID_ARGUMENT;
	// A write cut short before this one is dropped, so that the operations stay contiguous.
	std::error_code ec;
	std::filesystem::resize_file(inPath, state.fLength, ec);
	if (ec)
		return VE_DBQZ_CANNOT_OPEN_FILE;
	std::ofstream out(inPath, std::ios::binary | std::ios::app);
	out << kOperationKey << ' ' << inNumber << ' ' << inKind << ' ' << inBytes.size() << '\n';
	out.write(reinterpret_cast<const char*>(inBytes.data()), std::streamsize(inBytes.size()));
	out << '\n';
	out.flush();
	return out ? VE_OK : VE_DBQZ_CANNOT_OPEN_FILE;
}

VError AppendOperations(const std::string& inPath, uLONG8 inLength, uLONG8 inFirst, const std::vector<std::pair<uLONG, std::vector<uBYTE>>>& inOperations, uLONG8* outLength)
{
	*outLength = inLength;
	std::error_code ec;
	// inLength has to be a length the journal really reached, such as ReadState's fLength or the
	// last *outLength: a smaller one cuts off operations, and a larger one pads the file with zero
	// bytes. If the write then fails, *outLength still holds inLength, so calling again with it
	// drops the partial records.
	std::filesystem::resize_file(inPath, inLength, ec);
	if (ec)
		return VE_DBQZ_CANNOT_OPEN_FILE;
	std::ofstream out(inPath, std::ios::binary | std::ios::app);
	// The caller vouches for inFirst, which is not compared with the file: with 5 and three
	// operations, 5, 6 and 7 are written.
	uLONG8 number = inFirst;
	for (const auto& [kind, bytes] : inOperations) {
		out << kOperationKey << ' ' << number++ << ' ' << kind << ' ' << bytes.size() << '\n';
		out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
		out << '\n';
	}
	out.flush();
	if (!out)
		return VE_DBQZ_CANNOT_OPEN_FILE;
	*outLength = uLONG8(std::filesystem::file_size(inPath, ec));
	return ec ? VE_DBQZ_CANNOT_OPEN_FILE : VE_OK;
}

VError ReadDataUUID(const std::string& inPath, VUUID& outDataUUID)
{
	outDataUUID = VUUID();
	std::ifstream in(inPath, std::ios::binary);
	std::string magic;
	std::string line;
	// rfind from position 0 tests for a prefix only, without searching the rest of the line.
	if (!in || !std::getline(in, magic) || magic != kMagic || !std::getline(in, line) || line.rfind(kDataKey, 0) != 0)
		return VE_DBQZ_JOURNAL_NOT_FOUND;
	bool valid = false;
	std::string text = line.substr(std::char_traits<char>::length(kDataKey));
	VString uuid;
	uuid.FromUTF8(text.data(), VSize(text.size()));
	if (!outDataUUID.FromString(uuid, &valid) || !valid)
		return VE_DBQZ_JOURNAL_NOT_FOUND;
	return VE_OK;
}

} // namespace DBQzJournal
