// Any line and cursor given to the syntax tips: never a crash, the word before the cursor is
// text of the line that ends at the cursor (a cursor past the end taken as the end), and the
// tips come sorted, one per insert text, at most three from each source without the all flag.
#include "design/language/CatalogueQueries.h"
#include "design/language/SyntaxTips.h"
#include "language/parser/VListCodeDatabase.h"
#include "language/registry/LanguageCatalog.h"
#include "platform/base/VErrorContext.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

using namespace ulmo;

namespace {

struct Names {
	Names()
	{
		std::string grammar = "T <== text_upper : 1 : T\rT <== text_lower : 1 : T\rL <== text_length : 1 : T\rElse : 1\r";
		for (int32_t n = 5; n < kSQLBlockEndCommand; ++n)
			grammar += "\r";
		grammar += "sql_end : 2\r";
		(void)fCatalog.LoadGrammarText(VString(grammar.c_str()), nullptr);
		(void)fCatalog.SetKeywords(VLegacyLanguage::GetEnglishKeywords());
		int16_t table = 0;
		for (const char* name : { "Customers", "Customer Types", "Invoices", "T1", "T2", "T3", "T4" })
			fDatabase.AddTable(++table, VString(name));
		fDatabase.AddField(1, 1, VString("Name"));
		fDatabase.AddField(1, 2, VString("Number"));
		fDatabase.AddField(2, 1, VString("Name"));
	}
	VLegacyLanguage fCatalog;
	VListCodeDatabase fDatabase;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size < 2 || size > (1 << 12))
		return 0;
	StErrorContextInstaller errors(false);
	static Names sNames;
	const sLONG column = sLONG(int8_t(data[0])) * 4;
	const bool all = (data[1] & 1) != 0;
	const bool sql = (data[1] & 2) != 0;
	const VString line(std::string(reinterpret_cast<const char*>(data + 2), size - 2));
	const VString word = GetWordBeforeCursor(line, column);
	const size_t end = column < 0 ? 0 : std::min(size_t(column), size_t(line.GetLength()));
	if (size_t(word.GetLength()) > end || line.View().substr(end - size_t(word.GetLength()), size_t(word.GetLength())) != word.View())
		__builtin_trap();
	bool valueExpected = true;
	const VString beforeCursor(line.View().substr(0, end));
	const CTipInfoArray tips = GetTipsForLine(sNames.fCatalog, &sNames.fDatabase, word, beforeCursor, 1, valueExpected, sql, all);
	// A value is expected only inside a line of three characters or more; there the argument's
	// choices are all offered.
	if ((valueExpected && beforeCursor.GetLength() < 3) || (!valueExpected && !all && tips.size() > 3 * 4))
		__builtin_trap();
	for (size_t n = 1; n < tips.size(); ++n)
		if (tips[n].GetInsertText() == tips[n - 1].GetInsertText() || tips[n].GetInsertText().CompareToString(tips[n - 1].GetInsertText(), true) == CR_SMALLER)
			__builtin_trap();
	return 0;
}
