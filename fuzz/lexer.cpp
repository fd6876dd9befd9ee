// Method text from untrusted bytes through the tokenizer and back through the renderer:
// never a crash or a sanitizer report. The first byte picks object notation and the
// text's encoding (UTF-8 or raw UTF-16, so hidden runs and lone surrogates come too).
#include "language/parser/CParser.h"
#include "language/parser/VListCodeDatabase.h"
#include "language/parser/VListLanguageCatalog.h"
#include "values/tokens/VQzTokens.h"
#include "platform/base/VErrorContext.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

struct Names {
	Names()
	{
		catalog.SetCommand(16, "L <== text_length : 3 : a");
		catalog.SetCommand(41, "alert_show : 29 : a ; a'");
		catalog.SetCommand(948, "sql_block_begin : 64");
		catalog.SetCommand(949, "sql_block_end : 64");
		database.AddTable(1, "T");
		database.AddField(1, 1, "F");
		database.AddField(1, 2, "S", 2);
		database.AddField(2, 1, "G");
		database.AddMethod("M");
		database.AddPluginCommand(1, 1, "P");
		SetProgramLanguageCatalog(&catalog);
		SetHostCodeDatabase(&database);
	}
	VListLanguageCatalog catalog;
	VListCodeDatabase database;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	static Names names;
	if (size == 0 || size > 64 * 1024)
		return 0;
	ulmo::StErrorContextInstaller errors(false);
	names.database.SetAcceptsDotSyntax(data[0] & 1);
	ulmo::VString text;
	if (data[0] & 2) {
		std::u16string units((size - 1) / 2, u'\0');
		std::memcpy(units.data(), data + 1, units.size() * 2);
		text = ulmo::VString(std::u16string_view(units));
	} else {
		text.FromUTF8(reinterpret_cast<const char*>(data) + 1, size - 1);
	}
	CParser parser(false, nullptr, false);
	parser.Parse(1, text);
	ulmo::VString rendered;
	parser.RenderTokens(rendered, true, true);
	VQzTokens* tokens = TokenizeText(text, 1);
	if (tokens) {
		tokens->GetText(1, rendered);
		if (VQzTokens* again = TokenizeText(rendered, 1))
			again->Release();
		tokens->Release();
	}
	return 0;
}
