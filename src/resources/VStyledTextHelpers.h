#pragma once

// Styled text (span text, or RTF taken as span text) made plain. RTF and span text convert
// each way with ConvertRTFToSpanText and ConvertSpanTextToRTF (platform/scribe/VDocRTF.h).

#include "platform/base/VString.h"

class VDBLanguageContext;

// The text of span text (RTF read first), its expressions evaluated in the language context
// (none: they show the values stored with them). A text whose markup cannot be read stays
// as it is.
void ConvertSpanTextToPlainText(const ulmo::VString& inText, ulmo::VString& outPlain, VDBLanguageContext* inContext);
