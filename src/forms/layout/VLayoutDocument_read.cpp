// Reading stored forms: FORM "LAYO" in either byte order, and the older record formats.

#include "forms/layout/VLayoutDocumentInternal.h"
#include "forms/layout/VLayoutWebView.h"

#include "forms/layout/EditableObject.h"
#include "forms/layout/FieldObject.h"
#include "forms/layout/VarObject.h"
#include "values/tokens/VQzTokens.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "resources/CPseudoResContainer.h"
#include "runtime/text/MacText.h"
#include "database/application/FormServices.h"
#include "forms/lists/FormListBlock.h"
#include "forms/lists/VFormList_resource.h"

#include <algorithm>
#include <utility>
#include <cstring>

using namespace ulmo;

namespace {

// A Pascal string (legacy characters) or a short UTF-8 string.
int32_t ReadShortString(IFFContext& ioContext, bool inUTF8, VString& outText)
{
	uint8_t length = 0;
	int32_t err = IFFReadBytes(ioContext, &length, 1);
	uint8_t bytes[255];
	if (err == 0)
		err = IFFReadBytes(ioContext, bytes, length);
	if (err != 0)
		return err;
	if (inUTF8)
		outText.FromUTF8(reinterpret_cast<const char*>(bytes), length);
	else
		CopyMacTextToString(bytes, length, outText);
	return 0;
}

int32_t ReadVersChunk(LayoutReadingContext& ioContext, IFFContext& ioChunk)
{
	FormProperties& props = ioContext.fProperties;
	int16_t version = 0;
	int32_t err = IFFReadWords(ioChunk, &version, 2);
	if (err != 0)
		return err;
	props.fVersion = version;
	props.fStringFlags = version == 5 ? 1 : 0;
	if (ioContext.fObjectDefaults) {
		uint16_t flag = 0;
		if (IFFChunkBytesLeft(ioChunk) >= 2 && (err = IFFReadWords(ioChunk, &flag, 2)) == 0)
			props.fStringFlags = flag;
		return err;
	}
	if (IFFChunkBytesLeft(ioChunk) >= 4) {
		err = IFFReadLongs(ioChunk, &props.fMarker, 4);
		// The string flags are stored as bytes: never swapped.
		uint16_t flags = 0;
		if (err == 0 && IFFChunkBytesLeft(ioChunk) >= 2 && (err = IFFReadBytes(ioChunk, &flags, 2)) == 0)
			props.fStringFlags = flags;
	}
	return err;
}

// The "FLAG" fields; the chunk may end at the points the format allows.
int32_t ReadFlagChunk(LayoutReadingContext& ioContext, IFFContext& ioChunk)
{
	FormProperties& props = ioContext.fProperties;
	props.ResetFlags(ioContext.fCompiling);
	auto ended = [&] { return IFFChunkBytesLeft(ioChunk) == 0; };
	int32_t err = IFFReadBytes(ioChunk, &props.fCustomEntryOrder, 1);
	if (err == 0)
		err = IFFReadLongs(ioChunk, &props.fEvents.fWords[0], 4);
	int16_t sizes[6];
	if (err == 0)
		err = IFFReadWords(ioChunk, sizes, 12);
	uint8_t bytes[3];
	if (err == 0)
		err = IFFReadBytes(ioChunk, bytes, 3);
	if (err != 0)
		return kIFFBadIFF;
	props.fMinWidth = sizes[0];
	props.fMaxWidth = sizes[1];
	props.fMinHeight = sizes[2];
	props.fMaxHeight = sizes[3];
	props.fWidth = sizes[4];
	props.fHeight = sizes[5];
	props.fFixedWidth = bytes[1];
	props.fFixedHeight = bytes[2];
	switch (bytes[0]) {
	case 0:
		props.fSizing = false;
		props.fFixedWidth = props.fFixedHeight = 1;
		break;
	case 1:
		props.fSizing = true;
		props.fSecondSizing = false;
		break;
	default:
		props.fSizing = props.fSecondSizing = true;
		break;
	}
	if ((err = ReadShortString(ioChunk, (props.fStringFlags & 4) != 0, props.fSizeAnchor)) != 0)
		return kIFFBadIFF;
	if (ended())
		return 0;
	if ((err = ReadShortString(ioChunk, (props.fStringFlags & 2) != 0, props.fWindowTitle)) != 0)
		return kIFFBadIFF;
	if (ended())
		return 0;
	int32_t look = 0;
	if (IFFReadLongs(ioChunk, &look, 4) != 0)
		return kIFFBadIFF;
	props.fLook = int16_t(look & 0xFFFF);
	if (ended())
		return 0;
	uint8_t nameLength = 0;
	uint8_t name[255];
	if (IFFReadWords(ioChunk, &props.fInheritedTable, 2) != 0 || IFFReadBytes(ioChunk, &nameLength, 1) != 0)
		return kIFFBadIFF;
	// A longer inherited name is data this program never writes.
	if (nameLength > 31 || IFFReadBytes(ioChunk, name, nameLength) != 0)
		return kIFFBadIFF;
	CopyMacTextToString(name, nameLength, props.fInheritedName);
	if (ended())
		return 0;
	int32_t count = 0;
	if (IFFReadLongs(ioChunk, &count, 4) != 0 || count != 8 || IFFReadLongs(ioChunk, props.fEvents.fWords, 8) != 0)
		return kIFFBadIFF;
	if (ended())
		return 0;
	if (IFFReadBytes(ioChunk, &props.fOptionB, 1) != 0)
		return kIFFBadIFF;
	if (ended()) {
		if (props.fInheritedTable == 0)
			props.fInheritedName.Clear();
		return 0;
	}
	uint8_t option = 0;
	if (IFFReadBytes(ioChunk, &option, 1) != 0)
		return kIFFBadIFF;
	props.fOptionE = option != 0;
	if (ended())
		return 0;
	if (IFFReadBytes(ioChunk, &option, 1) != 0)
		return kIFFBadIFF;
	props.fOptionF = false;
	if (ended())
		return 0;
	if (IFFReadBytes(ioChunk, &option, 1) != 0)
		return kIFFBadIFF;
	props.fOptionG = option != 0;
	if (ended())
		return 0;
	if (IFFReadBytes(ioChunk, &option, 1) != 0)
		return kIFFBadIFF;
	props.fMemorizeGeometry = option != 0;
	if (ended())
		return 0;
	return IFFReadLongs(ioChunk, &props.fStamp, 4) == 0 ? 0 : kIFFBadIFF;
}

// Keeps a chunk that belongs to the object read before it.
int32_t KeepChunkOn(LayoutObject* inObject, IFFContext& ioChunk)
{
	if (!inObject)
		return 0;
	KeptChunk chunk;
	chunk.fID = ioChunk.fChunkID;
	chunk.fData.resize(size_t(IFFChunkBytesLeft(ioChunk)));
	int32_t err = IFFReadBytes(ioChunk, chunk.fData.data(), int32_t(chunk.fData.size()));
	if (err == 0)
		inObject->KeepChunk(std::move(chunk));
	return err;
}

// An object method's code ("CCQz", "CCOM": a tokens stream) kept on the object read before it,
// in the program's order as the form is written; a stream of the foreign order that cannot be
// turned is no code, and goes.
int32_t KeepMethodChunkOn(LayoutObject* inObject, IFFContext& ioChunk)
{
	if (!inObject)
		return 0;
	KeptChunk chunk;
	chunk.fID = ioChunk.fChunkID;
	chunk.fData.resize(size_t(IFFChunkBytesLeft(ioChunk)));
	const int32_t err = IFFReadBytes(ioChunk, chunk.fData.data(), int32_t(chunk.fData.size()));
	if (err == 0 && (!ioChunk.fSwap || SwapTokensStream(1, int32_t(chunk.fData.size()), chunk.fData.data())))
		inObject->KeepChunk(std::move(chunk));
	return err;
}

// A "Calc" chunk after a variable: read, its formula made the variable of the object or,
// compiling, of the variable's record (the chunk of anything else is kept, or skipped).
int32_t ReadCalcChunkAfter(LayoutReadingContext& ioContext, IFFContext& ioChunk)
{
	const bool afterVariable = ioContext.fLastChunkID == MakeIFFID("VAR ");
	if (!ioContext.fCompiling) {
		if (!ioContext.fLastObject)
			return 0;
		KeptChunk chunk;
		chunk.fID = kIFF_Calc;
		chunk.fData.resize(size_t(IFFChunkBytesLeft(ioChunk)));
		const int32_t err = IFFReadBytes(ioChunk, chunk.fData.data(), int32_t(chunk.fData.size()));
		if (err != 0)
			return err;
		if (afterVariable && ioContext.fLastObject->IsVarObject())
			static_cast<VarObject*>(ioContext.fLastObject)->ReadCalcChunk(chunk.fData, ioChunk.fSwap);
		// Kept in the program's order, as the form is written; a buffer that cannot be turned
		// is no formula, and goes.
		if (!ioChunk.fSwap || SwapFormulaBuffer(1, int32_t(chunk.fData.size()), chunk.fData.data()))
			ioContext.fLastObject->KeepChunk(std::move(chunk));
		return 0;
	}
	if (!afterVariable || !ioContext.fLastRecord || GetRecordHeader(ioContext.fLastRecord)->fKind != kRecordKindVariable)
		return 0;
	std::vector<uint8_t> bytes(size_t(IFFChunkBytesLeft(ioChunk)));
	const int32_t err = IFFReadBytes(ioChunk, bytes.data(), int32_t(bytes.size()));
	VString text;
	if (err == 0 && VarObject::ReadCalcChunkText(bytes, ioChunk.fSwap, text))
		NewObjectRecordFields(ioContext.fLastRecord).fParts->fVariableName = text;
	return err;
}

// Appends a compiled object's record to the page's chain of records.
void AppendRecord(LayoutReadingContext& ioContext, MemHandle inRecord)
{
	if (ioContext.fLastRecord)
		GetRecordHeader(ioContext.fLastRecord)->fNext = inRecord;
	else
		ioContext.fFirstRecord = inRecord;
	ioContext.fLastRecord = inRecord;
}

// Takes the chain's last record off (inBefore its predecessor, null when it was the first)
// and disposes of it.
void DropLastRecord(LayoutReadingContext& ioContext, MemHandle inBefore)
{
	MemHandle last = ioContext.fLastRecord;
	if (inBefore)
		GetRecordHeader(inBefore)->fNext = nullptr;
	else
		ioContext.fFirstRecord = nullptr;
	ioContext.fLastRecord = inBefore;
	DisposeDescriptionRecord(last);
}

int32_t ReadFormGroup(LayoutReadingContext& ioContext, IFFContext& ioGroup, int32_t inDepth);

// Compiling: the record of a web area read before, once its settings are in (or absent).
int32_t FlushPendingWebArea(LayoutReadingContext& ioContext)
{
	if (!ioContext.fPendingWebArea)
		return 0;
	MemHandle record = ioContext.fPendingWebArea->BuildRuntimeObject();
	if (ioContext.fLastObject == ioContext.fPendingWebArea.get())
		ioContext.fLastObject = nullptr;
	ioContext.fPendingWebArea.reset();
	if (!record)
		return -36;
	AppendRecord(ioContext, record);
	return 0;
}

// A FORM inside a "LAYO" or "OBJG" group: the members of the group object just read.
int32_t ReadMemberGroup(LayoutReadingContext& ioContext, IFFContext& ioParent, int32_t inDepth)
{
	if (ioParent.fGroupType != kIFF_OBJG)
		return 0; // other kinds of groups are skipped
	LayoutObject* group = ioContext.fLastObject;
	if (!group || !group->IsGroup() || ioContext.fChain.empty() || ioContext.fChain.back().get() != group)
		return kIFFBadIFF;
	if (inDepth >= kMaxLayoutGroupDepth)
		return kIFFBadIFF;
	IFFContext child;
	int32_t err = IFFOpenReadGroup(ioParent, child);
	if (err != 0)
		return err;
	std::unique_ptr<LayoutObject> owned;
	LayoutObjectChain outer;
	if (!ioContext.fCompiling) {
		owned = std::move(ioContext.fChain.back());
		ioContext.fChain.pop_back();
		outer = std::move(ioContext.fChain);
		ioContext.fChain.clear();
	}
	// Compiling: the group's record, appended when its chunk was read (a nested group's
	// reading replaces the context's).
	MemHandle groupRecord = ioContext.fGroupRecord, beforeGroup = ioContext.fBeforeGroupRecord;
	ioContext.fGroupRecord = ioContext.fBeforeGroupRecord = nullptr;
	err = ReadFormGroup(ioContext, child, inDepth + 1);
	IFFCloseReadGroup(child);
	if (ioContext.fCompiling) {
		ioContext.fChain.clear();
		ioContext.fLastObject = nullptr;
		if (err != 0)
			return err;
		if (groupRecord && ioContext.fLastRecord == groupRecord)
			DropLastRecord(ioContext, beforeGroup);
		else
			(void)ioContext.fDocument.NextLinkNumber();
		return 0;
	}
	LayoutObjectChain members = std::move(ioContext.fChain);
	ioContext.fChain = std::move(outer);
	if (err != 0)
		return err;
	// A group without members is dropped.
	if (!members.empty()) {
		owned->AdoptMembers(std::move(members));
		ioContext.fChain.push_back(std::move(owned));
		ioContext.fLastObject = ioContext.fChain.back().get();
	} else {
		ioContext.fLastObject = nullptr;
	}
	return 0;
}

int32_t ReadObjectChunk(LayoutReadingContext& ioContext, IFFContext& ioGroup, const LayoutObjectKind* inKind)
{
	const int32_t id = ioGroup.fChunkID;
	// A compilation reads each object in place and builds it in its scratch room, but for
	// groups and web areas, held past their chunk.
	const bool scratch = ioContext.fCompiling && id != kIFF_GRUP && id != MakeIFFID("WEBV");
	std::unique_ptr<LayoutObject> owned;
	LayoutObject* object = nullptr;
	if (scratch) {
		object = ioContext.fScratch.Make(inKind);
	} else {
		owned = NewLayoutObjectOfKind(inKind);
		object = owned.get();
	}
	if (!object)
		return -36;
	object->SetReadsInPlace(ioContext.fCompiling);
	object->SetDocument(&ioContext.fDocument);
	object->SetLayer(ioContext.fProperties.fCurrentLayer);
	object->SetStringFlags(ioContext.fProperties.fStringFlags);
	object->SetVersion(ioContext.fProperties.fVersion);
	int32_t err = object->ReadIFF(ioGroup);
	if (err != 0)
		return err;
	object->UpgradeFromVersion(ioContext.fProperties.fVersion);
	object->TakeReadingState(ioContext.fSpecs);
	if (object->IsVariableLike()) {
		auto& editable = static_cast<EditableObject&>(*object);
		editable.GetFontSpec() = ioContext.fSpecs.fFont;
		if (ioContext.fPendingEntryControl.fID != 0) {
			err = editable.TakeEntryControlChunk(std::move(ioContext.fPendingEntryControl), ioGroup.fSwap);
			ioContext.fPendingEntryControl = KeptChunk();
			if (err != 0)
				return err;
		}
	}
	ioContext.fLastChunkID = object->GetChunkID();
	if (!object->HasName())
		ioContext.fDocument.AssignDefaultName(*object);
	if (ioContext.fCompiling && object->GetChunkID() == MakeIFFID("WEBV")) {
		// Its "WBVW" settings follow its chunk.
		ioContext.fPendingWebArea = std::move(owned);
		ioContext.fLastObject = ioContext.fPendingWebArea.get();
		return 0;
	}
	if (ioContext.fCompiling) {
		MemHandle record = object->BuildRuntimeObject();
		if (!record)
			return -36;
		MemHandle before = ioContext.fLastRecord;
		AppendRecord(ioContext, record);
		// The group object is kept until its "OBJG" follows; the others go now.
		ioContext.fLastObject = nullptr;
		if (object->IsGroup()) {
			ioContext.fGroupRecord = record;
			ioContext.fBeforeGroupRecord = before;
			ioContext.fChain.clear();
			ioContext.fChain.push_back(std::move(owned));
			ioContext.fLastObject = ioContext.fChain.back().get();
		}
		ioContext.fScratch.Clear();
		return 0;
	}
	ioContext.fChain.push_back(std::move(owned));
	ioContext.fLastObject = ioContext.fChain.back().get();
	return 0;
}

int32_t ReadPageCount(LayoutReadingContext& ioContext, IFFContext& ioGroup)
{
	int16_t last = 0;
	int32_t err = IFFReadWords(ioGroup, &last, 2);
	if (err != 0)
		return err;
	// One page list a form; N+1 entries.
	if (last < 0 || last == 32767 || ioContext.fPages || ioContext.fRecord)
		return kIFFBadIFF;
	ioContext.fPageIndex = 0;
	if (!ioContext.fCompiling) {
		ioContext.fPages = std::make_unique<VLayoutPageList>(last + 1);
		return 0;
	}
	ioContext.fRecord = NewRuntimeFormRecord(last);
	if (!ioContext.fRecord)
		return -108;
	FormHeaderRecord& form = *GetFormHeader(ioContext.fRecord);
	const FormProperties& props = ioContext.fProperties;
	form.fEvents = props.fEvents;
	form.fMemorizeGeometry = props.fMemorizeGeometry ? 1 : 0;
	form.fGeometryStamp = props.fStamp;
	return 0;
}

int32_t ReadPageChunk(LayoutReadingContext& ioContext)
{
	if (ioContext.fCompiling) {
		if (!ioContext.fRecord || ioContext.fPageIndex > GetFormHeader(ioContext.fRecord)->fPageCount)
			return kIFFBadIFF;
		PageEntry* entry = GetFormPage(ioContext.fRecord, ioContext.fPageIndex);
		entry->fFirst = ioContext.fFirstRecord;
		entry->fLast = ioContext.fLastRecord;
		ioContext.fFirstRecord = ioContext.fLastRecord = nullptr;
		ioContext.fGroupRecord = ioContext.fBeforeGroupRecord = nullptr;
	} else {
		// A page before "PAG#" or past the last page is data this program never writes.
		if (!ioContext.fPages || ioContext.fPageIndex >= ioContext.fPages->CountPages())
			return kIFFBadIFF;
		ioContext.fPages->GetPage(ioContext.fPageIndex) = std::move(ioContext.fChain);
		ioContext.fChain.clear();
		LinkLayoutChain(ioContext.fPages->GetPage(ioContext.fPageIndex));
	}
	ioContext.fLastObject = nullptr;
	ioContext.fLastChunkID = 0;
	++ioContext.fPageIndex;
	return 0;
}

// What the kinds' compile-only readers take of the reading's state as it is now.
void TakeCompilingState(const LayoutReadingContext& inContext, LayoutChunkCompiling& ioChunk)
{
	ioChunk.fStringFlags = inContext.fProperties.fStringFlags;
	ioChunk.fVersion = inContext.fProperties.fVersion;
	ioChunk.fEntryControlPending = inContext.fPendingEntryControl.fID != 0;
}

// Compiling, after a chunk a kind's reader took and its record appended: the chunks that
// follow, walked where they lie while each is one a kind's reader takes; the group is left at
// the last one taken. 0, or the error of a reader.
int32_t CompileFollowingChunks(LayoutReadingContext& ioContext, IFFContext& ioGroup, LayoutChunkCompiling& ioChunk)
{
	IFFPlainChunkWalk walk(ioGroup);
	// The chain's end and the chunk taken last stay here while the readers run (they see only
	// ioChunk), and go back to the context once.
	MemHandle last = ioContext.fLastRecord;
	int32_t lastID = 0;
	int32_t err = 0;
	for (;;) {
		const uint8_t* data = nullptr;
		int32_t size = 0;
		// No group's ID is a kind's.
		const int32_t id = walk.PeekAnyID(data, size);
		const LayoutObjectKind* kind = id != 0 ? FindLayoutObjectKind(id) : nullptr;
		if (!kind || !kind->fCompile)
			break;
		ioChunk.fBytes = { data, size_t(size) };
		MemHandle record = nullptr;
		err = kind->fCompile(*kind, ioChunk, record);
		if (err != 0) {
			// A chunk left to the object's road is read again by the group's loop.
			if (err == kCompileThroughObject)
				err = 0;
			break;
		}
		walk.Take();
		GetRecordHeader(last)->fNext = record;
		last = record;
		lastID = id;
	}
	ioContext.fLastRecord = last;
	if (lastID != 0)
		ioContext.fLastChunkID = lastID;
	walk.Sync();
	return err;
}

int32_t ReadFormGroup(LayoutReadingContext& ioContext, IFFContext& ioGroup, int32_t inDepth)
{
	// Compiling, the kinds with a compile-only reader make each record straight from the
	// chunk's bytes; the state those readers take changes only with the chunks they leave to
	// the general road below, and is taken again after each.
	const bool direct = ioContext.fCompiling && !ioContext.fDocument.CompilesThroughObjects();
	LayoutChunkCompiling compiling{ ioContext.fDocument, ioContext.fSpecs, &ioContext.fTexts, {}, ioGroup.fSwap, 0, 0, false };
	TakeCompilingState(ioContext, compiling);
	for (;;) {
		const uint8_t* bytes = nullptr;
		int32_t id = IFFNextChunkInPlace(ioGroup, bytes);
		if (ioContext.fPendingWebArea && id != kIFF_WBVW) {
			if (int32_t flushed = FlushPendingWebArea(ioContext))
				return flushed;
		}
		if (id == kIFFEndOfContext)
			return 0;
		if (id < 0)
			return id;
		int32_t err = 0;
		FormProperties& props = ioContext.fProperties;
		// Object chunks first: nearly every chunk of a form is one.
		if (const LayoutObjectKind* kind = FindLayoutObjectKind(id)) {
			if (direct && kind->fCompile) {
				compiling.fBytes = bytes ? std::span<const uint8_t>(bytes, size_t(ioGroup.fChunkSize)) : std::span<const uint8_t>();
				MemHandle record = nullptr;
				err = CompileObjectChunk(*kind, compiling, record);
				if (err == 0) {
					AppendRecord(ioContext, record);
					ioContext.fLastChunkID = id;
					ioContext.fLastObject = nullptr;
					if ((err = CompileFollowingChunks(ioContext, ioGroup, compiling)) != 0)
						return err;
					continue;
				}
				if (err != kCompileThroughObject)
					return err;
			}
			err = ReadObjectChunk(ioContext, ioGroup, kind);
		} else if (id == kIFF_FORM) {
			err = ReadMemberGroup(ioContext, ioGroup, inDepth);
		} else if (id == kIFF_LIST || id == kIFF_CAT || id == kIFF_PROP) {
			// skipped
		} else if (id == kIFF_Vers) {
			err = ReadVersChunk(ioContext, ioGroup);
		} else if (id == kIFF_KhPr) {
			int16_t words[6];
			if ((err = IFFReadWords(ioGroup, words, 12)) == 0) {
				// The first word of the chunk is the group's second value.
				props.fKhPr[0] = words[1];
				props.fKhPr[1] = words[0];
				std::memcpy(props.fKhPr + 2, words + 2, 8);
			}
		} else if (id == kIFF_Layr) {
			err = props.ReadLayers(ioGroup);
		} else if (id == kIFF_Rfor) {
			err = props.ReadExtended(ioGroup);
		} else if (id == kIFF_NamN) {
			int32_t size = std::min<int32_t>(IFFChunkBytesLeft(ioGroup), kDefaultNameCounters * 4) & ~3;
			err = IFFReadLongs(ioGroup, ioContext.fDocument.GetDefaultNameCounters(), size);
			if (err == 0 && !ioContext.fCompiling)
				ioContext.fDocument.KeepStoredNameCounters();
		} else if (id == kIFF_draw) {
			err = ReadDrawingSpecChunk(ioContext.fSpecs, ioGroup);
		} else if (id == kIFF_font) {
			err = ReadFontSpecChunk(ioContext.fSpecs, ioGroup);
		} else if (id == kIFF_DRAW) {
			err = ReadLegacyDrawingChunk(ioContext.fSpecs, ioGroup);
		} else if (id == kIFF_FONT) {
			err = ReadLegacyFontChunk(ioContext.fSpecs, ioGroup, nullptr);
		} else if (id == kIFF_FONTable) {
			err = ioContext.fSpecs.fFonts.Read(ioGroup);
		} else if (id == kIFF_FLAG) {
			err = ReadFlagChunk(ioContext, ioGroup);
		} else if (id == kIFF_PAGN) {
			err = ReadPageCount(ioContext, ioGroup);
		} else if (id == kIFF_PAGE) {
			err = ReadPageChunk(ioContext);
		} else if (id == kIFF_GCOL) {
			// A column follows its list box, nothing else.
			if (ioContext.fLastChunkID != kIFF_GDTL)
				return kIFFBadIFF;
			err = KeepChunkOn(ioContext.fLastObject, ioGroup);
		} else if (id == kIFF_Calc) {
			// A variable's formula: the variable's text, the chunk kept to be written back.
			err = ReadCalcChunkAfter(ioContext, ioGroup);
		} else if (id == MakeIFFID("DfPr") || id == MakeIFFID("DfSt") || id == MakeIFFID("CCQz") || id == MakeIFFID("CCOM")) {
			if (ioContext.fCompiling) {
			} else if (id == MakeIFFID("DfSt") && ioContext.fLastChunkID == MakeIFFID("VAR ") && ioContext.fLastObject && ioContext.fLastObject->IsVarObject()) {
				// A variable's choice list, kept in the program's order.
				KeptChunk chunk;
				chunk.fID = id;
				chunk.fData.resize(size_t(IFFChunkBytesLeft(ioGroup)));
				err = IFFReadBytes(ioGroup, chunk.fData.data(), int32_t(chunk.fData.size()));
				if (err == 0) {
					static_cast<VarObject*>(ioContext.fLastObject)->ReadChoiceListText(chunk.fData, ioGroup.fSwap);
					ioContext.fLastObject->KeepChunk(std::move(chunk));
				}
			} else if (id == MakeIFFID("CCQz") || id == MakeIFFID("CCOM")) {
				err = KeepMethodChunkOn(ioContext.fLastObject, ioGroup);
			} else {
				err = KeepChunkOn(ioContext.fLastObject, ioGroup);
			}
		} else if (id == MakeIFFID("SATT")) {
			// Held for the next editable object.
			KeptChunk chunk;
			chunk.fID = id;
			chunk.fData.resize(size_t(IFFChunkBytesLeft(ioGroup)));
			err = IFFReadBytes(ioGroup, chunk.fData.data(), int32_t(chunk.fData.size()));
			// Compiling too: the runtime record takes the entry control.
			if (err == 0)
				ioContext.fPendingEntryControl = std::move(chunk);
		} else if (id == kIFF_WBVW) {
			// A web area's settings follow its chunk.
			if (auto* web = dynamic_cast<VLayoutWebView*>(ioContext.fLastObject); web && ioContext.fLastChunkID == MakeIFFID("WEBV")) {
				err = web->ReadSettingsIFF(ioGroup);
				if (err == 0)
					err = FlushPendingWebArea(ioContext);
			}
		} else if (id == MakeIFFID("Thm#")) {
			if (!ioContext.fCompiling && ioContext.fLastObject)
				err = ioContext.fLastObject->ReadThemesIFF(ioGroup);
		}
		// Unknown chunks are skipped.
		if (err != 0)
			return err;
		TakeCompilingState(ioContext, compiling);
	}
}

int32_t ReadTopLevel(LayoutReadingContext& ioContext, IFFContext& ioParent, int32_t inDepth)
{
	for (;;) {
		int32_t id = IFFNextChunk(ioParent);
		if (id == kIFFEndOfContext)
			return 0;
		if (id < 0)
			return id;
		if (id != kIFF_FORM && id != kIFF_LIST)
			continue;
		if (inDepth >= kMaxLayoutGroupDepth)
			return kIFFBadIFF;
		IFFContext child;
		int32_t err = IFFOpenReadGroup(ioParent, child);
		if (err == 0) {
			if (id == kIFF_LIST)
				err = ReadTopLevel(ioContext, child, inDepth + 1);
			else if (ioParent.fGroupType == kIFF_LAYO || ioParent.fGroupType == kIFF_OBJS || (ioContext.fObjectDefaults && (ioParent.fGroupType == MakeIFFID("Tmpl") || ioParent.fGroupType == kIFF_OBJG))) {
				ioContext.fFormRead = true;
				err = ReadFormGroup(ioContext, child, 0);
			}
		}
		IFFCloseReadGroup(child);
		if (err != 0)
			return err;
	}
}

} // namespace

