/*
 * Gives code a working cell over a data source and defers the writing. Loaded fills the cache, a
 * change marks it, and Flush writes it back and empties it; the destructor flushes whatever is
 * still pending. GetValue and SetValue flush first, so they act on the source after the pending
 * changes. Accessors with a value of their own or over an owner's cell skip loading and flushing,
 * because their cell is the value itself.
 */
#include "language/datasources/VDataSource_proxy.h"

#include "language/datasources/VDataSource_parameter.h"
#include "language/datasources/VDataSource_value.h"
#include "language/datasources/VDataSource_variable.h"
#include "language/context/VDBLanguageContext.h"
#include "language/registry/CommandCallBlock.h"
#include "values/LanguageArray.h"
#include "values/tokens/TokenFormat.h"

#include "platform/base/VErrorContext.h"

using namespace ulmo;

namespace {

// Running out of memory keeps its own error; any other code, such as -1 or -6, becomes an invalid
// parameter.
ulmo::VError ErrorForDataSourceCode(int32_t inCode)
{
	return inCode == kDsNoMemory ? VE_MEMORY_FULL : VE_INVALID_PARAMETER;
}

} // namespace

// Each constructor calls this first, so that the cache can be cleared at any time and fValue
// points at a valid cell.
void VDataSource_proxy::InitCache()
{
	fCache.fKind = lkUndefined;
	fCache.fMode = 0;
	fValue = &fCache;
}

VDataSource_proxy::VDataSource_proxy(const VDataSource_proxy& inModel)
{
	InitCache();
	// Only the source is shared: changes still pending in the model are not seen here until it
	// flushes.
	fSource = RetainRefCountable(inModel.fSource);
}

VDataSource_proxy::VDataSource_proxy(uBYTE inKind, int16_t inLength)
{
	InitCache();
	// A kind that cannot be initialised leaves an undefined value rather than a partly built one.
	if (InitLanguageValue(inKind, inLength, fCache) != kLvOK)
		fCache.fKind = lkUndefined;
	fSource = new VDataSource_value(fCache, false, VDataSource::kConvert);
	fLoaded = true;
	fOwnsValue = true;
}

VDataSource_proxy::VDataSource_proxy(VDBLanguageContext* inContext, uint8_t inScope, const VString& inName)
{
	InitCache();
	// Room for the length byte and up to 255 bytes of name.
	uBYTE name[256];
	ConvertToPascalUTF8(inName, name, sizeof(name));
	fSource = new VDataSource_variable(inContext, inScope, name, VDataSource::kConvert);
}

VDataSource_proxy::VDataSource_proxy(VDBLanguageContext* inContext, uint8_t inScope, const uBYTE* inPascalName)
{
	InitCache();
	fSource = new VDataSource_variable(inContext, inScope, inPascalName, VDataSource::kConvert);
}

VDataSource_proxy::VDataSource_proxy(VDBLanguageContext* inContext, LanguageValue& ioParameterCell)
{
	InitCache();
	VariableDescriptor variable;
	if (ioParameterCell.fMode != kPassReference) {
		ioParameterCell.fMode = 0;
		uint32_t flags = inContext ? inContext->GetDataSourceModeFlags() : VDataSource::kConvert;
		fSource = new VDataSource_value(ioParameterCell, true, flags);
	} else if (GetVariableDescriptor(ioParameterCell, variable)) {
		fSource = new VDataSource_variable(inContext, ioParameterCell, VDataSource::kConvert);
	} else if (ioParameterCell.fKind == kMethodParameterReference && inContext) {
		// The sign is dropped: -2 and 2 both designate parameter 2 of the current frame.
		int16_t number = CellGet<int16_t>(&ioParameterCell, kValueOffset);
		fSource = new VDataSource_parameter(inContext->GetEffectiveContext()->GetCurrentFrame(), number < 0 ? -number : number, VDataSource::kConvert);
	}
}

VDataSource_proxy::VDataSource_proxy(VDataSource* inSource)
{
	InitCache();
	fSource = RetainRefCountable(inSource);
}

VDataSource_proxy::VDataSource_proxy(LanguageValue& ioOwnersCell)
{
	InitCache();
	fValue = &ioOwnersCell;
	fLoaded = true;
	fOwnersCell = true;
}

VDataSource_proxy::~VDataSource_proxy()
{
	// The flush must come before the release, as it writes through the source.
	if (int32_t result = Flush())
		vThrowError(ErrorForDataSourceCode(result));
	ReleaseRefCountable(&fSource);
	if (fOwnsValue)
		ClearLanguageValue(fCache);
}

