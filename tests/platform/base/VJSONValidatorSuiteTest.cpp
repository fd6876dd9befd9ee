// The draft-4 and draft-7 cases of the installed JSON schema test suite: each case's verdict
// is the one the suite gives and the one python3's jsonschema validator of that draft gives
// (support/SchemaSuiteCases.h says which cases are taken). A draft-4 schema says so in
// "$schema"; a schema without one is read as draft 7.

#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValidator.h"

#include "support/SchemaSuiteCases.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

using namespace ulmo;

namespace {

namespace fs = std::filesystem;

struct SuiteDraft {
	qztest::SchemaSuiteDraft fDraft;
	VSize fAtLeast; // a near-empty list means the filter or the reading went wrong
};

void PrintTo(const SuiteDraft& inDraft, std::ostream* ioStream) { *ioStream << inDraft.fDraft.fFolder; }

class VJSONValidatorSuite : public ::testing::TestWithParam<SuiteDraft> {};

TEST_P(VJSONValidatorSuite, CasesGiveTheSuitesAndPython3sVerdicts)
{
	const SuiteDraft& draft = GetParam();
	if (!fs::is_directory(std::string(qztest::kSchemaSuiteFolder) + draft.fDraft.fFolder))
		GTEST_SKIP() << "json-schema-test-suite is not installed";
	qztest::TempFolder folder("qz-schema-suite");
	const fs::path collected = folder.GetPath() / "cases.json";
	qztest::CommandResult run = qztest::CollectSchemaSuiteCases(draft.fDraft, collected, false);
	ASSERT_EQ(run.fStatus, 0) << run.fOutput;

	VJSONValue cases;
	ASSERT_EQ(VJSONImporter::ParseUTF8(qztest::ReadFile(collected).c_str(), cases), VE_OK);
	ASSERT_TRUE(cases.IsArray());
	const VJSONArray* list = cases.GetArray();
	ASSERT_GT(list->GetCount(), draft.fAtLeast);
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

INSTANTIATE_TEST_SUITE_P(Drafts, VJSONValidatorSuite,
	::testing::Values(SuiteDraft { { "draft4", "Draft4Validator", "http://json-schema.org/draft-04/schema#" }, 250 },
		SuiteDraft { { "draft7", "Draft7Validator", "-" }, 350 }),
	[](const ::testing::TestParamInfo<SuiteDraft>& inInfo) { return std::string(inInfo.param.fDraft.fFolder); });

} // namespace
