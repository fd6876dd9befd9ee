#pragma once

// The objects of a layout document. Each kind is named by the ID of its chunk in a stored
// form; until the kinds read their own bodies, an object keeps the bytes of its chunk (and
// of the chunks that belong to it) to write them back unchanged, knows its rectangle (the
// first 8 bytes of every object chunk), draws as its framed rectangle and compiles into an
// empty framed area. Editable objects (EditableObject.h) also read their chunk's common part.

#include "forms/layout/LayoutTypeCodes.h"
#include "printing/iff/IFFChunkStream.h"
#include "platform/base/VString.h"
#include "resources/MacGeometry.h"
#include "runtime/memory/MemHandles.h"

namespace ulmo {
class VFont;
class VGraphicContext;
struct VRect;
} // namespace ulmo

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

struct LayoutObjectKind;
struct LayoutChunkCompiling;
// A kind's compile-only reader: the record of the chunk made straight from its bytes (0), an
// error, or kCompileThroughObject for a chunk left to the layout object.
using LayoutChunkCompiler = int32_t (*)(const LayoutObjectKind& inKind, const LayoutChunkCompiling& inChunk, MemHandle& outRecord);

// One row of the table of object kinds: the chunk ID, the class's name, the kind under which
// its default name is counted (the record type of the older format), and the kind's
// compile-only reader (null for kinds held past their chunk: groups and web areas).
struct LayoutObjectKind {
	int32_t fChunkID;
	const char* fClassName;
	int16_t fKind;
	int16_t fTypeCode; // what GetObjectType answers; variables: by their variable kind
	LayoutChunkCompiler fCompile = nullptr;
};

class VEditInPlace;
class VIObj;
class VLayoutDocument;
class VLayoutDocumentView;
class VLayoutObjectDrawingSpec;
struct EventSet;
class VLayoutObjectFontSpec;
class VariableVisitor;
class VStyleSheetManager;
class GCVI_Handler;
class LayoutTextCache;
struct LayoutSpecReader;
struct LayoutSpecWriter;

// A value the form editor reads or writes by property number.
struct VLayoutPropertyValue {
	enum Kind : uint8_t { kUndefined, kLong, kChoice, kString, kBoolean };
	Kind fKind = kUndefined;
	int32_t fLong = 0; // a long, or a choice (a list position from 1)
	ulmo::VString fString;
	bool fBoolean = false;
	static VLayoutPropertyValue Long(int32_t inValue) { return { kLong, inValue, {}, false }; }
	static VLayoutPropertyValue Choice(int32_t inValue) { return { kChoice, inValue, {}, false }; }
	static VLayoutPropertyValue Boolean(bool inValue) { return { kBoolean, 0, {}, inValue }; }
};

// Resizing options: bit 0 move horizontally, 1 grow horizontally, 2 move vertically, 3 grow
// vertically.
enum : uint8_t { kResizeMoveH = 1, kResizeGrowH = 2, kResizeMoveV = 4, kResizeGrowV = 8 };

// The kinds by chunk ID: an open-addressed table of 64 slots over a multiplicative hash of the
// ID, so that every chunk of a stored form (objects or not) is told in one or two probes.
class LayoutKindTable {
public:
	explicit LayoutKindTable(const std::vector<LayoutObjectKind>& inKinds);
	const LayoutObjectKind* Find(int32_t inChunkID) const
	{
		for (uint32_t slot = SlotOf(inChunkID);; slot = (slot + 1) & (kSlots - 1)) {
			const LayoutObjectKind* kind = fSlots[slot];
			if (!kind || kind->fChunkID == inChunkID)
				return kind;
		}
	}

private:
	static constexpr uint32_t kSlots = 64;
	static uint32_t SlotOf(int32_t inChunkID) { return (uint32_t(inChunkID) * 0x9E3779B1u) >> 26; }
	const LayoutObjectKind* fSlots[kSlots] = {};
};
extern const LayoutKindTable gLayoutKindTable;

