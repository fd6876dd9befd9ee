// The arrays of the dialogs plug-ins drive: made empty of a kind, elements set (an index from
// 0 to the size sets that element, any other appends) and read by kind, counted, deleted and
// searched, and text arrays filled from texts, resources and the structure. The dialog is the
// number in `long1`, the variable's name NUL-terminated in `name` (the Unicode route converts
// uniText2 into it), the index in `long2`.

#include "plugins/entry/InlineString.h"
#include "plugins/entry/PluginEntry.h"
#include "plugins/selectors/DialogListFillers.h"
#include "plugins/selectors/PluginDialogs.h"
#include "plugins/selectors/PluginPictures.h"

#include "forms/dialogs/DialQzRec.h"
#include "forms/dialogs/DialogVariables.h"
#include "runtime/formats/DateTimeText.h"
#include "runtime/text/MacText.h"
#include "values/LanguageArray.h"
#include "runtime/memory/MemHandles.h"
#include "values/LanguageValue.h"

#include "platform/paint/VPicture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

constexpr int32_t kVirtualNumbering = 911;

bool IsNumericArray(uBYTE inKind)
{
	return inKind == lkRealArray || inKind == lkIntegerArray || inKind == lkLongArray;
}

// The dialog's variable, read for one selector; undefined when it has none.
struct DialogCell {
	DialogCell(const DialQzRec* inRecord, const char* inName) { (void)GetDialogVariableValue(inRecord, inName, *fCell); }
	uBYTE Kind() { return fCell->fKind; }
	bool HasElement(int32_t inIndex) { return IsArrayKind(Kind()) && inIndex >= 0 && inIndex <= GetArrayCount(*fCell); }
	LanguageValue& operator*() { return *fCell; }
	StLanguageValue fCell;
};

// Element inIndex (0 to the size) of an array the kind test accepts set by inSet, or a new
// last element set by it for any other index; the array written back.
template <class Set>
void SetOrAppendElement(DialQzRec* inRecord, const char* inName, int32_t inIndex, bool (*inAccepts)(uBYTE), Set inSet)
{
	DialogCell cell(inRecord, inName);
	if (!inAccepts(cell.Kind()))
		return;
	if (!cell.HasElement(inIndex)) {
		inIndex = GetArrayCount(*cell) + 1;
		if (InsertLanguageArrayElements(*cell, inIndex, 1) != kLvOK)
			return;
	}
	if (inSet(*cell, inIndex))
		(void)AccessDialogVariableCell(inRecord, inName, *cell, true);
}

// The search's start: the index given, or 1 when it is not above 0.
int32_t SearchStart(int32_t inIndex)
{
	return inIndex > 0 ? inIndex : 1;
}

DateFields BlockDate(const ClassicParamBlock& inBlock)
{
	DateFields date;
	date.fDay = inBlock.date[0];
	date.fMonth = inBlock.date[1];
	date.fYear = inBlock.date[2];
	return date;
}

// --- Making (empty arrays of a kind)

template <void (*Make)(DialQzRec*, const char*)>
void MakeArraySelector(PluginCall& ioCall)
{
	OnDialogVariable(ioCall, [](DialQzRec* inRecord, const char* inName, ClassicParamBlock&) { Make(inRecord, inName); });
}

template <void (*Make)(DialQzRec*, const char*)>
void MakeUniArraySelector(PluginCall& ioCall)
{
	if (ioCall.fFromClassic) {
		MakeArraySelector<Make>(ioCall);
		return;
	}
	OnDialogUniVariable(ioCall, [](DialQzRec* inRecord, const char* inName, UnicodeParamBlock&) { Make(inRecord, inName); });
}

// 228: through the classic route a string array of width 80, through the Unicode one a text
// array.
void MakeDialogStringArrayForPlugin(PluginCall& ioCall)
{
	if (ioCall.fFromClassic) {
		OnDialogVariable(ioCall, [](DialQzRec* inRecord, const char* inName, ClassicParamBlock&) { MakeDialogFixedStringArray(inRecord, inName, 80); });
		return;
	}
	MakeUniArraySelector<&MakeDialogStringArray>(ioCall);
}

// --- Setting elements

void SetDialogLongElement(PluginCall& ioCall)
{
	OnDialogVariable(ioCall, [](DialQzRec* inRecord, const char* inName, ClassicParamBlock& ioBlock) {
		SetOrAppendElement(inRecord, inName, ioBlock.long2, &IsNumericArray, [&ioBlock](LanguageValue& ioArray, int32_t inAt) {
			SetNumericArrayElementFromLong(ioArray, inAt, ioBlock.long3);
			return true;
		});
	});
}

