// IFF group handlers, list items, Pascal and UTF-8 strings, the file and memory kinds of file
// references, and CIFF_File over a toolkit stream.

#include "printing/iff/CIFF_File.h"
#include "printing/iff/IFFChunkStream.h"
#include "HandleBytes.h"

#include "platform/base/VFile.h"
#include "platform/base/VFileDesc.h"
#include "platform/base/VPtrStream.h"
#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

namespace {

using ulmo::VString;

// Byte i takes shift 8 * i in little-endian order and 8 * (3 - i) in big-endian order, so 6 is
// stored as 06 00 00 00 or 00 00 00 06.
void PutLong(std::vector<uint8_t>& ioBytes, uint32_t inValue, bool inBig)
{
	for (int i = 0; i < 4; ++i)
		ioBytes.push_back(uint8_t(inValue >> (8 * (inBig ? 3 - i : i))));
}

// A chunk: header, data and pad byte, in either byte order.
std::vector<uint8_t> Chunk(int32_t inID, const std::vector<uint8_t>& inData, bool inBig = false)
{
	std::vector<uint8_t> bytes;
	PutLong(bytes, uint32_t(inID), inBig);
	// The size counts the data alone, never the pad byte: three bytes of data give a size of 3 in
	// a chunk that takes 8 + 3 + 1 = 12 bytes.
	PutLong(bytes, uint32_t(inData.size()), inBig);
	bytes.insert(bytes.end(), inData.begin(), inData.end());
	if (inData.size() & 1)
		bytes.push_back(0);
	return bytes;
}

// A group is a chunk whose data starts with its type. inBig orders only the group's own header and
// type, so the items must already be built in the same order. They arrive padded by Chunk: a FORM
// around a 3-byte DATA has size 4 + 12 = 16 and takes 24 bytes.
std::vector<uint8_t> Group(int32_t inID, int32_t inType, const std::vector<std::vector<uint8_t>>& inItems, bool inBig = false)
{
	std::vector<uint8_t> data;
	PutLong(data, uint32_t(inType), inBig);
	for (const auto& item : inItems)
		data.insert(data.end(), item.begin(), item.end());
	return Chunk(inID, data, inBig);
}

using ifftest::Handle;

// What the handlers saw: "F:TYPE" for a form, "P:TYPE" for a prop, and the lists' items.
struct Seen {
	// Appended to in the order the handlers are called, so it also shows how far a refused stream
	// was read.
	std::string fLog;
	// What LogForm returns: 0 lets the reading go on to the next item, other values are passed up
	// as the form's result.
	int32_t fFormAnswer = 0;
};

// Takes the high byte first, so the text comes out as given to MakeIFFID, whatever the stream's
// byte order. Spaces are kept: "ONE " followed by the log's own separator gives the double spaces
// in the expected logs.
std::string Code(int32_t inID)
{
	std::string code;
	for (int shift = 24; shift >= 0; shift -= 8)
		code.push_back(char(uint32_t(inID) >> shift));
	return code;
}

// Works only in a context whose handlers are set and whose fClientData points to a Seen, as
// ReadThroughHandlers arranges.
Seen& SeenOf(IFFContext& inContext) { return *static_cast<Seen*>(inContext.fHandlers->fClientData); }
int32_t LogForm(IFFContext& ioContext)
{
	SeenOf(ioContext).fLog += "F:" + Code(ioContext.fGroupType) + " ";
	return SeenOf(ioContext).fFormAnswer;
}
int32_t LogProp(IFFContext& ioContext)
{
	SeenOf(ioContext).fLog += "P:" + Code(ioContext.fGroupType) + " ";
	return 0;
}
// Serves both LIST and CAT. Passing the context's own handlers on brings a group nested in a list
// back here, which nests the braces in the log.
int32_t ReadItems(IFFContext& ioContext)
{
	SeenOf(ioContext).fLog += Code(ioContext.fChunkID) + "{ ";
	const int32_t result = IFFReadListItems(ioContext, ioContext.fHandlers);
	// Logged before the result is returned, so the brace closes after a failure too: a refused
	// list still ends in "} ".
	SeenOf(ioContext).fLog += "} ";
	return result;
}

// Runs a whole stream through the logging handlers and returns what IFFReadFile answers. The
// checks are EXPECT because gtest's ASSERT returns without a value, which a function with a result
// cannot do.
int32_t ReadThroughHandlers(const std::vector<uint8_t>& inBytes, Seen& ioSeen)
{
	Handle h(inBytes);
	// The initializers go by position: props go to the second handler and forms to the third, with
	// the client data last. The struct is local, so it has to be used up before this function
	// returns.
	IFFHandlers handlers{ &ReadItems, &LogProp, &LogForm, &ReadItems, &ioSeen };
	IFFFileRef* file = nullptr;
	EXPECT_EQ(IFFOpenHandleStream(h.fHandle, 0, file), 0);
	const int32_t result = IFFReadFile(file, &handlers);
	// Closed while h still owns the handle; h disposes of it on return.
	EXPECT_EQ(IFFCloseStream(file), 0);
	return result;
}

const int32_t kTEST = MakeIFFID("TEST");
const int32_t kData = MakeIFFID("DATA");

TEST(IFFGroups, ListItemsGoToTheirHandlers)
{
	// The reference to char[5] accepts only four characters and the terminator, so shorter types
	// have to be filled with spaces.
	const auto form = [](const char (&inType)[5]) { return Group(kIFF_FORM, MakeIFFID(inType), { Chunk(kData, { 1, 2, 3 }) }); };
	const auto prop = Group(kIFF_PROP, MakeIFFID("PRP1"), { Chunk(kData, { 9 }) });
	struct Case {
		const char* fWhat;
		std::vector<uint8_t> fBytes;
		int32_t fResult;
		const char* fLog;
	};
	// The log tells refusals apart. For a prop after a form, F:ONE is logged and the prop is
	// refused before LogProp is called, so no "P:" appears; a plain top chunk reaches no handler
	// at all.
	const Case cases[] = {
		{ "a form", form("ONE "), 0, "F:ONE  " },
		{ "props then forms in a list", Group(kIFF_LIST, kTEST, { prop, form("ONE "), form("TWO ") }), 0, "LIST{ P:PRP1 F:ONE  F:TWO  } " },
		{ "a prop after a form", Group(kIFF_LIST, kTEST, { form("ONE "), prop }), kIFFBadIFF, "LIST{ F:ONE  } " },
		{ "a prop in a cat", Group(kIFF_CAT, kTEST, { prop }), kIFFBadIFF, "CAT { } " },
		{ "a plain chunk in a list", Group(kIFF_LIST, kTEST, { form("ONE "), Chunk(kData, { 1 }) }), kIFFBadIFF, "LIST{ F:ONE  } " },
		{ "a cat in a list", Group(kIFF_LIST, kTEST, { Group(kIFF_CAT, kTEST, { form("IN  ") }), form("OUT ") }), 0, "LIST{ CAT { F:IN   } F:OUT  } " },
		{ "a plain top chunk", Chunk(kData, { 1, 2 }), kIFFNotIFF, "" },
	};
	for (const Case& c : cases) {
		Seen seen;
		EXPECT_EQ(ReadThroughHandlers(c.fBytes, seen), c.fResult) << c.fWhat;
		EXPECT_EQ(seen.fLog, c.fLog) << c.fWhat;
	}
	// A handler answering an ID is no IFF.
	Seen seen;
	seen.fFormAnswer = kData;
	EXPECT_EQ(ReadThroughHandlers(form("ONE "), seen), kIFFNotIFF);
}

TEST(IFFGroups, DispatchSkipsIgnoredGroupsAndRefusesProps)
{
	// Three items in a row, one for each answer of the dispatch: a group given to a handler, a
	// plain chunk, and a PROP out of place.
	Handle h(Group(kIFF_FORM, kTEST, { Group(kIFF_FORM, MakeIFFID("SKIP"), { Chunk(kData, { 1, 2, 3, 4 }) }), Chunk(kData, { 7 }), Group(kIFF_PROP, kTEST, {}) }));
	const IFFHandlers ignoring{ &IFFIgnoreGroup, &IFFIgnoreGroup, &IFFIgnoreGroup, &IFFIgnoreGroup };
	IFFFileRef* file = nullptr;
	ASSERT_EQ(IFFOpenHandleStream(h.fHandle, 0, file), 0);
	IFFContext root, group;
	ASSERT_EQ(IFFOpenRead(file, &ignoring, root), 0);
	ASSERT_EQ(IFFNextChunk(root), kIFF_FORM);
	ASSERT_EQ(IFFOpenReadGroup(root, group), 0);
	// The opened group takes over the root's handlers pointer, which is what lets the dispatch
	// below find them.
	EXPECT_EQ(group.fHandlers, &ignoring);
	EXPECT_EQ(IFFNextChunkDispatch(group), 0); // the inner form, skipped
	// A positive answer is a plain chunk left for the caller to read, while 0 says that a handler
	// has already dealt with a group.
	EXPECT_EQ(IFFNextChunkDispatch(group), kData);
	uint8_t byte = 0;
	ASSERT_EQ(IFFReadBytes(group, &byte, 1), 0);
	EXPECT_EQ(byte, 7);
	// Refused although a handler for props is set: a PROP belongs in a LIST, not in a FORM.
	EXPECT_EQ(IFFNextChunkDispatch(group), kIFFBadIFF);
	// The error is kept in the context as well as returned.
	EXPECT_EQ(group.fChunkID, kIFFBadIFF);
	EXPECT_EQ(IFFCloseStream(file), 0);
}

TEST(IFFGroups, AChunkPastItsGroupLeavesTheBytesLeftAsItsSize)
{
	std::vector<uint8_t> bytes = Group(kIFF_FORM, kTEST, { Chunk(kData, { 1, 2, 3, 4 }) });
	// Offset 16 is the low byte of DATA's little-endian size: 8 bytes of FORM header, 4 of type
	// and 4 of chunk ID come before it.
	bytes[16] = 40; // DATA claims 40 bytes; 4 lie in the group after its header
	Handle h(bytes);
	IFFContext root, group;
	ASSERT_EQ(IFFOpenHandleRoot(h.fHandle, 0, false, root), 0);
	ASSERT_EQ(IFFNextChunk(root), kIFF_FORM);
	ASSERT_EQ(IFFOpenReadGroup(root, group), 0);
	EXPECT_EQ(IFFNextChunk(group), kIFFBadIFF);
	// The group ends at byte 24 and DATA's header at byte 20, so the claimed 40 is cut to 4 even
	// though the read fails.
	EXPECT_EQ(group.fChunkSize, 4);
	EXPECT_EQ(IFFCloseRoot(root), 0);
}

// Writes the strings in a chunk and reads them back.
struct StringChunk {
	// The chunk's data as stored, without header or pad byte.
	std::vector<uint8_t> fData;
	Handle fHandle;
	// Writes one DATA chunk in a FORM, with inWrite supplying its contents. Both sizes are unknown
	// at the start and settled when the chunk and the group end. A constructor cannot use ASSERT,
	// so failures are recorded and the writing goes on.
	StringChunk(const std::function<int32_t(IFFContext&)>& inWrite)
	{
		IFFContext root, group;
		EXPECT_EQ(IFFOpenHandleRoot(fHandle.fHandle, 0, true, root), 0);
		EXPECT_EQ(IFFStartGroup(root, kIFF_FORM, IFFSizeUnknown, kTEST, group), 0);
		EXPECT_EQ(IFFBeginChunk(group, kData, IFFSizeUnknown), 0);
		EXPECT_EQ(inWrite(group), 0);
		EXPECT_EQ(IFFEndChunk(group), 0);
		EXPECT_EQ(IFFEndGroup(group), 0);
		EXPECT_EQ(IFFCloseRoot(root), 0);
		const std::vector<uint8_t> all = fHandle.Bytes();
		// The data starts at 20: 12 bytes of group header and type, then 8 of chunk header. Only
		// the low byte of the size is read, so this holds for at most 255 bytes of data.
		fData.assign(all.begin() + 20, all.begin() + 20 + all[16]);
	}
	// Each call opens the handle anew at the chunk's start. An ASSERT that fails inside inRead
	// leaves only that function, so the root is still closed.
	template <typename Reader>
	void Read(const Reader& inRead)
	{
		IFFContext root, group;
		ASSERT_EQ(IFFOpenHandleRoot(fHandle.fHandle, 0, false, root), 0);
		ASSERT_EQ(IFFNextChunk(root), kIFF_FORM);
		ASSERT_EQ(IFFOpenReadGroup(root, group), 0);
		ASSERT_EQ(IFFNextChunk(group), kData);
		inRead(group);
		EXPECT_EQ(IFFCloseRoot(root), 0);
	}
};

TEST(IFFStrings, PascalAndUTF8FormsRoundTripAndEndAtTheChunk)
{
	StringChunk chunk([](IFFContext& ioGroup) {
		int32_t err = IFFWritePString(ioGroup, VString(u"Caf\u00e9"));
		if (err == 0)
			err = IFFWriteUTF8PString(ioGroup, VString(u"\u00e9t\u00e9"));
		if (err == 0)
			err = IFFWritePString(ioGroup, VString(u"ab"));
		return err;
	});
	// Mac Roman é is 0x8E; UTF-8 é is two bytes; no pad bytes between strings.
	EXPECT_EQ(chunk.fData, (std::vector<uint8_t>{ 4, 'C', 'a', 'f', 0x8E, 5, 0xC3, 0xA9, 't', 0xC3, 0xA9, 2, 'a', 'b' }));
	chunk.Read([](IFFContext& ioGroup) {
		VString text;
		// The limit of 3 cuts the text but not the reading: all four characters are consumed, or
		// the next string would start at the 0x8E.
		ASSERT_EQ(IFFReadPString(ioGroup, text, 3), 0);
		EXPECT_EQ(text, VString(u"Caf"));
		ASSERT_EQ(IFFReadUTF8PString(ioGroup, text), 0);
		EXPECT_EQ(text, VString(u"\u00e9t\u00e9"));
		// An even length: the text and a pad byte follow the length byte.
		uint8_t padded[256] = {};
		// Only 2, 'a', 'b' are left, while an even length of 2 needs 1 + 2 + 1 bytes. The length
		// byte is consumed and kept in padded[0]; the two characters stay unread for the next
		// call.
		ASSERT_EQ(IFFReadPStringPadded(ioGroup, padded), kIFFChunkTooShort); // "ab" has no pad here
		EXPECT_EQ(padded[0], 2);
		ASSERT_EQ(IFFReadBytes(ioGroup, padded + 1, 2), 0);
		// The chunk is used up, so even the length byte is missing. The text is emptied instead of
		// keeping the previous string.
		EXPECT_EQ(IFFReadPString(ioGroup, text, 255), kIFFChunkTooShort);
		EXPECT_TRUE(text.IsEmpty());
		EXPECT_EQ(IFFReadUTF8PString(ioGroup, text), kIFFChunkTooShort);
	});
}

TEST(IFFStrings, PaddedPascalStringsKeepAnEvenCount)
{
	StringChunk chunk([](IFFContext& ioGroup) {
		// Length byte, text and pad together are even: "hi" takes 1 + 2 + 1 = 4 bytes, "abc" takes
		// 1 + 3 = 4 and needs no pad.
		const uint8_t bytes[] = { 2, 'h', 'i', 0, 3, 'a', 'b', 'c' };
		return IFFWriteBytes(ioGroup, bytes, sizeof(bytes));
	});
	chunk.Read([](IFFContext& ioGroup) {
		uint8_t buffer[256] = {};
		ASSERT_EQ(IFFReadPStringPadded(ioGroup, buffer), 0);
		EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer + 1), buffer[0]), "hi");
		ASSERT_EQ(IFFReadPStringPadded(ioGroup, buffer), 0);
		EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer + 1), buffer[0]), "abc");
		EXPECT_EQ(IFFChunkBytesLeft(ioGroup), 0);
	});
}

