#pragma once

// A variable or expression shown or entered on a form: inputs, buttons, check boxes, lists and
// the other variable kinds. After the editable common part its "VAR " chunk holds the
// variable's name (Mac character set, padded to a length given first), a block with the kind,
// the action and option bytes, then, while the chunk has data left: the painter code and
// variant, the name, the first event word, the packed flags, the layout flags, the bars, an
// older tip, the transparency, a long, the level, the whole event mask, layout and editable
// bytes, the value type, the method with five more bytes, the help tip and the editable members
// that follow it (EditableObject), the shortcut, the third layout byte, the rotation, the third
// string, the last byte and the action name. Bytes past the last member are kept as read.

#include "forms/entry/FormPluginAreas.h"
#include "forms/layout/EditableObject.h"
#include "forms/records/FormRecords.h"

#include <vector>

class VQzDatabase;

// A variable's own bytes, as its chunk holds them.
struct VarBody {
	int32_t fKind = 0;
	int32_t fAction = 0;
	uint8_t fOptionB = 0;
	int16_t fPainterVariant = 0;
	EventSet fEvents;
	uint8_t fPackedFlags = 0;
	uint8_t fVerticalBar = 0;
	uint32_t fOldTip = 0;
	uint8_t fTransparent = 0;
	int32_t fValue = 0;
	uint8_t fBarsHidden = 0;
	uint8_t fHorizontalBar = 0;
	uint8_t fBytes[6] = {}; // three-state, the extra layout byte, 515, 516 (466 and 180 are the layout part's)
	bool fHasValueType = false;
	uint8_t fValueType = 0;
	uint8_t fFlag527 = 0;
	int32_t fMethod = 0;
	uint8_t fPropertyBytes[2] = {}; // 522 and 523
	uint8_t fAutoDrop = 0;
	uint8_t fAutoDrag = 0;
	size_t fRestAt = 0; // where the help tip begins; 0 when the chunk ends before
	bool fHasEvents = false; // the chunk held the first event word
	bool fHasMarker = false; // the chunk held the marker byte (and the members before it)
	bool fHasMethod = false; // the chunk held the method
};

// What a plug-in area keeps while its plug-in runs it in a form drawn from its definition.
struct VarPluginAreaState {
	bool fDescribed = false; // the area's description is filled (kind 11)
	bool fOpened = false; // the open event went to its plug-in
	bool fNewProtocol = false; // set by the plug-in when it answers the open event with 608
	bool fOffscreen = false; // every area draws into an image of its rectangle here
	int32_t fReference = -1; // what the plug-in gives its area
	PluginLayoutArea fArea;
	std::vector<uint8_t> fData; // the plug-in's private data
};

class VarObject : public EditableObject {
public:
	using EditableObject::EditableObject;
	~VarObject() override;
	bool IsVarObject() const override { return true; }