int32_t FormProperties::ReadLayers(IFFContext& ioChunk)
{
	FormProperties& props = *this;
	int16_t count = 0;
	int32_t err = IFFReadWords(ioChunk, &count, 2);
	if (err == 0)
		err = IFFReadBytes(ioChunk, &props.fCurrentLayer, 1);
	if (err != 0)
		return err;
	(void)count; // written 10: the ten layers follow
	if (props.fCurrentLayer >= kLayoutLayerCount)
		props.fCurrentLayer = 0;
	for (LayoutLayer& layer : props.fLayers) {
		if ((err = IFFReadBytes(ioChunk, &layer.fSelectableFlag, 1)) != 0 || (err = IFFReadBytes(ioChunk, &layer.fSelectAllFlag, 1)) != 0 || (err = ReadShortString(ioChunk, false, layer.fName)) != 0)
			return err;
	}
	return 0;
}

int32_t FormProperties::ReadExtended(IFFContext& ioChunk)
{
	int32_t header[2] = {};
	int32_t err = IFFReadLongs(ioChunk, header, 8);
	if (err != 0)
		return err;
	if (header[0] != 2 || header[1] < 0 || header[1] > IFFChunkBytesLeft(ioChunk))
		return kIFFBadIFF;
	fExtended.resize(size_t(header[1]));
	return IFFReadBytes(ioChunk, fExtended.data(), header[1]);
}

