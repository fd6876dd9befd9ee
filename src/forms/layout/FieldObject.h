#pragma once

// A field of a table on a form. After the editable common part its "FILD" chunk holds the
// identification block (field and table numbers, the older event flag, the reference byte),
// then, while the chunk has data left: the painter code and border style, the name, the
// first event word, the packed flags, the layout flags, the vertical bar, an older tip, the
// transparency, a long, the horizontal bar and level, the whole event mask, six layout and
// editable bytes, the method with five more bytes, the help tip and the editable members that
// follow it (EditableObject). Bytes past the last member are kept as read.

#include "forms/layout/EditableObject.h"
#include "forms/records/FormRecords.h"

// A field's own bytes, as its chunk holds them.
struct FieldBody {
	int16_t fField = 0;
	int16_t fTable = 0;
	uint8_t fOldEventFlag = 0;
	uint8_t fReference = 0;
	EventSet fEvents;
	uint8_t fPackedFlags = 0;
	uint8_t fVerticalBar = 0;
	uint32_t fOldTip = 0;
	uint8_t fTransparent = 0;
	int32_t fValue = 0;
	uint8_t fHorizontalBar = 0;
	uint8_t fBytes[6] = {}; // properties 466, 180, a layout byte, 515, 516, the picture option
	int32_t fMethod = 0;
	uint8_t fPropertyBytes[2] = {}; // properties 522 and 523
	uint8_t fAutoDrop = 0;
	uint8_t fAutoDrag = 0;
	size_t fRestAt = 0; // where the help tip begins; 0 when the chunk ends before
};

class FieldObject : public EditableObject {
public:
	using EditableObject::EditableObject;

	int16_t GetFieldNumber() const { return fBody.fField; }
	int16_t GetTableNumber() const { return fBody.fTable; }
	const EventSet& GetEvents() const { return fBody.fEvents; }
	EventSet* GetEventMask() override { return &fBody.fEvents; }
	uint8_t GetPackedFlags() const { return fBody.fPackedFlags; }
	uint8_t GetVerticalBar() const { return fBody.fVerticalBar; }
	uint8_t GetHorizontalBar() const { return fBody.fHorizontalBar; }
	bool IsTransparent() const { return fBody.fTransparent != 0; }
	int32_t GetObjectMethod() const { return fBody.fMethod; }
	bool GetAutomaticDrag() const { return fBody.fAutoDrag != 0; }
	bool GetAutomaticDrop() const { return fBody.fAutoDrop != 0; }
	bool KeepsRawBytes() const override { return !fRest.empty(); }
	// An older binary record (words low byte first): the rectangle, the font face (a byte and a
	// pad byte), number and size, the field number, the first prologue byte, the table number,
	// the event flag (the mask it gives), a font byte, the second prologue byte and a pad byte,
	// two colour numbers, the method, then from offset 28 the display format, the tip and the
	// entry properties (ReadBinaryEnd). 28 for a record shorter than that, -1 for one
	// that runs out after it.
	int32_t ReadBinary(const uint8_t* inData, int32_t inRemaining) override;
	// Its field: kind 0, its "[Table]Field" (empty for a field the structure lacks), the table
	// and field numbers, its method.
	void DeclareVariables(VariableVisitor& ioVisitor, int32_t inIndex) const override;
	// Format versions 0 and less make it enterable with its second enterability flag; below 3
	// the second follows the first.
	void UpgradeFromVersion(int16_t inVersion) override;
	// Whether the host database is open and has no such table or field (an older form's field
	// object that is then dropped).
	bool NamesMissingField() const;
	// The value kind of the field in the host database's structure; -1 when the structure has
	// no such table or field (the object is then no valid field).
	int32_t GetFieldKind() const;
	// The best size: the rectangle's for a field that is not valid, a picture or of kind 10; a
	// boolean's check box (one-part format) or radio button (two parts) as the painter
	// measures it with the format as its title; any other's width at least 100 and its height
	// whole lines, one at least.
	void GetSize(int16_t& outWidth, int16_t& outHeight) const;
	// Width and height at least 1; with the snap flag, a valid field that is neither a picture
	// nor of kind 10 gets whole lines of its font, one at least.
	void ConstrainSize(ulmo::VGraphicContext* ioContext, int16_t& ioWidth, int16_t& ioHeight, bool inSnap) const;
	void ClampSize(ulmo::VGraphicContext* ioContext, int16_t& ioWidth, int16_t& ioHeight, bool inSnap) const override { ConstrainSize(ioContext, ioWidth, ioHeight, inSnap); }
	// The painter's widget the field is drawn as: a boolean's check box (a one-part format) or
	// radio buttons (two parts, or none), any other's field frame.
	int32_t GetWidgetKind() const;
	// The display format with each of its ";" parts resolved as a localizable reference.
	ulmo::VString GetLocalizedFormatText() const;
	// The rectangle grown by the scroll bars a text or object field shows outside it.
	MacRect GetOuterRect() const override;
	// Its background (unless transparent) and border; when the structure has the field, a
	// boolean's widget titled by its format (its reference text in display mode 2), any other's
	// reference text, and the scroll bars of text and object fields (outside the rectangle,
	// the border around them) and of pictures scrolled in place (inside).
	void Draw(ulmo::VGraphicContext& ioContext, int16_t inOffsetH, int16_t inOffsetV) const override;
	// The name, the event mask and the method.
	MemHandle BuildRuntimeObject() const override;
	// The compile-only reader of fields: the record the chunk's object would make, from the
	// chunk's bytes (CompileObjectChunk).
	[[nodiscard]] static int32_t CompileChunk(const LayoutObjectKind& inKind, const LayoutChunkCompiling& inChunk, MemHandle& outRecord);
	void ResetForChunk() override;

protected:
	bool StoresEntryFilterInChunk() const override { return true; }
	[[nodiscard]] int32_t ReadKindBody(std::span<const uint8_t> inBytes, size_t inOffset, bool inSwap) override;
	void AppendKindBody(std::vector<uint8_t>& ioData, const std::vector<uint8_t>& inKept, size_t inOffset) const override;

private:
	// Table 0 stands for the form's table.
	void TakeFormTableForNone();

	FieldBody fBody;
	std::vector<uint8_t> fRest; // past the last member, as read
};
