// The draft-4 cases of the installed JSON schema test suite: each case's verdict is the one
// the suite gives and the one python3's jsonschema Draft4Validator gives. Optional cases and
// groups whose schema names a remote document or the meta-schema by URL are left out, as
// the validator fetches nothing.

#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValidator.h"

#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace ulmo;

namespace {

namespace fs = std::filesystem;

const char kSuiteFolder[] = "/usr/share/json-schema-test-suite/tests/draft4";

// Writes the kept cases as one array of {file, description, schema, data, valid, python}.
const char kCollect[] = R"(import json, os, sys
from jsonschema import Draft4Validator
folder, out = sys.argv[1], sys.argv[2]
cases = []
for name in sorted(os.listdir(folder)):
    path = os.path.join(folder, name)
    if not name.endswith('.json') or not os.path.isfile(path):
        continue
    for group in json.load(open(path, encoding='utf-8')):
        text = json.dumps(group['schema'])
        if 'http://' in text or 'https://' in text:
            continue
        validator = Draft4Validator(group['schema'])
        for test in group['tests']:
            cases.append({'file': name, 'description': group['description'] + ': ' + test['description'],
                          'schema': group['schema'], 'data': test['data'], 'valid': test['valid'],
                          'python': validator.is_valid(test['data'])})
json.dump(cases, open(out, 'w', encoding='utf-8'))
)";

TEST(VJSONValidatorSuite, Draft4CasesGiveTheSuitesAndPython3sVerdicts)
{
	if (!fs::is_directory(kSuiteFolder))
		GTEST_SKIP() << "json-schema-test-suite is not installed";
	qztest::TempFolder folder("qz-schema-suite");
	const fs::path script = folder.GetPath() / "collect.py";
	const fs::path collected = folder.GetPath() / "cases.json";
	qztest::WriteFile(script, kCollect);
	qztest::CommandResult run = qztest::RunCommand("python3 " + qztest::Quote(script.string()) + " " + kSuiteFolder + " " + qztest::Quote(collected.string()) + " 2>&1");
	ASSERT_EQ(run.fStatus, 0) << run.fOutput;

	VJSONValue cases;
	ASSERT_EQ(VJSONImporter::ParseUTF8(qztest::ReadFile(collected).c_str(), cases), VE_OK);
	ASSERT_TRUE(cases.IsArray());
	const VJSONArray* list = cases.GetArray();
	// The suite's draft-4 folder holds a few hundred such cases; a near-empty list means the
	// filter or the reading went wrong.
	ASSERT_GT(list->GetCount(), VSize(250));
	VSize suiteAgreements = 0;
	for (VSize index = 0; index < list->GetCount(); ++index) {
		const VJSONObject* entry = list->GetNth(index).GetObject();
		ASSERT_NE(entry, nullptr);
		VString file, description;
		entry->GetPropertyAsString(VString("file"), file);
		entry->GetPropertyAsString(VString("description"), description);
		SCOPED_TRACE(file.ToUTF8() + " / " + description.ToUTF8());
		VRefPtr<VJSONArray> errors(new VJSONArray, false);
		const bool valid = VJSONValidator(entry->GetProperty(VString("data")), entry->GetProperty(VString("schema"))).Validate(errors.Get());
		EXPECT_EQ(valid, entry->GetProperty(VString("valid")).IsTrue());
		EXPECT_EQ(valid, entry->GetProperty(VString("python")).IsTrue());
		// A refusal always names at least one failure; an acceptance none.
		EXPECT_EQ(errors->GetCount() == 0, valid);
		if (valid == entry->GetProperty(VString("valid")).IsTrue())
			++suiteAgreements;
	}
	EXPECT_EQ(suiteAgreements, list->GetCount());
}

} // namespace