LayoutReadingContext::LayoutReadingContext(VLayoutDocument& inDocument, bool inCompiling)
: fDocument(inDocument)
, fCompiling(inCompiling)
, fProperties(inDocument.GetProperties())
{
	fProperties.fVersion = 0;
	fProperties.fStringFlags = 0;
	fPreviousTexts = std::exchange(fDocument.fTextCache, &fTexts);
}

LayoutReadingContext::~LayoutReadingContext()
{
	fDocument.fTextCache = fPreviousTexts;
	DisposeRecordChain(fFirstRecord);
	DisposeFormHeaderRecord(fRecord);
}

int32_t ReadLayoutStream(LayoutReadingContext& ioContext, MemHandle inData)
{
	IFFContext root;
	int32_t err = IFFOpenHandleRoot(inData, 0, false, root);
	if (err != 0)
		return err;
	err = ReadTopLevel(ioContext, root, 0);
	if (err == -2)
		err = 0;
	int32_t closed = IFFCloseRoot(root);
	return err != 0 ? err : closed;
}

MemHandle VLayoutDocument::FetchFormData(int32_t inNumber, int32_t& outError) const
{
	outError = 0;
	if (inNumber == 0 || (!fContainer && !fSource)) {
		outError = -192;
		return nullptr;
	}
	if (fSource) {
		MemHandle data = fSource(inNumber);
		if (!data)
			outError = -192;
		return data;
	}
	int16_t err = 0;
	MemHandle data = fContainer->GetResource(kFormLayoutResType, inNumber, &err);
	if (!data)
		outError = err != 0 ? err : -192;
	return data;
}