void SetDialogRealElement(PluginCall& ioCall)
{
	OnDialogVariable(ioCall, [](DialQzRec* inRecord, const char* inName, ClassicParamBlock& ioBlock) {
		SetOrAppendElement(inRecord, inName, ioBlock.long2, &IsNumericArray, [&ioBlock](LanguageValue& ioArray, int32_t inAt) {
			SetNumericArrayElementFromReal(ioArray, inAt, GetBlockReal(ioBlock));
			return true;
		});
	});
}

void SetTextElement(DialQzRec* inRecord, const char* inName, int32_t inIndex, const VString& inText)
{
	SetOrAppendElement(inRecord, inName, inIndex, &IsTextArrayKind, [&inText](LanguageValue& ioArray, int32_t inAt) { return SetTextArrayElement(ioArray, inAt, inText) == kLvOK; });
}

// 229: the text of uniText1; through the classic route of `text` (Pascal, Mac characters).
void SetDialogStringElement(PluginCall& ioCall)
{
	if (ioCall.fFromClassic) {
		OnDialogVariable(ioCall, [](DialQzRec* inRecord, const char* inName, ClassicParamBlock& ioBlock) {
			VString text;
			(void)CopyMacTextToString(ioBlock.text + 1, ioBlock.text[0], text);
			SetTextElement(inRecord, inName, ioBlock.long2, text);
		});
		return;
	}
	OnDialogUniVariable(ioCall, [](DialQzRec* inRecord, const char* inName, UnicodeParamBlock& ioBlock) { SetTextElement(inRecord, inName, ioBlock.classic.long2, GetUniText(ioBlock.uniText1)); });
}

// 332: the text of uniString; through the classic route of the Mac text handle in `handle`
// (the plug-in's; none: an empty text).
void SetDialogTextElement(PluginCall& ioCall)
{
	if (ioCall.fFromClassic) {
		OnDialogVariable(ioCall, [](DialQzRec* inRecord, const char* inName, ClassicParamBlock& ioBlock) {
			auto handle = static_cast<MemHandle>(ioBlock.handle);
			VString text;
			if (handle && GetMemHandleSize(handle) > 0)
				(void)CopyMacTextToString(*handle, GetMemHandleSize(handle), text);
			SetTextElement(inRecord, inName, ioBlock.long2, text);
		});
		return;
	}
	OnDialogUniVariable(ioCall, [](DialQzRec* inRecord, const char* inName, UnicodeParamBlock& ioBlock) {
		const QzInlineString& string = ioBlock.uniString;
		VString text;
		if (string.characters && string.length > 0)
			text = VString(reinterpret_cast<const UniChar*>(string.characters), string.length);
		SetTextElement(inRecord, inName, ioBlock.classic.long2, text);
	});
}

void SetPictureElement(DialQzRec* inRecord, const char* inName, int32_t inIndex, const VPicture& inPicture)
{
	SetOrAppendElement(inRecord, inName, inIndex, [](uBYTE inKind) { return inKind == lkPictureArray; }, [&inPicture](LanguageValue& ioArray, int32_t inAt) { return SetPictureArrayElement(ioArray, inAt, inPicture); });
}

// 246: a picture the host gave the plug-in (in `picture`); any other address sets nothing.
// Through the classic route the picture of the Mac picture handle in `handle` (the plug-in's).
void SetDialogPictureElement(PluginCall& ioCall)
{
	if (ioCall.fFromClassic) {
		OnDialogVariable(ioCall, [](DialQzRec* inRecord, const char* inName, ClassicParamBlock& ioBlock) {
			auto handle = static_cast<char**>(ioBlock.handle);
			if (!handle)
				return;
			VPicture picture;
			picture.FromMacPicHandle(handle);
			SetPictureElement(inRecord, inName, ioBlock.long2, picture);
		});
		return;
	}
	OnDialogUniVariable(ioCall, [](DialQzRec* inRecord, const char* inName, UnicodeParamBlock& ioBlock) {
		const VPicture* picture = FindPluginPicture(ioBlock.picture);
		if (!picture)
			return;
		SetPictureElement(inRecord, inName, ioBlock.classic.long2, *picture);
	});
}