// The kind of a chunk ID; null for a chunk that is no object.
inline const LayoutObjectKind* FindLayoutObjectKind(int32_t inChunkID)
{
	return gLayoutKindTable.Find(inChunkID);
}
const std::vector<LayoutObjectKind>& GetLayoutObjectKinds();

constexpr int32_t kIFF_GRUP = MakeIFFID("GRUP");
constexpr int32_t kIFF_GDTL = MakeIFFID("GDTL");
constexpr int32_t kIFF_Calc = MakeIFFID("Calc"); // an object's formula, after its chunk

// What a kind's compile-only reader takes: the bytes of the object's chunk where they lie
// (every byte of its data, none read yet), their byte order, and the reading state the object
// read through the object would be given.
struct LayoutChunkCompiling {
	VLayoutDocument& fDocument;
	const LayoutSpecReader& fSpecs;
	LayoutTextCache* fTexts;
	std::span<const uint8_t> fBytes;
	bool fSwap;
	uint16_t fStringFlags;
	int16_t fVersion;
	// A "SATT" chunk waits for the next editable object.
	bool fEntryControlPending;
};
// What a compile-only reader answers for a chunk it leaves to the reading through the object
// (nothing read, nothing made): a name to convert, or a chunk its one pass does not cover.
constexpr int32_t kCompileThroughObject = 1;
// The record of an object chunk made straight from its bytes by its kind's compile-only
// reader: 0 with the record, an error, or kCompileThroughObject (every kind without one).
[[nodiscard]] inline int32_t CompileObjectChunk(const LayoutObjectKind& inKind, const LayoutChunkCompiling& inChunk, MemHandle& outRecord)
{
	outRecord = nullptr;
	return inKind.fCompile ? inKind.fCompile(inKind, inChunk, outRecord) : kCompileThroughObject;
}

// A chunk kept as read: its ID and data, in the byte order of the stored form.
struct KeptChunk {
	int32_t fID = 0;
	std::vector<uint8_t> fData;
};

class LayoutObject {
public:
	explicit LayoutObject(const LayoutObjectKind& inKind);
	virtual ~LayoutObject();
	LayoutObject(const LayoutObject&) = delete;
	LayoutObject& operator=(const LayoutObject&) = delete;

	const LayoutObjectKind& GetKindInfo() const { return *fKindInfo; }
	int16_t GetKind() const { return fKindInfo->fKind; }
	int32_t GetChunkID() const { return fKindInfo->fChunkID; }
	bool IsGroup() const { return fKindInfo->fChunkID == kIFF_GRUP; }
	bool IsListBox() const { return fKindInfo->fChunkID == kIFF_GDTL; }

