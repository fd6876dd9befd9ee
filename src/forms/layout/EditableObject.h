#pragma once

// The layout objects that show or enter a value: fields, variables and the areas. Their chunk
// begins with what every editable object stores (the rectangle, two entry flags, a kept word,
// the tip and method numbers, then the display format); what follows is the kind's own and is
// kept as read until the kinds are built. A "SATT" chunk before the object holds its
// entry control record, its default value and its entry filter: parsed, and written back as
// read until one of them changes.

#include "forms/layout/LayoutKindBytes.h"
#include "forms/layout/LayoutObject.h"
#include "forms/layout/VLayoutObjectDrawingSpec.h"
#include "forms/layout/VLayoutObjectFontSpec.h"
#include "forms/records/VTipRef.h"
#include "runtime/memory/MemHandles.h"

#include <algorithm>
#include <string>

class EditableObject : public LayoutObject {
public:
	using LayoutObject::LayoutObject;
	~EditableObject() override;

	bool IsVariableLike() const override { return true; }
	bool CanHaveMethod() const override { return true; }
	// The common part of the chunk: -8 for a chunk too short to hold it.
	[[nodiscard]] int32_t ReadIFF(IFFContext& ioContext) override;
	void ResetForChunk() override;
	[[nodiscard]] int32_t WriteIFF(IFFContext& ioContext, LayoutSpecWriter& ioSpecs) const override;
	MemHandle BuildRuntimeObject() const override;

	// --- Properties (EditableObject_properties.cpp); the base answers the others.
	void GetProperty(int32_t inNumber, VLayoutPropertyValue& outValue) const override;
	bool SetProperty(int32_t inNumber, VLayoutPropertyValue& ioValue, bool& outRelayout, bool& outRefresh) override;

	// Whether the object takes entry at all.
	virtual bool AcceptsEntry() const { return true; }
	// The text of property 455: nothing here; a variable object keeps its variable's name.
	virtual void SetSourceName(const ulmo::VString&) {}
	virtual ulmo::VString GetSourceName() const { return ulmo::VString(); }