void SetDialogBooleanElement(PluginCall& ioCall)
{
	OnDialogVariable(ioCall, [](DialQzRec* inRecord, const char* inName, ClassicParamBlock& ioBlock) { SetDialogBooleanArrayElement(inRecord, inName, ioBlock.long2, ioBlock.byte3 != 0); });
}

void SetDialogDateElement(PluginCall& ioCall)
{
	OnDialogVariable(ioCall, [](DialQzRec* inRecord, const char* inName, ClassicParamBlock& ioBlock) { SetDialogDateArrayElement(inRecord, inName, ioBlock.long2, BlockDate(ioBlock)); });
}

// --- Reading elements (0 or empty for a bad index or another kind)

// 217: into the real.
void GetDialogRealElement(PluginCall& ioCall)
{
	OnDialogVariable(ioCall, [](DialQzRec* inRecord, const char* inName, ClassicParamBlock& ioBlock) {
		DialogCell cell(inRecord, inName);
		SetBlockReal(ioBlock, IsNumericArray(cell.Kind()) && cell.HasElement(ioBlock.long2) ? GetNumericArrayElementAsReal(*cell, ioBlock.long2) : 0);
	});
}

// 219: into `long3`, reals cut toward zero.
void GetDialogLongElement(PluginCall& ioCall)
{
	OnDialogVariable(ioCall, [](DialQzRec* inRecord, const char* inName, ClassicParamBlock& ioBlock) {
		DialogCell cell(inRecord, inName);
		ioBlock.long3 = IsNumericArray(cell.Kind()) && cell.HasElement(ioBlock.long2) ? GetNumericArrayElementAsLong(*cell, ioBlock.long2) : 0;
	});
}

// 594: `long3` 1 when the element's bit is set.
void GetDialogBooleanElement(PluginCall& ioCall)
{
	OnDialogVariable(ioCall, [](DialQzRec* inRecord, const char* inName, ClassicParamBlock& ioBlock) {
		DialogCell cell(inRecord, inName);
		ioBlock.long3 = GetBooleanArrayElement(*cell, ioBlock.long2) ? 1 : 0;
	});
}

VString TextElement(DialQzRec* inRecord, const char* inName, int32_t inIndex)
{
	DialogCell cell(inRecord, inName);
	VString text;
	if (!IsTextArrayKind(cell.Kind()) || !cell.HasElement(inIndex) || GetTextArrayElement(*cell, inIndex, text) != kLvOK)
		text.Clear();
	return text;
}

// 218: the text element into `text` (Pascal, Mac characters) or, through the Unicode route,
// uniText1.
void GetDialogTextElement(PluginCall& ioCall)
{
	if (ioCall.fFromClassic) {
		OnDialogVariable(ioCall, [](DialQzRec* inRecord, const char* inName, ClassicParamBlock& ioBlock) { CopyStringToPascal(TextElement(inRecord, inName, ioBlock.long2), ioBlock.text, sizeof ioBlock.text); });
		return;
	}
	OnDialogUniVariable(ioCall, [](DialQzRec* inRecord, const char* inName, UnicodeParamBlock& ioBlock) { SetUniText(TextElement(inRecord, inName, ioBlock.classic.long2), ioBlock.uniText1); });
}

// 333: the text element into the plug-in's handle in `handle` (Mac characters; emptied for a
// bad index or another kind) or, through the Unicode route, as a new uniString.
void GetDialogTextElementHandle(PluginCall& ioCall)
{
	if (ioCall.fFromClassic) {
		OnDialogVariable(ioCall, [](DialQzRec* inRecord, const char* inName, ClassicParamBlock& ioBlock) {
			auto handle = static_cast<MemHandle>(ioBlock.handle);
			if (!handle)
				return;
			MemHandle text = nullptr;
			const int32_t size = NewMacTextHandleFromString(TextElement(inRecord, inName, ioBlock.long2), &text) == 0 && text ? GetMemHandleSize(text) : 0;
			if (SetMemHandleSize(handle, size) == 0 && size > 0)
				std::memcpy(*handle, *text, size_t(size));
			else if (size > 0)
				ioBlock.error = -108;
			if (text)
				DisposeMemHandle(text);
		});
		return;
	}
	OnDialogUniVariable(ioCall, [](DialQzRec* inRecord, const char* inName, UnicodeParamBlock& ioBlock) {
		if (!FillInlineString(ioBlock.uniString, TextElement(inRecord, inName, ioBlock.classic.long2)))
			ioBlock.classic.error = -108;
	});
}

