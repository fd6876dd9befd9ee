/*
 * Reads and writes nested IFF chunks on a stream by tracking one current context and passing each
 * call on to the IFF functions. Opening a group makes the caller's child context current, and
 * closing it returns to the parent, so groups must close in reverse order and each context must
 * outlive its group. Calls that need a context fail with kIFFClientError when none is open.
 * ReadFile runs a whole read by itself, handing the outermost group to a handler. The write
 * helpers put numbers and text in little-endian order, and ReadString and WriteString share one
 * layout.
 */
#include "printing/iff/CIFF_File.h"

#include "platform/base/VStream.h"
#include "platform/base/VString.h"

#include <vector>

namespace {

// The constructor stores this in fClientData, so the object must stay at its address while
// contexts use the table; a plain copy would still call back into the first object.
CIFF_File& OwnerOf(IFFContext& inContext) { return *static_cast<CIFF_File*>(inContext.fHandlers->fClientData); }

int32_t FormOfFile(IFFContext& ioContext) { return OwnerOf(ioContext).HandleForm(ioContext); }
int32_t ListOfFile(IFFContext& ioContext) { return OwnerOf(ioContext).HandleList(ioContext); }
int32_t CatOfFile(IFFContext& ioContext) { return OwnerOf(ioContext).HandleCat(ioContext); }
int32_t PropOfFile(IFFContext& ioContext) { return OwnerOf(ioContext).HandleProp(ioContext); }

// Shifting makes the order independent of the host: 0x1234 with a count of 2 gives 34 12.
void PutLittle(uint8_t* outBytes, uint32_t inValue, int inCount)
{
	for (int i = 0; i < inCount; ++i)
		outBytes[i] = uint8_t(inValue >> (8 * i));
}

} // namespace

// The handler table is filled by position, in the order list, prop, form, cat, with the client
// data last.
CIFF_File::CIFF_File(ulmo::VStream* inStream)
	: fStream(inStream)
	, fFile{ nullptr, nullptr, inStream, 0, 0, 0, 0 }
	, fHandlers{ &ListOfFile, &PropOfFile, &FormOfFile, &CatOfFile, this }
{
}

// Takes the group without reading it; the 0 lets ReadFile finish with success. The other three
// handlers do the same.
int32_t CIFF_File::HandleForm(IFFContext&)
{
	return 0;
}

int32_t CIFF_File::HandleCat(IFFContext&)
{
	return 0;
}

int32_t CIFF_File::HandleList(IFFContext&)
{
	return 0;
}

int32_t CIFF_File::HandleProp(IFFContext&)
{
	return 0;
}

// Gate for the calls below: outContext is set to null on failure, and callers return the error
// before using it.
int32_t CIFF_File::Current(IFFContext*& outContext) const
{
	outContext = fCurrent;
	return fCurrent ? 0 : kIFFClientError;
}

int32_t CIFF_File::OpenRead(IFFContext& outRoot)
{
	outRoot = IFFContext();
	if (!fStream || fStartPos < 0)
		return kIFFIOError;
	fFile.fOffset = fStartPos;
	// Measured from fStartPos, since the data may begin inside the stream. With 100 bytes and a
	// start of 96, 4 remain, too few for the 8-byte header of an ID and a size; nothing left at
	// all is an I/O error.
	const ulmo::sLONG8 size = fStream->GetSize() - fStartPos;
	if (size <= 0)
		return kIFFIOError;
	if (size < 8)
		return kIFFNotIFF;
	const int32_t err = IFFOpenRead(&fFile, &fHandlers, outRoot);
	if (err != 0)
		return err;
	// Keeps the caller's address, not a copy, so outRoot must stay alive until it is closed.
	fCurrent = &outRoot;
	fOpen = true;
	return 0;
}

int32_t CIFF_File::OpenReadGroup(IFFContext& outChild)
{
	IFFContext* parent = nullptr;
	if (const int32_t err = Current(parent))
		return err;
	const int32_t err = IFFOpenReadGroup(*parent, outChild);
	// Moves down on success alone, so after a failure the parent can still be used.
	if (err == 0)
		fCurrent = &outChild;
	return err;
}

