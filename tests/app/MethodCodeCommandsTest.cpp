// Method code and attributes from the language over the shop: the code as text is what
// qzapp extract writes below its attributes line, stored text is run next time with its
// attributes applied, an attributes line of another command language is refused, and the
// attribute commands read back what they set; the errors of bad numbers, unknown paths and
// the method editor.

#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using qztest::Quote;

// The code of path $1 as text, its lines as log lines.
const char kDump[] =
	"error_method_set(\"Catch\")\n"
	"<>err:=0\n"
	"method_code_get($1;$t)\n"
	"event_log_write(1;text_replace($t;text_from_character_code(13);text_from_character_code(10)))\n"
	"event_log_write(1;\"end\")\n"
	"event_log_write(1;value_to_text(<>err))\n";

// Stores code in Fibonacci: its attributes line marks it shared.
const char kStore[] =
	"error_method_set(\"Catch\")\n"
	"<>err:=0\n"
	"$cr:=text_from_character_code(13)\n"
	"method_code_set(\"Fibonacci\";\"  //%attributes = {\\\"shared\\\":true,\\\"lang\\\":\\\"en\\\"} comment added and reserved by Qz.\"+$cr+\"If ($1>0)\"+$cr+\"$0:=42\"+$cr+\"End if\")\n"
	"event_log_write(1;value_to_text(<>err))\n"
	"event_log_write(1;\"end\")\n";

// Stores French-language code: refused.
const char kStoreFrench[] =
	"error_method_set(\"Catch\")\n"
	"<>err:=0\n"
	"method_code_set(\"Fibonacci\";\"  //%attributes = {\\\"lang\\\":\\\"fr\\\"} comment added and reserved by Qz.\"+text_from_character_code(13)+\"$0:=7\")\n"
	"event_log_write(1;value_to_text(<>err))\n"
	"event_log_write(1;\"end\")\n";

const char kRunFibonacci[] =
	"event_log_write(1;value_to_text(Fibonacci(5)))\n"
	"event_log_write(1;value_to_text(method_attribute_get(\"Fibonacci\";5)))\n"
	"event_log_write(1;\"end\")\n";

// Sets attributes as an object and by number, reads them back; then the errors.
const char kAttributes[] =
	"error_method_set(\"Catch\")\n"
	"method_attributes_set(\"Fibonacci\";json_text_to_value(\"{\\\"shared\\\":true,\\\"preemptive\\\":\\\"capable\\\",\\\"publishedWsdl\\\":true}\"))\n"
	"method_attributes_get(\"Fibonacci\";$o)\n"
	"event_log_write(1;json_text_from_value($o))\n"
	"method_attribute_set(\"Fibonacci\";4;boolean_true;3;boolean_true;2;boolean_true)\n"
	"event_log_write(1;value_to_text(method_attribute_get(\"Fibonacci\";3))+\" \"+value_to_text(method_attribute_get(\"Fibonacci\";4))+\" \"+value_to_text(method_attribute_get(\"Fibonacci\";2)))\n"
	"method_attribute_set(\"Fibonacci\";4;boolean_true)\n"
	"method_attribute_set(\"Fibonacci\";3;boolean_false)\n"
	"event_log_write(1;value_to_text(method_attribute_get(\"Fibonacci\";3))+\" \"+value_to_text(method_attribute_get(\"Fibonacci\";4)))\n"
	"<>err:=0\n$b:=method_attribute_get(\"Fibonacci\";6)\nevent_log_write(1;value_to_text(<>err))\n"
	"<>err:=0\n$b:=method_attribute_get(\"Nothing_here\";5)\nevent_log_write(1;value_to_text(<>err))\n"
	"<>err:=0\nmethod_editor_open(\"Fibonacci\")\nevent_log_write(1;value_to_text(<>err))\n"
	"<>err:=0\nmethod_code_get(\"[trigger]/Nope\";$t)\nevent_log_write(1;value_to_text(<>err)+\" [\"+$t+\"]\")\n"
	"<>err:=0\nmethod_code_set(\"New_one\";\"$0:=1\")\nevent_log_write(1;value_to_text(<>err))\n"
	"method_modification_stamp_get(\"Fibonacci\";$d;$h)\n"
	"event_log_write(1;value_to_text(date_year($d)>2000)+\" \"+value_to_text(($h>=?00:00:00?) & ($h<?24:00:00?)))\n"
	"method_comment_set(\"Fibonacci\";\"Counts rabbits\")\n"
	"method_comment_get(\"Fibonacci\";$c)\nmethod_comment_get(\"Line_total\";$e)\nmethod_comment_get(\"[projectForm]/F/o\";$f)\n"
	"event_log_write(1;$c+\"|\"+$e+\"|\"+$f+\"|\")\n"
	"event_log_write(1;\"end\")\n";

