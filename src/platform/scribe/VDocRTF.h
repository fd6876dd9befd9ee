#pragma once

// RTF of styled text, read and written for what a styled text input keeps: characters with
// font name, size, bold, italic, underline, strike-through, text and background colours;
// paragraphs (\par, \line) become CR. The reader skips the destinations it does not keep
// (style sheets, pictures, fields' instructions, "\*" groups) and reads "\'hh" as Windows-1252
// and "\uN" with its "\ucN" replacement characters skipped.

#include "platform/scribe/VDocParagraph.h"

class VDocRTF {
public:
	// Whether the text begins "{\rtf".
	static bool IsRTF(const ulmo::VString& inText);
	// Replaces the paragraph; false (and an empty paragraph) for a text that is not RTF.
	static bool ReadRTF(const ulmo::VString& inRTF, VDocParagraph& outParagraph);
	// The paragraph as RTF: a font table and a colour table of what the runs use, then one
	// group per run.
	static void WriteRTF(const VDocParagraph& inParagraph, ulmo::VString& outRTF);
};

// A text beginning "{\rtf" becomes span text; other texts stay.
void ConvertRTFToSpanText(ulmo::VString& ioText);
// Span text (a text not already beginning "{\rtf") becomes RTF.
void ConvertSpanTextToRTF(ulmo::VString& ioText);