void CIFF_File::CloseReadGroup()
{
	if (!fCurrent)
		return;
	IFFCloseReadGroup(*fCurrent);
	// The parent link is read after the close, which must leave it intact. Closing the root leaves
	// no current context, and later calls then fail.
	fCurrent = fCurrent->fParent;
	if (!fCurrent)
		fOpen = false;
}

int32_t CIFF_File::NextChunk()
{
	IFFContext* context = nullptr;
	if (const int32_t err = Current(context))
		return err;
	// Refuses to go on when more was consumed than the chunk holds, counting the pad byte of odd
	// sizes. For size 5, position 6 gives 0 and passes, while position 7 gives -1 and fails.
	if (context->fChunkID > 0 && context->fChunkSize + (context->fChunkSize & 1) - context->fChunkPosition < 0)
		return kIFFClientError;
	return IFFNextChunk(*context);
}

int32_t CIFF_File::NextChunkDispatch()
{
	IFFContext* context = nullptr;
	if (const int32_t err = Current(context))
		return err;
	return IFFNextChunkDispatch(*context);
}

int32_t CIFF_File::ReadBytes(void* outBuffer, int32_t inCount)
{
	IFFContext* context = nullptr;
	if (const int32_t err = Current(context))
		return err;
	return IFFReadBytes(*context, outBuffer, inCount);
}

// The count is in bytes, not items: ReadString passes 8 to get two longs. ReadWords counts the
// same way.
int32_t CIFF_File::ReadLongs(void* outBuffer, int32_t inCount)
{
	IFFContext* context = nullptr;
	if (const int32_t err = Current(context))
		return err;
	return IFFReadLongs(*context, outBuffer, inCount);
}

int32_t CIFF_File::ReadWords(void* outBuffer, int32_t inCount)
{
	IFFContext* context = nullptr;
	if (const int32_t err = Current(context))
		return err;
	return IFFReadWords(*context, outBuffer, inCount);
}

// Expects a byte count, a kind, then the text. Both header values are consumed even for an empty
// string, matching what WriteString writes.
int32_t CIFF_File::ReadString(ulmo::VString& outString)
{
	outString.Clear();
	int32_t header[2] = {};
	if (const int32_t err = ReadLongs(header, 8))
		return err;
	const int32_t count = header[0];
	if (count == 0)
		return 0;
	// The bytes are checked against the chunk before any room is made for them.
	if (count < 0)
		return kIFFClientError;
	if (count > IFFChunkBytesLeft(*fCurrent))
		return kIFFChunkTooShort;
	// Text of another kind is read and dropped, so the position ends up after it; the call
	// succeeds with an empty string.
	if (header[1] != 2) {
		std::vector<uint8_t> dropped(static_cast<size_t>(count));
		return ReadBytes(dropped.data(), count);
	}
	// Rounded up so that an odd count fits the buffer: 5 bytes get room for 3 units, and the
	// string takes the 2 whole ones.
	std::vector<char16_t> units(size_t(count + 1) / 2);
	if (const int32_t err = ReadWords(units.data(), count))
		return err;
	outString = ulmo::VString(std::u16string_view(units.data(), size_t(count / 2)));
	return 0;
}

int32_t CIFF_File::ReadFile()
{
	IFFContext root;
	int32_t result = OpenRead(root);
	if (result != 0)
		return result;
	result = IFFNextChunk(root);
	if (result == kIFF_FORM || result == kIFF_LIST || result == kIFF_CAT)
		result = result == kIFF_FORM ? HandleForm(root) : result == kIFF_LIST ? HandleList(root) : HandleCat(root);
	// The root is a local, so the pointer to it must be cleared before returning.
	fCurrent = nullptr;
	fOpen = false;
	// A positive value here is a first chunk that is no group, or a handler's positive result;
	// both become kIFFNotIFF, while 0 and negative errors pass through.
	return result > 0 ? kIFFNotIFF : result;
}

int32_t CIFF_File::OpenWrite(IFFContext& outRoot, int32_t inLimit)
{
	outRoot = IFFContext();
	if (!fStream || fStartPos < 0)
		return kIFFIOError;
	fFile.fOffset = fStartPos;
	const int32_t err = IFFOpenWrite(&fFile, outRoot, inLimit);
	if (err != 0)
		return err;
	fCurrent = &outRoot;
	fOpen = true;
	return 0;
}

