// The clipboard's text and data kinds in a headless run, where the scrap stays in the process:
// a text comes back whole; a kind given again starts a new item (the others go); an empty BLOB
// changes nothing and leaves OK 0; a missing kind reads as -102 and an empty BLOB with OK 0.

#include "MethodRun.h"

namespace {

TEST(ClipboardCommandsTest, TextAndDataKinds)
{
	qztest::RunMethodCases({
		{ "a text comes back, then nothing once cleared",
			"clipboard_text_set(\"héllo\")\n$set:=OK\n$t:=clipboard_text_get\nclipboard_clear\n$e:=clipboard_text_get\n$after:=OK",
			{ "$set=1", "$t=héllo", "$e=", "$after=0" } },
		{ "a kind given again leaves only its last data",
			"variable_declare_blob($b;$r)\nblob_write_text(\"one\";$b;3)\nclipboard_data_append(\"A\";$b)\n$b:=$r\nblob_write_text(\"four\";$b;3)\nclipboard_data_append(\"B\";$b)\n$bFirst:=clipboard_data_size(\"B\")\n$b:=$r\nblob_write_text(\"three\";$b;3)\nclipboard_data_append(\"A\";$b)\n$a:=clipboard_data_size(\"A\")\n$bLater:=clipboard_data_size(\"B\")\nclipboard_data_get(\"A\";$r)\n$got:=OK\n$text:=blob_read_text($r;3)",
			{ "$bFirst=4", "$a=5", "$bLater=-102", "$got=1", "$text=three" } },
		{ "an empty BLOB changes nothing",
			"variable_declare_blob($b;$e)\nblob_write_text(\"kept\";$b;3)\nclipboard_data_append(\"K\";$b)\nclipboard_data_append(\"K\";$e)\n$ok:=OK\n$k:=clipboard_data_size(\"K\")",
			{ "$ok=0", "$k=4" } },
		{ "a missing kind: -102, an empty BLOB and OK 0",
			"variable_declare_blob($r)\nblob_write_text(\"old\";$r;3)\nclipboard_clear\n$s:=clipboard_data_size(\"Z\")\nclipboard_data_get(\"Z\";$r)\n$ok:=OK\n$n:=blob_size_get($r)",
			{ "$s=-102", "$ok=0", "$n=0" } },
		{ "a text replaces every kind", "variable_declare_blob($b)\nblob_write_text(\"d\";$b;3)\nclipboard_data_append(\"D\";$b)\nclipboard_text_set(\"t\")\n$d:=clipboard_data_size(\"D\")", { "$d=-102" } },
	});
}

} // namespace
