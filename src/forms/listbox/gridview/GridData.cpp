/*
 * Supplies the data behind a list box grid: the field, variable and expression kinds read their
 * cells from a per-row cache and write them through a language data source. Text or a saved bag
 * enters through the factories, which choose the kind; Resolve then makes the missing source of an
 * expression or field from its tokens. Tokens sit in an owned memory handle and sources are
 * reference counted, so replacing either goes through helpers or setters that dispose or release
 * the old one. Loading and saving use paired helpers that must agree on names, tags and order.
 */
#include "forms/listbox/gridview/GridData.h"

#include "forms/listbox/VFormGridObject.h"

#include "database/access/StructureAccess.h"
#include "language/context/FormulaEntryPoints.h"
#include "language/context/VDBLanguageContext.h"
#include "database/access/FieldProperties.h"
#include "language/datasources/VDataSource.h"
#include "language/datasources/VDataSource_ds.h"
#include "language/datasources/VDataSource_field.h"
#include "language/datasources/VDataSource_variable.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"
#include "values/VQzPointer.h"
#include "values/tokens/TokenFormat.h"

#include "platform/base/VBlob.h"
#include "platform/base/VNumbers.h"
#include "platform/base/VPtrStream.h"
#include "platform/base/VValueBag.h"

#include <memory>
#include <vector>

using namespace ulmo;

namespace {

const StPackedDictionaryKey kFormulaText("string");
const StPackedDictionaryKey kDeclaredValueKind("value_kind");
const StPackedDictionaryKey kSourceKind("kind");

// The string list and item of the text an invalid expression shows on its first row.
constexpr sLONG kGridMessagesList = 809;
constexpr sLONG kInvalidExpressionItem = 6;
// Formulas stored with a tag up to this one are in the older token form.
constexpr int32_t kLastOlderFormulaTag = 20;

VGridCellValue* NewEmptyCell()
{
	return new VGridCellValue(VEmpty());
}

// A copy of the cached value of the row, an empty value when the row is not cached.
VGridCellValue* CachedCell(const IGridDataCache& inCache, int32_t inRow)
{
	VGridCellValue* cached = nullptr;
	inCache.GetCachedValueForRow(inRow, cached);
	return cached ? cached : NewEmptyCell();
}

// Writes the cell's value through the source; the cache then holds it for the row.
int32_t WriteCellThrough(VDataSource* inSource, IGridDataCache& ioCache, int32_t inRow, const VGridCellValue& inValue)
{
	std::unique_ptr<VValueSingle> value(inValue.MakeVValue());
	if (!inSource || !value)
		return kGridCellRefused;
	StLanguageValue cell;
	if (SetLanguageValueFromVValue(*value, cell.Get()) != 0)
		return kGridCellRefused;
	// The notify flag is added to the source's own options. A refusal returns before the cache is
	// touched, so the row keeps its earlier cached value.
	if (inSource->SetValue(cell.Get(), int32_t(inSource->GetOptionFlags() | VDataSource::kNotify)) != kDsOK)
		return kGridCellRefused;
	ioCache.StoreValueForRow(inRow, inValue);
	return 0;
}

// The old pointer object is released first, so ioPointer must be null or hold a reference on
// entry. Without a source it ends up null.
void ReplacePointer(VQzPointer*& ioPointer, VDataSource* inSource)
{
	if (ioPointer)
		ioPointer->Release();
	ioPointer = inSource ? inSource->MakePointer() : nullptr;
}

void ReplaceSource(VDataSource*& ioSlot, VDataSource* inSource)
{
	// The retain comes first so that setting the source already held cannot free it between the
	// two steps.
	if (inSource)
		inSource->Retain();
	if (ioSlot)
		ioSlot->Release();
	ioSlot = inSource;
}

// What follows a variable token: nothing, or one or two constant indexes in braces.
bool IsSingleVariableReference(MemHandle inFormula, int16_t inOffset)
{
	// The offset is a by-value copy placed just after the variable token, so the caller's position
	// does not move. For v{1}{2} two rounds consume the indexes and the third meets the end,
	// giving true; a third brace, v{i} or v+1 gives false.
	TokenRecord token;
	for (int indexes = 0;; ++indexes) {
		if (ReadNextToken(inFormula, token, inOffset) != 0)
			return false;
		if (token.Kind() == TokenEnd)
			return true;
		if (indexes == 2 || token.Kind() != TokenOpenBrace)
			return false;
		if (ReadNextToken(inFormula, token, inOffset) != 0 || token.Kind() != TokenLiteral)
			return false;
		if (ReadNextToken(inFormula, token, inOffset) != 0 || token.Kind() != TokenCloseBrace)
			return false;
	}
}

// The text, formula and declared type of an expression or field element. A formula in the
// older token form is not read: the text is parsed instead.
void LoadFormulaElement(const VValueBag& inBag, VString& outText, MemHandle& ioFormula)
{
	DisposeHandleAndClear(&ioFormula);
	outText.Clear();
	inBag.GetString(kFormulaText, outText);
	int32_t tag = 0;
	// A bag without tokens leaves tag at 0 and lands here too. Tag 20 is dropped and 21 is kept.
	if (ReadFormulaFromBag(inBag, &ioFormula, &tag) != VE_OK || tag <= kLastOlderFormulaTag)
		DisposeHandleAndClear(&ioFormula);
	// Text and tokens fill in for each other: tokens alone are rendered to text, text alone is
	// parsed. With neither, both stay empty.
	if (ioFormula && outText.IsEmpty())
		TokensToText(ioFormula, GetTaskLanguageContext(), 0, outText);
	if (!ioFormula && !outText.IsEmpty())
		ioFormula = ParseFormulaText(nullptr, outText, nullptr, false, 0);
}

// The tag written has to be above kLastOlderFormulaTag, or LoadFormulaElement would drop the
// tokens and parse the text.
void SaveFormulaElement(VValueBag& ioBag, const VString& inText, MemHandle inFormula)
{
	if (!inText.IsEmpty())
		ioBag.SetString(kFormulaText, inText);
	(void)WriteFormulaToBag(ioBag, inFormula, kGridFormulaTag);
}

uint8_t LoadDeclaredType(const VValueBag& inBag)
{
	sLONG kind = kDefaultDeclaredType;
	inBag.GetLong(kDeclaredValueKind, kind);
	return uint8_t(kind);
}

// The default is left unwritten and LoadDeclaredType puts it back when the name is absent, so
// changing kDefaultDeclaredType would change the meaning of elements already saved.
void SaveDeclaredType(VValueBag& ioBag, uint8_t inType)
{
	if (inType != kDefaultDeclaredType)
		ioBag.SetLong(kDeclaredValueKind, inType);
}

} // namespace

