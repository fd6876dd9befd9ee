// The web server commands that need no running server, through qzlang run: TLS
// Diffie-Hellman parameters made into a BLOB and checked (1555, 1556), the web processes
// listed (1396) and the page cache's list (658) with neither.

#include "language/commands/MethodRun.h"

#include <gtest/gtest.h>

namespace {

TEST(WebServerCommands, DiffieHellmanParameters)
{
	qztest::RunMethodCases({
		{ "made, then checked",
			"blob_size_set($b;0)\n$ok:=_Qz GENERATE DHPARAMS($b;512)\n$valid:=_Qz VERIFY DHPARAMS($b)\n$text:=blob_read_text($b;3)\n$pem:=(text_find(\"BEGIN DH PARAMETERS\";$text)>0)",
			{ "$ok=True", "$valid=True", "$pem=True" } },
		{ "a size the library refuses throws the HTTP layer's error and writes nothing",
			"blob_size_set($b;0)\n$ok:=_Qz GENERATE DHPARAMS($b;16;2)\n$size:=blob_size_get($b)",
			{ "$size=0", "<>err=-1" }, { "$ok=True" } },
		{ "bytes that are no parameters, and no bytes",
			"blob_write_text(\"-----BEGIN DH PARAMETERS-----\";$b)\n$valid:=_Qz VERIFY DHPARAMS($b)\nblob_size_set($e;0)\n$empty:=_Qz VERIFY DHPARAMS($e)",
			{ "$valid=False", "$empty=False" } },
	});
}

TEST(WebServerCommands, ListsWithoutServer)
{
	qztest::RunMethodCases({
		{ "no web process",
			"array_declare_long($tasks;2)\narray_declare_text($ids;2)\narray_declare_text($ends;2)\nWEB GET PROCESSES LIST($tasks;$ids;$ends)\n$n:=array_size($tasks)\n$m:=array_size($ends)",
			{ "$n=0", "$m=0" } },
		{ "arrays of another kind",
			"array_declare_text($tasks;0)\narray_declare_text($ids;0)\narray_declare_text($ends;0)\nWEB GET PROCESSES LIST($tasks;$ids;$ends)",
			{ "<>err=73" } },
		{ "an empty page cache",
			"array_declare_text($urls;3)\narray_declare_long($hits;3)\n$total:=-1\nweb_cache_pages_list($urls;$hits;$total)\n$n:=array_size($urls)\n$h:=array_size($hits)",
			{ "$n=0", "$h=0", "$total=0" } },
	});
}

} // namespace