TEST(IFFStrings, LongUTF8IsCutOnACharacterBoundary)
{
	std::u16string text(200, u'\u00e9'); // 400 bytes of UTF-8
	StringChunk chunk([&](IFFContext& ioGroup) { return IFFWriteUTF8PString(ioGroup, VString(text)); });
	ASSERT_FALSE(chunk.fData.empty());
	// One length byte allows 255, but that would hold 127 characters and half of the next. The cut
	// falls back to 127 * 2 = 254, and the chunk holds 1 + 254 bytes.
	EXPECT_EQ(chunk.fData[0], 254);
	EXPECT_EQ(chunk.fData.size(), 255u);
	chunk.Read([](IFFContext& ioGroup) {
		VString read;
		ASSERT_EQ(IFFReadUTF8PString(ioGroup, read), 0);
		EXPECT_EQ(read.GetLength(), 127);
	});
}

TEST(IFFFileRefs, AMemoryStreamGrowsWithRoomAndIsCutWhenClosed)
{
	Handle h({ 0xAA, 0xBB });
	IFFFileRef* file = nullptr;
	// The stream starts after the two bytes already in the handle. Positions and capacity count
	// from there, and those two bytes must survive.
	ASSERT_EQ(IFFOpenHandleStream(h.fHandle, 2, file), 0);
	EXPECT_EQ(file->fCapacity, 0);
	const uint8_t bytes[10] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 };
	ASSERT_EQ(IFFStreamWrite(*file, bytes, 10), 0);
	// The 10 bytes written plus 4000 of spare room, so that small writes need not resize the
	// handle each time.
	EXPECT_EQ(file->fCapacity, 4010);
	EXPECT_EQ(GetMemHandleSize(h.fHandle), 2 + 4010);
	// Position 10 plus 4 lies past the 10 bytes written. The clamp goes to the end of the data,
	// not to that of the 4010 bytes of room.
	EXPECT_EQ(IFFStreamSeek(*file, 4, kIFFSeekRelative), -39); // past the end: clamped
	EXPECT_EQ(file->fPosition, 10);
	// 10 - 20 falls before the start: another status, and the position is clamped to 0.
	EXPECT_EQ(IFFStreamSeek(*file, -20, kIFFSeekFromEnd), -40);
	EXPECT_EQ(file->fPosition, 0);
	ASSERT_EQ(IFFStreamSeek(*file, -3, kIFFSeekFromEnd), 0);
	uint8_t read[8] = {};
	// From position 7 only three bytes remain. A short read answers its count, and a read at the
	// end answers 0, not an error.
	EXPECT_EQ(IFFStreamRead(*file, read, 8), 3);
	EXPECT_EQ(read[0], 8);
	EXPECT_EQ(IFFStreamRead(*file, read, 8), 0);
	ASSERT_EQ(IFFCloseStream(file), 0);
	const std::vector<uint8_t> kept = h.Bytes();
	// Closing gives the spare room back: 2 bytes before the stream and 10 written.
	ASSERT_EQ(kept.size(), 12u);
	EXPECT_EQ(kept[0], 0xAA);
	EXPECT_EQ(kept[11], 10);
}

