#include "language/context/TextReferences.h"

#include "database/access/StructureAccess.h"
#include "database/access/VVirtualStructure.h"
#include "database/application/VQzDatabase.h"
#include "language/context/StLanguageContextErrorDisabler.h"
#include "language/context/VDBLanguageContext.h"
#include "language/datasources/VDataSource_field.h"
#include "language/datasources/VDataSource_variable.h"
#include "language/objects/VQzVariables.h"
#include "runtime/formats/DateTimeText.h"
#include "runtime/formats/DisplayFormats.h"
#include "runtime/text/VariablePrefix.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"
#include "values/LanguageValueDisplay.h"

#include <cstring>
#include <optional>

using namespace ulmo;

namespace {

constexpr UniChar kOpen = u'<';
constexpr UniChar kClose = u'>';

// The ">" that ends the reference opened at inOpen, -1 when none does.
VIndex FindReferenceEnd(const VString& inText, VIndex inOpen)
{
	sLONG depth = 0;
	for (VIndex i = inOpen + 1; i < inText.GetLength(); ++i) {
		if (inText[i] == kOpen)
			++depth;
		else if (inText[i] == kClose && depth-- == 0)
			return i;
	}
	return -1;
}

// One round: the first reference replaced; false when the text holds none.
bool ExpandFirstReference(VString& ioText, const std::function<void(const VString&, VString&)>& inValueOf)
{
	for (VIndex open = 0; open < ioText.GetLength(); ++open) {
		if (ioText[open] != kOpen)
			continue;
		const VIndex close = FindReferenceEnd(ioText, open);
		if (close < 0)
			continue;
		const VString reference(ioText.GetCPointer() + open + 1, close - open - 1);
		VString value;
		if (!reference.IsEmpty())
			inValueOf(reference, value);
		VString expanded(ioText.GetCPointer(), open);
		expanded += value;
		expanded += VString(ioText.GetCPointer() + close + 1, ioText.GetLength() - close - 1);
		ioText = expanded;
		return true;
	}
	return false;
}

bool IsDecimalOf(const VString& inText, sLONG inNumber)
{
	return inText == VString::Printf("%d", int(inNumber));
}

// The table a "[...]" names: by name, else by its number when it exists; null for neither.
VDBQzTableProxy* FindNamedTable(VQzDatabase* inDatabase, const VString& inText)
{
	const sWORD count = CountTablesOfDatabase(inDatabase);
	for (sWORD n = 1; n <= count; ++n) {
		VDBQzTableProxy* proxy = GetTableProxyOfDatabase(inDatabase, n);
		VString name;
		GetTableName(proxy, name);
		if (proxy && !name.IsEmpty() && name.EqualToString(inText))
			return proxy;
	}
	const sLONG number = inText.GetLong();
	return number >= 1 && number <= count && IsDecimalOf(inText, number) ? GetTableProxyOfDatabase(inDatabase, sWORD(number)) : nullptr;
}

// The field of the table the text names, by name (the first in number order), else by number.
sWORD FindNamedField(VDBQzTableProxy* inTable, const VString& inText)
{
	const sWORD count = CountFields(inTable);
	for (sWORD n = 1; n <= count; ++n) {
		if (!FieldExists(inTable, n))
			continue;
		VString name;
		GetFieldName(inTable, n, name);
		if (!name.IsEmpty() && name.EqualToString(inText))
			return n;
	}
	const sLONG number = inText.GetLong();
	return number >= 1 && number <= count && IsDecimalOf(inText, number) && FieldExists(inTable, sWORD(number)) ? sWORD(number) : 0;
}

VDataSource* MakeVariableSource(VDBLanguageContext* inContext, VString inName)
{
	const uint8_t scope = StripVariablePrefix(inName) ? kInterprocessScope : kProcessScope;
	const std::string name = inName.ToUTF8();
	if (name.empty() || name.size() > 255)
		return nullptr;
	uBYTE pascal[256] = {};
	pascal[0] = uBYTE(name.size());
	std::memcpy(pascal + 1, name.data(), name.size());
	return new VDataSource_variable(inContext, scope, pascal, VDataSource::kConvert);
}

// The value's text through the format (prepared as a display format; for a date, a time or a
// picture a number from 1 to 48 is its coded format).
void FormatReferenceValue(VDBLanguageContext* inContext, const LanguageValue& inCell, VString inFormat, VString& outText)
{
	ResolveDisplayFormat(inContext, inFormat, kFormatKindNumber);
	const uBYTE kind = inCell.fKind;
	sLONG coded = 0;
	if ((kind == lkLegacyPicture || kind == lkDate || kind == lkPicture || kind == lkTime) && !inFormat.IsEmpty() && inFormat[0] >= u'0' && inFormat[0] <= u'9') {
		const sLONG number = inFormat.GetLong();
		if (number >= 1 && number <= 48)
			coded = number;
	}
	if (!inFormat.IsEmpty() && (kind == lkReal || kind == lkLongInteger || kind == lkInteger)) {
		if (kind == lkReal)
			FormatRealWithDisplayFormat(inContext, CellGet<double>(&inCell, kValueOffset), inFormat, outText);
		else
			FormatIntegerWithDisplayFormat(inContext, kind == lkInteger ? CellGet<int16_t>(&inCell, kValueOffset) : CellGet<int32_t>(&inCell, kValueOffset), inFormat, outText);
	} else if (coded && kind == lkDate) {
		DateFields date;
		date.fDay = CellGet<int16_t>(&inCell, kDateDayOffset);
		date.fMonth = CellGet<int16_t>(&inCell, kDateMonthOffset);
		date.fYear = CellGet<int16_t>(&inCell, kDateYearOffset);
		FormatDateWithTime(date, 0, coded, outText);
	} else if (coded && kind == lkTime) {
		FormatDurationText(sLONG8(CellGet<int32_t>(&inCell, kValueOffset)) * 1000, coded, outText);
	} else if (IsTextKind(kind)) {
		(void)LanguageValueToString(inCell, outText);
	} else {
		FormatLanguageValueForDisplay(inCell, -1, outText, 0, inContext);
	}
}

void ValueOfReference(VDBLanguageContext* inContext, VDBQzTableProxy* inDefaultTable, const VString& inReference, VString& outValue)
{
	const std::u16string_view text = inReference.View();
	const size_t semicolon = text.find(u';');
	std::u16string_view name = text.substr(0, semicolon);
	const VString format = semicolon == std::u16string_view::npos ? VString() : VString(text.data() + semicolon + 1, VIndex(text.size() - semicolon - 1));

	VQzDatabase* database = inContext->GetDatabase();
	VDBQzTableProxy* table = nullptr;
	sWORD field = 0;
	bool nameMode = false;
	if (database) {
		if (const size_t mark = name.find(u'?'); mark != std::u16string_view::npos) {
			name = name.substr(mark + 1);
			nameMode = true;
		}
		table = inDefaultTable;
		if (const size_t bracket = name.find(u'['); bracket != std::u16string_view::npos) {
			name = name.substr(bracket + 1);
			if (const size_t end = name.find(u']'); end != std::u16string_view::npos) {
				if (VDBQzTableProxy* named = FindNamedTable(database, VString(name.data(), VIndex(end))))
					table = named;
				name = name.substr(end + 1);
			}
		}
		field = table ? FindNamedField(table, VString(name.data(), VIndex(name.size()))) : 0;
	}
	if (nameMode) {
		if (field)
			GetVirtualFieldName(table, field, outValue, 0);
		else if (table)
			GetVirtualTableName(table, outValue, 0);
		return;
	}
	VRefPtr<VDataSource> source;
	if (field) {
		VRefPtr<VFieldRecordAccess> access(RetainFieldRecordAccess(inContext->GetBaseContext(), table), false);
		if (!access)
			return;
		source = VRefPtr<VDataSource>(new VDataSource_field(access.Get(), field, VDataSource::kConvert, table), false);
	} else {
		source = VRefPtr<VDataSource>(MakeVariableSource(inContext, VString(name.data(), VIndex(name.size()))), false);
	}
	StLanguageValue cell;
	if (source && source->GetValue(cell.Get()) == kDsOK)
		FormatReferenceValue(inContext, cell.Get(), format, outValue);
}

} // namespace