// The array forms: paths in a text array, codes and comments in another. Stores the codes
// of two methods and their comments; a codes array of another size stores nothing.
const char kStoreArrays[] =
	"error_method_set(\"Catch\")\n"
	"<>err:=0\n"
	"array_declare_text($paths;2)\n$paths{1}:=\"Fibonacci\"\n$paths{2}:=\"Money\"\n"
	"array_declare_text($codes;2)\n$codes{1}:=\"$0:=11\"\n$codes{2}:=\"$0:=12\"\n"
	"array_declare_text($short;1)\n$short{1}:=\"$0:=13\"\n"
	"method_code_set($paths;$short)\n"
	"event_log_write(1;value_to_text(<>err))\n"
	"<>err:=0\n"
	"method_code_set($paths;$codes)\n"
	"array_declare_text($comments;2)\n$comments{1}:=\"Counts rabbits\"\n$comments{2}:=\"Formats money\"\n"
	"method_comment_set($paths;$comments)\n"
	"event_log_write(1;value_to_text(<>err))\n"
	"event_log_write(1;\"end\")\n";

// Reads the codes and comments back with the array forms, beside the single forms.
const char kReadArrays[] =
	"error_method_set(\"Catch\")\n"
	"<>err:=0\n"
	"array_declare_text($paths;3)\n$paths{1}:=\"Fibonacci\"\n$paths{2}:=\"Money\"\n$paths{3}:=\"Line_total\"\n"
	"method_code_get($paths;$codes)\n"
	"method_code_get(\"Money\";$money)\n"
	"event_log_write(1;value_to_text(array_size($codes))+\" \"+value_to_text($codes{2}=$money)+\" \"+value_to_text(text_find(\"$0:=11\";$codes{1})>0))\n"
	"method_comment_get($paths;$comments)\n"
	"event_log_write(1;value_to_text(array_size($comments))+\" \"+$comments{1}+\"|\"+$comments{2}+\"|\"+$comments{3}+\"|\")\n"
	"event_log_write(1;value_to_text(Fibonacci(5))+\" \"+value_to_text(Money))\n"
	"event_log_write(1;value_to_text(<>err))\n"
	"event_log_write(1;\"end\")\n";

