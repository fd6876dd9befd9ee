// The list box's records in stored forms: the "GDTL" chunk with the frame's head, the "LBOX"
// chunk of its description bag, and the older inline record with the "GRID" chunk and the
// chunks of its columns.

#include "forms/layout/listbox/VLayoutGrid.h"

#include "forms/layout/LayoutKindBytes.h"
#include "forms/layout/listbox/VGridSubObject.h"
#include "forms/listbox/cells/VGridColor.h"
#include "forms/listbox/cells/VGridFormat.h"
#include "forms/listbox/gridview/GridData.h"
#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridView.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "platform/base/VPtrStream.h"
#include "platform/base/VValueBag.h"

#include <algorithm>
#include <cstring>
#include <new>

using namespace ulmo;

namespace {

constexpr int32_t kIFF_LBOX = MakeIFFID("LBOX");
constexpr int32_t kIFF_GRID = MakeIFFID("GRID");

// The context moved to the next chunk when it is of that ID; whether it was.
bool TakeNextChunkOf(IFFContext& ioGroup, int32_t inID)
{
	// Nothing is consumed when the ID differs: the function returns before Take and Sync, so the
	// chunk stays in place for whoever reads the group next.
	IFFPlainChunkWalk walk(ioGroup);
	const uint8_t* data = nullptr;
	int32_t size = 0;
	if (walk.Peek(data, size) != inID)
		return false;
	walk.Take();
	walk.Sync();
	return true;
}

// A 32-bit length in the stream's order.
int32_t ReadLength(IFFContext& ioContext, int32_t& outLength)
{
	return IFFReadLongs(ioContext, &outLength, 4);
}

} // namespace

// Bytes left in the chunk after the frame's head tell the two stored forms apart. The older record
// goes on in the same chunk, while the newer form ends with the head and keeps its description in
// the "LBOX" chunk that follows. A record with neither is accepted, and the list box keeps the
// settings it has.
int32_t VLayoutGrid::ReadFromIFF(IFFContext& ioContext)
{
	int32_t err = VLayoutFrame::ReadIFF(ioContext);
	if (err != 0)
		return err;
	if (IFFChunkBytesLeft(ioContext) > 0) {
		err = ReadOlderRecord(ioContext);
		if (err != 0)
			return err;
	} else if (TakeNextChunkOf(ioContext, kIFF_LBOX)) {
		err = ReadDescriptionChunk(ioContext);
		if (err != 0)
			return err;
	}
	SyncColumnCount();
	// What is read keeps its names, unnamed items too: the form is written back as it was.
	fKeepSubObjectNames = true;
	// The flag covers just this call. The error returns above come before it is raised, so a
	// failed read can't leave it on.
	CreateSubObjects(false);
	fKeepSubObjectNames = false;
	FinishReading();
	return 0;
}

// The chunk holds a 4-byte length and then the bag's bytes. A length of zero or less means no
// description and counts as success; one that exceeds what the chunk still holds is refused before
// the bytes are touched.
int32_t VLayoutGrid::ReadDescriptionChunk(IFFContext& ioContext)
{
	int32_t length = 0;
	int32_t err = ReadLength(ioContext, length);
	if (err != 0)
		return err;
	if (length <= 0)
		return 0;
	if (length > IFFChunkBytesLeft(ioContext))
		return kIFFChunkTooShort;
	const uint8_t* bytes = nullptr;
	if ((err = IFFReadInPlace(ioContext, length, bytes)) != 0)
		return err;
	VConstPtrStream stream(bytes, VSize(length));
	VRefPtr<VValueBag> bag(new VValueBag, false);
	if (stream.OpenReading() != VE_OK || bag->ReadFromStream(&stream) != VE_OK)
		return kIFFBadIFF;
	(void)stream.CloseReading();
	// The flag marks the time in which the description makes columns. The answer of
	// ReadDescription is dropped, so the flag is lowered whatever the outcome.
	fBuildingColumns = true;
	(void)ReadDescription(*bag);
	fBuildingColumns = false;
	return 0;
}

// The chunks go out in the order ReadFromIFF expects: the head, "LBOX" straight after it, then the
// trailing chunks. Without a grid view nothing is written and success is returned.
int32_t VLayoutGrid::WriteToIFF(IFFContext& ioContext, LayoutSpecWriter& ioSpecs) const
{
	VGridView* view = GetGridView();
	if (!view)
		return 0;
	// The columns' methods are their sub-objects'.
	for (int32_t i = 1; i <= view->GetColumnCount(); ++i) {
		// A column without a sub-object keeps the script number it already has.
		if (VGridSubObject* column = FindSubObject(VGridSubObject::kColumn, i))
			view->GetGridColumn(i)->SetScript(column->GetMethodNumber());
	}
	int32_t err = WriteFrameHead(ioContext, ioSpecs, kIFF_GDTL, {});
	if (err != 0)
		return err;
	VRefPtr<VValueBag> bag(new VValueBag, false);
	VString kind;
	(void)WriteDescription(*bag, kind);
	VPtrStream stream;
	if (stream.OpenWriting() != VE_OK || bag->WriteToStream(&stream) != VE_OK || stream.CloseWriting() != VE_OK)
		return kIFFIOError;
	std::vector<uint8_t> data;
	// Four bytes more than the bag, for the length in front: a bag of 100 bytes makes a chunk of
	// 104, which ReadDescriptionChunk takes apart again.
	data.reserve(size_t(stream.GetDataSize()) + 4);
	AppendKindLong(data, uint32_t(stream.GetDataSize()));
	const auto* bytes = static_cast<const uint8_t*>(stream.GetDataPtr());
	data.insert(data.end(), bytes, bytes + stream.GetDataSize());
	err = IFFPutChunk(ioContext, kIFF_LBOX, int32_t(data.size()), data.data());
	return err != 0 ? err : WriteTrailingChunks(ioContext, ioSpecs);
}