// The same chunks, written through a file reference of the file kind and read back from a
// big-endian twin and the little-endian file.
TEST(IFFFileRefs, AFileReadsInEitherByteOrder)
{
	qztest::TempFolder folder("qz-iff");
	const auto write = [&](const std::string& inName, const std::vector<uint8_t>& inBytes) {
		// The temporary stream is destroyed at the end of the statement, so the file is flushed
		// and closed before it is opened again.
		std::ofstream(folder.Path(inName), std::ios::binary).write(reinterpret_cast<const char*>(inBytes.data()), std::streamsize(inBytes.size()));
	};
	const auto open = [&](const std::string& inName, IFFFileRef*& outFile) {
		ulmo::VRefPtr<ulmo::VFile> file(new ulmo::VFile(VString(folder.Path(inName).c_str())), false);
		ulmo::VFileDesc* desc = nullptr;
		ASSERT_EQ(file->Open(ulmo::FA_READ_WRITE, &desc, ulmo::FO_CreateIfNotFound), ulmo::VE_OK);
		ASSERT_EQ(IFFOpenFileStream(desc, outFile), 0);
	};
	{
		IFFFileRef* file = nullptr;
		open("little.iff", file);
		// A failed ASSERT inside open leaves only the lambda, so the test itself has to stop here.
		ASSERT_NE(file, nullptr);
		IFFContext root, group;
		ASSERT_EQ(IFFOpenWrite(file, root, IFFSizeUnknown), 0);
		ASSERT_EQ(IFFStartGroup(root, kIFF_FORM, IFFSizeUnknown, kTEST, group), 0);
		const uint8_t longs[6] = { 1, 2, 3, 4, 5, 6 };
		ASSERT_EQ(IFFPutChunk(group, kData, 6, longs), 0);
		ASSERT_EQ(IFFPutChunk(group, MakeIFFID("ODD "), 1, "x"), 0);
		ASSERT_EQ(IFFEndGroup(group), 0);
		EXPECT_EQ(IFFBeginChunk(root, kIFF_FORM, 0), kIFFClientError); // a second top-level chunk
		ASSERT_EQ(IFFCloseStream(file), 0);
	}
	// The first four DATA bytes are one long stored big-endian. ReadLongs turns 4, 3, 2, 1 into 1,
	// 2, 3, 4 and leaves the partial unit 5, 6 alone, so both files read the same.
	write("big.iff", Group(kIFF_FORM, kTEST, { Chunk(kData, { 4, 3, 2, 1, 5, 6 }, true), Chunk(MakeIFFID("ODD "), { 'x' }, true) }, true));
	write("short.iff", { 'F', 'O', 'R', 'M', 0, 0, 0 });
	for (const char* name : { "little.iff", "big.iff" }) {
		IFFFileRef* file = nullptr;
		open(name, file);
		ASSERT_NE(file, nullptr);
		IFFContext root, group;
		ASSERT_EQ(IFFOpenRead(file, nullptr, root), 0) << name;
		// 12 bytes of header and type, 8 + 6 for DATA, and 8 + 1 + 1 for the odd chunk with its
		// pad.
		EXPECT_EQ(root.fLimit, 36) << name;
		ASSERT_EQ(IFFNextChunk(root), kIFF_FORM) << name;
		EXPECT_EQ(root.fGroupType, kTEST) << name;
		ASSERT_EQ(IFFOpenReadGroup(root, group), 0);
		ASSERT_EQ(IFFNextChunk(group), kData) << name;
		uint8_t data[6] = {};
		ASSERT_EQ(IFFReadLongs(group, data, 6), 0);
		EXPECT_EQ(std::vector<uint8_t>(data, data + 6), (std::vector<uint8_t>{ 1, 2, 3, 4, 5, 6 })) << name;
		ASSERT_EQ(IFFNextChunk(group), MakeIFFID("ODD ")) << name;
		EXPECT_EQ(group.fChunkSize, 1);
		EXPECT_EQ(IFFNextChunk(group), kIFFEndOfContext) << name << ": the pad byte skipped";
		ASSERT_EQ(IFFCloseStream(file), 0);
	}
	IFFFileRef* file = nullptr;
	open("short.iff", file);
	IFFContext root;
	// Seven bytes cannot hold an 8-byte header, so the opening itself fails; the stream still has
	// to be closed.
	EXPECT_EQ(IFFOpenRead(file, nullptr, root), kIFFNotIFF);
	ASSERT_EQ(IFFCloseStream(file), 0);
	std::ifstream in(folder.Path("little.iff"), std::ios::binary);
	const std::vector<uint8_t> written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	// Compares the file with bytes built without the writer, which checks the sizes filled in at
	// the end of each chunk and group.
	EXPECT_EQ(written, Group(kIFF_FORM, kTEST, { Chunk(kData, { 1, 2, 3, 4, 5, 6 }), Chunk(MakeIFFID("ODD "), { 'x' }) }));
}