int32_t CIFF_File::BeginChunk(int32_t inID, int32_t inSize)
{
	IFFContext* context = nullptr;
	if (const int32_t err = Current(context))
		return err;
	return IFFBeginChunk(*context, inID, inSize);
}

int32_t CIFF_File::WriteBytes(const void* inData, int32_t inCount)
{
	IFFContext* context = nullptr;
	if (const int32_t err = Current(context))
		return err;
	return IFFWriteBytes(*context, inData, inCount);
}

int32_t CIFF_File::WriteByte(int32_t inValue)
{
	const uint8_t byte = uint8_t(inValue);
	return WriteBytes(&byte, 1);
}

// Keeps the low 16 bits: 70000, or 0x11170, is written as 70 11. WriteByte likewise keeps the low
// 8.
int32_t CIFF_File::WriteShort(int32_t inValue)
{
	uint8_t bytes[2];
	PutLittle(bytes, uint32_t(inValue), 2);
	return WriteBytes(bytes, 2);
}

int32_t CIFF_File::WriteLong(int32_t inValue)
{
	uint8_t bytes[4];
	PutLittle(bytes, uint32_t(inValue), 4);
	return WriteBytes(bytes, 4);
}

int32_t CIFF_File::WriteString(const ulmo::VString& inString)
{
	const int32_t length = inString.GetLength();
	// The largest length whose doubled byte count, 0x7FFFFFFE, still fits in 32 signed bits.
	if (length > 0x3FFFFFFF)
		return kIFFClientError;
	// Three characters are written as 6, then 2, then six bytes, with no terminator.
	int32_t err = WriteLong(length * 2);
	if (err == 0)
		err = WriteLong(2);
	std::vector<uint8_t> units(size_t(length) * 2);
	const ulmo::UniChar* text = inString.GetCPointer();
	for (int32_t i = 0; i < length; ++i)
		PutLittle(units.data() + 2 * i, text[i], 2);
	return err != 0 ? err : WriteBytes(units.data(), length * 2);
}

int32_t CIFF_File::EndChunk()
{
	IFFContext* context = nullptr;
	if (const int32_t err = Current(context))
		return err;
	return IFFEndChunk(*context);
}

int32_t CIFF_File::PutChunk(int32_t inID, int32_t inSize, const void* inData)
{
	IFFContext* context = nullptr;
	if (const int32_t err = Current(context))
		return err;
	return IFFPutChunk(*context, inID, inSize, inData);
}

int32_t CIFF_File::OpenWriteGroup(IFFContext& outChild)
{
	IFFContext* parent = nullptr;
	if (const int32_t err = Current(parent))
		return err;
	const int32_t err = IFFOpenWriteGroup(*parent, outChild);
	if (err == 0)
		fCurrent = &outChild;
	return err;
}

int32_t CIFF_File::StartGroup(int32_t inID, int32_t inSize, int32_t inType, IFFContext& outChild)
{
	IFFContext* parent = nullptr;
	if (const int32_t err = Current(parent))
		return err;
	const int32_t err = IFFStartGroup(*parent, inID, inSize, inType, outChild);
	if (err == 0)
		fCurrent = &outChild;
	return err;
}

// Closes even when a chunk is still open, and reports that as an error. For the root, the stream
// is cut at the current position so that no bytes of longer earlier content remain; an error
// already found is kept over a failed cut.
int32_t CIFF_File::CloseWriteGroup()
{
	IFFContext* context = nullptr;
	if (const int32_t err = Current(context))
		return err;
	int32_t result = context->fChunkID != 0 ? kIFFClientError : 0;
	fCurrent = context->fParent;
	if (!fCurrent) {
		fOpen = false;
		if (fStream->SetSize(fStream->GetPos()) != ulmo::VE_OK && result == 0)
			result = kIFFIOError;
	} else {
		IFFCloseReadGroup(*context);
	}
	return result;
}

int32_t CIFF_File::EndGroup()
{
	IFFContext* context = nullptr;
	if (const int32_t err = Current(context))
		return err;
	// Unlike CloseWriteGroup, refuses without changing anything, so the caller can end the open
	// chunk and call again. The root has no parent and cannot be ended here.
	if (!context->fParent || context->fChunkID != 0)
		return kIFFClientError;
	// Moves up before IFFEndGroup runs, so the parent is current even if that call fails.
	fCurrent = context->fParent;
	return IFFEndGroup(*context);
}
