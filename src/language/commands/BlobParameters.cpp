/*
 * Gives the BLOB commands one way to reach a BLOB parameter, whether it is a variable, another
 * assignable source or a plain value, along with shared helpers for offsets, gzip headers and byte
 * order marks. A link resolves its parameter on construction, either to the variable's own storage
 * or to a private copy. Callers check the kind with CheckBlobParam, work through the link's
 * source, then call Commit, which writes a changed copy back or refuses a value that can't be
 * assigned. The destructor commits too but ignores the outcome, so a command that reports success
 * has to commit itself.
 */
#include "language/commands/BlobParameters.h"

#include "language/commands/TextCommandBodies.h"
#include "language/context/VDBLanguageContext.h"
#include "language/objects/VariableReferenceCells.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "platform/base/VTextConverters.h"

#include <cstring>

using namespace ulmo;

namespace {

// "Not enough memory to make the BLOB larger."
constexpr int32_t kBlobMemoryText = 105;

} // namespace

// Parameter numbers start at 1. A parameter within the count can still be left out, which shows as
// a null entry in the table.
bool IsParamGiven(const CommandCallBlock& inBlock, int32_t inNumber)
{
	return inNumber >= 1 && inNumber <= inBlock.count && inBlock.params && inBlock.params[inNumber - 1];
}

// --- The link

VDataSource_blob_link::VDataSource_blob_link(CommandCallBlock& ioBlock, int32_t inNumber)
	: fBlock(ioBlock)
	, fNumber(inNumber)
{
	fCopy.fKind = lkUndefined;
	fCopy.fMode = 0;
	Resolve();
}

VDataSource_blob_link::~VDataSource_blob_link()
{
	(void)Commit();
	ReleaseSource();
}

void VDataSource_blob_link::ReleaseSource()
{
	// The source was built over *fTarget, which may be fCopy, so it goes before the copy is
	// cleared.
	if (fSource)
		delete fSource;
	fSource = nullptr;
	if (fCopied)
		ClearLanguageValue(fCopy);
	fCopy.fKind = lkUndefined;
	fCopied = false;
	fTarget = nullptr;
	fLiteral = false;
}

// Picks what the source works on: a copy for a lent value, the cell itself for a plain value, the
// stored variable for a whole variable, or a copy fetched through a data source for other
// references. When the parameter is not given, no source is made.
void VDataSource_blob_link::Resolve()
{
	if (!IsParamGiven(fBlock, fNumber))
		return;
	LanguageValue& cell = *fBlock.params[fNumber - 1];
	if (IsParamLent(fBlock, fNumber)) {
		// The caller's own value: written, it would change for every later call.
		if (!AssignLanguageValue(cell, fCopy))
			fCopy.fKind = lkUndefined;
		fCopy.fMode = 0;
		fCopied = true;
		fTarget = &fCopy;
		fLiteral = true;
	} else if (!IsReferenceCell(cell)) {
		// The cell holds the value itself and no reference, so it can be read, but fLiteral makes
		// Commit refuse any change.
		fTarget = &cell;
		fLiteral = true;
	} else {
		// A whole variable of the process is changed where it is kept.
		VariableDescriptor variable;
		VDBLanguageContext* context = GetCommandContext(fBlock);
		// An indexed reference doesn't qualify and goes through the copy below.
		if (context && GetVariableDescriptor(cell, variable) && variable.fIndex1 < 0) {
			uint32_t owner = CellGet<uint32_t>(CellBytes(cell), kVariableOwnerOffset);
			LanguageValue* stored = context->GetVariableCellFor(variable.fScope, variable.fName, owner);
			if (stored && stored->fKind != lkUndefined)
				fTarget = stored;
		}
		if (!fTarget) {
			if (VDataSource* source = GetParamDataSource(fBlock, fNumber, true)) {
				// After a failed read the copy is undefined, so GetKind no longer reports a BLOB
				// and CheckBlobParam acts on that.
				if (source->GetValue(fCopy) != kDsOK) {
					ClearLanguageValue(fCopy);
					fCopy.fKind = lkUndefined;
				}
				source->Release();
			}
			fCopy.fMode = 0;
			fCopied = true;
			fTarget = &fCopy;
		}
	}
	fSource = new VDataSource_blob(*fTarget);
}

