/*
 * Turns the default text of an entry object into a value and stores it in a data source. The first
 * code in the text is replaced by its formatted value, and the resulting text is then parsed
 * according to the source's kind. A code therefore works alone or inside longer text, and its own
 * kind counts only when the source has none.
 */
#include "language/context/DefaultValueText.h"

#include "database/access/VDBBaseContext.h"
#include "database/access/VDBTableContext.h"
#include "language/datasources/VDataSource.h"
#include "platform/base/VTime.h"
#include "runtime/formats/DateTimeText.h"
#include "runtime/formats/NumberText.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "values/LanguageValue.h"

using namespace ulmo;

namespace {

// The list and item of the word for true, as values show it.
constexpr sLONG kValueTextsList = 50;
constexpr sLONG kTrueItem = 7;

// Today's date or the time of day, local.
void GetNow(DateFields& outDate, sLONG& outSeconds)
{
	VTime now;
	now.FromSystemTime();
	sWORD year, month, day, hour, minute, second, millisecond;
	now.GetLocalTime(year, month, day, hour, minute, second, millisecond);
	outDate.fYear = year;
	outDate.fMonth = month;
	outDate.fDay = day;
	// Seconds since midnight: 14:30:05 gives 50400 + 1800 + 5 = 52205.
	outSeconds = sLONG(hour) * 3600 + sLONG(minute) * 60 + sLONG(second);
}

// The code's value in place of "#" and its letter, and the kind it stands for; text without a code.
uBYTE ReplaceDefaultCode(VString& ioText, VDBQzTableProxy* inTable, VDBBaseContext* inDatabaseContext)
{
	const std::u16string_view text = ioText.View();
	// Only the first "#" is examined. If it ends the text or an unknown letter follows, the text
	// stays as it is, even when a valid code comes later: "#1 #D" is not changed.
	const size_t mark = text.find(u'#');
	if (mark == std::u16string_view::npos || mark + 1 >= text.size())
		return lkTextHandle;
	DateFields date;
	sLONG seconds = 0;
	VString value;
	uBYTE kind;
	switch (text[mark + 1]) {
	case u'D':
	case u'd':
		GetNow(date, seconds);
		FormatDateWithTime(date, 0, 4, value);
		kind = lkDate;
		break;
	case u'H':
	case u'h':
		GetNow(date, seconds);
		FormatDurationText(sLONG8(seconds) * 1000, 1, value);
		kind = lkTime;
		break;
	case u'N':
	case u'n': {
		// Without a database context or a table the number is 0.
		VRefPtr<VDBTableContext> table(inDatabaseContext && inTable ? inDatabaseContext->RetainTableContext(inTable) : nullptr, false);
		value.FromLong(table ? table->GetNextSequenceNumber() : 0);
		kind = lkLongInteger;
		break;
	}
	default:
		return lkTextHandle;
	}
	// The result is built apart because text is a view into ioText, which must not change before
	// the last piece is copied. With 42 as next number, "INV-#N-A" becomes "INV-42-A".
	std::u16string replaced(text.substr(0, mark));
	replaced.append(value.View());
	replaced.append(text.substr(mark + 2));
	ioText = VString(replaced.data(), VIndex(replaced.size()));
	return kind;
}

} // namespace

void ApplyDefaultValueText(const VString& inText, VDataSource* ioSource, VDBQzTableProxy* inTable, VDBBaseContext* inDatabaseContext)
{
	if (!ioSource)
		return;
	VString text = inText;
	const uBYTE guessed = ReplaceDefaultCode(text, inTable, inDatabaseContext);
	uBYTE kind = ioSource->GetKind(nullptr);
	if (kind == lkUndefined)
		kind = guessed;
	// The two integer kinds are tested before the general numeric test, so that they are stored as
	// whole numbers: a parsed 12.7 goes in as 12.
	if (IsTextKind(kind)) {
		(void)ioSource->SetString(text);
	} else if (kind == lkLongInteger || kind == lkInteger) {
		(void)ioSource->SetLong(sLONG(ParseRealText(text)));
	} else if (IsNumericKind(kind)) {
		(void)ioSource->SetReal(ParseRealText(text));
	} else if (kind == lkDate) {
		DateFields date;
		ParseDateText(text, date);
		(void)ioSource->SetDateFields(date);
	} else if (kind == lkTime) {
		sLONG seconds = 0;
		(void)ParseTimeText(text, seconds);
		(void)ioSource->SetTime(seconds);
	} else if (kind == lkBoolean) {
		// The word stays empty without a localization manager. The emptiness test then stores
		// false, where an empty default text would otherwise equal the empty word and store true.
		VString word;
		if (VQzLocalizationManager* texts = GetApplicationLocalizationManager())
			(void)texts->GetListString(kValueTextsList, kTrueItem, word);
		(void)ioSource->SetBoolean(!word.IsEmpty() && text.EqualToString(word));
	}
}