	const MacRect& GetRect() const { return fRect; }
	void SetRect(const MacRect& inRect) { fRect = inRect; }
	// The rectangle with what the object draws outside it (a field's scroll bars); the
	// rectangle itself for the others.
	virtual MacRect GetOuterRect() const { return fRect; }
	const ulmo::VString& GetName() const
	{
		if (!fNameBytes.empty())
			TakeNameBytes();
		return fName;
	}
	void SetName(const ulmo::VString& inName)
	{
		fNameBytes = {};
		fName = inName;
	}
	bool HasName() const { return !fNameBytes.empty() || !fName.IsEmpty(); }
	// The name into the record's (SetRecordName): made there from the stored bytes when they
	// are still kept, which spares the object a string of its own.
	void CopyNameToRecord(MemHandle inRecord) const;
	// A new object description record of the kind holding the object's name, rectangle and
	// resizing; null when memory runs out.
	MemHandle NewPlacedRecord(uint8_t inKind) const;
	// Stored UTF-8 name bytes (not empty) as the record's name.
	static void CopyStoredNameToRecord(std::span<const uint8_t> inBytes, MemHandle inRecord);
	// Whether a compile-only reader names the record from stored name bytes (none, or absent:
	// the kind's default name; UTF-8 ones, and Mac ones the reading's byte table finds to be
	// ASCII read as themselves, as they lie); it leaves the others to the object.
	static bool NameReadsAsStoredBytes(std::span<const uint8_t> inBytes, bool inUTF8, LayoutTextCache* inTexts)
	{
		return inBytes.empty() || inUTF8 || MacNameReadsAsASCII(inBytes, inTexts);
	}
	static bool MacNameReadsAsASCII(std::span<const uint8_t> inBytes, LayoutTextCache* inTexts);
	// A new object record (NewObjectDescriptionRecord) named from those bytes, or by the kind's
	// default name when there are none; null when memory runs out. (LayoutRecordNames.h: the
	// readers make and name their records in line.)
	[[gnu::always_inline]] static inline MemHandle NewNamedRecordFromChunk(uint8_t inRecordKind, std::span<const uint8_t> inBytes, const LayoutObjectKind& inKind, const LayoutChunkCompiling& inChunk);
	static void CopyDefaultNameToRecord(const LayoutObjectKind& inKind, const LayoutChunkCompiling& inChunk, MemHandle inRecord);
	// The object type code of the kind (a variable object's by its variable kind).
	virtual int16_t GetObjectType() const { return fKindInfo->fTypeCode; }
	VLayoutDocument* GetDocument() const { return fDocument; }
	void SetDocument(VLayoutDocument* inDocument) { fDocument = inDocument; }
	int16_t GetVersion() const { return fVersion; }
	void SetVersion(int16_t inVersion) { fVersion = inVersion; }
	LayoutObject* GetParent() const { return fParent; }
	// The next object of the object's chain (LinkLayoutChain keeps the links).
	LayoutObject* GetNext() const { return fNext; }
	LayoutObject* GetFirstSubObject() const { return fMembers.empty() ? nullptr : fMembers.front().get(); }
	// Containers other than groups (list boxes) whose sub-objects the walk may enter.
	virtual bool HasOwnSubObjects() const { return false; }
	bool IsSelected() const { return fSelected; }
	void SetSelected(bool inSelected) { fSelected = inSelected; }
	void SetParent(LayoutObject* inParent) { fParent = inParent; }
	// The document's page n shows the object, or no longer does (the object is deselected).
	virtual void AttachToPage(int32_t) {}
	virtual void DetachFromPage(int32_t) { fSelected = false; }

	// Reads the current chunk of the context (this object's chunk): its rectangle and its
	// bytes. -8 for a chunk shorter than the rectangle.
	// An object read in place (a compilation's, built and destroyed before the stored data
	// goes) reads its bytes where they lie and keeps none of them.
	void SetReadsInPlace(bool inInPlace) { fReadsInPlace = inInPlace; }
	[[nodiscard]] virtual int32_t ReadIFF(IFFContext& ioContext);
	// The object as its kind makes it new, for a compilation's next chunk of the kind: the
	// document, rectangle, name, chunk and every value read cleared, what it held released;
	// the room its texts and lists took is kept for the next reading.
	virtual void ResetForChunk();
	// What the kinds take from the reader after their chunk: its current drawing state.
	virtual void TakeReadingState(const LayoutSpecReader&) {}
	// What an object read from a stored form of an older format version ("Vers") corrects once
	// read; kinds without such corrections keep what they read.
	virtual void UpgradeFromVersion(int16_t) {}
	// Writes the object's chunk (kinds with a drawing spec emit the shared "draw" chunk first),
	// then the chunks that belong to it; a group then writes its members' FORM "OBJG".
	[[nodiscard]] virtual int32_t WriteIFF(IFFContext& ioContext, LayoutSpecWriter& ioSpecs) const;
	// An older record at inData (inRemaining bytes): the length read, negative when the
	// object cannot read one.
	virtual int32_t ReadBinary(const uint8_t* inData, int32_t inRemaining);
	// Tells the visitor the variables the object shows, as object inIndex of the walk;
	// objects without a variable or field tell nothing.
	virtual void DeclareVariables(VariableVisitor& ioVisitor, int32_t inIndex) const {}
	// Draws the object shifted by the offsets (a placeholder: its framed rectangle); a group
	// draws its members.
	virtual void Draw(ulmo::VGraphicContext& ioContext, int16_t inOffsetH, int16_t inOffsetV) const;
	// A new runtime object record (the caller owns it); null when memory runs out.
	virtual MemHandle BuildRuntimeObject() const;
	// What the placeholder record BuildRuntimeObject makes holds after its name.
	static void FillPlaceholderRecord(MemHandle inRecord, const MacRect& inRect);