// Declared types are small numbers of their own, apart from the language's kinds: 3 becomes
// lkReal, while 0 or 9 becomes lkUndefined.
uint8_t ValueKindOfDeclaredType(uint8_t inDeclaredType)
{
	switch (inDeclaredType) {
		case 1: return lkFixedPascalText;
		case 2: return lkTextHandle;
		case 3: return lkReal;
		case 4: return lkDate;
		case 5: return lkTime;
		case 6: return lkPicture;
		case 7: return lkBoolean;
		case 8: return lkObject;
		default: return lkUndefined;
	}
}

// Keeps a stack of open brackets and matches each closing one against the top. In ( { ) } the
// parenthesis closes while the brace is on top, so the check fails; a null formula fails too.
bool CheckFormulaBrackets(MemHandle inFormula)
{
	std::vector<uBYTE> open;
	bool balanced = VisitFormulaTokens(inFormula, [&](const TokenRecord& inToken) {
		switch (inToken.Kind()) {
			case TokenOpenParen:
			case TokenOpenBracket:
			case TokenOpenBrace:
				open.push_back(inToken.Kind());
				return true;
			case TokenCloseParen:
			case TokenCloseBracket:
			case TokenCloseBrace: {
				const uBYTE expected = inToken.Kind() == TokenCloseParen ? TokenOpenParen : inToken.Kind() == TokenCloseBracket ? TokenOpenBracket : TokenOpenBrace;
				if (open.empty() || open.back() != expected)
					return false;
				open.pop_back();
				return true;
			}
			default: return true;
		}
	});
	return inFormula && balanced && open.empty();
}

