#pragma once

// Styled text as the styled-document layer keeps it: a text (UTF-16, paragraphs ended by CR)
// with character style runs. A character style sets only the attributes it names; runs never
// overlap and are kept in text order, so the style of a position is that of the run over it.
// Span text and RTF are read into and written from this form (VDocHTMLParserSerializer.h,
// VDocRTF.h).

#include "platform/base/VString.h"
#include "platform/paint/VColor.h"
#include "platform/scribe/VSpanTextRef.h"

#include <memory>

#include <optional>
#include <string_view>
#include <vector>

// Attribute bits of a character style (the style mask of span text loads).
constexpr ulmo::uLONG kDocStyleFontName = 1u << 0;
constexpr ulmo::uLONG kDocStyleFontSize = 1u << 1;
constexpr ulmo::uLONG kDocStyleBold = 1u << 2;
constexpr ulmo::uLONG kDocStyleItalic = 1u << 3;
constexpr ulmo::uLONG kDocStyleUnderline = 1u << 4;
constexpr ulmo::uLONG kDocStyleStrikeout = 1u << 5;
constexpr ulmo::uLONG kDocStyleColor = 1u << 6;
constexpr ulmo::uLONG kDocStyleBackColor = 1u << 7;
constexpr ulmo::uLONG kDocStyleAll = 0xFFFF;

class VDocCharacterStyle {
public:
	std::optional<ulmo::VString> fFontName;
	std::optional<double> fFontSize; // points
	std::optional<bool> fBold;
	std::optional<bool> fItalic;
	std::optional<bool> fUnderline;
	std::optional<bool> fStrikeout;
	std::optional<ulmo::VColor> fColor;
	std::optional<ulmo::VColor> fBackColor;
	// The span reference the run stands for (outside the attribute mask: never masked out,
	// never inherited by text typed next to it).
	std::shared_ptr<const ulmo::VSpanTextRef> fSpanRef;

	bool IsEmpty() const { return Mask() == 0 && !fSpanRef; }
	// The bits of the attributes set.
	ulmo::uLONG Mask() const;
	// The attributes of inOther that inMask names override these; its span reference too.
	void Merge(const VDocCharacterStyle& inOther, ulmo::uLONG inMask = kDocStyleAll);
	// Drops the attributes that equal the base's (what a text written relative to it omits).
	void RemoveEqualTo(const VDocCharacterStyle& inBase);
	bool operator==(const VDocCharacterStyle&) const = default;
};

struct VDocStyleRun {
	ulmo::sLONG fStart = 0; // UTF-16 positions, end exclusive
	ulmo::sLONG fEnd = 0;
	VDocCharacterStyle fStyle;
	bool operator==(const VDocStyleRun&) const = default;
};

// What two texts share: the length of their common start, then of their common end in what
// is left (the stretch between is what changed from one to the other).
void GetSharedEnds(std::u16string_view inBefore, std::u16string_view inAfter, size_t& outPrefix, size_t& outSuffix);

class VDocParagraph {
public:
	const ulmo::VString& GetText() const { return fText; }
	// Replaces text and runs.
	void SetText(const ulmo::VString& inText);
	ulmo::sLONG GetLength() const { return ulmo::sLONG(fText.GetLength()); }
	const std::vector<VDocStyleRun>& GetRuns() const { return fRuns; }
	// Runs of the current text (clamped to it, sorted, overlaps cut, equal neighbours joined).
	void SetRuns(const std::vector<VDocStyleRun>& inRuns);
	// Replaces a range with a text: the runs after it move; the new text takes the style
	// given, else that of the character before it (of the one after at the start).
	void ReplaceRange(ulmo::sLONG inStart, ulmo::sLONG inEnd, const ulmo::VString& inText, const VDocCharacterStyle* inStyle = nullptr);

	// Appends text in a style (runs of one style that touch are joined).
	void AppendText(const ulmo::VString& inText, const VDocCharacterStyle& inStyle);
	// Sets the attributes inMask names of the range (clamped to the text) to those of the
	// style; an attribute the style does not set is removed there.
	void ApplyStyle(ulmo::sLONG inStart, ulmo::sLONG inEnd, const VDocCharacterStyle& inStyle, ulmo::uLONG inMask = kDocStyleAll);
	// The style of the character at the position (that of the last one at the end); empty
	// where no run lies.
	VDocCharacterStyle GetStyleAt(ulmo::sLONG inPosition) const;
	// The style of the range's first character; outMixed gets the bits of the attributes that
	// are not the same over the whole range.
	VDocCharacterStyle GetStyleOfRange(ulmo::sLONG inStart, ulmo::sLONG inEnd, ulmo::uLONG& outMixed) const;
	// Runs over the range, cut to it and counted from its start; empty runs dropped.
	std::vector<VDocStyleRun> GetRunsIn(ulmo::sLONG inStart, ulmo::sLONG inEnd) const;

private:
	// Merges neighbouring runs of equal styles and drops empty ones.
	void Normalize();

	ulmo::VString fText;
	std::vector<VDocStyleRun> fRuns;
};