// Attributes and stamps by arrays of paths: an objects array of another size applies nothing;
// attributes applied to two methods read back with a third path naming none, which gets an
// empty object and no date or time.
const char kAttributeArrays[] =
	"error_method_set(\"Catch\")\n"
	"<>err:=0\n"
	"array_declare_text($paths;2)\n$paths{1}:=\"Fibonacci\"\n$paths{2}:=\"Money\"\n"
	"array_declare_object($set;1)\n$set{1}:=json_text_to_value(\"{\\\"shared\\\":true}\")\n"
	"method_attributes_set($paths;$set)\n"
	"event_log_write(1;value_to_text(<>err)+\" \"+value_to_text(method_attribute_get(\"Fibonacci\";5)))\n"
	"<>err:=0\n"
	"array_declare_object($set;2)\n$set{1}:=json_text_to_value(\"{\\\"shared\\\":true}\")\n$set{2}:=json_text_to_value(\"{\\\"invisible\\\":true}\")\n"
	"method_attributes_set($paths;$set)\n"
	"array_declare_text($more;3)\n$more{1}:=\"Fibonacci\"\n$more{2}:=\"Money\"\n$more{3}:=\"Nothing_here\"\n"
	"method_attributes_get($more;$got)\n"
	"event_log_write(1;value_to_text(<>err)+\" \"+value_to_text(array_size($got))+\" \"+value_to_text(text_find(\"\\\"shared\\\":true\";json_text_from_value($got{1}))>0)+\" \"+value_to_text(text_find(\"\\\"invisible\\\":true\";json_text_from_value($got{2}))>0)+\" \"+json_text_from_value($got{3}))\n"
	"<>err:=0\n"
	"method_modification_stamp_get($more;$dates;$times)\n"
	"event_log_write(1;value_to_text(<>err)+\" \"+value_to_text(array_size($dates))+\" \"+value_to_text(array_size($times))+\" \"+value_to_text(date_year($dates{1})>2000)+\" \"+value_to_text(($times{2}>=?00:00:00?) & ($times{2}<?24:00:00?))+\" \"+value_to_text(date_year($dates{3})))\n"
	"event_log_write(1;\"end\")\n";

// The log writes line ends and tabs as escapes.
std::string Escaped(const std::string& inText)
{
	std::string out;
	for (char c : inText)
		out += c == '\n' ? std::string("\\n") : c == '\t' ? std::string("\\t") : std::string(1, c);
	return out;
}

const char kPlainAttributes[] = "  //%attributes = {\"lang\":\"en\"} comment added and reserved by Qz.";

class MethodCodeCommands : public ::testing::Test {
protected:
	MethodCodeCommands()
		: fFolder("qz-method-code")
	{}