void VLayoutDocument::ConvertInfoBlock()
{
	fHasInfoBlock = false;
	int32_t position = fFormList ? fFormList->FindRecordByID(fResourceNumber) : -1;
	const uBYTE* record = position >= 0 ? fFormList->GetRecordAt(position) : nullptr;
	if (!record)
		return;
	std::memcpy(fInfoBlock.data(), record, kFormRecordSize);
	fHasInfoBlock = true;
	// An older block: its level counts and markers become the defaults.
	if (GetFormRecordLong(fInfoBlock.data(), kFormRecordBreakLevelsOffset) <= 23)
		return;
	SetFormRecordLong(fInfoBlock.data(), kFormRecordBreakLevelsOffset, 1);
	SetFormRecordLong(fInfoBlock.data(), kFormRecordHeaderLevelsOffset, 1);
	SetFormRecordLong(fInfoBlock.data(), 52, 0);
	SetFormRecordLong(fInfoBlock.data(), 60, 100);
	SetFormRecordLong(fInfoBlock.data(), kFormRecordMarkersOffset, 0x000F00F0);
	SetFormRecordLong(fInfoBlock.data(), kFormRecordMarkersOffset + 4, 0x00DC00C8);
	// On a read-only structure, or a list held in memory only, the conversion stays here.
	CPseudoResContainer* container = fFormList->GetContainer();
	if (container && !container->IsReadOnly() && fFormList->GetID() != 0) {
		std::array<uint8_t, 282> copy = fInfoBlock;
		(void)fFormList->UpdateFormRecord(fResourceNumber, copy.data());
	}
}