// Stores the tag as a long followed by the tokens, the order in which ReadFormulaFromBag takes
// them back. A null formula writes nothing and is no error.
VError WriteFormulaToBag(VValueBag& ioBag, MemHandle inFormula, int32_t inTag)
{
	if (!inFormula)
		return VE_OK;
	VPtrStream stream;
	VError error = stream.OpenWriting();
	if (error == VE_OK)
		error = stream.PutLong(inTag);
	if (error == VE_OK)
		error = WriteTokensToStream(stream, inFormula);
	// The stream is closed even after an error, and the earlier error wins over the one from
	// closing. The attribute is set only when all steps succeeded, so a failure up to here leaves
	// the bag as it was.
	const VError closed = stream.CloseWriting();
	if (error == VE_OK)
		error = closed;
	if (error == VE_OK)
		ioBag.SetAttribute(VValueBag::CDataAttributeName, VBlobWithPtr(stream.GetDataPtr(), stream.GetDataSize()));
	return error;
}

// A bag with no stored tokens is not an error and leaves both outputs untouched, so the caller
// sets them beforehand, as LoadFormulaElement does. They are written only after a full read, and
// outFormula then belongs to the caller.
VError ReadFormulaFromBag(const VValueBag& inBag, MemHandle* outFormula, int32_t* outTag)
{
	const VValueSingle* data = outFormula ? inBag.GetAttribute(VValueBag::CDataAttributeName) : nullptr;
	if (!data)
		return VE_OK;
	std::vector<uBYTE> bytes;
	if (data->GetValueKind() == VK_BLOB) {
		const auto& blob = static_cast<const VBlob&>(*data);
		bytes.resize(blob.GetSize());
		if (!bytes.empty())
			if (VError error = blob.GetData(bytes.data(), bytes.size()); error != VE_OK)
				return error;
	} else {
		// A bag read from XML holds the blob as its base64 text.
		VString text;
		data->GetString(text);
		if (!text.DecodeBase64(bytes))
			return VE_STREAM_BAD_DATA;
	}
	VConstPtrStream stream(bytes.data(), bytes.size());
	VError error = stream.OpenReading();
	sLONG tag = 0;
	if (error == VE_OK)
		error = stream.GetLong(tag);
	MemHandle formula = nullptr;
	if (error == VE_OK)
		error = ReadTokensFromStream(stream, &formula);
	(void)stream.CloseReading();
	if (error != VE_OK)
		return error;
	*outFormula = formula;
	if (outTag)
		*outTag = tag;
	return VE_OK;
}

// --- VGridData

bool VGridData::InsertRows(int32_t, int32_t, std::vector<VDataSource*>*)
{
	return false;
}

bool VGridData::DeleteRows(int32_t, int32_t, std::vector<VDataSource*>*)
{
	return false;
}

GridValueType VGridData::GetValueType()
{
	return GridValueTypeOfLanguageKind(GetValueKind());
}

bool VGridData::IsNumeric()
{
	const GridValueType type = GetValueType();
	return type == kGridInteger || type == kGridLongInteger || type == kGridReal;
}

int32_t VGridData::SetCellVValue(int32_t inRow, VValueSingle* inValue, int32_t inLevel)
{
	// Takes ownership before any test, so the value is freed on every path, and a null one is
	// refused.
	std::unique_ptr<VValueSingle> owned(inValue);
	if (!inValue)
		return kGridCellRefused;
	return SetCellValue(inRow, VGridCellValue(*inValue), inLevel);
}

bool VGridData::MoveRow(int32_t inFrom, int32_t inTo)
{
	// All levels are read before the row goes, since DeleteRows removes them from the data.
	// DeleteRows runs before InsertRows, so inTo counts rows as they stand after the removal:
	// moving row 2 to 5 inserts at 5 in a list one shorter.
	std::vector<std::unique_ptr<VGridCellValue>> cells;
	for (int32_t level = 0; level < GetLevelCount(); ++level)
		cells.emplace_back(GetCellValue(inFrom, level));
	if (!DeleteRows(inFrom, 1, nullptr) || !InsertRows(inTo, 1, nullptr))
		return false;
	for (int32_t level = 0; level < int32_t(cells.size()); ++level)
		if (cells[size_t(level)])
			(void)SetCellValue(inTo, *cells[size_t(level)], level);
	return true;
}

void VGridData::GetPointer(VQzPointer*& ioPointer)
{
	ReplacePointer(ioPointer, nullptr);
}

void VGridData::GetPointerAt(VQzPointer*& ioPointer, int32_t)
{
	GetPointer(ioPointer);
}

void VGridData::NotifyDataChanged()
{
	if (VDataSource* source = GetDataSource(0))
		source->NotifyChanged();
}