// A reader of forms that keeps the DATA chunks' strings.
class FormStrings : public CIFF_File {
public:
	using CIFF_File::CIFF_File;
	// Called by ReadFile for a FORM. The end of the group is the normal way out and becomes 0; an
	// error or the ID of another chunk is handed back as the result. The group is closed on each
	// of these paths.
	int32_t HandleForm(IFFContext&) override
	{
		IFFContext group;
		int32_t err = OpenReadGroup(group);
		while (err == 0) {
			const int32_t id = NextChunk();
			if (id != kData) {
				err = id == kIFFEndOfContext ? 0 : id;
				break;
			}
			VString text;
			err = ReadString(text);
			// Stored before the loop tests err, so each DATA chunk adds an entry, an empty one
			// where no text was taken.
			fStrings.push_back(text.ToUTF8());
		}
		CloseReadGroup();
		return err;
	}
	std::vector<std::string> fStrings;
};

TEST(CIFFFile, WritesAndReadsThroughAStream)
{
	ulmo::VPtrStream stream;
	ASSERT_EQ(stream.OpenWriting(), ulmo::VE_OK);
	const uint8_t before[3] = { 'h', 'd', 'r' };
	ASSERT_EQ(stream.PutData(before, 3), ulmo::VE_OK);
	CIFF_File writer(&stream);
	// Moves the IFF stream past the three bytes already there. The reader below must set the same
	// start, or it would take "hdr" for a chunk ID.
	writer.SetStartPos(3);
	IFFContext root, group;
	ASSERT_EQ(writer.OpenWrite(root), 0);
	ASSERT_EQ(writer.StartGroup(kIFF_FORM, IFFSizeUnknown, kTEST, group), 0);
	// The writer keeps a pointer to the caller's context, not a copy, so root and group must stay
	// alive while it uses them.
	EXPECT_EQ(writer.GetCurrentContext(), &group);
	ASSERT_EQ(writer.BeginChunk(kData, IFFSizeUnknown), 0);
	// This form holds a byte count, a long of 2 and then the UTF-16 units without terminator:
	// "Lyon" takes 4 + 4 + 8 = 16 bytes.
	ASSERT_EQ(writer.WriteString(VString(u"Lyon")), 0);
	ASSERT_EQ(writer.EndChunk(), 0);
	ASSERT_EQ(writer.BeginChunk(kData, IFFSizeUnknown), 0);
	// A string built by hand in the same layout: 6 bytes of data, the long that follows the count,
	// then three shorts.
	ASSERT_EQ(writer.WriteLong(6), 0);
	ASSERT_EQ(writer.WriteLong(1), 0); // not UTF-16: skipped by the reader
	ASSERT_EQ(writer.WriteShort(0x4142), 0);
	ASSERT_EQ(writer.WriteShort(0x4344), 0);
	ASSERT_EQ(writer.WriteShort(0x4546), 0);
	ASSERT_EQ(writer.EndChunk(), 0);
	ASSERT_EQ(writer.EndGroup(), 0);
	EXPECT_EQ(writer.GetCurrentContext(), &root);
	EXPECT_EQ(writer.BeginChunk(kIFF_FORM, 0), kIFFClientError);
	ASSERT_EQ(writer.CloseWriteGroup(), 0);
	EXPECT_EQ(writer.GetCurrentContext(), nullptr);
	ASSERT_EQ(stream.CloseWriting(), ulmo::VE_OK);
	// The bytes in front, the FORM header with its type, then the two chunks: 8 + 16 and 8 + 4 + 4
	// + 6.
	ASSERT_EQ(stream.GetDataSize(), 3u + 12 + 24 + 22);
	const uint8_t* bytes = static_cast<const uint8_t*>(stream.GetDataPtr());
	EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + 3), 4), "MROF"); // little-endian on disk
	EXPECT_EQ(bytes[3 + 12 + 8], 8); // 2 x 4 units
	EXPECT_EQ(bytes[3 + 12 + 12], 2);

	ulmo::VConstPtrStream input(stream.GetDataPtr(), stream.GetDataSize());
	ASSERT_EQ(input.OpenReading(), ulmo::VE_OK);
	FormStrings reader(&input);
	reader.SetStartPos(3);
	EXPECT_EQ(reader.ReadFile(), 0);
	EXPECT_EQ(reader.fStrings, (std::vector<std::string>{ "Lyon", "" }));
	// ReadFile opens and closes the reading by itself, so no context is left current.
	EXPECT_FALSE(reader.IsOpen());
	EXPECT_EQ(reader.GetCurrentContext(), nullptr);
}

