// JSON text of values and back, and the class of a value.

#include "language/commands/ObjectCommands.h"

#include "language/datasources/VDataSource.h"
#include "language/commands/CommandBodies.h"
#include "language/context/VDBLanguageContext.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "values/LanguageValue.h"
#include "values/LanguageValueJSON.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONObject.h"
#include "runtime/errors/LanguageErrors.h"

using namespace ulmo;

namespace {

constexpr uint8_t kStarMarker = 3;

bool IsNamedValueKind(int32_t inKind)
{
	switch (inKind) {
		case lkPascalText:
		case lkReal:
		case lkTextHandle:
		case lkLegacyPicture:
		case lkDate:
		case lkUndefined:
		case lkBoolean:
		case lkInteger:
		case lkLongInteger:
		case lkPicture:
		case lkTime:
		case lkTwoDimArray:
		case lkRealArray:
		case lkIntegerArray:
		case lkLongArray:
		case lkDateArray:
		case lkTextArray:
		case lkPictureArray:
		case lkPointerRecordArray:
		case lkFixedTextArray:
		case lkBooleanArray:
		case lkPointerRecord:
		case lkFixedPascalText:
		case lkInt64:
		case lkInt64Array:
		case lkBlob:
		case lkBlobArray:
		case lkTimeArray:
		case lkUnicodeText:
		case lkUnicodeTextArray:
		case lkReservedReal:
		case lkObject:
		case lkObjectArray:
		case lkPointer:
		case lkPointerArray:
		case lkCollection:
		case lkNull: return true;
		default: return false;
	}
}

bool IsStarParam(CommandCallBlock& ioBlock, int32_t inNumber)
{
	uint8_t code = 0;
	return GetParamMarker(ioBlock, inNumber, &code) && code == kStarMarker;
}

// 1, or 2 when the database lets dates travel as JSON dates; read on the host context.
int32_t DateMode(CommandCallBlock& ioBlock)
{
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	if (!context)
		return 1;
	VDBLanguageContext* host = context->GetHost();
	return (host ? host : context)->GetDateConversionMode();
}

// How dates are written follows the context (VJSONWriterQz); the star asks for the layout.
sLONG WriterFlags(bool inFormatted)
{
	return JSON_WRITER_STANDARD | (inFormatted ? JSON_WRITER_INDENT : 0);
}

sLONG ImporterFlags(CommandCallBlock& ioBlock)
{
	sLONG flags = JSON_IMPORT_SKIP_BOM | JSON_IMPORT_ALLOW_COMMENTS;
	if (DateMode(ioBlock) == 2)
		flags |= JSON_IMPORT_DATES;
	return flags;
}

VString WriteValue(CommandCallBlock& ioBlock, const LanguageValue& inCell)
{
	VJSONWriterQz writer(GetCommandContext(ioBlock), WriterFlags(IsStarParam(ioBlock, 2)));
	VString text;
	if (writer.StringifyValue(inCell, text) != VE_OK)
		text.Clear();
	return text;
}

void JSONTextFromValue(CommandCallBlock& ioBlock)
{
	StParamValue value(ioBlock, 1);
	SetResultString(ioBlock, WriteValue(ioBlock, value.Get()));
}

void JSONTextFromArray(CommandCallBlock& ioBlock)
{
	VString text;
	if (VDataSource* source = GetParamDataSource(ioBlock, 1, true)) {
		StLanguageValue cell;
		int32_t result = source->GetValue(cell.Get());
		source->Release();
		if (ReportDataSourceError(ioBlock.frame, result, 12))
			text = WriteValue(ioBlock, cell.Get());
	}
	if (text.IsEmpty())
		text = VString("[]");
	else if (text.View().front() != u'[') {
		VString wrapped("[");
		wrapped.AppendString(text);
		wrapped.AppendCString("]");
		text = wrapped;
	}
	SetResultString(ioBlock, text);
}

void JSONTextToValue(CommandCallBlock& ioBlock)
{
	VString text;
	GetParamString(ioBlock, 1, text);
	int32_t kind = 12;
	GetOptionalParamLong(ioBlock, 2, kind);
	if (HasPendingLanguageError(ioBlock))
		return;
	// 12 keeps the JSON value's own kind; any other number must name a kind, never be cut
	// to its low byte.
	if (kind != 12 && !IsNamedValueKind(kind)) {
		RaiseCommandError(kErrorOutOfRange, ioBlock);
		return;
	}
	bool paths = ioBlock.count >= 3 && IsStarParam(ioBlock, 3);
	sLONG flags = ImporterFlags(ioBlock) | (paths ? JSON_IMPORT_TRACK_PATHS : 0);
	VJSONImporter importer(text, flags);
	VJSONValue value;
	VError parsed = importer.Parse(value);
	if (parsed == VE_OK && paths && (kind == lkObject || kind == 12) && value.IsObject())
		value.GetObject()->SetProperty(VJSONImporter::sNameOfThePropertyWithPathsAndLines, importer.GetPathsLines());
	SetResultJSON(ioBlock, value, uBYTE(kind));
}

void JSONTextToArray(CommandCallBlock& ioBlock)
{
	VString text;
	GetParamString(ioBlock, 1, text);
	VDataSource* source = GetParamArraySource(ioBlock, 2);
	if (!source)
		return;
	VJSONValue value;
	VError parsed = VJSONImporter::ParseString(text, value, ImporterFlags(ioBlock));
	(void)parsed; // the array source reports a value that is no array
	ReportDataSourceError(ioBlock.frame, source->SetJSONValue(value, 12), lkTwoDimArray);
	source->Release();
}

void ValueIsOfClass(CommandCallBlock& ioBlock)
{
	StParamValue value(ioBlock, 1);
	VString name;
	GetParamString(ioBlock, 2, name);
	SetResultBoolean(ioBlock, IsValueOfClass(value.Get(), name));
}

void ValueClassName(CommandCallBlock& ioBlock)
{
	StParamValue value(ioBlock, 1);
	SetResultString(ioBlock, GetValueClassName(value.Get()));
}

} // namespace