	// The display format: a coded format (4 bytes, the first 0) or UTF-8 text.
	bool HasCodedDisplayFormat() const { return fDisplayFormat.size() == 4 && fDisplayFormat[0] == 0; }
	ulmo::VString GetDisplayFormatText() const;
	// The text as UTF-8, cut to 255 bytes (on a character boundary).
	void SetDisplayFormatText(const ulmo::VString& inText);
	// The display format's ";"-separated elements, from 1: empty for an empty format, an index
	// below 1 or past the count; as a number.
	ulmo::VString GetSubFormat(int32_t inIndex) const;
	int32_t GetSubFormatNumber(int32_t inIndex) const;
	// 1 for an empty format.
	int32_t CountSubFormats() const;
	// The format rebuilt with max(n, min(m, count)) elements, element n the text, the others
	// kept; empty elements written as the filler.
	void SetSubFormat(const ulmo::VString& inText, int32_t inIndex, int32_t inMaxCount, const ulmo::VString& inFiller);
	// The number's decimal text, with the filler "0" (empty when asked).
	void SetSubFormatNumber(int32_t inNumber, int32_t inIndex, int32_t inMaxCount, bool inEmptyFiller);
	// The display format's 256 bytes (a length byte, then the bytes) copied out and in.
	void GetDisplayFormatBytes(uint8_t outBytes[256]) const;
	void SetDisplayFormatBytes(const uint8_t inBytes[256]);
	// A string of a chunk: a long length (-1: a null string, nothing follows; 0: empty), the
	// 16-bit characters and a 16-bit zero. Reading: -8 past the chunk, -6 when no buffer can
	// be made.
	[[nodiscard]] static int32_t ReadIFFString(IFFContext& ioContext, ulmo::VString& outString);
	[[nodiscard]] static int32_t WriteIFFString(IFFContext& ioContext, const ulmo::VString& inString);
	int32_t GetMethodNumber() const override { return fMethodNumber; }
	void SetMethodNumber(int32_t inNumber) { fMethodNumber = inNumber; }
	int16_t GetTipNumber() const { return fTipNumber; }
	// The help tip (the shared empty tip until one is set), retained for the caller.
	ulmo::VRefPtr<VTipRef> GetTipRef() const { return fTip ? fTip : NewTipRef(0); }
	// Retains the tip (null: the empty one) and releases the old; the tip number written follows.
	void SetTipRef(VTipRef* inTip);
	uint8_t GetEntryFlagA() const { return fEntryFlagA; }
	uint8_t GetEntryFlagB() const { return fEntryFlagB; }
	// The font the reading context gave (its current font spec).
	VLayoutObjectFontSpec& GetFontSpec() { return fFont; }
	const VLayoutObjectFontSpec& GetFontSpec() const { return fFont; }
	void GetFontMetrics(int16_t& outLineHeight, int16_t& outAscent) const override { GetFontSpecMetrics(nullptr, fFont, outLineHeight, outAscent); }
	// Font theme 1 to 3 (no style sheet), its font's name and size taken; the theme's line
	// height kept and the height fitted as AutoFitsHeight says.
	void SetFontTheme(ulmo::sLONG inTheme);
	// Whether the kind keeps its height fitted to its font's lines; fields and variables
	// leave their height as drawn.
	virtual bool AutoFitsHeight() const { return false; }
	// The name, size and Mac face set on a paint description, marked as having a font.
	static void SetDrawInfoFont(VIObj& ioInfo, const ulmo::VString& inName, int16_t inSize, uint16_t inFace);
	// The best size the object's painter gives the widget of the variable kind with the title
	// (the paint description filled with state 7 and the object's font), rounded up; false
	// when the kind has no widget or the painter gives none.
	bool MeasureWidget(int32_t inVariableKind, const ulmo::VString& inTitle, int16_t& outWidth, int16_t& outHeight) const;
	const VLayoutObjectFontSpec* FindFontSpec() const override { return &fFont; }
	// The drawing settings (line and fill colours, line width ...) the reading context gave:
	// its current drawing spec, or an older record's two colours; the record takes a copy.
	void TakeReadingState(const LayoutSpecReader& inSpecs) override;
	const VLayoutObjectDrawingSpec* FindDrawingSpec() const override { return &fDrawing; }
	VLayoutObjectDrawingSpec& GetDrawingSpec() { return fDrawing; }
	const VLayoutObjectDrawingSpec& GetDrawingSpec() const { return fDrawing; }
	// In-place editing edits the display format: an accepted edit stores the editor's text
	// (UTF-8, at most 255 bytes) before the editor closes. Buttons (type 14), check boxes and
	// radio buttons (20 and 22) edit one line, centred (a button both ways, the others
	// vertically).
	void GetEditText(ulmo::VString& outText) const override { outText = GetDisplayFormatText(); }
	void EndEditInPlace(bool inSave) override;
	bool IsMultiline() const override { return !HasSingleLineText(); }
	bool HasSingleLineText() const
	{
		const int16_t type = GetObjectType();
		return type == 14 || type == 20 || type == 22;
	}
	void GetEditAlignment(int16_t& outHorizontal, int16_t& outVertical) const override;
	// face = bits OR (face AND NOT mask), on the object's font.
	void SetFontFace(uint16_t inBits, uint16_t inMask) { fFont.SetFace(inBits, inMask); }
	// The "SATT" chunk the reading context held for this object: its record, default value and
	// entry filter taken (the bytes kept to be written back while none of them changes); the
	// chunk's error when it cannot be read.
	[[nodiscard]] int32_t TakeEntryControlChunk(KeptChunk&& inChunk, bool inSwap);
	bool HasEntryControlChunk() const { return fEntryControlChunk.fID != 0 || fEntryControl != nullptr; }