bool VLayoutDocument::ReadForm(int32_t inMode)
{
	ConvertInfoBlock();
	MemHandle data = FetchFormData(fResourceNumber, fLastError);
	return data && ReadFormData(data, inMode);
}

VLayoutDocument* VLayoutDocument::LoadInheritedForm(std::vector<int32_t>* ioChain)
{
	if (!fInheritedLoaded) {
		fInheritedLoaded = true;
		const VString& name = fProperties.fInheritedName;
		int32_t number = name.IsEmpty() || !fLocator ? 0 : fLocator(fProperties.fInheritedTable, name);
		// A form inheriting itself gets no inherited document.
		if (number != 0 && number != fResourceNumber) {
			auto inherited = std::make_unique<VLayoutDocument>(fContainer, number);
			inherited->fLocator = fLocator;
			inherited->fSource = fSource;
			if (inherited->ReadForm(-1))
				fInherited = std::move(inherited);
		}
	}
	if (!fInherited)
		return nullptr;
	// A form already met along the chain would make drawing and bounds recurse without end.
	if (ioChain) {
		if (std::find(ioChain->begin(), ioChain->end(), fInherited->fResourceNumber) != ioChain->end())
			return nullptr;
	}
	return fInherited.get();
}

std::unique_ptr<VLayoutDocument> VLayoutDocument::ReadHostedForm(int32_t inNumber) const
{
	if (inNumber == 0)
		return nullptr;
	for (const VLayoutDocument* document = this; document; document = document->fHost)
		if (document->fResourceNumber == inNumber)
			return nullptr;
	auto hosted = std::make_unique<VLayoutDocument>(fContainer, inNumber);
	hosted->fLocator = fLocator;
	hosted->fSource = fSource;
	hosted->fHost = this;
	if (!hosted->ReadForm(-1))
		return nullptr;
	return hosted;
}