	const ulmo::VString& GetVariableName() const { return fVariable; }
	void SetSourceName(const ulmo::VString& inName) override { fVariable = inName; }
	ulmo::VString GetSourceName() const override { return fVariable; }
	int32_t GetVariableKind() const { return fBody.fKind; }
	// The type code of the variable kind (0 for the kinds without one).
	int16_t GetObjectType() const override { return TypeCodeOfVariableKind(fBody.fKind); }
	static int16_t TypeCodeOfVariableKind(int32_t inKind);
	int32_t GetActionNumber() const { return fBody.fAction; }
	int16_t GetPainterVariant() const { return fBody.fPainterVariant; }
	uint8_t GetVerticalBar() const { return fBody.fVerticalBar; }
	bool IsOpaque() const { return fBody.fTransparent == 0; }
	bool GetAutomaticDrag() const { return fBody.fAutoDrag != 0; }
	bool GetAutomaticDrop() const { return fBody.fAutoDrop != 0; }
	int32_t GetValueType() const override { return fBody.fValueType; }
	const EventSet& GetEvents() const { return fBody.fEvents; }
	EventSet* GetEventMask() override { return &fBody.fEvents; }
	int32_t GetObjectMethod() const { return fBody.fMethod; }
	bool KeepsRawBytes() const override { return !fRest.empty(); }
	// The standard action (empty for none); the shortcut's key text, key code and modifiers.
	const ulmo::VString& GetActionName() const { return fActionName; }
	// The standard action by name, and the number it has (0 when unknown); by number, and
	// its name (empty when the number names none). No name or a null one is no name.
	void SetActionName(const ulmo::VString& inName);
	void SetActionNumber(int32_t inNumber);
	bool HasActionName() const { return fHasActionName; }
	// A splitter, or an invisible button whose action is the automatic splitter's: its option
	// byte B is the splitter's mode.
	bool IsSplitterLike() const;
	// A plug-in area.
	bool IsVarObjectKind() const { return fBody.fKind == kPluginAreaKind; }
	const ulmo::VString& GetShortcutKey() const { return fShortcutKey; }
	int32_t GetShortcutCode() const { return fShortcutCode; }
	int32_t GetShortcutModifiers() const { return fShortcutModifiers; }
	// An older binary record (words low byte first): the rectangle, the variable (a length byte
	// and Mac text in 12 bytes), the font number, face and size (negative: an interprocess
	// variable, given its "<>" prefix), the first prologue byte, the alignment, two colour
	// numbers, the kind, the action number, the method, the second prologue byte, the events
	// flag, the older shortcut (character and Mac key code) and its modifiers, then from offset
	// 42 the display format, the tip and the entry properties (ReadBinaryEnd). 42 for a
	// record shorter than that, -1 for one that runs out after it.
	int32_t ReadBinary(const uint8_t* inData, int32_t inRemaining) override;
	// Its variable as parsed: kind 0 for a field or no variable (then the object's name), 2 for
	// an interprocess one, else 1; the category and icon of its kind.
	void DeclareVariables(VariableVisitor& ioVisitor, int32_t inIndex) const override;
	// Format versions 0 and less make it enterable; below 3 the second enterability flag
	// follows the first, which then only kinds 0, 1, 11, 21, 23, 25 and 26 keep; up to 3 kinds
	// 24 and 26 lose event 20.
	void UpgradeFromVersion(int16_t inVersion) override;
	// Drawn as the widget the kind becomes (buttons with their title, tabs one a choice, lists
	// and inputs with the variable, or the object's name quoted when it has none); a plug-in
	// area as its placeholder with that text.
	void Draw(ulmo::VGraphicContext& ioContext, int16_t inOffsetH, int16_t inOffsetV) const override;
	// The best size by the kind: inputs whole lines and 100 wide at least; buttons, check boxes
	// and radio buttons as the painter measures them with their title; lists and pop-ups its
	// measured height, 100 wide; areas, tabs, splitters and the others a size of their own
	// when they have none (see GetSize in VarObject.cpp).
	void GetSize(int16_t& outWidth, int16_t& outHeight) const;
	// Width and height at least 1; with the snap flag inputs and scrollable areas (kinds 0, 1,
	// 6 and 23) get whole lines of their font.
	void ConstrainSize(ulmo::VGraphicContext* ioContext, int16_t& ioWidth, int16_t& ioHeight, bool inSnap) const;
	void ClampSize(ulmo::VGraphicContext* ioContext, int16_t& ioWidth, int16_t& ioHeight, bool inSnap) const override { ConstrainSize(ioContext, ioWidth, ioHeight, inSnap); }
	ulmo::VString GetDrawnText() const;
	// The plug-in area protocol (kind 11), through the plug-in host's design-mode call. Open:
	// the description filled once a kind change, then the open event (605) with the current
	// ticks when the area's command exists. Release (each kind change, the destructor): the
	// close event (606) only when the area was opened; the state cleared. Openable: kind 11,
	// opened, and the open test answered (608 by 608; the older protocol's 603 needs a
	// capability no plug-in declares here). Draw: the plug-in draws into an image of the
	// rectangle (607, or 26 with the table and the "#" flag), copied when it answers 102; else
	// the placeholder. Data: 609 (or 600) fetches the plug-in's private data, kept as bytes,
	// then 610 (601) gives the address back; false when the answer test fails.
	void OpenPluginArea() const;
	void ReleasePluginArea() const;
	bool IsPluginAreaOpenable() const;
	bool SendPluginAreaData() const;
	void DrawPluginArea(ulmo::VGraphicContext& ioContext, const ulmo::VRect& inRect) const;
	void FillPluginAreaEvent(PluginAreaParameters& outBlock, bool inOffscreen) const;
	void FillPluginAreaDescription() const;
	bool IsPluginAreaOpened() const { return fPluginArea.fOpened; }
	const std::vector<uint8_t>& GetPluginAreaData() const { return fPluginArea.fData; }
	// The title buttons, check boxes and radio buttons show, by the document's display mode:
	// the variable in mode 2, else the display format's text, in mode 1 resolved as a
	// localizable reference.
	void GetTitleText(ulmo::VString& outText) const;
	// A tab control: one tab a line of the choice list (carriage-return separated), or one
	// labelled with the title while the list is empty, the first selected, drawn by the
	// object's painter (without one: the frame and the first tab's label).
	void DrawTabControl(ulmo::VGraphicContext& ioContext, const ulmo::VRect& inRect, const ulmo::VString& inTitle) const;
	// The choice list's values, separated by carriage returns.
	const ulmo::VString& GetChoiceListText() const { return fChoiceList; }
	// A "DfSt" chunk holding a string list (a 16-bit count in either order, then length-prefixed
	// Mac strings) as the choice list, its count put in the program's order (the chunk is kept
	// to be written back); other bytes leave the list empty and the chunk as read.
	void ReadChoiceListText(std::vector<uint8_t>& ioBytes, bool inSwap);
	// The formula of a "Calc" chunk (a token buffer, numbers of the foreign order when inSwap)
	// as text: false, the text empty, for a buffer of a size no formula has, one whose tokens
	// do not verify, or one that renders to nothing.
	[[nodiscard]] static bool ReadCalcChunkText(std::span<const uint8_t> inBytes, bool inSwap, ulmo::VString& outText);
	// The kind stored (15 as 0) unless it is the current one and inForce is not set; the value
	// type follows the kind as ValueTypeOfKind says.
	void SetKind(int32_t inKind, bool inForce);
	// The chunk's formula becomes the variable; a formula that does not verify changes nothing.
	void ReadCalcChunk(std::span<const uint8_t> inBytes, bool inSwap);
	// The kept chunk while its formula still reads as the variable (or does not verify: it was
	// never the variable's); otherwise the variable parsed as a formula, unless it is empty or,
	// when the host database does not store Unicode tokens, a lone process or interprocess
	// variable (its text is its name). Nothing for a variable that does not parse.
	[[nodiscard]] int32_t WriteCalcChunk(IFFContext& ioContext, const KeptChunk* inKept) const override;
	// A plug-in area (kind 11) whose plug-in name (its display format) begins with "!": run by
	// the component the name gives, it makes a component-area record.
	static constexpr int32_t kPluginAreaKind = 11;
	bool IsComponentArea() const;
	// The value type a variable takes from its kind when the chunk or record does not store
	// one: buttons, check boxes, indicators and the other choice kinds integers (9), graphic
	// areas pictures (10), picture menus undefined (12), objects (39) objects (38); inputs,
	// scrollable areas and lists the type their format gives (DeriveValueType), but for 5, 7,
	// 10 and those above 12 (text then); tab controls text, 2 or 12 only; 30 and 31 keep theirs.
	static int32_t ValueTypeOfKind(int32_t inKind, int32_t inValueType, std::span<const uint8_t> inFormat, bool inVerticalBar);
	// The type a display format gives: none 0 (2 with a vertical bar), a coded one its type, an
	// older one-character code the current type, a named filter (none known) 0, one with a
	// digit a number (1), else text (0).
	static int32_t DeriveValueType(int32_t inValueType, std::span<const uint8_t> inFormat, bool inVerticalBar);
	// A variable record of the kind, bound to the variable, with the events and method (a
	// component area's record: the same with the plug-in name as its engine).
	MemHandle BuildRuntimeObject() const override;
	// The compile-only reader of variables: the record the chunk's object would make, from the
	// chunk's bytes (CompileObjectChunk).
	[[nodiscard]] static int32_t CompileChunk(const LayoutObjectKind& inKind, const LayoutChunkCompiling& inChunk, MemHandle& outRecord);
	void ResetForChunk() override;

protected:
	bool StoresEntryFilterInChunk() const override { return true; }
	[[nodiscard]] int32_t ReadKindBody(std::span<const uint8_t> inBytes, size_t inOffset, bool inSwap) override;
	void AppendKindBody(std::vector<uint8_t>& ioData, const std::vector<uint8_t>& inKept, size_t inOffset) const override;

private:
	MemHandle BuildComponentAreaRecord() const;
	// What a chunk missing its later members reads as: a tree list without the marker gets a
	// border (variant 1); without the method a tree list shows its vertical bar, opaque; an
	// input showing a bar is opaque; inputs and combo boxes not of pictures drag and drop.
	void CorrectShortChunk();
	void TakeValueTypeOfKind();
	// The help tip onwards, from inOffset.
	[[nodiscard]] int32_t ReadLaterMembers(std::span<const uint8_t> inBytes, size_t inOffset, bool inSwap);

	ulmo::VString fVariable;
	VarBody fBody;
	ulmo::VString fShortcutKey;
	int32_t fShortcutCode = 0;
	int32_t fShortcutModifiers = 0;
	ulmo::VString fChoiceList;
	ulmo::VString fActionName;
	bool fHasActionName = false; // read from the chunk, not null: else the action number's
	std::vector<uint8_t> fRest; // past the last member, as read
	mutable VarPluginAreaState fPluginArea;

	// The event to the area's command with the block in its message; false when none has it.
	bool CallPluginArea(PluginLayoutEvent& ioEvent, PluginAreaParameters* ioBlock) const;
};

// A "Calc" chunk of the text parsed as a formula in the database; nothing for a text that does
// not parse.
[[nodiscard]] int32_t WriteFormulaCalcChunk(IFFContext& ioContext, const ulmo::VString& inText, VQzDatabase* inDatabase);