	// A chunk that follows the object's own ("Calc", "DfPr", "DfSt", "SATT", "GCOL", "Thm#",
	// object methods) kept to be written back after it.
	void KeepChunk(KeptChunk&& inChunk) { fKeptChunks.push_back(std::move(inChunk)); }
	const std::vector<KeptChunk>& GetKeptChunks() const { return fKeptChunks; }
	void DropKeptChunks(int32_t inID)
	{
		std::erase_if(fKeptChunks, [inID](const KeptChunk& inChunk) { return inChunk.fID == inID; });
	}
	// The stored form's string flags ("Vers"), given before the object reads its chunk.
	void SetStringFlags(uint16_t inFlags) { fStringFlags = inFlags; }
	uint16_t GetStringFlags() const { return fStringFlags; }
	// Editable objects: those with a variable or expression and an entry part.
	virtual bool IsVariableLike() const { return false; }
	// Whether the kept bytes were read in the foreign byte order (they cannot be written
	// back without knowing their layout).
	bool IsForeignOrder() const { return fForeignOrder; }
	// An older binary record's byte order: set by the chain reader around ReadBinary (whose
	// numbers are then high byte first), cleared after it, the object holding no raw bytes.
	void SetForeignOrder(bool inForeign) { fForeignOrder = inForeign; }
	// True when this object or one of its members keeps bytes of the foreign order.
	bool HoldsForeignBytes() const;
	// Whether the object keeps chunk bytes it does not know the layout of.
	virtual bool KeepsRawBytes() const { return !fChunkData.empty(); }

	// --- Attributes every object has.
	uint8_t GetLayer() const { return fLayer; }
	// Layers 0 to 9; other values are ignored.
	void SetLayer(uint8_t inLayer)
	{
		if (inLayer <= 9)
			fLayer = inLayer;
	}
	uint8_t GetResizingOptions() const { return fResizing; }
	void SetResizingOptions(uint8_t inOptions) { fResizing = inOptions; }
	int16_t GetLookCode() const { return fLookCode; }
	void SetLookCode(int16_t inCode) { fLookCode = inCode; }
	int32_t GetBorderStyle() const { return fBorderStyle; }
	// Stores the style (0 to 6) and tells the kind.
	void SetBorderStyle(int32_t inStyle)
	{
		fBorderStyle = inStyle;
		BorderChanged();
	}
	// The three layout bytes of chunks: properties 466, 180 and 590.
	void GetLayoutBytes(uint8_t outBytes[3]) const
	{
		outBytes[0] = uint8_t(fChoice466);
		outBytes[1] = fFlag180;
		outBytes[2] = fFlag590;
	}
	void SetLayoutBytes(const uint8_t inBytes[3])
	{
		fChoice466 = inBytes[0];
		fFlag180 = inBytes[1];
		fFlag590 = inBytes[2];
	}
	// Each coordinate times the percentage divided by 100, held within 16 bits.
	void ScaleBy(int16_t inPercent);
	// The theme set: property numbers 470 to 483 the object takes from its theme ("Thm#").
	const std::vector<int32_t>& GetThemeSet() const { return fThemes; }
	bool IsThemeFlagSet(int32_t inNumber) const;
	void SetThemeFlag(int32_t inNumber, bool inSet);
	[[nodiscard]] int32_t ReadThemesIFF(IFFContext& ioContext);
	// Marks the themes initialised and adds 470 to 481 where missing, in increasing order.
	void SetAllThemeFlags();
	bool AreThemesInitialized() const { return fThemesInitialized; }

	// A copy of the object made its kind's default object (LayoutObjectDefaults.h); false
	// for groups and variable kinds outside 0 to 32.
	virtual bool StoreAsDefault() const;

