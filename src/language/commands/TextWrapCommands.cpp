// A text wrapped into the lines a box of a width shows (1149): laid out by the paint layer's
// text box at 72 dpi in a measuring context, in a font given by name, size and style (the
// standard font by default). With a star the text is span text (or RTF, read as span text) and
// each line keeps its styles as span text of its own.

#include "language/commands/CommandBodies.h"
#include "language/commands/TextCommandBodies.h"
#include "language/datasources/VDataSource.h"
#include "language/registry/CommandRows.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "language/values/VDataSource_array_link.h"
#include "resources/MacFontNames.h"
#include "runtime/errors/LanguageErrors.h"
#include "values/LanguageValue.h"

#include "platform/paint/VFont.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/scribe/VDocHTMLParserSerializer.h"
#include "platform/scribe/VDocRTF.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

using namespace ulmo;

namespace {

// The toolkit's standard font of texts laid out by the language.
constexpr sLONG kStandardFontNumber = 12;

struct WrapOptions {
	VString fFontName;
	double fSize = 0;
	uint8_t fStyle = 0;
	bool fStyled = false;
};

// After the width: the font name, the size and the style in that order, each optional, a star
// anywhere among them.
WrapOptions ReadWrapOptions(CommandCallBlock& ioBlock)
{
	const VFont standard = VFont::RetainStdFont(kStandardFontNumber);
	WrapOptions options { standard.GetFamily(), standard.GetSize() };
	int32_t next = 0;
	for (int32_t n = 4; n <= ioBlock.count; ++n) {
		if (IsStarParam(ioBlock, n)) {
			options.fStyled = true;
			continue;
		}
		switch (next++) {
			case 0: {
				VString name;
				if (GetParamString(ioBlock, n, name) && !name.IsEmpty())
					options.fFontName = name;
				break;
			}
			case 1: options.fSize = GetParamLong(ioBlock, n); break;
			case 2: options.fStyle = uint8_t(GetParamLong(ioBlock, n)); break;
			default: break;
		}
	}
	return options;
}

std::u16string_view Units(const VString& inText)
{
	return std::u16string_view(reinterpret_cast<const char16_t*>(inText.GetCPointer()), size_t(inText.GetLength()));
}

// Each line's part of the paragraph as span text: the lines come out in the text's order, each
// found from where the one before ended.
std::vector<VString> LinesAsSpanText(const VDocParagraph& inParagraph, const std::vector<VString>& inLines)
{
	std::vector<VString> spans;
	const std::u16string_view text = Units(inParagraph.GetText());
	size_t from = 0;
	for (const VString& line : inLines) {
		size_t at = line.IsEmpty() ? from : text.find(Units(line), from);
		if (at == std::u16string_view::npos)
			at = from;
		const size_t end = std::min(at + size_t(line.GetLength()), text.size());
		VDocParagraph part;
		part.SetText(line);
		std::vector<VDocStyleRun> runs = inParagraph.GetRunsIn(sLONG(at), sLONG(end));
		for (VDocStyleRun& run : runs) {
			run.fStart -= sLONG(at);
			run.fEnd -= sLONG(at);
		}
		part.SetRuns(runs);
		VString span;
		VDocHTMLParserSerializer::SerializeSpanText(part, span);
		spans.push_back(span);
		from = end;
	}
	return spans;
}

void TextWrap(CommandCallBlock& ioBlock)
{
	VString text;
	(void)GetParamString(ioBlock, 1, text);
	// A variable not typed yet becomes the text array.
	const uBYTE kind = GetParamKind(ioBlock, 2);
	VRefPtr<VDataSource> source(GetParamDataSource(ioBlock, 2, false), false);
	if (!source || (!IsArrayKind(kind) && kind != lkUndefined)) {
		RaiseCommandError(kErrorWrongKind, ioBlock);
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	double width = std::max(GetParamReal(ioBlock, 3), 0.0);
	const WrapOptions options = ReadWrapOptions(ioBlock);
	bool succeeded = true;
	VDocParagraph paragraph;
	if (options.fStyled) {
		ConvertRTFToSpanText(text);
		succeeded = VDocHTMLParserSerializer::ParseSpanText(text, paragraph);
		text = paragraph.GetText();
	}
	std::unique_ptr<VGraphicContext> context = VGraphicContext::CreateForComputingMetrics(0);
	if (!context) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	context->SetFont(VFont(options.fFontName, options.fSize, MacStyleToFontFace(options.fStyle)));
	bool overflow = false;
	std::vector<VString> lines = context->GetStyledTextBoxLines(text, width, &overflow);
	if (options.fStyled)
		lines = LinesAsSpanText(paragraph, lines);
	VDataSource_array_link array(source.Get(), &ioBlock);
	if (!array.ResizeChecked(0, lkUnicodeTextArray)) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	for (const VString& line : lines)
		succeeded = array.AppendString(line) == 0 && succeeded;
	SetSuccessFlag(ioBlock, succeeded && !overflow ? 1 : 0);
}

const CommandRow kTextWrapRows[] = {
	{ 1149, &TextWrap, 0 },
};

} // namespace

QZ_REGISTER_COMMAND_ROWS(TextWrapCommands, kTextWrapRows);