	// --- The entry control (EditableObject_entry.cpp).
	// A "SATT" chunk's bytes (words of the foreign order when inSwap) into a new entry control
	// record (the caller owns it), the default value (at most 31 bytes) and the entry filter,
	// both of the Mac character set: 0, -8 for a chunk too short for what its lengths give, -36
	// when no record can be made.
	[[nodiscard]] static int32_t ReadEntryControlChunk(std::span<const uint8_t> inBytes, bool inSwap, MemHandle* outRecord, ulmo::VString& outDefault, ulmo::VString& outFilter);
	// The chunk's bytes (this machine's order) of a record, a default value and an entry filter.
	static std::vector<uint8_t> MakeEntryControlChunk(MemHandle inRecord, const ulmo::VString& inDefault, const ulmo::VString& inFilter);
	MemHandle GetEntryControl() const { return fEntryControl; }
	// Takes the record (the old one disposed); a record holding only its defaults is released.
	void SetEntryControl(MemHandle inRecord);
	// The record's enterable flag (true without a record).
	bool GetEnterable() const;
	void SetEnterable(bool inEnterable);
	// The record's flags at bytes 3 (property 272), 6 (271) and 37 (462).
	void SetEntryFlag272(bool inSet);
	void SetEntryFlag271(bool inSet);
	void SetEntryFlag462(bool inSet);
	uint8_t GetEntryRecordByte(int32_t inOffset) const;
	// The range: kind 5 (none) for an empty text; a text with the time separator a time; else a
	// date when it reads as one, else a finite real (kind 1), else none.
	void SetMinimumFromText(const ulmo::VString& inText);
	void SetMaximumFromText(const ulmo::VString& inText);
	ulmo::VString GetMinimumText() const;
	ulmo::VString GetMaximumText() const;
	// Copies the default value; true when it is not empty.
	bool GetDefaultValue(ulmo::VString& outValue) const;
	void SetDefaultValue(const ulmo::VString& inValue);
	const ulmo::VString& GetEntryFilter() const { return fEntryFilter; }
	void SetEntryFilter(const ulmo::VString& inFilter);
	// Whether the host database has a choice list of that number.
	static bool IsListKnown(int32_t inNumber);
	// The value type of what the object shows (variables: their variable's; fields: 0).
	virtual int32_t GetValueType() const { return 0; }

	// --- Coded display formats (EditableObject_entry.cpp): the code when the format is coded
	// for the value type (3 picture, 4 date, 11 time), else 1.
	void SetPictureFormat(int32_t inCode) { SetCodedFormat(3, inCode); }
	void SetDateFormat(int32_t inCode) { SetCodedFormat(4, inCode); }
	void SetTimeFormat(int32_t inCode) { SetCodedFormat(11, inCode); }
	int32_t GetPictureFormat() const { return GetCodedFormat(3); }
	int32_t GetDateFormat() const { return GetCodedFormat(4); }
	int32_t GetTimeFormat() const { return GetCodedFormat(11); }
	void SetBlankIfNull(bool inBlank);
	bool GetBlankIfNull() const;
	// The display format of a chunk at inOffset: a length byte, the text padded to an even
	// length (Mac characters converted unless coded or the string flags have 8); the offset
	// past it, -8 past the chunk.
	[[nodiscard]] int32_t ReadDisplayFormat(std::span<const uint8_t> inBytes, size_t inOffset, size_t& outEnd);
	// The rectangle, two flag bytes and three words before the display format.
	static constexpr size_t kCommonHeaderSize = 16;
	// Where ReadDisplayFormat ends (the format not read); false where it answers -8.
	static bool FindDisplayFormatEnd(std::span<const uint8_t> inBytes, size_t inOffset, size_t& outEnd)
	{
		if (inOffset >= inBytes.size())
			return false;
		const size_t length = inBytes[inOffset];
		const size_t padded = (1 + length + 1) & ~size_t(1);
		if (inOffset + 1 + length > inBytes.size())
			return false;
		outEnd = std::min(inOffset + padded, inBytes.size());
		return true;
	}
	// What the compile-only readers of fields and variables take of the common part of the
	// chunk in place: its bytes, the rectangle, the method number and where the kind's own
	// bytes begin; false where ReadIFF would fail, or when a "SATT" chunk waits for the object.
	struct CommonPart {
		std::span<const uint8_t> fBytes;
		bool fSwap = false;
		MacRect fRect;
		int32_t fMethodNumber = 0;
		size_t fKindAt = 0;
	};
	static bool ReadCommonPartInPlace(const LayoutChunkCompiling& inChunk, CommonPart& outPart)
	{
		if (inChunk.fEntryControlPending || inChunk.fBytes.size() < kCommonHeaderSize + 1)
			return false;
		const LayoutKindBytesReader in{ inChunk.fBytes, 0, inChunk.fSwap };
		outPart.fBytes = inChunk.fBytes;
		outPart.fSwap = inChunk.fSwap;
		outPart.fRect = in.RectAt(0);
		outPart.fMethodNumber = in.WordAt(14);
		return FindDisplayFormatEnd(inChunk.fBytes, kCommonHeaderSize, outPart.fKindAt);
	}
	// The compile-only reader of the areas (list boxes and the other editable kinds whose own
	// bytes are kept): the record the chunk's object would make (CompileObjectChunk).
	[[nodiscard]] static int32_t CompileChunk(const LayoutObjectKind& inKind, const LayoutChunkCompiling& inChunk, MemHandle& outRecord);
	// The flag byte of fields and variables, only when the chunk has a byte left: bit 0
	// property 247, 1 248, 2 249, 3 250, 4 255.
	void ReadEntryFlagsByte(std::span<const uint8_t> inBytes, size_t& ioOffset);
	// The flag byte the kinds' writers add, bits as ReadEntryFlagsByte reads them.
	uint8_t GetEntryFlagsByte() const
	{
		return uint8_t(fEntryFlags[0] | (fEntryFlags[1] << 1) | (fEntryFlags[3] << 2) | (fEntryFlags[4] << 3) | (fEntryFlags[2] << 4));
	}
	// Flags 247, 248, 255, 249 and 250 by property number (others false).
	bool GetEntryFlag(int32_t inProperty) const;
	void SetEntryFlag(int32_t inProperty, bool inSet);