	// --- Properties by number (LayoutObject_properties.cpp).
	// 1 when the object has the property, 0 when not, -1 for 466 in forms of kind 1, 3 and 5.
	virtual int32_t HasProperty(int32_t inNumber) const;
	virtual void GetProperty(int32_t inNumber, VLayoutPropertyValue& outValue) const;
	// True when the value is taken; the flags tell what the editor redoes.
	virtual bool SetProperty(int32_t inNumber, VLayoutPropertyValue& ioValue, bool& outRelayout, bool& outRefresh);
	// The events of a kind that keeps them, which properties 370 to 429 read and set; null
	// for the others.
	virtual EventSet* GetEventMask() { return nullptr; }
	const EventSet* GetEventMask() const { return const_cast<LayoutObject*>(this)->GetEventMask(); }

	// --- Sub-objects (a group's members, a list box's columns), owned by the object
	// (LayoutObject_editing.cpp).
	LayoutObject* GetLastSubObject() const { return fMembers.empty() ? nullptr : fMembers.back().get(); }
	// A sub-object moved to the head or the end of the chain.
	void SetFirstSubObject(LayoutObject* inObject);
	void SetLastSubObject(LayoutObject* inObject);
	// Linked after the last sub-object; answers the former last one (null for an empty chain).
	LayoutObject* AppendSubObject(std::unique_ptr<LayoutObject> inObject);
	// A sub-object of the chain unlinked and destroyed; false when it is not there.
	bool DeleteSubObject(LayoutObject* inObject);
	// Every sub-object that IsSubObject unlinked and destroyed.
	void DeleteListBoxSubObjects();
	// List box columns, headers and footers.
	virtual bool IsSubObject() const { return false; }

	// --- Selection.
	void Select();
	void Deselect();
	virtual void SelectSubObject(LayoutObject*) {}
	virtual void DeselectSubObject(LayoutObject*) {}
	// Every selected object from this one on (groups and containers entered) but the kept one
	// deselected.
	void DeselectAllExcept(const LayoutObject* inKept);
	LayoutObject* FirstSelected();
	// The next selected object in depth order (into an unselected group or one under
	// construction); null at the end of the page, back at this object, or from a selected group.
	LayoutObject* NextSelected();
	// Under construction between the brackets; the kinds hook the point the building starts at.
	void BeginBuilding(int16_t inH, int16_t inV);
	void EndBuilding();
	bool IsBuilding() const { return fBuilding; }

	// --- The document.
	// Increments the document's structure counter.
	void MarkDocumentChanged();
	// The parent group's bounds recomputed from its members.
	void RefitParentGroup();
	// Keeps its top-left corner and takes the other's size, look, border, resizing, layout
	// bytes and themes; its name made unique again. Null does nothing.
	void CopyAttributes(const LayoutObject* inOther);
	// Look codes other than 0, 6 and 7 become 6.
	static int32_t NormalizeLookCode(int32_t& ioCode)
	{
		if (ioCode != 0 && ioCode != 6 && ioCode != 7)
			ioCode = 6;
		return ioCode;
	}
	void SetLookCodeNormalized(int32_t inCode) { fLookCode = int16_t(NormalizeLookCode(inCode)); }
	// A width or height of 0 or less becomes 1; the snap flag asks the kinds that show lines of
	// text for whole lines.
	virtual void ClampSize(ulmo::VGraphicContext* ioContext, int16_t& ioWidth, int16_t& ioHeight, bool inSnap = false) const;
	// ClampSize with a measuring context (a one-pixel image's); nothing when none can be made.
	void ClampSizeWithContext(int16_t& ioWidth, int16_t& ioHeight) const;
	// Whether the object can have a method (editable objects and subforms), and that method
	// (0 for none).
	virtual bool CanHaveMethod() const { return false; }
	virtual int32_t GetMethodNumber() const { return 0; }
	// WriteIFF, then, for an object with a method that keeps no "CCQz" chunk of its own, the
	// document's "CCQz" resource of that number as a "CCQz" chunk; a missing one answers the
	// resources' error.
	[[nodiscard]] int32_t WriteIFFWithMethod(IFFContext& ioContext, LayoutSpecWriter& ioSpecs) const;
	// The name as a Mac-charset Pascal string in a 256-byte buffer.
	void GetNamePascal(uint8_t outName[256]) const;

