#pragma once

// Span text: the HTML-like markup of styled text. Text runs in <span style="..."> elements
// whose declarations are font-family, font-size (pt; px reads as pt at 72 dpi), font-weight,
// font-style, text-decoration, color and background-color; b, strong, i, em, u, s, strike and
// del mark their attribute, br a line end. Paragraphs end with CR (line feeds read as CR, as
// the markup parser turns CR into LF); <p> and <div> blocks end one too. Markup parsed with
// gumbo, or read directly when it is of the plain kind span text is written in; text outside
// any element is plain text in the base style.

#include "platform/scribe/VDocParagraph.h"

class VDocHTMLParserSerializer {
public:
	// The most ancestors an element of span text may have, as for a parsed XML document.
	static constexpr int kMaxSpanTextDepth = 256;

	// Reads the span text into the paragraph (replaced), styles relative to inBase (none:
	// no base) and kept only for the attributes of inMask. False when the markup cannot be
	// parsed or an element has more than kMaxSpanTextDepth ancestors (the paragraph is then
	// empty).
	// Read by ReadMarkupSubset when it takes the text, else by ParseHTML.
	static bool ParseSpanText(const ulmo::VString& inSpanText, VDocParagraph& outParagraph, const VDocCharacterStyle* inBase = nullptr, ulmo::uLONG inMask = kDocStyleAll);
	// The same without the markup parser, for span text made only of the elements above properly
	// nested, quoted attributes and the plain character references (&amp; &lt; &gt; &quot;
	// &apos; &nbsp; and numbers): what it reads it reads as the markup parser would, but that it
	// keeps the document's marks (column and section breaks, cell and row ends), which that
	// parser replaces. False (the paragraph empty) for any other text, left to ParseHTML.
	static bool ReadMarkupSubset(const ulmo::VString& inSpanText, VDocParagraph& outParagraph, const VDocCharacterStyle* inBase = nullptr, ulmo::uLONG inMask = kDocStyleAll);
	// The text parsed as HTML by gumbo, whatever its markup.
	static bool ParseHTML(const ulmo::VString& inSpanText, VDocParagraph& outParagraph, const VDocCharacterStyle* inBase = nullptr, ulmo::uLONG inMask = kDocStyleAll);
	// The paragraph as span text. With a base style, attributes equal to the base's are left
	// out; with inWriteBase the whole text is wrapped in a span of the base's attributes.
	static void SerializeSpanText(const VDocParagraph& inParagraph, ulmo::VString& outSpanText, const VDocCharacterStyle* inBase = nullptr, bool inWriteBase = false);
	// The span style declarations of a style ("font-weight:bold;color:#ff0000"). Underline and
	// strike-through share text-decoration: one of them set writes the other as off.
	static ulmo::VString StyleToCSS(const VDocCharacterStyle& inStyle);
	// Reads declarations into the style (unknown ones and bad values are skipped).
	static void CSSToStyle(const ulmo::VString& inCSS, VDocCharacterStyle& ioStyle);
	// The text of span text, markup removed.
	static ulmo::VString GetPlainText(const ulmo::VString& inSpanText);
};