	// --- Properties by number (EditableObject_properties.cpp): 1 applies, -1 shown but not
	// available, 0 not applicable, for the object of value type inValueType.
	int32_t GetPropertyState(int32_t inNumber, int32_t inValueType) const;
	bool GetBoolProperty(int32_t inNumber) const;
	void SetBoolProperty(int32_t inNumber, bool inValue);
	bool IsTransparent() const { return fTransparent != 0; }
	void SetTransparent(bool inTransparent) { fTransparent = inTransparent ? 1 : 0; }
	int16_t GetRotation() const { return fRotation; }
	void SetRotation(int16_t inRotation) { fRotation = inRotation; }
	uint8_t GetScrollBarMode(bool inVertical) const { return inVertical ? fVScroll : fHScroll; }

	// The second and third strings of the chunk (null when stored so); the last byte.
	const ulmo::VString& GetSecondString() const { return fSecondString; }
	const ulmo::VString& GetThirdString() const { return fThirdString; }
	uint8_t GetLastByte() const { return fLastByte; }
	void SetLastByte(uint8_t inByte) { fLastByte = inByte; }
	uint8_t GetByte562() const { return fByte562; }
	uint8_t GetEnterableCopy() const { return fEnterableCopy; }

protected:
	// The "font" and "draw" state chunks, each when the object's spec differs from the last
	// one written.
	[[nodiscard]] int32_t WriteStateChunks(IFFContext& ioContext, LayoutSpecWriter& ioSpecs) const;
	// A drawing of the automatic foreground and background colours, the rest a new one's.
	static const VLayoutObjectDrawingSpec& AutomaticDrawing();
	// --- What fields and variables store after their drag bytes, each member read only while
	// the chunk has bytes left, -8 for one cut short (a count is checked against the bytes left
	// before anything is made). From the help tip to the byte of 562: the tip (a word; -1 then a
	// count of units and the units), the bytes of 542 and 543, the second enterability byte,
	// the entry filter and the second string, the bytes of 559, 558, 560 and 562.
	[[nodiscard]] int32_t ReadTipToByte562(LayoutKindBytesReader& ioIn);
	void AppendTipToByte562(std::vector<uint8_t>& ioData) const;
	// Then the rotation, the third string and the last byte.
	[[nodiscard]] int32_t ReadRotationToLastByte(LayoutKindBytesReader& ioIn);
	void AppendRotationToLastByte(std::vector<uint8_t>& ioData) const;
	// Those members into a run-time record: the tip, the entry filter, the rotation.
	void FillLaterMembersRecord(MemHandle ioRecord) const;
	// The end of an older binary record of inSize bytes from inAt: the display format (a length
	// byte, Mac text padded to an even size), the older help tip (a tip number word and a word
	// that, when not 0, says that 68 bytes of entry properties (CopyEntryProperties) and the
	// entry filter, a length byte and Mac text padded to an even size, follow). Each read checks what is left: the bytes the record took, -1 when it runs out
	// (or no entry record can be made).
	[[nodiscard]] int32_t ReadBinaryEnd(const uint8_t* inData, int32_t inSize, int32_t inAt);
	// The font of an older record: Mac font number, face and size.
	void SetLegacyFont(uint16_t inFontNumber, uint16_t inFace, uint16_t inSize);
	void SetPrologueBytes(uint8_t inFirst, uint8_t inSecond)
	{
		fEntryFlagA = inFirst;
		fEntryFlagB = inSecond;
	}
	// Whether the kind writes the entry filter in its own chunk: a "SATT" chunk is then written
	// only for an entry control record or a default value.
	virtual bool StoresEntryFilterInChunk() const { return false; }
	// The kind's own bytes after the common part (at inOffset of the chunk's bytes, words of
	// the foreign order when inSwap); the base keeps them as they are.
	[[nodiscard]] virtual int32_t ReadKindBody(std::span<const uint8_t>, size_t, bool) { return 0; }
	// The kind's own bytes as written; the base writes the kept ones.
	virtual void AppendKindBody(std::vector<uint8_t>& ioData, const std::vector<uint8_t>& inKept, size_t inOffset) const;
	size_t GetCommonLength() const { return fCommonLength; }

private:
	void SetCodedFormat(uint8_t inType, int32_t inCode);
	int32_t GetCodedFormat(uint8_t inType) const;
	// The record, made when missing (null when it cannot be); the kept chunk no longer matches.
	MemHandle TouchEntryControl();
	void SetRangeFromText(const ulmo::VString& inText, bool inMinimum);
	ulmo::VString GetRangeText(bool inMinimum) const;