	void SetUp() override
	{
		fs::path source = fFolder.GetPath() / "src";
		fs::create_directories(source);
		fs::copy(fs::path(QZ_EXAMPLES_DIR) / "shop", source, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
		qztest::WriteFile(source / "methods" / "Catch.qzm", "<>err:=Error\n");
		qztest::WriteFile(source / "methods" / "Dump.qzm", kDump);
		qztest::WriteFile(source / "methods" / "Store.qzm", kStore);
		qztest::WriteFile(source / "methods" / "Store_french.qzm", kStoreFrench);
		qztest::WriteFile(source / "methods" / "Run_fibonacci.qzm", kRunFibonacci);
		qztest::WriteFile(source / "methods" / "Attributes.qzm", kAttributes);
		qztest::WriteFile(source / "methods" / "Store_arrays.qzm", kStoreArrays);
		qztest::WriteFile(source / "methods" / "Read_arrays.qzm", kReadArrays);
		qztest::WriteFile(source / "methods" / "Attribute_arrays.qzm", kAttributeArrays);
		qztest::CommandResult built = qztest::RunCommand(std::string(QZ_QZAPP_PATH) + " build " + Quote(source.string()) + " " + Quote((fFolder.GetPath() / "out").string()) + " 2>&1");
		ASSERT_EQ(built.fStatus, 0) << built.fOutput;
	}

	fs::path Structure() const { return fFolder.GetPath() / "out" / "Shop.qzbase" / "Shop.QzB"; }

	// What the method wrote before "end"; the line after it in *outAfter.
	std::string Run(const std::string& inMethod, const std::string& inArgument = std::string(), std::string* outAfter = nullptr)
	{
		qztest::CommandResult run = qztest::RunCommand(std::string(QZ_QZLANG_PATH) + " run --writable --structure " + Quote(Structure().string()) + " " + inMethod + " " + inArgument + " 2>&1");
		EXPECT_EQ(run.fStatus, 0) << run.fOutput;
		size_t end = run.fOutput.find("end\n");
		EXPECT_NE(end, std::string::npos) << run.fOutput;
		if (end == std::string::npos)
			return run.fOutput;
		if (outAfter)
			*outAfter = run.fOutput.substr(end + 4, run.fOutput.find('\n', end + 4) - end - 4);
		return run.fOutput.substr(0, end);
	}

	std::string Extracted(const fs::path& inRelative)
	{
		fs::path target = fFolder.GetPath() / "x";
		if (!fs::exists(target)) {
			qztest::CommandResult extracted = qztest::RunCommand(std::string(QZ_QZAPP_PATH) + " extract " + Quote(Structure().string()) + " " + Quote(target.string()) + " 2>&1");
			EXPECT_EQ(extracted.fStatus, 0) << extracted.fOutput;
		}
		std::ifstream file(target / inRelative, std::ios::binary);
		std::stringstream text;
		text << file.rdbuf();
		return text.str();
	}

	qztest::TempFolder fFolder;
};

// Below its attributes line the text is extract's, indentation included.
TEST_F(MethodCodeCommands, CodeTextIsWhatExtractWrites)
{
	const std::pair<const char*, const char*> kCases[] = {
		{ "Fibonacci", "methods/Fibonacci.qzm" },
		{ "Customer_list", "methods/Customer_list.qzm" },
		{ "[databaseMethod]/onStartup", "database/onStartup.qzm" },
	};
	for (const auto& [path, file] : kCases) {
		std::string error;
		std::string text = Run("Dump", Quote(path), &error);
		EXPECT_EQ(error, "0") << path;
		std::string extracted = Extracted(file);
		ASSERT_FALSE(extracted.empty()) << file;
		EXPECT_EQ(text, kPlainAttributes + std::string("\\n") + Escaped(extracted.substr(0, extracted.size() - 1)) + "\n") << path;
	}
	EXPECT_NE(Extracted("methods/Fibonacci.qzm").find("\n\t$0:=$1\n"), std::string::npos);
}

// Stored code runs next time and its attributes line is applied; another command language
// stores nothing.
TEST_F(MethodCodeCommands, StoredTextRunsWithItsAttributes)
{
	EXPECT_EQ(Run("Run_fibonacci"), "5\nFalse\n");
	EXPECT_EQ(Run("Store"), "0\n");
	EXPECT_EQ(Run("Run_fibonacci"), "42\nTrue\n");
	std::string before = Run("Dump", "Fibonacci");
	EXPECT_EQ(before, "  //%attributes = {\"shared\":true,\"lang\":\"en\"} comment added and reserved by Qz.\\nIf ($1>0)\\n\\t$0:=42\\nEnd if \n");
	EXPECT_EQ(Run("Store_french"), "-9777\n");
	EXPECT_EQ(Run("Dump", "Fibonacci"), before);
}

TEST_F(MethodCodeCommands, AttributesReadBackWhatWasSet)
{
	EXPECT_EQ(Run("Attributes"),
		"{\"invisible\":false,\"publishedWeb\":false,\"publishedSoap\":false,\"publishedWsdl\":false,\"shared\":true,\"publishedSql\":false,\"executedOnServer\":false,\"preemptive\":\"capable\",\"publishedQzMobile\":{\"scope\":\"none\"}}\n"
		"True False True\n" // WSDL is applied before SOAP is set
		"False False\n" // SOAP cleared takes WSDL with it
		"-9769\n"
		"-9768\n"
		"-9801\n"
		"-9768 []\n"
		"-9776\n"
		"True True\n"
		"Counts rabbits|||\n");
}

// Text arrays are variables: the array forms take them and match the single forms.
TEST_F(MethodCodeCommands, ArrayFormsStoreAndReadEveryPath)
{
	EXPECT_EQ(Run("Store_arrays"), "74\n0\n");
	EXPECT_EQ(Run("Read_arrays"), "3 True True\n3 Counts rabbits|Formats money||\n11 12\n0\n");
	EXPECT_EQ(Run("Attribute_arrays"), "74 False\n-9768 3 True True {}\n-9768 3 3 True True 0\n");
}

} // namespace