bool ContainsTextReference(const VString& inText)
{
	const std::u16string_view text = inText.View();
	const size_t open = text.find(kOpen);
	return open != std::u16string_view::npos && text.find(kClose, open + 1) != std::u16string_view::npos;
}

sLONG CountTextReferences(const VString& inText)
{
	const std::u16string_view text = inText.View();
	sLONG count = 0;
	for (size_t open = text.find(kOpen); open != std::u16string_view::npos; open = text.find(kOpen, open)) {
		const size_t close = text.find(kClose, open + 1);
		if (close == std::u16string_view::npos)
			break;
		++count;
		open = close + 1;
	}
	return count;
}

void StripTextReferences(VString& ioText)
{
	const std::u16string_view text = ioText.View();
	std::u16string kept;
	size_t from = 0;
	for (size_t open = text.find(kOpen); open != std::u16string_view::npos; open = text.find(kOpen, from)) {
		const size_t close = text.find(kClose, open + 1);
		if (close == std::u16string_view::npos)
			break;
		kept.append(text.substr(from, open - from));
		from = close + 1;
	}
	if (from == 0)
		return;
	kept.append(text.substr(from));
	ioText = VString(kept.data(), VIndex(kept.size()));
}

void ExpandTextReferences(VString& ioText, const std::function<void(const VString&, VString&)>& inValueOf)
{
	const sLONG limit = 5 * CountTextReferences(ioText);
	for (sLONG round = 0;; ++round) {
		const bool found = ExpandFirstReference(ioText, inValueOf);
		if (round > limit) {
			StripTextReferences(ioText);
			return;
		}
		if (!found)
			return;
	}
}

void ResolveTextReferences(VDBLanguageContext* inContext, VString& ioText, VDBQzTableProxy* inDefaultTable)
{
	// Shown texts report nothing: a format or a name that raises an error gives what it gives.
	std::optional<StLanguageContextErrorDisabler> silent;
	if (inContext && ContainsTextReference(ioText))
		silent.emplace(inContext);
	ExpandTextReferences(ioText, [&](const VString& inReference, VString& outValue) {
		if (inContext)
			ValueOfReference(inContext, inDefaultTable, inReference, outValue);
	});
}