// Needed after the parameter was assigned behind the link's back, since the target and copy are
// then out of date. Changes not yet committed are dropped.
void VDataSource_blob_link::Reload()
{
	ReleaseSource();
	Resolve();
}

uBYTE VDataSource_blob_link::GetKind() const
{
	return fTarget ? fTarget->fKind : uBYTE(lkUndefined);
}

// Null does not always mean an error: a BLOB of the right kind may have no handle, and then
// nothing is raised.
MemHandle VDataSource_blob_link::GetBlobChecked()
{
	if (GetKind() != lkBlob) {
		RaiseCommandError(kErrorWrongKind, fBlock);
		return nullptr;
	}
	return fSource->GetHandle();
}

bool VDataSource_blob_link::Commit()
{
	// Nothing to write counts as success, so calling this without a change does no harm.
	if (!fSource || !fSource->IsChanged())
		return true;
	if (fLiteral) {
		RaiseCommandError(kErrorNotAssignable, fBlock);
		return false;
	}
	// The variable was changed in its own storage, so there is nothing to send back.
	if (!fCopied)
		return true;
	// The copy goes back whole: its handle is handed to the parameter.
	MemHandle handle = fSource->DetachHandle();
	// The old source has given its handle away; a new one keeps the link usable after the commit.
	delete fSource;
	fSource = new VDataSource_blob(*fTarget);
	return SetParamBlobHandle(fBlock, fNumber, handle);
}

// --- Shared rules

bool ReportBlobResult(CommandCallBlock& ioBlock, int32_t inResult)
{
	return ReportDataSourceError(ioBlock.frame, inResult, lkBlob, kBlobMemoryText);
}

// For reading, the parameter must already be a BLOB. For writing, another kind is first replaced
// by an empty BLOB, provided the call has that parameter.
bool CheckBlobParam(VDataSource_blob_link& ioLink, bool inForWriting)
{
	uBYTE kind = ioLink.GetKind();
	if (kind == lkBlob)
		return true;
	CommandCallBlock& block = ioLink.GetBlock();
	if (!inForWriting || ioLink.GetNumber() > block.count) {
		RaiseCommandError(kErrorWrongKind, block);
		return false;
	}
	if (!SetParamBlobBytes(block, ioLink.GetNumber(), nullptr, 0))
		return false;
	ioLink.Reload();
	// Asked again because the assignment may succeed while the target still holds another kind.
	if (ioLink.GetKind() == lkBlob)
		return true;
	RaiseCommandError(kErrorWrongKind, block);
	return false;
}

// Writes to the BLOB of parameter 2. A star as parameter 3 or 4 appends, a number as parameter 4
// is the offset, and otherwise the bytes replace the old content.
bool WriteBytesToBlobParam(CommandCallBlock& ioBlock, const void* inBytes, int32_t inCount)
{
	VDataSource_blob_link link(ioBlock, 2);
	if (!CheckBlobParam(link, true)) {
		SetSuccessFlag(ioBlock, 0);
		return false;
	}
	VDataSource_blob* blob = link.Get();
	int32_t result;
	if (IsStarParam(ioBlock, 3) || IsStarParam(ioBlock, 4)) {
		result = blob->Append(inBytes, inCount);
	} else if (IsParamGiven(ioBlock, 4)) {
		int32_t offset = GetParamLong(ioBlock, 4);
		int32_t end = 0;
		if (offset < 0) {
			RaiseCommandError(kErrorOutOfRange, ioBlock);
			result = blob->Write(0, inBytes, inCount);
		} else if (!AddBlobSizes(offset, inCount, end)) {
			result = kDsOutOfRange;
		} else {
			SetParamLong(ioBlock, 4, end);
			result = blob->Write(offset, inBytes, inCount);
		}
	} else {
		result = blob->Clear();
		if (result == kDsOK)
			result = blob->Write(0, inBytes, inCount);
	}
	bool done = ReportBlobResult(ioBlock, result) && link.Commit();
	SetSuccessFlag(ioBlock, done ? 1 : 0);
	return done;
}