bool VLayoutDocument::ReadFormData(MemHandle inData, int32_t inMode)
{
	fReadMode = inMode;
	fNameCounters.fill(0);
	fStoredNameCounters.fill(0);
	fLastError = 0;
	int32_t size = GetMemHandleSize(inData);
	if (!inData || size <= 0) {
		fLastError = kIFFNotIFF;
		return false;
	}
	const uint8_t* bytes = reinterpret_cast<const uint8_t*>(*inData);
	bool iff = size >= 4 && (std::memcmp(bytes, "FORM", 4) == 0 || std::memcmp(bytes, "MROF", 4) == 0);
	if (iff) {
		LayoutReadingContext context(*this, false);
		int32_t err = ReadLayoutStream(context, inData);
		if (err == 0 && !context.fPages)
			err = kIFFBadIFF; // no page list
		if (err != 0) {
			fLastError = err;
			return false;
		}
		fProperties = context.fProperties;
		if (fRestricted) {
			for (LayoutLayer& layer : fProperties.fLayers)
				layer.fSelectAllFlag = layer.fSelectableFlag = 1;
		}
		if (fProperties.fVersion < 5)
			fProperties.fEvents.fWords[1] &= ~0x08000000u;
		fDefaultDrawing = context.fSpecs.fDrawing;
		fDefaultFont = context.fSpecs.fFont;
		fPages = std::move(context.fPages);
	} else {
		// The older formats: their objects' records are read by the kinds, in the order the
		// first header gives.
		bool swapped = false;
		(void)IsOlderFormDescription(bytes, size, &swapped);
		const uint8_t first = swapped && size >= 2 ? bytes[1] : bytes[0];
		bool recordFormat = first == 13;
		int32_t offset = 0;
		int32_t pageCount = 1;
		if (recordFormat) {
			if (size < 4) {
				fLastError = kIFFBadIFF;
				return false;
			}
			fProperties.fEvents.fWords[0] = kFormHeaderDefaultOptions;
			fProperties.fEvents.fWords[1] = 0;
			fProperties.fSizing = fProperties.fSecondSizing = false;
			pageCount = BinaryWord(bytes + 2, swapped);
			if (pageCount < 0)
				pageCount = 0;
			offset = 4;
		}
		auto pages = std::make_unique<VLayoutPageList>(pageCount + 1);
		int32_t remaining = size - offset;
		for (int32_t page = 1; page <= pageCount && remaining > 0; ++page) {
			LayoutObject* last = nullptr;
			int32_t before = remaining;
			pages->GetPage(page) = ReadLegacyObjectChain(bytes + offset, remaining, *this, last, swapped);
			LinkLayoutChain(pages->GetPage(page));
			if (remaining >= 0)
				offset += before - remaining;
		}
		if (remaining < 0)
			pages = std::make_unique<VLayoutPageList>(2);
		fPages = std::move(pages);
	}
	fCurrentPage = 1;
	return true;
}