// A CIFF_File over the bytes, inside the group at their top.
struct InsideTopGroup {
	// Leaves the file just inside the top group, ready for its first item; inTop is the ID that
	// group must have.
	InsideTopGroup(const std::vector<uint8_t>& inBytes, int32_t inTop)
		: fBytes(inBytes)
		, fInput(fBytes.data(), fBytes.size())
		, fFile(&fInput)
	{
		EXPECT_EQ(fInput.OpenReading(), ulmo::VE_OK);
		EXPECT_EQ(fFile.OpenRead(fRoot), 0);
		EXPECT_EQ(fFile.NextChunk(), inTop);
		EXPECT_EQ(fFile.OpenReadGroup(fGroup), 0);
	}
	// Members are built in this order, and it matters: fInput points into fBytes and fFile is
	// given fInput.
	std::vector<uint8_t> fBytes;
	ulmo::VConstPtrStream fInput;
	CIFF_File fFile;
	IFFContext fRoot, fGroup;
};

TEST(CIFFFile, SwapsWholeUnitsOfABigEndianStream)
{
	InsideTopGroup opened(Group(kIFF_FORM, kTEST, { Chunk(kData, { 1, 2, 3, 4, 5, 6 }, true), Chunk(kData, { 1, 2, 3, 4, 5 }, true) }, true), kIFF_FORM);
	CIFF_File& file = opened.fFile;
	ASSERT_EQ(file.NextChunk(), kData);
	uint8_t six[6] = {};
	// One whole long is swapped and the two bytes after it stay as stored.
	ASSERT_EQ(file.ReadLongs(six, 6), 0);
	EXPECT_EQ(std::vector<uint8_t>(six, six + 6), (std::vector<uint8_t>{ 4, 3, 2, 1, 5, 6 }));
	ASSERT_EQ(file.NextChunk(), kData);
	uint8_t five[5] = {};
	// Two whole words are swapped, 1, 2 to 2, 1 and 3, 4 to 4, 3; the fifth byte stays.
	ASSERT_EQ(file.ReadWords(five, 5), 0);
	EXPECT_EQ(std::vector<uint8_t>(five, five + 5), (std::vector<uint8_t>{ 2, 1, 4, 3, 5 }));
	EXPECT_EQ(file.NextChunk(), kIFFEndOfContext);
	file.CloseReadGroup();
	// The first close leaves the FORM, the second leaves the root, and only then is the file no
	// longer open.
	file.CloseReadGroup();
	EXPECT_FALSE(file.IsOpen());
}