namespace {

// The column's attributes of an older record that precede its "GCLM" chunk.
struct PendingColumnParts {
	std::unique_ptr<VGridColor> fColor;
	std::unique_ptr<VGridFont> fFont;
	std::unique_ptr<VGridFormat> fFormat;
	VRefPtr<VGridDataArray> fData;
	std::unique_ptr<VGridHeader> fHeader;
	std::unique_ptr<VGridFooter> fFooter;
};

} // namespace

// The fields after the two drag and drop bytes are optional: a group is read just while the chunk
// has bytes left, so a short record leaves the later members as they were. The order of the groups
// is the format and can't be changed.
int32_t VLayoutGrid::ReadOlderRecord(IFFContext& ioContext)
{
	auto more = [&] { return IFFChunkBytesLeft(ioContext) > 0; };
	uint8_t dragDrop[2] = {};
	int32_t err = IFFReadBytes(ioContext, dragDrop, 2);
	if (err != 0)
		return err;
	fDraggable = dragDrop[0] != 0;
	fDroppable = dragDrop[1] != 0;
	if (more() && (err = IFFReadBytes(ioContext, &fVisibilityMode, 1)) != 0)
		return err;
	if (more()) {
		uint64_t mask = 0;
		if ((err = ReadLegacyEventMask(ioContext, mask)) != 0)
			return err;
		// The low half goes to the first word: a mask of 0x0000000500000003 gives 3 and 5.
		fEvents.fWords[0] = uint32_t(mask);
		fEvents.fWords[1] = uint32_t(mask >> 32);
		int16_t method = 0;
		if ((err = IFFReadWords(ioContext, &method, 2)) != 0)
			return err;
		SetMethodNumber(method);
	}
	if (more()) {
		uint8_t hidden = 0;
		if ((err = IFFReadBytes(ioContext, &hidden, 1)) != 0)
			return err;
		fHidden = hidden != 0;
	}
	if (more() && (err = IFFReadLongs(ioContext, &fDialect, 4)) != 0)
		return err;
	if (more()) {
		int32_t method = 0;
		if ((err = IFFReadLongs(ioContext, &method, 4)) != 0)
			return err;
		// A 32-bit method number, when the record reaches this far, replaces the 16-bit one set
		// above.
		SetMethodNumber(method);
	}
	VGridView* view = GetGridView();
	// A record without a "GRID" chunk is complete as it stands and simply brings no columns.
	if (!view || !TakeNextChunkOf(ioContext, kIFF_GRID))
		return 0;
	int32_t expected = 0;
	if ((err = view->ReadLegacyRecord(ioContext, expected)) != 0)
		return err;
	fBuildingColumns = true;
	PendingColumnParts pending;
	int32_t made = 0;
	// A "GCLM" chunk closes a column, and the chunks before it are collected in pending. The loop
	// stops once the announced number of columns is made; chunks of other IDs are passed over.
	while (made < expected) {
		const int32_t id = IFFNextChunk(ioContext);
		if (id < 0) {
			// Running out of chunks with columns still owed is a malformed record, not a normal
			// end.
			err = id == kIFFEndOfContext ? kIFFBadIFF : id;
			break;
		}
		if (id == MakeIFFID("GCLR")) {
			pending.fColor = std::make_unique<VGridColor>();
			err = pending.fColor->ReadLegacy(ioContext);
		} else if (id == MakeIFFID("GFON")) {
			pending.fFont = std::make_unique<VGridFont>();
			err = pending.fFont->ReadLegacy(ioContext);
		} else if (id == MakeIFFID("GFOR")) {
			pending.fFormat = std::make_unique<VGridFormat>();
			err = pending.fFormat->ReadLegacy(ioContext);
		} else if (id == MakeIFFID("GVDT")) {
			pending.fData.Adopt(new VGridDataArray);
			err = pending.fData->ReadLegacyRecord(ioContext);
		} else if (id == MakeIFFID("GHDR")) {
			pending.fHeader = std::make_unique<VGridHeader>(nullptr);
			err = pending.fHeader->ReadLegacyRecord(ioContext);
			// A font belongs to the part whose chunk comes next, so it is removed once used. GFON,
			// GHDR, GFON, GFTR, GFON, GCLM gives the first font to the header, the second to the
			// footer and the third to the column.
			if (err == 0 && pending.fFont) {
				pending.fHeader->SetFont(*pending.fFont, 0x3FF);
				pending.fFont.reset();
			}
			// A header brings a plain footer with it, so a column without a "GFTR" chunk still
			// gets one.
			pending.fFooter = std::make_unique<VGridFooter>(nullptr);
		} else if (id == MakeIFFID("GFTR")) {
			pending.fFooter = std::make_unique<VGridFooter>(nullptr);
			if (pending.fFont) {
				pending.fFooter->SetFont(*pending.fFont, 0x3FF);
				pending.fFont.reset();
			}
		} else if (id == MakeIFFID("GCLM")) {
			view->InsertCols(view->GetColumnCount() + 1, 1);
			VGridColumn* column = view->GetGridColumn(view->GetColumnCount());
			err = column->ReadLegacyRecord(ioContext);
			if (err == 0)
				column->TakeLegacyParts(pending.fFont.get(), pending.fFormat.get(), pending.fColor.get(), pending.fData.Get(), pending.fHeader.get(), pending.fFooter.get());
			// Emptied so that one column's parts don't pass to the next.
			pending = PendingColumnParts();
			++made;
		}
		if (err != 0)
			break;
	}
	// Failures leave the loop by break, not by return, so that this line is reached for them too.
	fBuildingColumns = false;
	return err;
}