	// --- Painter and fonts.
	// The painter of the object's look code, else of the document's, else the default one
	// (null instead with inOrNull); null without painters.
	GCVI_Handler* GetPainter(bool inOrNull = false) const;
	// The style sheets fonts come from.
	const VStyleSheetManager* GetStyleSheetManager() const;
	// The described font set on the context: a style sheet's, or a theme's with the described
	// face added, else the description's own name, or the standard font's, size and face.
	void ApplyFontSpecToContext(ulmo::VGraphicContext& ioContext, const VLayoutObjectFontSpec& inSpec) const;
	// That font measured with text rendering mode 16 (on a measuring context without one): the
	// line height is the text height rounded up plus 1, the ascent rounded up.
	void GetFontSpecMetrics(ulmo::VGraphicContext* inContext, const VLayoutObjectFontSpec& inSpec, int16_t& outLineHeight, int16_t& outAscent) const;
	// The object's own font measured so (on a measuring context); both -1 for an object
	// without a font.
	virtual void GetFontMetrics(int16_t& outLineHeight, int16_t& outAscent) const
	{
		outLineHeight = -1;
		outAscent = -1;
	}
	// The font description's name and size: from its style sheet when it names one; size 12 and
	// no face for a theme outside 1 to 3; else from the theme's font.
	void UpdateFontSpecName(VLayoutObjectFontSpec& ioSpec) const;
	// The object's font description (texts and editable objects); null for the others.
	virtual const VLayoutObjectFontSpec* FindFontSpec() const { return nullptr; }
	// The drawing settings of kinds that keep their own; null for the others.
	virtual const VLayoutObjectDrawingSpec* FindDrawingSpec() const { return nullptr; }
	virtual bool IsVarObject() const { return false; }
	// The painter's font code for the object, and its control size.
	virtual int16_t GetFontCode() const { return 8; }
	virtual int16_t GetControlSize() const { return 1; }
	// The font the painter gives for the object's font code, scaled by a zoom other than 0;
	// the standard font of kind 2 without a painter.
	ulmo::VFont GetThemeFont(double inZoom) const;
	// The object's font: its description's (a style sheet's, a theme's with the described face
	// added, else its name, size times a zoom other than 0, and face); the standard font of
	// kind 2 for an object without one.
	ulmo::VFont GetFont(double inZoom) const;
	// The normalized text height plus 1 of the theme font (12 without a context).
	int16_t GetLineHeight(ulmo::VGraphicContext* inContext) const;
	// Saves the context's state, then sets its line, fill and text colours from the object's
	// drawing settings through the painter (a variable object's through its paint
	// description). RestoreDrawingContext gives the state back.
	void ApplyDrawingColours(ulmo::VGraphicContext& ioContext) const;
	void RestoreDrawingContext(ulmo::VGraphicContext& ioContext) const;
	// The paint description of the object: state, colours, border style, rectangle (the
	// object's when none is given), the editor flag, data and text.
	virtual void FillDrawInfo(VIObj& outInfo, int32_t inState, const ulmo::VRect* inRect, int32_t inData, const ulmo::VString* inText) const;
	// The font of a font number (the standard font's name for a number naming none) at the
	// size and Mac face set on the context. The contexts here have no printer scale, so the
	// size is never rescaled; the flag is kept for the callers that ask for none.
	static void ApplyFontToContext(ulmo::VGraphicContext& ioContext, int16_t inFontNumber, int16_t inSize, uint16_t inFace, bool inNoPrinterScale);
	// n = floor(height / line height), at least 1, lines of "jf" laid out in the font (word
	// wrapped when asked): their height rounded up (at least 1), or n line heights rounded up
	// when that holds fewer lines.
	static void SnapHeightToLines(const ulmo::VFont& inFont, int16_t& ioHeight, double inLineHeight, bool inWordWrap);
	// Empties the list, then, when the name and the document's display text are both
	// non-empty: the name, that text and the document's table name when it has one.
	void ListDisplayTexts(std::vector<ulmo::VString>& outTexts) const;
	// Display mode 1's text: the text resolved as a localizable reference (":xliff:key",
	// ":list,index", else, when asked, the object's own key from ListDisplayTexts) through the
	// host database's localization manager, in the current process's language context. False,
	// the text unchanged, without a manager or when it names no text.
	bool LocalizeDisplayedText(ulmo::VString& ioText, bool inWithObjectKey = true) const;
	// The "<...>" references of the text evaluated in the current process's language context
	// (fields of the document's table when none is named; "<?...>" gives a name). Without a
	// process the text is left as it is.
	void EvaluateDisplayedReferences(ulmo::VString& ioText) const;
	// The document's view; null without a document or a view.
	VLayoutDocumentView* GetDocumentView() const;
	// ClampSize on a measuring context with the current size, snapped when asked; the bottom
	// follows the height (the width is not applied); an open in-place editor gets the object's
	// font.
	void FitHeight(bool inFlag);