TEST(CIFFFile, ShortAndDamagedStreamsAreRefused)
{
	const std::vector<uint8_t> seven = { 'F', 'O', 'R', 'M', 0, 0, 0 };
	const std::vector<uint8_t> propInCat = Group(kIFF_CAT, kTEST, { Group(kIFF_PROP, kTEST, {}) });
	struct Case {
		const char* fWhat;
		std::vector<uint8_t> fBytes;
		int32_t fResult;
	};
	// A stream with nothing to read is an I/O error, while one with some bytes but no full header
	// is no IFF. The base class accepts a FORM without reading it.
	const Case cases[] = {
		{ "empty", {}, kIFFIOError },
		{ "seven bytes", seven, kIFFNotIFF },
		{ "no group", Chunk(kData, { 1, 2 }), kIFFNotIFF },
		{ "a form of no handler", Group(kIFF_FORM, kTEST, {}), 0 },
	};
	for (const Case& c : cases) {
		ulmo::VConstPtrStream input(c.fBytes.data(), c.fBytes.size());
		ASSERT_EQ(input.OpenReading(), ulmo::VE_OK);
		CIFF_File file(&input);
		EXPECT_EQ(file.ReadFile(), c.fResult) << c.fWhat;
		// A refused stream must leave the file closed as well.
		EXPECT_FALSE(file.IsOpen()) << c.fWhat;
	}
	// A PROP met through the dispatch is malformed wherever it lies.
	InsideTopGroup opened(propInCat, kIFF_CAT);
	EXPECT_EQ(opened.fFile.NextChunkDispatch(), kIFFBadIFF);
}

} // namespace
