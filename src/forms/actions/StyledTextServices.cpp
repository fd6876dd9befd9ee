/*
 * Serves the standard actions with styled-text titles, list style samples and the test for length
 * attributes. The samples and the attribute names are fixed tables, one reached by entry number
 * and the other searched by name. The three functions are independent of each other.
 */
#include "forms/actions/StyledTextServices.h"

#include "forms/actions/stCompositeAction.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include <iterator>
#include <set>

using namespace ulmo;

void LocalizeStyledTextKey(const VString& inKey, VString& outText)
{
	LocalizeXliffKey(inKey, outText);
	// A result that still starts with this prefix counts as a key without a translation.
	if (outText.BeginsWith(VString(":xliff:"))) {
		// The styled-text component has no localisation of its own yet: the key stands.
		outText = inKey;
	}
}

namespace {

// 221 to 226 the bullet kinds 1 to 6, then the numbering styles.
constexpr const char* kListStyleSamples[] = {
	"\u2022", "\u25E6", "\u25AA", "\u25A1", "\u25C6", "\u2663",
	"1 2 3", "01 02 03", "a b c", "i ii iii", "A B C", "I II III",
	"\u03B1 \u03B2 \u03B3", "\u03B1\u02B9 \u03B2\u02B9 \u03B3\u02B9", "\u0531 \u0532 \u0533", "\u10D0 \u10D1 \u10D2",
	"\u05D0 \u05D1 \u05D2", "\u3042 \u3044 \u3046", "\u30A2 \u30A4 \u30A6", "\u4E00 \u4E8C \u4E09",
};

// Ties entry numbers to table positions: 221 is index 0, 227 is index 6 ("1 2 3") and 240 is index
// 19. The order of the samples is therefore fixed.
constexpr sLONG kFirstListStyleEntry = 221;

constexpr const char* kLengthAttributes[] = {
	"fontSize", "textShadowOffset", "lineHeight", "textIndent",
	"width", "minWidth", "height", "minHeight",
	"margin", "marginTop", "marginBottom", "marginLeft", "marginRight", "marginTopBottom", "marginLeftRight",
	"padding", "paddingTop", "paddingBottom", "paddingLeft", "paddingRight", "paddingTopBottom", "paddingLeftRight",
	"borderWidth", "borderWidthTop", "borderWidthBottom", "borderWidthLeft", "borderWidthRight", "borderWidthTopBottom", "borderWidthLeftRight",
	"borderRadius", "backgroundPositionH", "backgroundPositionV", "backgroundSizeH", "backgroundSizeV",
	"columnSpacing", "columnRuleWidth",
};

} // namespace

void GetStyledTextMenuText(sLONG inEntry, VString& outText)
{
	const sLONG index = inEntry - kFirstListStyleEntry;
	// The index is signed, so an entry below 221 turns negative and is refused. The upper bound
	// follows the table's size.
	if (index < 0 || index >= sLONG(std::size(kListStyleSamples))) {
		outText.Clear();
		return;
	}
	outText = VString(kListStyleSamples[index]);
}

bool IsLengthAction(const stCompositeAction& inAction)
{
	// Built on the first call and kept for later ones.
	static const std::set<VString> sLengths(std::begin(kLengthAttributes), std::end(kLengthAttributes));
	return sLengths.count(inAction.GetName()) != 0;
}