// 242: into `long2`; 0 for a variable that is no array.
void GetDialogArraySize(PluginCall& ioCall)
{
	OnDialogVariable(ioCall, [](DialQzRec* inRecord, const char* inName, ClassicParamBlock& ioBlock) { ioBlock.long2 = CountDialogArrayElements(inRecord, inName); });
}

// 243: `long3` (16 bits) elements from element `long2`.
void DeleteDialogArrayElementsForPlugin(PluginCall& ioCall)
{
	OnDialogVariable(ioCall, [](DialQzRec* inRecord, const char* inName, ClassicParamBlock& ioBlock) { DeleteDialogArrayElements(inRecord, inName, ioBlock.long2, int16_t(ioBlock.long3)); });
}

// 398: the first element equal to `long5` from the start `long2`, into `long2` (-1 for none).
void FindDialogLongElement(PluginCall& ioCall)
{
	OnDialogVariable(ioCall, [](DialQzRec* inRecord, const char* inName, ClassicParamBlock& ioBlock) {
		DialogCell cell(inRecord, inName);
		ioBlock.long2 = IsNumericArray(cell.Kind()) ? FindInNumericArrayReal(*cell, ioBlock.long5, SearchStart(ioBlock.long2)) : -1;
	});
}

// 399: the same for the real; an array of integers compares it cut to an integer.
void FindDialogRealElement(PluginCall& ioCall)
{
	OnDialogVariable(ioCall, [](DialQzRec* inRecord, const char* inName, ClassicParamBlock& ioBlock) {
		DialogCell cell(inRecord, inName);
		const double value = cell.Kind() == lkRealArray ? GetBlockReal(ioBlock) : std::trunc(GetBlockReal(ioBlock));
		ioBlock.long2 = IsNumericArray(cell.Kind()) ? FindInNumericArrayReal(*cell, value, SearchStart(ioBlock.long2)) : -1;
	});
}

int32_t FindTextElement(DialQzRec* inRecord, const char* inName, const VString& inText, int32_t inStart)
{
	DialogCell cell(inRecord, inName);
	return IsTextArrayKind(cell.Kind()) ? FindTextInArray(*cell, inText, SearchStart(inStart), inRecord->GetLanguageContext()) : -1;
}

// 516: the text of `text` (Pascal, Mac characters) or, through the Unicode route, uniText1,
// compared as the dialog's language compares texts.
void FindDialogTextElement(PluginCall& ioCall)
{
	if (ioCall.fFromClassic) {
		OnDialogVariable(ioCall, [](DialQzRec* inRecord, const char* inName, ClassicParamBlock& ioBlock) {
			VString text;
			(void)CopyMacTextToString(ioBlock.text + 1, ioBlock.text[0], text);
			ioBlock.long2 = FindTextElement(inRecord, inName, text, ioBlock.long2);
		});
		return;
	}
	OnDialogUniVariable(ioCall, [](DialQzRec* inRecord, const char* inName, UnicodeParamBlock& ioBlock) { ioBlock.classic.long2 = FindTextElement(inRecord, inName, GetUniText(ioBlock.uniText1), ioBlock.classic.long2); });
}

// 231: the variable as a date.
void GetDialogDate(PluginCall& ioCall)
{
	OnDialogVariable(ioCall, [](DialQzRec* inRecord, const char* inName, ClassicParamBlock& ioBlock) {
		DateFields date;
		GetDialogVariableDateFields(inRecord, inName, date);
		ioBlock.date[0] = date.fDay;
		ioBlock.date[1] = date.fMonth;
		ioBlock.date[2] = date.fYear;
	});
}

// --- Filling text arrays

// 241: the text of the handle in `handle`, split by mode `long2`.
void FillDialogArrayFromText(PluginCall& ioCall)
{
	OnDialogVariable(ioCall, [](DialQzRec* inRecord, const char* inName, ClassicParamBlock& ioBlock) { FillArrayWithTextLines(inRecord, inName, static_cast<MemHandle>(ioBlock.handle), ioBlock.long2); });
}

