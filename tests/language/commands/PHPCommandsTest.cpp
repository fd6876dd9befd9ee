// The PHP commands as methods call them, against Debian's php-cgi started by the pool on its
// default loopback port: arguments sent as JSON, results stored by the variable's kind, the
// options for one call or for all, and the full answer with PHP's errors. $1 is the folder of
// the test's scripts.

#include "language/commands/MethodRun.h"
#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

bool HasLine(const std::string& inOutput, const std::string& inLine) { return ("\n" + inOutput + "\n").find("\n" + inLine + "\n") != std::string::npos; }

class PHPCommandsTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		qztest::WriteFile(fFolder.GetPath() / "hello.php", "<?php echo 'hello';\n");
		qztest::WriteFile(fFolder.GetPath() / "args.php", "<?php\nfunction qz_args() { return json_encode(func_get_args()); }\n");
		qztest::WriteFile(fFolder.GetPath() / "log.php", "<?php error_log('logged'); echo 'body';\n");
	}
	std::string Run(const std::string& inMethod) { return qztest::RunMethod(inMethod, { fFolder.GetPath().string() + "/" }); }

	qztest::TempFolder fFolder{ "qz-php-commands" };
};

TEST_F(PHPCommandsTest, SendsArgumentsAsJSONAndStoresResultsByKind)
{
	std::string output = Run(
		"array_declare_text($arr;2)\n$arr{1}:=\"a\"\n$arr{2}:=\"b\"\n"
		"$ok:=php_script_run($1+\"args.php\";\"qz_args\";$json;1.5;\"t\";->$arr)\n"
		"$okUpper:=php_script_run(\"\";\"strtoupper\";$upper;\"abc\")\n"
		"$n:=0\n$okLong:=php_script_run(\"\";\"strlen\";$n;\"four\")\n"
		"$okHello:=php_script_run($1+\"hello.php\";\"\";$hello)\n"
		"$okMissing:=php_script_run($1+\"missing.php\";\"\";$none)\n");
	EXPECT_TRUE(HasLine(output, "$ok=True")) << output;
	EXPECT_TRUE(HasLine(output, "$json=[1.5,\"t\",[\"a\",\"b\"]]")) << output;
	EXPECT_TRUE(HasLine(output, "$upper=ABC")) << output;
	EXPECT_TRUE(HasLine(output, "$n=4")) << output;
	EXPECT_TRUE(HasLine(output, "$hello=hello")) << output;
	EXPECT_FALSE(HasLine(output, "$okMissing=True")) << output;
}

TEST_F(PHPCommandsTest, OptionsHoldForOneCallOrForAll)
{
	std::string output = Run(
		"php_option_set(2;1;*)\n"
		"$okRaw:=php_script_run($1+\"hello.php\";\"\";$raw)\n"
		"$okPlain:=php_script_run($1+\"hello.php\";\"\";$plain)\n"
		"$rawHasHeader:=text_find(\"Content-type\";$raw)=1\n"
		"php_option_set(3;-5)\nphp_option_get(3;$timeout)\n"
		"php_option_set(3;500;*)\nphp_option_set(3;2000)\nphp_option_get(3;$kept)\n"
		"php_option_set(1;\"first:second\")\nphp_option_get(1;$text)\n");
	EXPECT_TRUE(HasLine(output, "$rawHasHeader=True")) << output;
	EXPECT_TRUE(HasLine(output, "$plain=hello")) << output;
	EXPECT_TRUE(HasLine(output, "$timeout=30000")) << output;
	EXPECT_TRUE(HasLine(output, "$kept=2000")) << output;
	EXPECT_TRUE(HasLine(output, "$text=first")) << output;
}

TEST_F(PHPCommandsTest, FullResponseListsPHPErrors)
{
	std::string output = Run(
		"$ok:=php_script_run($1+\"log.php\";\"\";$body)\n"
		"array_declare_text($names;0)\narray_declare_text($values;0)\n"
		"php_response_get($full;$names;$values)\n"
		"$first:=$names{1}\n$logged:=text_find(\"logged\";$values{1})>0\n"
		"$okCount:=php_script_run(\"\";\"count_of_running_scripts\";$count)\n"
		"php_response_get($countBody)\n");
	EXPECT_TRUE(HasLine(output, "$ok=False")) << output;
	EXPECT_TRUE(HasLine(output, "$full=body")) << output;
	EXPECT_TRUE(HasLine(output, "$first=X-QzPHP-Error-php-interpreter")) << output;
	EXPECT_TRUE(HasLine(output, "$logged=True")) << output;
	EXPECT_TRUE(HasLine(output, "$okCount=True")) << output;
	EXPECT_TRUE(HasLine(output, "$countBody=0")) << output;
}

} // namespace