// --- VGridDataExpression

VGridDataExpression::VGridDataExpression(const VString& inText, MemHandle inFormula)
	: fText(inText)
	, fFormula(inFormula)
	, fValid(inFormula && CheckFormulaBrackets(inFormula))
{}

VGridDataExpression::~VGridDataExpression()
{
	DisposeHandleAndClear(&fFormula);
	ReplaceSource(fSource, nullptr);
}

void VGridDataExpression::SetDataSource(VDataSource* inSource, int32_t)
{
	ReplaceSource(fSource, inSource);
}

VGridCellValue* VGridDataExpression::GetCellValue(int32_t inRow, int32_t)
{
	// fValid covers only a successful parse with matching brackets. An invalid expression shows
	// its message on row 1 and empty cells on the others, so the text is not repeated down the
	// column.
	if (fValid)
		return CachedCell(*this, inRow);
	if (inRow != 1)
		return NewEmptyCell();
	VString message;
	const VQzLocalizationManager* manager = GetApplicationLocalizationManager();
	if (!manager || !manager->GetListString(kGridMessagesList, kInvalidExpressionItem, message))
		message = VString("Invalid Expression");
	return new VGridCellValue(message);
}

int32_t VGridDataExpression::SetCellValue(int32_t inRow, const VGridCellValue& inValue, int32_t)
{
	return WriteCellThrough(fSource, *this, inRow, inValue);
}

bool VGridDataExpression::IsReadOnly() const
{
	// The cast also gives null for a null source, so an unresolved expression is read-only.
	return dynamic_cast<VDataSource_ds*>(fSource) == nullptr;
}

void VGridDataExpression::GetDataName(VString& outName) const
{
	// The text it was written with; the tokens rendered only without one.
	outName = fText;
	if (outName.IsEmpty() && fFormula)
		TokensToText(fFormula, GetTaskLanguageContext(), 0, outName);
}

VGridData* VGridDataExpression::Clone() const
{
	// The token handle is not passed on, because two owners would dispose it twice; the copy gets
	// the text and declared type only.
	auto* copy = new VGridDataExpression(fText, nullptr);
	copy->fDeclaredType = fDeclaredType;
	return copy;
}

void VGridDataExpression::NotifyDataChanged()
{
	if (fSource)
		fSource->NotifyChanged();
}

void VGridDataExpression::SaveToBag(VValueBag& ioBag) const
{
	SaveFormulaElement(ioBag, fText, fFormula);
	SaveDeclaredType(ioBag, fDeclaredType);
}

void VGridDataExpression::LoadFromBag(const VValueBag& inBag)
{
	LoadFormulaElement(inBag, fText, fFormula);
	fDeclaredType = LoadDeclaredType(inBag);
	fValid = fFormula && CheckFormulaBrackets(fFormula);
}

// --- VGridDataField

VGridDataField::VGridDataField(const VString& inText, MemHandle inFormula)
	: fFormula(inFormula)
	, fText(inText)
{}

VGridDataField::VGridDataField(VDataSource* inSource)
{
	SetFieldSource(inSource);
}

VGridDataField::~VGridDataField()
{
	DisposeHandleAndClear(&fFormula);
	SetFieldSource(nullptr);
}

void VGridDataField::SetFieldSource(VDataSource* inSource)
{
	// A source of another type is ignored and the present one stays; null clears it. Retaining
	// before releasing covers a source set twice.
	auto* field = dynamic_cast<VDataSource_field*>(inSource);
	if (inSource && !field)
		return;
	if (field)
		field->Retain();
	if (fSource)
		fSource->Release();
	fSource = field;
}

VDataSource* VGridDataField::GetDataSource(int32_t) const
{
	return fSource;
}

void VGridDataExpression::Resolve(const VFormGrid* inGrid)
{
	if (!inGrid || fSource || !fFormula)
		return;
	// The new source arrives with a reference that belongs to this function. ReplaceSource adds
	// the element's own, so the local one is released after; without that the source would never
	// be freed.
	VDataSource* source = inGrid->MakeExpressionSource(fFormula);
	ReplaceSource(fSource, source);
	ReleaseRefCountable(&source);
}