	uint8_t fEntryFlagA = 0;
	uint8_t fEntryFlagB = 1;
	int16_t fChunkWord = 0;
	int16_t fTipNumber = 0;
	int32_t fMethodNumber = 0;
	std::string fDisplayFormat; // UTF-8, or the 4 bytes of a coded format
	size_t fCommonLength = 0; // bytes of the chunk the common part took
	VLayoutObjectFontSpec fFont;
	// Until a reading context or an older record gives one: the automatic colours.
	VLayoutObjectDrawingSpec fDrawing = AutomaticDrawing();
	KeptChunk fEntryControlChunk; // as read, while the record, default and filter are unchanged
	MemHandle fEntryControl = nullptr;
	ulmo::VString fDefaultValue;
	ulmo::VString fEntryFilter;
	// Properties 247, 248, 255, 249, 250.
	uint8_t fEntryFlags[5] = { 1, 1, 0, 0, 0 };
	// Properties 515, 516, 522, 523, 559, 558, 560, 534, 536.
	uint8_t fFurtherFlags[9] = {};
	uint8_t fVScroll = 0;
	uint8_t fHScroll = 0;
	uint8_t fChoice542 = 0;
	uint8_t fChoice543 = 0;
	uint8_t fEnterableCopy = 0;
	uint8_t fTransparent = 0;
	int16_t fRotation = 0;
	ulmo::VRefPtr<VTipRef> fTip;
	uint8_t fByte562 = 0;
	uint8_t fLastByte = 0;
	ulmo::VString fSecondString;
	ulmo::VString fThirdString;
};
