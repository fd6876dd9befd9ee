/*
 * Moves, scales, combines and keyword-searches pictures held in value cells for the language's
 * operators. The functions that take an operator code refuse an unsuitable one before touching any
 * picture, then write the outcome to the result cell and answer 0 or an error number. Operand
 * cells are only read: a result picture is a newly made object, or a null pointer for "no
 * picture". A missing picture and an empty one count as the same thing throughout, and that test
 * also guards the pointer uses that follow it.
 */
#include "language/interpreter/Operators.h"

#include "language/interpreter/OperatorsInternal.h"
#include "values/tokens/TokenFormat.h"
#include "values/LanguageConversions.h"
#include "platform/base/VIntlMgr.h"
#include "platform/paint/VPicture.h"

using namespace operators;
using ulmo::VPicture;
using ulmo::VPictureDrawingSettings;

namespace {

// The cast is unchecked, so the cell must already be known to hold a picture. The pointer may be
// null.
const VPicture* GetPicture(const LanguageValue& inCell)
{
	return static_cast<const VPicture*>(GetCellPointer(inCell));
}

// The cell takes the picture (or none).
void SetPicture(LanguageValue& outCell, VPicture* inPicture)
{
	// The kind is set even for a null pointer, so "no picture" is still a picture value and not an
	// undefined one.
	outCell.fKind = lkPicture;
	// The pointer is stored as it is, with no copy made here; callers pass a picture they have
	// just created, or null.
	SetCellPointer(outCell, inPicture);
}

} // namespace

namespace operators {

bool IsPictureAbsent(const LanguageValue& inPicture)
{
	const VPicture* picture = GetPicture(inPicture);
	return !picture || picture->IsEmpty();
}

int16_t TransformPicture(const LanguageValue& inPicture, double inAmount, uBYTE inOperator, LanguageValue& outResult)
{
	switch (inOperator) {
		case OpPlus:
		case OpMinus:
		case OpDivide:
		case OpMultiply:
		case OpStarPlus:
		case OpStarSlash: break;
		// Refusing here means the second switch sees just the six accepted operators, so its
		// default can only be OpStarSlash.
		default: return kErrorOperandKinds;
	}
	const VPicture* source = GetPicture(inPicture);
	if (IsPictureAbsent(inPicture)) {
		SetPicture(outResult, nullptr);
		return 0;
	}
	// Scaling both axes by 0 leaves nothing to draw, so the answer is an empty picture rather than
	// one with a zero matrix.
	if (inOperator == OpMultiply && inAmount == 0) {
		SetPicture(outResult, new VPicture);
		return 0;
	}
	// The transform applies after the source's own matrix.
	VPictureDrawingSettings settings = source->GetSettings();
	switch (inOperator) {
		case OpPlus: settings.fTranslateX += inAmount; break;
		case OpMinus: settings.fTranslateX -= inAmount; break;
		case OpDivide: settings.fTranslateY += inAmount; break;
		case OpMultiply:
			// The old translation is scaled too, because the new factor applies to the already
			// placed picture. With scale 2, translation 10 and amount 3, the settings become 6 and
			// 30: x = 1 was drawn at 12 and is now at 6 + 30 = 36, three times as far.
			settings.fScaleX *= inAmount;
			settings.fTranslateX *= inAmount;
			settings.fScaleY *= inAmount;
			settings.fTranslateY *= inAmount;
			break;
		case OpStarPlus:
			settings.fScaleX *= inAmount;
			settings.fTranslateX *= inAmount;
			break;
		default: // OpStarSlash
			settings.fScaleY *= inAmount;
			settings.fTranslateY *= inAmount;
			break;
	}
	auto* moved = new VPicture;
	moved->FromVPicture_Retain(*source);
	// Set after the source is taken over, so that the changed settings are the ones that stand;
	// the source keeps its own.
	moved->SetSettings(settings);
	SetPicture(outResult, moved);
	return 0;
}

int16_t CombinePictures(const LanguageValue& inLeft, const LanguageValue& inRight, uBYTE inOperator, LanguageValue& outResult)
{
	ulmo::PictureComposition kind;
	switch (inOperator) {
		case OpPlus: kind = ulmo::PC_HORIZONTAL; break;
		case OpDivide: kind = ulmo::PC_VERTICAL; break;
		case OpAnd: kind = ulmo::PC_SUPERIMPOSED; break;
		case OpOr: {
			// Pictures that draw alike have no difference; the picture library does not
			// compare drawn pixels yet, so differing pictures give the second one.
			const VPicture* left = GetPicture(inLeft);
			const VPicture* right = GetPicture(inRight);
			bool leftAbsent = IsPictureAbsent(inLeft);
			bool rightAbsent = IsPictureAbsent(inRight);
			// Two absent pictures are the same. The pointers are followed only once both are known
			// to be present, and both the data and the drawing settings must match: a moved copy
			// of a picture differs from it.
			bool same = (leftAbsent && rightAbsent) || (!leftAbsent && !rightAbsent && left->HasSameData(*right) && left->GetSettings() == right->GetSettings());
			if (same)
				SetPicture(outResult, nullptr);
			else
				SetPicture(outResult, new VPicture(rightAbsent ? *left : *right));
			return 0;
		}
		default:
			return kErrorPictureOperator;
	}
	bool leftAbsent = IsPictureAbsent(inLeft);
	bool rightAbsent = IsPictureAbsent(inRight);
	if (leftAbsent && rightAbsent) {
		SetPicture(outResult, nullptr);
		return 0;
	}
	// With one side absent the result is a copy of the other, whichever of the three compositions
	// was asked for.
	if (leftAbsent || rightAbsent) {
		SetPicture(outResult, new VPicture(*GetPicture(leftAbsent ? inRight : inLeft)));
		return 0;
	}
	auto* composed = new VPicture;
	composed->BuildComposed(kind, *GetPicture(inLeft), *GetPicture(inRight));
	SetPicture(outResult, composed);
	return 0;
}

int16_t SearchPictureKeywords(const LanguageValue& inPicture, const LanguageValue& inText, uBYTE inOperator, LanguageValue& outResult, const OperatorSettings& inSettings)
{
	if (inOperator != OpModulo)
		return kErrorOperandKinds;
	const VPicture* picture = GetPicture(inPicture);
	ulmo::VString word;
	if (!LanguageValueToString(inText, word))
		return kErrorMemoryFull;
	// No picture, or one without keywords, answers False rather than an error. The null test has
	// to stay first, since the later terms follow the pointer.
	bool found = picture && !picture->GetKeywords().IsEmpty() && inSettings.IntlManager()->FindWord(picture->GetKeywords(), word, true, false);
	SetBoolean(outResult, found);
	return 0;
}

} // namespace operators
