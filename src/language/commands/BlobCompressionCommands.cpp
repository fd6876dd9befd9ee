// BLOB compression (534 to 536) and values stored whole in BLOBs (532, 533). Kinds: 1 and 2
// the container's two methods, -1 and -2 gzip at best and fastest compression, 0 none.

#include "language/commands/BlobParameters.h"

#include "backup/BlobContainer.h"
#include "backup/GzipCodec.h"
#include "language/commands/TextCommandBodies.h"
#include "language/registry/LanguageCatalog.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "values/LanguageValueStream.h"
#include "platform/base/VErrorBase.h"
#include "platform/base/VErrorCodes.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VPtrStream.h"
#include "runtime/errors/ErrorRaisers.h"

#include <cstring>

using namespace ulmo;

namespace {

// GetGzipInfo reports these same two numbers, so a kind read through command 536 can be passed
// back to command 534.
constexpr int32_t kGzipBestKind = -1;
constexpr int32_t kGzipFastestKind = -2;
// "The BLOB could not be expanded."
constexpr int32_t kExpandFailedText = 116;
// The variable image's tag, written in the writer's order: "RVLB" here, "BLVR" when swapped.
constexpr uint32_t kImageTag = 0x424C5652;
constexpr uint32_t kImageTagSwapped = 0x52564C42;

void RaiseCannotExpand(CommandCallBlock& ioBlock)
{
	ThrowLanguageError(GetCommandContext(ioBlock), kExpandFailedText, kErrorBlobCannotExpand);
}

// The compression component's own error for a mode it does not know.
void RaiseUnknownZipMode(CommandCallBlock& ioBlock)
{
	constexpr OsType kZipComponent = MakeOsType("Zip ");
	PushRuntimeError(GetCommandContext(ioBlock), new VErrorBase(MakeVError(kZipComponent, 106)), false);
}

// Gzip is recognised by its leading bytes; anything else is put to the container's reader. The two
// helpers return the sizes in opposite order: GetGzipInfo gives expanded then current,
// GetBlobCompressionProperties current then expanded.
int32_t GetCompressionKind(MemHandle inHandle, int32_t& outExpanded, int32_t& outCurrent)
{
	int32_t kind = 0;
	if (IsGzipHandle(inHandle))
		GetGzipInfo(inHandle, kind, outExpanded, outCurrent);
	else
		GetBlobCompressionProperties(inHandle, kind, outCurrent, outExpanded);
	return kind;
}

// Swaps the BLOB of parameter 1 for its compressed form, by gzip for a negative kind and by the
// container otherwise. A BLOB that is already compressed either way is refused with the success
// flag at 0, so data is not packed twice.
void CompressBlobParam(CommandCallBlock& ioBlock)
{
	VDataSource_blob_link link(ioBlock, 1);
	if (!CheckBlobParam(link, false)) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	MemHandle handle = link.Get()->GetHandle();
	// Set before the handle is tested, so a BLOB with no handle ends as a success with nothing to
	// do.
	SetSuccessFlag(ioBlock, 1);
	if (!handle)
		return;
	int32_t expanded = 0, current = 0;
	// The gzip test can't be left to GetCompressionKind: that gives kind 0 for gzip data whose
	// ninth byte is neither 2 nor 4, and such data would then pass as uncompressed.
	if (IsGzipHandle(handle) || GetCompressionKind(handle, expanded, current) != 0) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	int32_t kind = 1;
	GetOptionalParamLong(ioBlock, 2, kind);
	// A negative kind other than the two gzip ones, such as -3, raises an error and leaves the
	// BLOB alone.
	if (kind < 0) {
		if (kind != kGzipBestKind && kind != kGzipFastestKind) {
			RaiseUnknownZipMode(ioBlock);
			SetSuccessFlag(ioBlock, 0);
			return;
		}
		MemHandle packed = nullptr;
		// The compressor works on the pointer taken from the handle, so the handle stays locked
		// until the call is over.
		LockMemHandle(handle);
		int32_t result = GzipCompress(*handle, GetMemHandleSize(handle), kind == kGzipBestKind ? kGzipModeBest : kGzipModeFastest, packed);
		UnlockMemHandle(handle);
		// A failed compression leaves the BLOB as it was.
		if (result == 0)
			SetSuccessFlag(ioBlock, SetBlobHandleChecked(link, packed) ? 1 : 0);
		return;
	}
	// Unknown kinds from 0 up are not refused like the negative ones: 0 or 7 is replaced by
	// kContainerMethodAR.
	if (kind != kContainerMethodAR && kind != kContainerMethodLZ3A)
		kind = kContainerMethodAR;
	// The container is made in a copy so that a failure leaves the BLOB whole.
	MemHandle copy = nullptr;
	if (DuplicateMemHandle(handle, &copy) != 0)
		return;
	// On success the copy is handed to the link; only the failure branch still owns it and has to
	// dispose of it.
	if (CompressBlob(kind, copy) > 0)
		SetSuccessFlag(ioBlock, SetBlobHandleChecked(link, copy) ? 1 : 0);
	else
		DisposeMemHandle(copy);
}

// Tries the container first, on a copy, and turns to gzip on the untouched original only when the
// container code says the data is not its own.
void ExpandBlobParam(CommandCallBlock& ioBlock)
{
	// Every early return below relies on this 0; the flag becomes 1 only once a new handle is set
	// and committed.
	SetSuccessFlag(ioBlock, 0);
	VDataSource_blob_link link(ioBlock, 1);
	if (!CheckBlobParam(link, false))
		return;
	MemHandle handle = link.Get()->GetHandle();
	if (!handle)
		return;
	MemHandle copy = nullptr;
	if (DuplicateMemHandle(handle, &copy) != 0)
		return;
	int32_t result = ExpandBlob(copy);
	if (result > 0) {
		SetSuccessFlag(ioBlock, SetBlobHandleChecked(link, copy) ? 1 : 0);
		return;
	}
	// The failed copy is of no more use: the gzip attempt below reads from the original handle.
	DisposeMemHandle(copy);
	// Depends on the numeric order of the container's result codes: each value from
	// kContainerWrongExpansion to kContainerUnknownMethod raises the error.
	if (result >= kContainerWrongExpansion && result <= kContainerUnknownMethod) {
		RaiseCannotExpand(ioBlock);
		return;
	}
	// Remaining codes, such as 0, end here with the flag at 0 and no error raised.
	if (result != kContainerNotContainer)
		return;
	if (!IsGzipHandle(handle)) {
		RaiseCannotExpand(ioBlock);
		return;
	}
	// The output is sized by what the data gives, up to the largest BLOB.
	MemHandle expanded = nullptr;
	LockMemHandle(handle);
	int32_t unpacked = GzipExpand(*handle, GetMemHandleSize(handle), kMaxBlobSize, expanded);
	UnlockMemHandle(handle);
	if (unpacked != 0) {
		RaiseCannotExpand(ioBlock);
		return;
	}
	SetSuccessFlag(ioBlock, SetBlobHandleChecked(link, expanded) ? 1 : 0);
}

// A BLOB without a handle reports 0 for the kind and both sizes. Parameters 3 and 4 are filled
// only when the call gives them, and the success flag is not touched.
void GetBlobProperties(CommandCallBlock& ioBlock)
{
	VDataSource_blob_link link(ioBlock, 1);
	int32_t kind = 0, expanded = 0, current = 0;
	if (!CheckBlobParam(link, false))
		return;
	if (MemHandle handle = link.Get()->GetHandle())
		kind = GetCompressionKind(handle, expanded, current);
	SetParamLong(ioBlock, 2, kind);
	if (IsParamGiven(ioBlock, 3))
		SetParamLong(ioBlock, 3, expanded);
	if (IsParamGiven(ioBlock, 4))
		SetParamLong(ioBlock, 4, current);
}

// The image's error as a data-source code.
int32_t ImageWriteResult(VError inError)
{
	if (inError == VE_OK)
		return kDsOK;
	if (inError == VE_INDEX_OUT_OF_RANGE)
		return kDsBadArgument;
	if (inError == VE_VALUE_CANNOT_BE_SERIALIZED || inError == VE_MEMORY_FULL)
		return kDsNoMemory;
	return kDsConversionFailed;
}

// Builds the whole image in memory, the tag and then the value, before the BLOB is changed. A star
// as parameter 3 appends the image, a number there is the offset to write at, and with neither the
// old content is cleared first.
void WriteVariableToBlob(CommandCallBlock& ioBlock)
{
	bool append = IsStarParam(ioBlock, 3);
	// A star is ruled out first, because parameter 3 is otherwise read as a number and written
	// back at the end.
	bool withOffset = !append && IsParamGiven(ioBlock, 3);
	VDataSource_blob_link link(ioBlock, 2);
	if (!CheckBlobParam(link, true)) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	// A whole variable is written from where it is kept, without a copy.
	StParamValue value(ioBlock, 1);
	if (value.GetReadResult() != kDsOK || HasPendingLanguageError(ioBlock)) {
		ReportDataSourceError(ioBlock.frame, value.GetReadResult(), lkUndefined);
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	VPtrStream stream;
	VError error = stream.OpenWriting();
	if (error == VE_OK) {
		stream.PutLong(sLONG(kImageTag));
		error = WriteLanguageValueToStream(stream, value.Get(), GetCommandContext(ioBlock));
	}
	// Closed after a failed write too; the earlier error then wins over the one from closing.
	VError closed = stream.CloseWriting();
	if (error == VE_OK)
		error = closed;
	int32_t result = ImageWriteResult(error);
	int32_t size = int32_t(stream.GetDataSize());
	int32_t offset = 0;
	// The limit is tested on the stream's full size, because size has already been cut to 32 bits.
	if (result == kDsOK && stream.GetDataSize() > VSize(kMaxBlobSize))
		result = kDsOutOfRange;
	if (result == kDsOK) {
		VDataSource_blob* blob = link.Get();
		if (append)
			offset = blob->GetSize();
		else if (withOffset)
			offset = GetParamLong(ioBlock, 3);
		else
			result = blob->Clear();
		if (result == kDsOK)
			result = blob->Write(offset, stream.GetDataPtr(), size);
	}
	// Commit is called here, although the link's destructor would also do it, because the
	// destructor drops the result and the success flag needs it.
	bool done = ReportBlobResult(ioBlock, result) && link.Commit();
	// Moves the caller's offset past the image: one of 24 bytes written at 10 leaves 34, ready for
	// the next write.
	if (done && withOffset)
		SetParamLong(ioBlock, 3, offset + size);
	SetSuccessFlag(ioBlock, done ? 1 : 0);
}

// Reverse of WriteVariableToBlob: checks the tag, reads the value into a local, and assigns it to
// parameter 2 only after the whole read succeeded. A missing or unknown tag leaves the target
// alone and the flag at 0.
void ReadVariableFromBlob(CommandCallBlock& ioBlock)
{
	SetSuccessFlag(ioBlock, 0);
	bool withOffset = IsParamGiven(ioBlock, 3);
	int32_t offset = withOffset ? GetParamLong(ioBlock, 3) : 0;
	StLanguageValue value;
	sLONG8 consumed = 0;
	{
		// The link lives only in this inner block, so it is gone before parameter 2 is assigned,
		// even when both parameters name the same variable.
		VDataSource_blob_link link(ioBlock, 1);
		if (!CheckBlobParam(link, false))
			return;
		MemHandle handle = link.Get()->GetHandle();
		int32_t size = link.Get()->GetSize();
		// The offset must fall on an existing byte: a BLOB of 10 bytes accepts 0 to 9, and an
		// empty one nothing.
		if (!handle || offset < 0 || offset >= size)
			return;
		// Stream errors of a damaged image stay out of the language's error handling.
		StErrorContextInstaller errors(false);
		LockMemHandle(handle);
		VConstPtrStream stream(*handle + offset, VSize(size - offset));
		bool read = false;
		if (stream.OpenReading() == VE_OK) {
			uint32_t tag = uint32_t(stream.GetLong());
			if (stream.GetLastError() == VE_OK && (tag == kImageTag || tag == kImageTagSwapped)) {
				// The tag was read unswapped, so its byte order tells whether the values after it
				// need swapping. This has to be set before the value is read.
				stream.SetNeedSwap(tag == kImageTagSwapped);
				read = ReadLanguageValueFromStream(stream, value.Get(), GetCommandContext(ioBlock)) == VE_OK;
				// Counted from the start of the stream, which is at the offset and not at the
				// start of the BLOB, and includes the tag.
				consumed = stream.GetPos();
			}
			(void)stream.CloseReading();
		}
		UnlockMemHandle(handle);
		if (!read) {
			value.Get().fKind = lkUndefined;
			return;
		}
	}
	VDataSource* target = GetParamDataSource(ioBlock, 2, false);
	if (!target) {
		RaiseCommandError(kErrorNotAssignable, ioBlock);
		return;
	}
	value.Get().fMode = 0;
	int32_t result = target->SetValue(value.Get(), int32_t(target->GetOptionFlags() | VDataSource::kHandOver));
	target->Release();
	if (!ReportDataSourceError(ioBlock.frame, result, value.Get().fKind))
		return;
	SetSuccessFlag(ioBlock, 1);
	// With an offset of 10 and 24 bytes consumed the caller gets 34, where an image written next
	// by WriteVariableToBlob would begin.
	if (withOffset)
		SetParamLong(ioBlock, 3, int32_t(offset + consumed));
}

} // namespace

const CommandRow kBlobCompressionRows[] = {
	{ 532, &WriteVariableToBlob, kCommandPreemptive },
	{ 533, &ReadVariableFromBlob, kCommandPreemptive },
	{ 534, &CompressBlobParam, 0 },
	{ 535, &ExpandBlobParam, 0 },
	{ 536, &GetBlobProperties, 0 },
};

QZ_REGISTER_COMMAND_ROWS(BlobCompressionCommands, kBlobCompressionRows);
