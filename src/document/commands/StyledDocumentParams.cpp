#include "document/commands/StyledDocumentParams.h"

#include "document/VQuillonComponent.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "runtime/errors/LanguageErrors.h"

#include <algorithm>

using namespace ulmo;

VRefPtr<VQuillonDocumentObject> GetDocumentObjectParam(CommandCallBlock& ioBlock, int32_t inNumber)
{
	VRefPtr<VJSONObject> object(GetParamObject(ioBlock, inNumber, true), false);
	VRefPtr<VQuillonDocumentObject> document(VQuillonComponent::GetDocumentObject(object.Get()));
	if (!document)
		VQuillonComponent::PushError(kQuillonErrorNotADocument);
	return document;
}

void SetResultDocumentObject(CommandCallBlock& ioBlock, VQuillonDocumentObject* inAdopted)
{
	if (!inAdopted) {
		SetResultObject(ioBlock, nullptr);
		return;
	}
	VRefPtr<VQuillonDocumentObject> document(inAdopted, false);
	VRefPtr<VJSONObject> object(document->NewJSONObject(), false);
	SetResultObject(ioBlock, object.Get());
}

void ResolveDocumentRangeParams(const VQuillonDocumentObject& inDocument, sLONG& ioStart, sLONG& ioEnd)
{
	const sLONG length = inDocument.GetDocument().GetLength();
	ioStart = ioStart == 0 ? length : ioStart - 1;
	ioEnd = ioEnd == 0 ? length : ioEnd - 1;
	ioStart = std::max(ioStart, sLONG(0));
	ioEnd = std::max(ioEnd, ioStart);
}

void InsertionMode::GetStretch(sLONG inStart, sLONG inEnd, sLONG& outStart, sLONG& outEnd) const
{
	switch (fMode) {
	case 1:
	case 8:
		outStart = outEnd = inStart;
		break;
	case 2:
	case 16:
		outStart = outEnd = inEnd;
		break;
	default:
		outStart = inStart;
		outEnd = inEnd;
		break;
	}
}

void InsertionMode::MoveRange(VQuillonDocumentObject& ioRange, sLONG inStart, sLONG inEnd, sLONG inInserted) const
{
	switch (fMode) {
	case 0:
		ioRange.SetRange(inStart, inStart + inInserted);
		break;
	case 4:
		ioRange.SetRange(inStart + inInserted, inStart + inInserted);
		break;
	case 1:
	case 2:
		ioRange.SetRange(inStart, inEnd + inInserted);
		break;
	case 8:
		ioRange.SetRange(inStart + inInserted, inEnd + inInserted);
		break;
	default:
		ioRange.SetRange(inStart, inEnd);
		break;
	}
}

bool ReadInsertionMode(CommandCallBlock& ioBlock, int32_t inNumber, int32_t inFlags, InsertionMode& outMode)
{
	int32_t mode = 0, option = 0;
	(void)GetOptionalParamLong(ioBlock, inNumber, mode);
	(void)GetOptionalParamLong(ioBlock, inNumber + 1, option);
	bool valid = option == 0 || option == 1;
	if (option == 1) {
		// The second form: replace becomes replace-and-follow, start and end their moving kinds.
		switch (mode & 3) {
		case 0:
			mode += 4;
			break;
		case 1:
			mode += 8 - 1;
			break;
		case 2:
			mode += 16 - 2;
			break;
		default:
			break;
		}
	}
	const int32_t flags = mode & inFlags;
	const int32_t placement = mode & ~inFlags;
	valid = valid && (placement == 0 || placement == 1 || placement == 2 || placement == 4 || placement == 8 || placement == 16);
	if (!valid) {
		RaiseCommandError(kErrorInvalidArgument, ioBlock);
		return false;
	}
	outMode = { placement, flags };
	return true;
}