// 223: the strings of resource `long3` of type `long2`: 'STR#', 'TXT#', and for 'MENU' the
// items of that menu (the emulation's, else the program's menu resource); any other type
// leaves the variable.
void FillDialogArrayFromResource(PluginCall& ioCall)
{
	OnDialogVariable(ioCall, [](DialQzRec* inRecord, const char* inName, ClassicParamBlock& ioBlock) {
		const auto type = uint32_t(ioBlock.long2);
		if (type == MakeOsType("TXT#"))
			FillArrayWithTextResource(inRecord, inName, ioBlock.long3);
		else if (type == MakeOsType("MENU"))
			FillArrayWithMenuItems(inRecord, inName, ioBlock.long3);
		else if (type == MakeOsType("STR#"))
			FillDialogArrayFromStringList(inRecord, inName, ioBlock.long3, false);
	});
}

// 224: the tables, by their virtual names when `long4` is 911.
void FillDialogArrayWithTables(PluginCall& ioCall)
{
	OnDialogVariable(ioCall, [](DialQzRec* inRecord, const char* inName, ClassicParamBlock& ioBlock) { FillArrayWithTableNames(inRecord, inName, ioBlock.long4 == kVirtualNumbering); });
}

// 225: the fields of table C+0 (virtual under 911 in `long4`); `long2` holds up to four field
// type codes to leave out, the first in its low byte, a 0 ending them (the 64-bit block has no
// room for the address of a type string there).
void FillDialogArrayWithFields(PluginCall& ioCall)
{
	OnDialogVariable(ioCall, [](DialQzRec* inRecord, const char* inName, ClassicParamBlock& ioBlock) {
		std::string excluded;
		for (int shift = 0; shift < 32; shift += 8) {
			const auto type = char(uint32_t(ioBlock.long2) >> shift);
			if (type == 0)
				break;
			excluded += type;
		}
		FillArrayWithFieldNames(inRecord, inName, ioBlock.tableNumber, ioBlock.long4 == kVirtualNumbering, excluded);
	});
}

// 247: a picture array of the database's library pictures whose 16-bit numbers the handle in
// `handle` holds, `long2` of them (no more than the handle holds); a number the library lacks
// is passed over.
void FillDialogPictureArrayFromNumbers(PluginCall& ioCall)
{
	OnDialogVariable(ioCall, [](DialQzRec* inRecord, const char* inName, ClassicParamBlock& ioBlock) {
		auto numbers = static_cast<MemHandle>(ioBlock.handle);
		const int32_t held = GetMemHandleSize(numbers) / int32_t(sizeof(uWORD));
		const int32_t count = std::clamp<int32_t>(ioBlock.long2, 0, held);
		std::vector<uWORD> copy(static_cast<size_t>(count));
		if (count > 0)
			std::memcpy(copy.data(), *numbers, copy.size() * sizeof(uWORD));
		FillDialogPictureArray(inRecord, inName, count, copy.data());
	});
}

constexpr SelectorHandlerRow kDialogArraySelectors[] = {
	{ 217, &GetDialogRealElement },
	{ 218, &GetDialogTextElement },
	{ 219, &GetDialogLongElement },
	{ 223, &FillDialogArrayFromResource },
	{ 224, &FillDialogArrayWithTables },
	{ 225, &FillDialogArrayWithFields },
	{ 228, &MakeDialogStringArrayForPlugin },
	{ 229, &SetDialogStringElement },
	{ 231, &GetDialogDate },
	{ 239, &MakeArraySelector<&MakeDialogLongArray> },
	{ 240, &SetDialogLongElement },
	{ 241, &FillDialogArrayFromText },
	{ 242, &GetDialogArraySize },
	{ 243, &DeleteDialogArrayElementsForPlugin },
	{ 245, &MakeArraySelector<&MakeDialogPictureArray> },
	{ 246, &SetDialogPictureElement },
	{ 327, &MakeArraySelector<&MakeDialogRealArray> },
	{ 328, &SetDialogRealElement },
	{ 331, &MakeUniArraySelector<&MakeDialogTextArray> },
	{ 332, &SetDialogTextElement },
	{ 333, &GetDialogTextElementHandle },
	{ 398, &FindDialogLongElement },
	{ 399, &FindDialogRealElement },
	{ 516, &FindDialogTextElement },
	{ 587, &MakeArraySelector<&MakeDialogDateArray> },
	{ 588, &SetDialogDateElement },
	{ 589, &MakeArraySelector<&MakeDialogBooleanArray> },
	{ 590, &SetDialogBooleanElement },
	{ 594, &GetDialogBooleanElement },
	// Pictures of the library by number
	{ 247, &FillDialogPictureArrayFromNumbers },
};

const StSelectorFamily sDialogArrayFamily(kDialogArraySelectors);

} // namespace