VDataSource* GetParamArraySource(CommandCallBlock& ioBlock, int32_t inNumber)
{
	VDataSource* source = GetParamDataSource(ioBlock, inNumber, false);
	if (source && IsArrayKind(source->GetKind(nullptr)))
		return source;
	if (source)
		source->Release();
	ReportDataSourceError(ioBlock.frame, -2, lkTwoDimArray);
	return nullptr;
}

VString GetValueClassName(const LanguageValue& inCell)
{
	switch (inCell.fKind) {
		case lkPascalText:
		case lkTextHandle:
		case lkFixedPascalText:
		case lkUnicodeText:
			return VString("String");
		case lkReal:
		case lkInteger:
		case lkLongInteger:
		case lkInt64:
		case 27:
		case 28:
		case lkReservedReal:
			return VString("Number");
		case lkLegacyPicture:
			return VString("Graph");
		case lkDate:
			return VString("Date");
		case lkUndefined:
			return VString("None");
		case lkBoolean:
			return VString("Boolean");
		case 7:
			return VString("SubTable");
		case lkPicture:
			return VString("Picture");
		case lkTime:
			return VString("Time");
		case 12:
			return VString("Variant");
		case lkPointerRecord:
		case lkPointer:
			return VString("Pointer");
		case lkBlob:
			return VString("Blob");
		case lkObject: {
			auto* object = static_cast<VJSONObject*>(GetCellReference(inCell));
			return object ? object->getClassName() : VString("Object");
		}
		case lkCollection: {
			auto* array = static_cast<VJSONArray*>(GetCellReference(inCell));
			return array ? array->getClassName() : VString("Collection");
		}
		default:
			return inCell.fKind == 36 || inCell.fKind == 37 || inCell.fKind >= 43 ? VString("unknown") : VString("Array");
	}
}

bool IsValueOfClass(const LanguageValue& inCell, const VString& inName)
{
	if (inCell.fKind == lkObject)
		if (auto* object = static_cast<VJSONObject*>(GetCellReference(inCell)))
			return object->TypeOf(inName);
	if (inCell.fKind == lkCollection)
		if (auto* array = static_cast<VJSONArray*>(GetCellReference(inCell)))
			return array->TypeOf(inName);
	return GetValueClassName(inCell) == inName;
}

const CommandRow kJSONRows[] = {
	{ 1217, &JSONTextFromValue, kCommandPreemptive | kCommandChangesNothing },
	{ 1228, &JSONTextFromArray, kCommandPreemptive },
	{ 1218, &JSONTextToValue, kCommandPreemptive | kCommandChangesNothing },
	{ 1219, &JSONTextToArray, kCommandPreemptive },
	{ 1545, &ValueIsOfClass, kCommandPreemptive },
	{ 1546, &ValueClassName, kCommandPreemptive },
};

QZ_REGISTER_COMMAND_ROWS(JSONCommands, kJSONRows);
