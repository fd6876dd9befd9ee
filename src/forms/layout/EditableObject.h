#pragma once

// The layout objects that show or enter a value: fields, variables and the areas. Their chunk
// begins with what every editable object stores (the rectangle, two entry flags, a kept word,
// the tip and method numbers, then the display format); what follows is the kind's own and is
// kept as read until the kinds are built. A "SATT" chunk before the object holds its
// entry control record (kept as read, written back before the object's chunk).

#include "forms/layout/LayoutObject.h"
#include "forms/layout/VLayoutObjectFontSpec.h"
#include "forms/records/VTipRef.h"

#include <string>

class EditableObject : public LayoutObject {
public:
	using LayoutObject::LayoutObject;

	bool IsEditable() const override { return true; }
	// The common part of the chunk: -8 for a chunk too short to hold it.
	[[nodiscard]] int32_t ReadIFF(IFFContext& ioContext) override;
	[[nodiscard]] int32_t WriteIFF(IFFContext& ioContext, LayoutSpecWriter& ioSpecs) const override;
	MemHandle BuildRuntimeRecord() const override;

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
	// The "SATT" chunk the reading context held for this object.
	void TakeEntryControlChunk(KeptChunk&& inChunk) { fEntryControlChunk = std::move(inChunk); }
	bool HasEntryControlChunk() const { return fEntryControlChunk.fID != 0; }

protected:
	// The kind's own bytes after the common part (at inOffset of the chunk's bytes, words of
	// the foreign order when inSwap); the base keeps them as they are.
	[[nodiscard]] virtual int32_t ReadKindBody(std::span<const uint8_t>, size_t, bool) { return 0; }
	// The kind's own bytes as written; the base writes the kept ones.
	virtual void AppendKindBody(std::vector<uint8_t>& ioData, const std::vector<uint8_t>& inKept, size_t inOffset) const;
	size_t GetCommonLength() const { return fCommonLength; }

private:
	uint8_t fEntryFlagA = 0;
	uint8_t fEntryFlagB = 1;
	int16_t fChunkWord = 0;
	int16_t fTipNumber = 0;
	int32_t fMethodNumber = 0;
	std::string fDisplayFormat; // UTF-8, or the 4 bytes of a coded format
	size_t fCommonLength = 0; // bytes of the chunk the common part took
	VLayoutObjectFontSpec fFont;
	KeptChunk fEntryControlChunk;
	ulmo::VRefPtr<VTipRef> fTip;
};