bool IsOlderFormDescription(const uint8_t* inData, int32_t inSize, bool* outSwapped)
{
	if (outSwapped)
		*outSwapped = false;
	if (!inData || inSize < 1)
		return false;
	auto known = [](uint8_t inType) { return inType == 13 || NewLayoutObjectForRecordType(inType) != nullptr; };
	if (known(inData[0]))
		return true;
	// The other order: the header's word high byte first.
	if (inData[0] == 0 && inSize >= 2 && known(inData[1])) {
		if (outSwapped)
			*outSwapped = true;
		return true;
	}
	return false;
}

LayoutObjectChain ReadLegacyObjectChain(const uint8_t* inData, int32_t& ioRemaining, VLayoutDocument& ioDocument, LayoutObject*& outLast, bool inSwapped, int32_t inDepth)
{
	LayoutObjectChain chain;
	outLast = nullptr;
	while (ioRemaining >= 2) {
		std::unique_ptr<LayoutObject> object = NewLayoutObjectForRecordType(inData[inSwapped ? 1 : 0]);
		if (!object) {
			// Another type ends the chain; its header is consumed.
			ioRemaining -= 2;
			break;
		}
		object->SetDocument(&ioDocument);
		object->SetForeignOrder(inSwapped);
		int32_t length = object->ReadBinary(inData + 2, ioRemaining - 2);
		object->SetForeignOrder(false);
		if (length < 0 || length > ioRemaining - 2) {
			ioRemaining = -1;
			break;
		}
		inData += 2 + length;
		ioRemaining -= 2 + length;
		if (object->IsGroup()) {
			// Its members follow, to their own end record; nested as deep as a stored form's.
			if (inDepth >= kMaxLayoutGroupDepth) {
				ioRemaining = -1;
				break;
			}
			const int32_t before = ioRemaining;
			LayoutObject* lastMember = nullptr;
			LayoutObjectChain members = ReadLegacyObjectChain(inData, ioRemaining, ioDocument, lastMember, inSwapped, inDepth + 1);
			if (ioRemaining < 0)
				break;
			inData += before - ioRemaining;
			// A group without members is dropped.
			if (members.empty())
				continue;
			object->AdoptMembers(std::move(members));
		}
		// A field of a table or field the structure lacks is dropped (the read asks no one).
		if (const auto* field = dynamic_cast<const FieldObject*>(object.get()); field && field->NamesMissingField())
			continue;
		ioDocument.AssignDefaultName(*object);
		chain.push_back(std::move(object));
		outLast = chain.back().get();
	}
	return chain;
}