	// --- In-place editing: an editor over the object while its text is edited.
	bool IsEditingInPlace() const { return fEditView != nullptr; }
	VEditInPlace* GetEditView() const { return fEditView.get(); }
	// The editor opened over the edit rectangle (centred on the text for alignment 11) with
	// the edit text and the object's font; false when it is open already.
	bool BeginEditInPlace();
	// The editor closed (the kinds read its text first when saving).
	virtual void EndEditInPlace(bool inSave);
	// The rectangle edited and whether it is final (its height kept).
	virtual void GetEditRect(ulmo::VRect& outRect, bool& outFinal) const;
	virtual void GetEditText(ulmo::VString&) const {}
	// Horizontal and vertical alignment codes (11 centred); vertical 8 here.
	virtual void GetEditAlignment(int16_t& outHorizontal, int16_t& outVertical) const
	{
		outHorizontal = 0;
		outVertical = 8;
	}
	virtual bool IsMultiline() const { return true; }

	// --- Group members (FORM "OBJG"), owned by the group.
	const std::vector<std::unique_ptr<LayoutObject>>& GetMembers() const { return fMembers; }
	void AdoptMembers(std::vector<std::unique_ptr<LayoutObject>>&& inMembers);

protected:
	virtual void BorderChanged() {}
	// Kinds with drawing settings of their own take the other object's.
	virtual void CopyDrawingSpec(const LayoutObject&) {}
	void TouchDocument() const;
	// The object's name in a chunk: a length-prefixed string, UTF-8 when the stream's string
	// flags have bit 0, else the Mac character set (at most 255 bytes).
	[[nodiscard]] int32_t ReadNameIFF(IFFContext& ioContext);
	// The painter code (a long) and the border style (a word) of a standard chunk.
	[[nodiscard]] int32_t ReadPainterAndBorder(IFFContext& ioContext);
	void WriteNameIFF(std::vector<uint8_t>& ioData) const;
	// The name's stored bytes (UTF-8, else the Mac character set). An object read in place
	// keeps UTF-8 bytes where they lie until the name is asked for; the others convert them.
	// Mac bytes the reading's byte table finds to be ASCII read as themselves go as UTF-8.
	void SetNameBytes(std::span<const uint8_t> inBytes, bool inUTF8);
	// The chunk of shapes and groups: the rectangle, then, each while the chunk has data left,
	// the name, the painter code (a long) with the border style, the layout flags, the kind's
	// own words (ReadKindWords, read whenever the flags were), the level byte and the three
	// layout bytes.
	[[nodiscard]] int32_t ReadStandardChunk(IFFContext& ioContext);
	std::vector<uint8_t> MakeStandardChunk() const;
	[[nodiscard]] virtual int32_t ReadKindWords(IFFContext&) { return 0; }
	virtual void AppendKindWords(std::vector<uint8_t>&) const {}
	// The bytes of the object's chunk as read (in the stored data for an object read in place).
	std::span<const uint8_t> ChunkBytes() const { return fReadsInPlace ? fChunkView : std::span<const uint8_t>(fChunkData); }
	// The chunk's bytes as they are written: the kept ones with the current rectangle.
	std::vector<uint8_t> MakeChunkBytes() const;
	// Writes what follows the object's own chunk: a group's members, the kept chunks (the
	// "Calc" one through WriteCalcChunk, which is also asked when none was kept), themes.
	[[nodiscard]] int32_t WriteTrailingChunks(IFFContext& ioContext, LayoutSpecWriter& ioSpecs) const;
	// The object's "Calc" chunk; inKept is the one read with it, null when none was. The base
	// writes the kept one back as it is.
	[[nodiscard]] virtual int32_t WriteCalcChunk(IFFContext& ioContext, const KeptChunk* inKept) const;

private:

	const LayoutObjectKind* fKindInfo;
	VLayoutDocument* fDocument = nullptr;
	MacRect fRect;
	uint8_t fLayer = 0;
	uint8_t fResizing = 0;
	int16_t fLookCode = 0;
	int32_t fBorderStyle = 0;
	uint8_t fFlag180 = 0;
	uint8_t fFlag590 = 0;
	int32_t fChoice466 = 0;
	std::vector<int32_t> fThemes;
	bool fThemesInitialized = false;
	// The name, or, while fNameBytes is not empty, the UTF-8 bytes it is made of (a non-empty
	// text: invalid sequences become replacement characters).
	mutable ulmo::VString fName;
	mutable std::span<const uint8_t> fNameBytes;
	void TakeNameBytes() const;
	void SetMacNameBytes(std::span<const uint8_t> inBytes);
	// ReadStandardChunk's reading of a chunk too short for its one pass, and what both read
	// after the sizing byte.
	[[nodiscard]] int32_t ReadStandardChunkByFields(IFFContext& ioContext);
	[[nodiscard]] int32_t ReadStandardChunkTail(IFFContext& ioContext);
	int16_t fVersion = 0;
	uint16_t fStringFlags = 0;
	bool fForeignOrder = false;
	bool fReadsInPlace = false;
	std::vector<uint8_t> fChunkData;
	std::span<const uint8_t> fChunkView;
	std::vector<KeptChunk> fKeptChunks;
	LayoutObject* fParent = nullptr;
	LayoutObject* fNext = nullptr;
	bool fSelected = false;
	bool fBuilding = false;
	std::unique_ptr<VEditInPlace> fEditView;
	friend void LinkLayoutChain(std::vector<std::unique_ptr<LayoutObject>>& ioChain);
	std::vector<std::unique_ptr<LayoutObject>> fMembers;
};

using LayoutObjectChain = std::vector<std::unique_ptr<LayoutObject>>;

// Links each object of the chain to the one after it (after the chain changed).
void LinkLayoutChain(LayoutObjectChain& ioChain);

// A new object of the kind of a chunk ID; null for a chunk that is no object.
std::unique_ptr<LayoutObject> NewLayoutObjectForChunk(int32_t inChunkID);
// A new object of the kind (FindLayoutObjectKind's); null for null.
std::unique_ptr<LayoutObject> NewLayoutObjectOfKind(const LayoutObjectKind* inKind);
// The objects of a compilation: one of each kind, made with the kind's first chunk and reset
// after each record is made (ResetForChunk), so that what a chunk read goes with its record and
// the next chunk of the kind reads into an object as new, taking no allocation.
class LayoutObjectScratch {
public:
	LayoutObjectScratch();
	~LayoutObjectScratch();
	LayoutObjectScratch(const LayoutObjectScratch&) = delete;
	LayoutObjectScratch& operator=(const LayoutObjectScratch&) = delete;

	// The object of the kind, as new; null for null.
	LayoutObject* Make(const LayoutObjectKind* inKind);
	// The object last made reset, its record made (or its chunk refused).
	void Clear()
	{
		if (fObject) {
			fObject->ResetForChunk();
			fObject = nullptr;
		}
	}
	LayoutObject* Get() const { return fObject; }

private:
	std::vector<std::unique_ptr<LayoutObject>> fObjects; // by the kind's place in the table
	LayoutObject* fObject = nullptr;
};

// A new object of an older record type; null for a type that ends a chain.
std::unique_ptr<LayoutObject> NewLayoutObjectForRecordType(uint8_t inType);
