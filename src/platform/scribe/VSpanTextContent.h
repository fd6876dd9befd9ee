#pragma once

// Span text edited in uniform positions: each span reference counts as one character,
// whatever it shows, every other character as itself. Ranges are [start, end) in uniform
// positions; an end of -1 is the end of the text, and positions are clamped to the text.
// RTF is read as its span text. Expressions are evaluated through the span reference
// delegate (VSpanTextRef.h).

#include "platform/scribe/VDocParagraph.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>

class VDBLanguageContext;

// A reference found at a range (kind kSpanTextRef_None: none) and its uniform bounds.
struct VSpanRefAtRange {
	ulmo::eSpanTextRef fKind = ulmo::kSpanTextRef_None;
	ulmo::sLONG fStart = 0;
	ulmo::sLONG fEnd = 0;
	std::shared_ptr<const ulmo::VSpanTextRef> fRef;
};

class VSpanTextContent {
public:
	VSpanTextContent() = default;
	explicit VSpanTextContent(const VDocParagraph& inParagraph)
		: fParagraph(inParagraph)
	{}

	// Span text or RTF; false (and an empty content) when the markup cannot be read.
	bool Read(const ulmo::VString& inText);
	ulmo::VString Write() const;

	const VDocParagraph& GetParagraph() const { return fParagraph; }
	ulmo::sLONG GetLength() const;
	// The character positions of a uniform position and back; a character position inside a
	// reference gives the reference's uniform position.
	ulmo::sLONG UniformToCharPos(ulmo::sLONG inUniform) const;
	ulmo::sLONG CharPosToUniform(ulmo::sLONG inPosition) const;

	// The uniform range clamped to the text (end -1: its end).
	void ClampRange(ulmo::sLONG& ioStart, ulmo::sLONG& ioEnd) const;

	// The range replaced by plain text, in the style of the character before it.
	void ReplaceWithText(ulmo::sLONG inStart, ulmo::sLONG inEnd, const ulmo::VString& inText);
	// The range replaced by styled content (its styles over the style before the range).
	void ReplaceWithContent(ulmo::sLONG inStart, ulmo::sLONG inEnd, const VDocParagraph& inContent);
	// The range replaced by one reference showing its value (a zero-width space when empty).
	void ReplaceWithSpanRef(ulmo::sLONG inStart, ulmo::sLONG inEnd, const ulmo::VSpanTextRef& inRef);
	// A copy of the range with its styles.
	VDocParagraph Extract(ulmo::sLONG inStart, ulmo::sLONG inEnd) const;

	void ApplyStyle(ulmo::sLONG inStart, ulmo::sLONG inEnd, const VDocCharacterStyle& inStyle, ulmo::uLONG inMask);
	// The style of the range's first character and the bits of what varies over the range.
	VDocCharacterStyle GetStyleOfRange(ulmo::sLONG inStart, ulmo::sLONG inEnd, ulmo::uLONG& outMixed) const;
	// Where the run of one style that begins at the position ends, stopping at the next
	// reference.
	ulmo::sLONG GetUniformStyleEnd(ulmo::sLONG inStart) const;

	// The expressions of the range evaluated again (through the cache when given); true when
	// a shown value changed.
	bool EvalExpressions(ulmo::sLONG inStart, ulmo::sLONG inEnd, VDBLanguageContext* inContext, ulmo::VSpanExpressionCache* ioCache);
	// Each expression whose source is one of the names shown with that value (evaluated by
	// nobody else); true when one was.
	bool ShowExpressionValues(const std::map<std::u16string, ulmo::VString>& inValues);
	// Each expression shown with the value the function gives for its source at its uniform
	// position (none: left as it is); true when a shown value changed.
	bool ShowExpressionValues(const std::function<std::optional<ulmo::VString>(const ulmo::VString& inSource, ulmo::sLONG inPosition)>& inValueOf);
	// Each reference showing its value or its source as the show mask says (a zero-width space
	// when that is empty); true when a shown text changed.
	bool ShowReferences(ulmo::uLONG inShowRefs);
	// Each expression of the range replaced by its value as plain text; true when one was.
	bool FreezeExpressions(ulmo::sLONG inStart, ulmo::sLONG inEnd);
	// The first reference that meets the range (an empty range meets the reference it stands
	// on), searching from the start.
	VSpanRefAtRange GetReferenceAtRange(ulmo::sLONG inStart, ulmo::sLONG inEnd) const;
	// The text with each reference shown as its value, or as its source where the show mask
	// has the kind's source bit (VSpanTextRef::ShowsSource).
	ulmo::VString GetPlainText(ulmo::uLONG inShowRefs = ulmo::kShowRefsValues) const;

private:
	// A reference's character stretch in the paragraph.
	struct Stretch {
		ulmo::sLONG fStart;
		ulmo::sLONG fEnd;
		std::shared_ptr<const ulmo::VSpanTextRef> fRef;
	};
	std::vector<Stretch> GetStretches() const;
	// The uniform range, clamped, as character positions.
	void ToCharRange(ulmo::sLONG& ioStart, ulmo::sLONG& ioEnd) const;
	// The expression stretches that start in the character range, the last first (so that a
	// change to one leaves the positions of those before it).
	std::vector<Stretch> GetExpressionStretchesIn(ulmo::sLONG inStart, ulmo::sLONG inEnd) const;
	// The stretch's characters replaced by the reference's value, in the stretch's style.
	void ShowReference(const Stretch& inStretch, const std::shared_ptr<const ulmo::VSpanTextRef>& inRef);

	VDocParagraph fParagraph;
};

// --- Character attributes of span text (or RTF) over a uniform range

// The style of the range's first character; outMixed gets the bits of what is not the same
// over the range. A text that cannot be read gives the empty style.
VDocCharacterStyle GetSpanTextAttributes(const ulmo::VString& inText, ulmo::sLONG inStart, ulmo::sLONG inEnd, ulmo::uLONG& outMixed);
// The attributes inMask names set over the range; the text becomes span text. False, the
// text untouched, when it cannot be read or the mask is empty.
bool SetSpanTextAttributes(ulmo::VString& ioText, ulmo::sLONG inStart, ulmo::sLONG inEnd, const VDocCharacterStyle& inStyle, ulmo::uLONG inMask);