int32_t ReadLayoutVersion(MemHandle inData)
{
	VLayoutDocument document(nullptr, 0);
	IFFContext root;
	if (IFFOpenHandleRoot(inData, 0, false, root) != 0)
		return 0;
	int32_t marker = 0;
	if (IFFNextChunk(root) == kIFF_FORM && root.fGroupType == kIFF_LAYO) {
		IFFContext child;
		if (IFFOpenReadGroup(root, child) == 0) {
			for (int32_t id = IFFNextChunk(child); id > 0; id = IFFNextChunk(child)) {
				if (id == kIFF_Vers) {
					LayoutReadingContext context(document, false);
					if (ReadVersChunk(context, child) == 0)
						marker = context.fProperties.fMarker;
					break;
				}
			}
			IFFCloseReadGroup(child);
		}
	}
	(void)IFFCloseRoot(root);
	return marker;
}

int32_t ReadFormResourceVersion(CPseudoResContainer* inContainer, int32_t inNumber)
{
	int16_t err = 0;
	MemHandle data = inContainer && inNumber != 0 ? inContainer->GetResource(kFormLayoutResType, inNumber, &err) : nullptr;
	return data ? ReadLayoutVersion(data) : 0;
}

bool ReadLayoutProperties(MemHandle inData, FormProperties& ioProperties, MemHandle* outExtended)
{
	if (outExtended)
		*outExtended = nullptr;
	IFFContext root;
	if (!inData || IFFOpenHandleRoot(inData, 0, false, root) != 0)
		return false;
	bool read = false;
	if (IFFNextChunk(root) == kIFF_FORM && root.fGroupType == kIFF_LAYO) {
		IFFContext child;
		if (IFFOpenReadGroup(root, child) == 0) {
			for (int32_t id = IFFNextChunk(child); id > 0; id = IFFNextChunk(child)) {
				if (id == kIFF_Rfor && ioProperties.ReadExtended(child) == 0)
					read = true;
			}
			IFFCloseReadGroup(child);
		}
	}
	(void)IFFCloseRoot(root);
	if (read && outExtended && !ioProperties.fExtended.empty()) {
		*outExtended = NewMemHandle(int32_t(ioProperties.fExtended.size()));
		if (*outExtended)
			std::memcpy(**outExtended, ioProperties.fExtended.data(), ioProperties.fExtended.size());
	}
	return read;
}

bool ReadFormResourceProperties(CPseudoResContainer* inContainer, int32_t inNumber, FormProperties& ioProperties, MemHandle* outExtended)
{
	int16_t err = 0;
	MemHandle data = inContainer && inNumber != 0 ? inContainer->GetResource(kFormLayoutResType, inNumber, &err) : nullptr;
	if (!data) {
		if (outExtended)
			*outExtended = nullptr;
		return false;
	}
	return ReadLayoutProperties(data, ioProperties, outExtended);
}
