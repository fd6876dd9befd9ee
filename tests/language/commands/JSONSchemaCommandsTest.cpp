// Schema validation as methods call it: the draft-7 cases of the installed JSON schema test
// suite whose schema and value are objects (the command validates objects only), each given
// to json_schema_validate, must get the suite's verdict; a schema that refers to itself is
// followed by the validator rather than refused as a reference cycle.

#include "language/commands/MethodRun.h"
#include "support/SchemaSuiteCases.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// $1: the cases file. Writes each case whose verdict differs, then the count.
const char kValidateEach[] = R"(blob_read_document($1;$bytes)
$cases:=json_text_to_value(text_decode_from_blob($bytes;"UTF-8"))
$differ:=0
For ($i;0;$cases.length-1)
$case:=$cases[$i]
$status:=json_schema_validate($case.data;$case.schema)
If ($status.success#$case.valid)
event_log_write(1;"differs "+$case.file+" / "+$case.description)
$differ:=$differ+1
End if
End for
event_log_write(1;"checked "+value_to_text($cases.length)+", "+value_to_text($differ)+" differ")
$cases:=json_text_to_value("[]")
)";

TEST(JSONSchemaCommands, Draft7SuiteObjectCasesGetTheSuitesVerdicts)
{
	const qztest::SchemaSuiteDraft draft { "draft7", "Draft7Validator", "-" };
	if (!fs::is_directory(std::string(qztest::kSchemaSuiteFolder) + draft.fFolder))
		GTEST_SKIP() << "json-schema-test-suite is not installed";
	qztest::TempFolder folder("qz-schema-commands");
	const fs::path collected = folder.GetPath() / "cases.json";
	qztest::CommandResult collect = qztest::CollectSchemaSuiteCases(draft, collected, true);
	ASSERT_EQ(collect.fStatus, 0) << collect.fOutput;
	const std::string output = qztest::RunMethod(kValidateEach, { collected.string() }, "--dot");
	EXPECT_EQ(output.find("differs "), std::string::npos) << output;
	EXPECT_EQ(output.find("error "), std::string::npos) << output;
	// The suite's draft-7 folder holds more than a hundred such cases.
	const size_t checked = output.find("checked ");
	ASSERT_NE(checked, std::string::npos) << output;
	EXPECT_GT(std::stoi(output.substr(checked + 8)), 100) << output;
	EXPECT_NE(output.find(", 0 differ\n"), std::string::npos) << output;
}

TEST(JSONSchemaCommands, SchemasReferringToThemselvesAreFollowed)
{
	const char* schema = "$s:=json_text_to_value(\"{\\\"properties\\\":{\\\"foo\\\":{\\\"$ref\\\":\\\"#\\\"}},\\\"additionalProperties\\\":false}\")\n";
	qztest::RunMethodCases({
		{ "a value the recursive schema admits", (std::string(schema) + "$r:=json_schema_validate(json_text_to_value(\"{\\\"foo\\\":{\\\"foo\\\":{}}}\");$s)\n$ok:=$r.success").c_str(), { "$ok=True" } },
		{ "one it refuses, two levels down", (std::string(schema) + "$r:=json_schema_validate(json_text_to_value(\"{\\\"foo\\\":{\\\"bar\\\":1}}\");$s)\n$ok:=$r.success\n$n:=$r.errors.length").c_str(), { "$ok=False", "$n=2" } },
		{ "the schema is left as it was given", (std::string(schema) + "$r:=json_schema_validate(json_text_to_value(\"{}\");$s)\n$t:=json_text_from_value($s)").c_str(), { "$t={\"properties\":{\"foo\":{\"$ref\":\"#\"}},\"additionalProperties\":false}" } },
		{ "a reference to a missing part is still refused", "$r:=json_schema_validate(json_text_to_value(\"{}\");json_text_to_value(\"{\\\"properties\\\":{\\\"a\\\":{\\\"$ref\\\":\\\"#/nowhere\\\"}}}\"))\n$ok:=$r.success\n$n:=$r.errors.length", { "$ok=False", "$n=1" } },
	}, "--dot");
}

} // namespace