void VGridDataField::Resolve(const VFormGrid* inGrid)
{
	int16_t field = -1;
	VDBQzTableProxy* table = inGrid && !fSource ? GetTableAndField(field) : nullptr;
	if (!table)
		return;
	VDataSource* source = inGrid->MakeFieldSource(table, field);
	SetFieldSource(source);
	ReleaseRefCountable(&source);
}

void VGridDataField::SetDataSource(VDataSource* inSource, int32_t)
{
	SetFieldSource(inSource);
}

VGridCellValue* VGridDataField::GetCellValue(int32_t inRow, int32_t)
{
	return CachedCell(*this, inRow);
}

int32_t VGridDataField::SetCellValue(int32_t inRow, const VGridCellValue& inValue, int32_t)
{
	return WriteCellThrough(fSource, *this, inRow, inValue);
}

bool VGridDataField::IsReadOnly() const
{
	int16_t field = -1;
	VDBQzTableProxy* table = GetTableAndField(field);
	return !table || IsFieldMissing(table, field) || !IsFieldEnterable(table, field);
}

VDBQzTableProxy* VGridDataField::GetTableAndField(int16_t& outField) const
{
	outField = -1;
	if (fSource) {
		outField = fSource->GetFieldNumber();
		return fSource->GetTableProxy();
	}
	TokenRecord token;
	int16_t offset = 0;
	// Without a source the first token has to be a field reference, holding the field number at
	// offset 2 and the table number at offset 4. The field's existence is checked because tokens
	// may name one the structure no longer has.
	if (!fFormula || ReadNextToken(fFormula, token, offset) != 0 || token.Kind() != TokenFieldRef)
		return nullptr;
	VDBQzTableProxy* table = GetTableProxy(token.Get<int16_t>(4));
	const int16_t field = token.Get<int16_t>(2);
	if (!table || !FieldExists(table, field))
		return nullptr;
	outField = field;
	return table;
}

uint8_t VGridDataField::GetValueKind()
{
	if (fSource)
		return fSource->GetKind(nullptr);
	int16_t field = -1;
	if (VDBQzTableProxy* table = GetTableAndField(field))
		return GetFieldTypeAndLength(table, field, nullptr, true);
	return lkUndefined;
}

void VGridDataField::GetPointer(VQzPointer*& ioPointer)
{
	ReplacePointer(ioPointer, fSource);
}

void VGridDataField::GetDataName(VString& outName) const
{
	outName.Clear();
	// Tokens are rendered ahead of the stored text, the reverse of VGridDataExpression. An element
	// made from a source alone has neither, so its name comes from the source's table and field.
	if (fFormula)
		TokensToText(fFormula, GetTaskLanguageContext(), 0, outName);
	if (fText.IsEmpty() && fSource && fSource->GetTableProxy())
		GetFieldReferenceText(fSource->GetTableProxy(), fSource->GetFieldNumber(), outName);
	else if (outName.IsEmpty())
		outName = fText;
}

VGridData* VGridDataField::Clone() const
{
	return new VGridDataField(fText, nullptr);
}

void VGridDataField::NotifyDataChanged()
{
	if (fSource)
		fSource->NotifyChanged();
}

void VGridDataField::SaveToBag(VValueBag& ioBag) const
{
	SaveFormulaElement(ioBag, fText, fFormula);
}

void VGridDataField::LoadFromBag(const VValueBag& inBag)
{
	LoadFormulaElement(inBag, fText, fFormula);
}

// --- VGridDataVariable

VGridDataVariable::VGridDataVariable()
	: fVariable(new VGridVariable())
{}

VGridDataVariable::VGridDataVariable(VGridVariable* inVariable)
	: fVariable(inVariable ? inVariable : new VGridVariable())
{}

// Both constructors make sure fVariable is set, which lets the methods use it untested. A variable
// handed in is taken over without a retain, and this release matches it.
VGridDataVariable::~VGridDataVariable()
{
	fVariable->Release();
}

void VGridDataVariable::SetDataSource(VDataSource* inSource, int32_t)
{
	if (!inSource || dynamic_cast<VDataSource_variable*>(inSource))
		fVariable->SetSource(inSource);
}

VGridCellValue* VGridDataVariable::GetCellValue(int32_t inRow, int32_t)
{
	return CachedCell(*this, inRow);
}

int32_t VGridDataVariable::SetCellValue(int32_t inRow, const VGridCellValue& inValue, int32_t)
{
	return WriteCellThrough(fVariable->GetSource(), *this, inRow, inValue);
}