int32_t VDataSource_proxy::Load()
{
	if (fOwnsValue || fOwnersCell)
		return kDsOK;
	ClearLanguageValue(fCache);
	// After a failed load the flag stays false, so the next Loaded tries again.
	fLoaded = false;
	if (!fSource)
		return kDsNoValue;
	int32_t result = fSource->GetValue(fCache);
	if (result != kDsOK) {
		ClearLanguageValue(fCache);
		return result;
	}
	fCache.fMode = 0;
	fLoaded = true;
	return kDsOK;
}

LanguageValue* VDataSource_proxy::Loaded()
{
	if (!fLoaded)
		(void)Load();
	return fValue;
}

const LanguageValue& VDataSource_proxy::Read()
{
	// Once the cache is loaded it may hold changes the source has not received, so the source's
	// own cell is used only before that.
	if (!fLoaded && fSource)
		if (const LanguageValue* kept = fSource->PeekValue())
			return *kept;
	return *Loaded();
}

int32_t VDataSource_proxy::Flush()
{
	if (fOwnsValue || fOwnersCell)
		return kDsOK;
	int32_t result = kDsOK;
	// Remembered here because the flag is reset before the source is notified.
	bool changed = fContentsChanged;
	if (fModified || fContentsChanged) {
		result = fSource ? fSource->SetValue(fCache, int32_t(VDataSource::kNotify | VDataSource::kHandOver)) : kDsNoValue;
		// The marks are reset even when the write fails: the change is dropped, and the destructor
		// does not try it again.
		fModified = false;
		fContentsChanged = false;
		if (changed && result == kDsOK)
			fSource->NotifyChanged();
	}
	// What the source did not take is freed here: the cache is empty after every flush.
	ClearLanguageValue(fCache);
	fLoaded = false;
	return result;
}

int32_t VDataSource_proxy::GetValue(LanguageValue& outCell)
{
	if (int32_t result = Flush()) {
		outCell.fKind = lkUndefined;
		return result;
	}
	if (fOwnersCell || fOwnsValue) {
		outCell.fKind = lkUndefined;
		return AssignLanguageValue(*fValue, outCell) ? kDsOK : kDsNoMemory;
	}
	if (!fSource) {
		outCell.fKind = lkUndefined;
		return kDsNoValue;
	}
	return fSource->GetValue(outCell);
}

int32_t VDataSource_proxy::SetValue(LanguageValue& ioCell, int32_t inMode)
{
	// A failed flush stops the new write, yet a handed-over cell is still freed.
	if (int32_t result = Flush()) {
		if (inMode & VDataSource::kHandOver)
			ClearLanguageValue(ioCell);
		return result;
	}
	if (fOwnersCell) {
		bool handOver = (inMode & VDataSource::kHandOver) != 0;
		if (handOver) {
			// The old value is freed, the new contents are moved in, and the giver's cell is
			// marked undefined so that they are not freed twice.
			ClearLanguageValue(*fValue);
			CopyLanguageValue(ioCell, *fValue);
			ioCell.fKind = lkUndefined;
			return kDsOK;
		}
		return AssignLanguageValue(ioCell, *fValue) ? kDsOK : kDsNoMemory;
	}
	if (!fSource) {
		if (inMode & VDataSource::kHandOver)
			ClearLanguageValue(ioCell);
		return kDsNoValue;
	}
	return fSource->SetValue(ioCell, inMode);
}

int32_t VDataSource_proxy::TakeValue(LanguageValue& outCell)
{
	if (!fOwnsValue)
		return kDsBadArgument;
	CopyLanguageValue(fCache, outCell);
	// Leaves the destructor nothing to free; the value now belongs to the caller.
	fCache.fKind = lkUndefined;
	return kDsOK;
}

uBYTE VDataSource_proxy::GetValueKind(int16_t* outLength)
{
	// A loaded cache answers for itself, since a change may have given it a kind the source does
	// not have yet.
	if (fLoaded)
		return GetCellKindAndLength(*fValue, outLength);
	if (!fSource) {
		if (outLength)
			*outLength = 0;
		return lkUndefined;
	}
	return fSource->GetKind(outLength);
}

bool VDataSource_proxy::CanChangeKind()
{
	if (fOwnersCell)
		return true;
	return fSource && fSource->CanChangeKind();
}

// Lets a caller pass on the result of an operation on the cache: 0 marks it for writing back, any
// other code leaves the marks alone.
int32_t VDataSource_proxy::Modified(int32_t inResult)
{
	if (inResult == kDsOK)
		MarkModified();
	return inResult;
}

int32_t VDataSource_proxy::ContentsChanged(int32_t inResult)
{
	if (inResult == kDsOK)
		MarkContentsChanged();
	return inResult;
}