bool ReadBlobBytesAtOffset(CommandCallBlock& ioBlock, void* outBytes, int32_t inCount)
{
	VDataSource_blob_link link(ioBlock, 1);
	if (!CheckBlobParam(link, false)) {
		SetSuccessFlag(ioBlock, 0);
		return false;
	}
	bool hasOffset = IsParamGiven(ioBlock, 3);
	int32_t offset = hasOffset ? GetParamLong(ioBlock, 3) : 0;
	int32_t end = 0;
	// The whole range must lie inside the BLOB: reading 4 bytes out of 10 works at offset 6, where
	// end is 10, but not at 7, where it is 11.
	if (offset < 0 || !AddBlobSizes(offset, inCount, end) || end > link.Get()->GetSize()) {
		RaiseCommandError(kErrorOutOfRange, ioBlock);
		SetSuccessFlag(ioBlock, 0);
		return false;
	}
	bool done = link.Get()->Read(offset, outBytes, inCount) == kDsOK;
	SetSuccessFlag(ioBlock, done ? 1 : 0);
	// The offset moves only after a successful read, so repeated calls step through the BLOB and a
	// failed one can be repeated from the same place.
	if (done && hasOffset)
		SetParamLong(ioBlock, 3, end);
	return done;
}

// The caller gives up inHandle with this call, and must not dispose of it afterwards, even when
// there is no source to take it.
bool SetBlobHandleChecked(VDataSource_blob_link& ioLink, MemHandle inHandle)
{
	VDataSource_blob* blob = ioLink.Get();
	if (!blob) {
		DisposeMemHandle(inHandle);
		RaiseCommandError(kErrorNotAssignable, ioLink.GetBlock());
		return false;
	}
	return ReportBlobResult(ioLink.GetBlock(), blob->SetHandle(inHandle)) && ioLink.Commit();
}

// Looks only at the two gzip signature bytes and the deflate method byte, so a match says nothing
// about the data after them.
bool IsGzipHandle(MemHandle inHandle)
{
	if (GetMemHandleSize(inHandle) <= 2)
		return false;
	const auto* bytes = reinterpret_cast<const uint8_t*>(*inHandle);
	return bytes[0] == 0x1F && bytes[1] == 0x8B && bytes[2] == 0x08;
}

// Returns how many bytes of mark to skip, 0 for none. The mark overrides the Unicode set asked
// for: UTF-16 requested on data starting EF BB BF becomes UTF-8 and returns 3. Other character
// sets are never examined.
VSize DetectBOMCharSet(CharSet& ioCharSet, const void* inBytes, VSize inLength)
{
	const bool unicode = ioCharSet == VTC_UTF_16 || ioCharSet == VTC_UTF_16_BIGENDIAN || ioCharSet == VTC_UTF_16_SMALLENDIAN || ioCharSet == VTC_UTF_32 || ioCharSet == VTC_UTF_8;
	VSize markSize = 0;
	CharSet marked = VTC_UNKNOWN;
	if (!unicode || !inBytes || !VTextConverters::ParseBOM(inBytes, inLength, markSize, marked))
		return 0;
	ioCharSet = marked;
	return markSize;
}

void GetGzipInfo(MemHandle inHandle, int32_t& outKind, int32_t& outExpandedSize, int32_t& outCurrentSize)
{
	outKind = 0;
	outExpandedSize = 0;
	outCurrentSize = 0;
	if (!IsGzipHandle(inHandle))
		return;
	int32_t size = GetMemHandleSize(inHandle);
	const auto* bytes = reinterpret_cast<const uint8_t*>(*inHandle);
	outCurrentSize = size;
	// Byte 8 is the gzip header's extra flags field, where 2 stands for best and 4 for fastest
	// compression; other values give kind 0.
	if (size > 8)
		outKind = bytes[8] == 2 ? -1
			: bytes[8] == 4     ? -2
								: 0;
	// Gzip ends with the expanded size, low byte first: 00 10 00 00 gives 4096. The test matters
	// because three bytes are enough to pass IsGzipHandle.
	if (size >= 4) {
		const uint8_t* tail = bytes + size - 4;
		outExpandedSize = int32_t(uint32_t(tail[0]) | (uint32_t(tail[1]) << 8) | (uint32_t(tail[2]) << 16) | (uint32_t(tail[3]) << 24));
	}
}