uint8_t VGridDataVariable::GetValueKind()
{
	if (VDataSource* source = fVariable->GetSource())
		return source->GetKind(nullptr);
	return ValueKindOfDeclaredType(fDeclaredType);
}

void VGridDataVariable::GetPointer(VQzPointer*& ioPointer)
{
	ReplacePointer(ioPointer, fVariable->GetSource());
}

VGridData* VGridDataVariable::Clone() const
{
	auto* copy = new VGridDataVariable(new VGridVariable(*fVariable));
	copy->fDeclaredType = fDeclaredType;
	return copy;
}

void VGridDataVariable::NotifyDataChanged()
{
	if (VDataSource* source = fVariable->GetSource())
		source->NotifyChanged();
}

void VGridDataVariable::SaveToBag(VValueBag& ioBag) const
{
	fVariable->SaveToBag(ioBag);
	SaveDeclaredType(ioBag, fDeclaredType);
}

void VGridDataVariable::LoadFromBag(const VValueBag& inBag)
{
	fVariable->LoadFromBag(inBag);
	fDeclaredType = LoadDeclaredType(inBag);
}

// --- Factories

VGridDataArray* MakeArrayData(const VString& inName, uint8_t inScope)
{
	return new VGridDataArray(inName, inScope);
}

VGridDataArray* MakeArrayDataFromSource(VDataSource* inSource)
{
	return new VGridDataArray(inSource);
}

VGridDataArray* MakeEmptyArrayData()
{
	return new VGridDataArray();
}

VGridData* MakeGridDataFromText(const VString& inText, bool inAsArray)
{
	if (inText.IsEmpty())
		return nullptr;
	// The handle parsed here passes to the field or expression built from it; the variable path
	// needs only the name and disposes it. inAsArray matters only for a variable.
	MemHandle formula = ParseFormulaText(nullptr, inText, nullptr, false, 0);
	if (!formula)
		return nullptr;
	TokenRecord first;
	int16_t offset = 0;
	if (ReadNextToken(formula, first, offset) == 0) {
		if (first.Kind() == TokenFieldRef) {
			TokenRecord next;
			// A separate offset looks one token ahead and leaves offset just past the first. A
			// field reference standing alone becomes a field; with anything after it, as in a
			// field plus 1, it becomes an expression.
			int16_t after = offset;
			if (ReadNextToken(formula, next, after) == 0 && next.Kind() == TokenEnd)
				return new VGridDataField(inText, formula);
		}
		uint8_t scope = kGridUnknownScope;
		switch (first.Kind()) {
			case TokenProcessVariable: scope = kGridProcessScope; break;
			case TokenLocalVariable: scope = kGridLocalScope; break;
			case TokenInterprocessVariable: scope = kGridInterprocessScope; break;
			default: break;
		}
		// A variable of known scope, alone or with constant indexes, becomes variable or array
		// data; v{i} or v+1 falls through to an expression.
		if (scope != kGridUnknownScope && IsSingleVariableReference(formula, offset)) {
			VString name;
			ConvertFromPascalUTF8(first.PascalAt(2), name);
			DisposeHandleAndClear(&formula);
			if (inAsArray)
				return MakeArrayData(name, scope);
			return new VGridDataVariable(new VGridVariable(name, scope));
		}
	}
	return new VGridDataExpression(inText, formula);
}

VGridData* MakeGridDataFromBag(const StPackedDictionaryKey& inKey, const VValueBag& inBag)
{
	const VValueBag* element = inBag.GetUniqueElement(inKey);
	if (!element)
		return nullptr;
	// A missing kind means an array; an unknown number gives null.
	sLONG kind = kGridDataArray;
	element->GetLong(kSourceKind, kind);
	VGridData* data = nullptr;
	switch (kind) {
		case kGridDataArray: data = MakeEmptyArrayData(); break;
		case kGridDataField: data = new VGridDataField(); break;
		case kGridDataExpression: data = new VGridDataExpression(); break;
		case kGridDataVariable: data = new VGridDataVariable(); break;
		default: return nullptr;
	}
	// The object has to exist before its element name can be asked for. When that element is
	// missing, releasing the object drops the only reference held here.
	const VValueBag* kindElement = element->GetUniqueElement(data->GetElementName());
	if (!kindElement) {
		data->Release();
		return nullptr;
	}
	data->LoadFromBag(*kindElement);
	return data;
}
