/*
 * Splits a prefixed variable name into scope and bare name, and binds that name, or a new dynamic
 * variable when there is none, to a data source obtained from the list box. Binding runs through
 * SetSource, which holds one retain and resets fStamp. HasChanged and IsCurrent then compare the
 * source's stamp with fStamp. SaveToBag puts the prefix back so that LoadFromBag can parse it
 * again.
 */
#include "forms/listbox/gridview/GridVariable.h"

#include "database/access/NamedSets.h"
#include "forms/listbox/VFormGridObject.h"
#include "language/datasources/VDataSource.h"

#include "platform/base/VValueBag.h"

using namespace ulmo;

namespace {

constexpr UniChar kLozenge = 0x25CA;

} // namespace

GridVariableScope ParseVariableName(const VString& inName, VString& outName)
{
	const VIndex length = inName.GetLength();
	if (length >= 1 && inName[0] == kLozenge) {
		outName = inName.GetSubString(2, length - 1);
		return kGridInterprocessScope;
	}
	if (length >= 2 && inName[0] == '<' && inName[1] == '>') {
		outName = inName.GetSubString(3, length - 2);
		return kGridInterprocessScope;
	}
	if (length >= 1 && inName[0] == '$') {
		// Indexing starts at 0 but GetSubString at 1, so position 2 skips the one prefix
		// character: "$ab" has length 3 and gives "ab".
		outName = inName.GetSubString(2, length - 1);
		return kGridLocalScope;
	}
	outName = inName;
	return kGridProcessScope;
}

VGridVariable::VGridVariable(const VString& inName, uint8_t inScope)
	: fName(inName)
	, fScope(inScope)
{
	// Under a known scope the name stays as given, even when it starts with a prefix.
	if (inScope == kGridUnknownScope)
		fScope = ParseVariableName(inName, fName);
}

VGridVariable::VGridVariable(VDataSource* inSource)
	: fSource(inSource)
{
	if (fSource)
		fSource->Retain();
}

VGridVariable::VGridVariable(const VGridVariable& inOther)
	: IRefCountable()
	, fSource(inOther.fSource)
	, fName(inOther.fName)
	, fScope(inOther.fScope)
	, fResult(inOther.fResult)
{
	if (fSource)
		fSource->Retain();
}

VGridVariable::~VGridVariable()
{
	if (fSource)
		fSource->Release();
}

void VGridVariable::GetName(VString& outName) const
{
	outName = fName;
	if (fScope == kGridInterprocessScope)
		InsertVariablePrefix(outName);
}

void VGridVariable::SetSource(VDataSource* inSource)
{
	// Retaining first keeps the object alive when the new source is the one already held.
	if (inSource)
		inSource->Retain();
	if (fSource)
		fSource->Release();
	fSource = inSource;
	fStamp = 0;
}

bool VGridVariable::Resolve(const VFormGrid* inGrid)
{
	if (!inGrid || fSource || fScope == kGridUnknownScope || fName.IsEmpty())
		return false;
	VDataSource* source = inGrid->MakeVariableSource(fScope, fName);
	SetSource(source);
	// SetSource took its own retain, so the reference from MakeVariableSource is given back.
	ReleaseRefCountable(&source);
	return true;
}

bool VGridVariable::ResolveUnnamed(const VFormGrid* inGrid, uint8_t inValueKind, bool inMakeArray)
{
	if (!inGrid || fSource || !fName.IsEmpty())
		return false;
	VDataSource* source = inGrid->MakeDynamicVariable(inValueKind, inMakeArray);
	SetSource(source);
	ReleaseRefCountable(&source);
	return true;
}

bool VGridVariable::HasChanged()
{
	if (!fSource)
		return false;
	const uint32_t stamp = fSource->GetVariableInfo();
	if (stamp == fStamp)
		return false;
	// Recording the stamp here means a change is reported once; IsCurrent compares without
	// recording.
	fStamp = stamp;
	return true;
}

bool VGridVariable::IsCurrent() const
{
	return !fSource || fSource->GetVariableInfo() == fStamp;
}

GridValueType VGridVariable::GetValueType() const
{
	return GridValueTypeOfLanguageKind(fSource ? fSource->GetKind(nullptr) : uint8_t(lkUndefined));
}

void VGridVariable::SaveToBag(VValueBag& ioBag) const
{
	VString name;
	if (fScope == kGridLocalScope) {
		name = fName;
		name.Insert('$', 1);
	} else {
		GetName(name);
	}
	ioBag.SetString("name", name);
}

void VGridVariable::LoadFromBag(const VValueBag& inBag)
{
	VString name;
	inBag.GetString("name", name);
	fScope = ParseVariableName(name, fName);
}
