#pragma once

// The cases of the installed JSON schema test suite, as python3's jsonschema reads them: one
// JSON array of {file, description, schema, data, valid, python}, where python is the verdict
// of the draft's jsonschema validator. Groups whose schema names a remote document or the
// meta-schema by URL are left out (nothing is fetched), and so are the optional cases (the
// formats among them, which python3's validator does not check).

#include "support/ShellRun.h"

#include <filesystem>
#include <string>

namespace qztest {

inline const char kSchemaSuiteFolder[] = "/usr/share/json-schema-test-suite/tests/";

struct SchemaSuiteDraft {
	const char* fFolder; // "draft4", "draft7"
	const char* fPythonValidator; // "Draft4Validator"
	const char* fSchemaURI; // given as "$schema" to every schema object; "-": none
};

// Arguments: the draft's folder, the output, the validator's class, the "$schema", and
// "objects" to keep only the cases whose schema and value are both objects.
inline const char kCollectSchemaSuite[] = R"(import json, os, sys
import jsonschema
folder, out, kind, named, objects = sys.argv[1], sys.argv[2], getattr(jsonschema, sys.argv[3]), sys.argv[4], sys.argv[5] == 'objects'
cases = []
def take(path, label):
    for group in json.load(open(path, encoding='utf-8')):
        text = json.dumps(group['schema'])
        if 'http://' in text or 'https://' in text:
            continue
        schema = group['schema']
        if objects and not isinstance(schema, dict):
            continue
        if named != '-' and isinstance(schema, dict):
            schema = dict(schema, **{'$schema': named})
        validator = kind(schema)
        for test in group['tests']:
            if not objects or isinstance(test['data'], dict):
                cases.append({'file': label, 'description': group['description'] + ': ' + test['description'],
                              'schema': schema, 'data': test['data'], 'valid': test['valid'],
                              'python': validator.is_valid(test['data'])})
for name in sorted(os.listdir(folder)):
    path = os.path.join(folder, name)
    if name.endswith('.json') and os.path.isfile(path):
        take(path, name)
json.dump(cases, open(out, 'w', encoding='utf-8'))
)";

// Writes the draft's cases into inOut (the script beside it); the script's output when it failed.
inline CommandResult CollectSchemaSuiteCases(const SchemaSuiteDraft& inDraft, const std::filesystem::path& inOut, bool inObjectsOnly)
{
	const std::filesystem::path script = inOut.parent_path() / "collect_schema_suite.py";
	WriteFile(script, kCollectSchemaSuite);
	return RunCommand("python3 " + Quote(script.string()) + " " + Quote(std::string(kSchemaSuiteFolder) + inDraft.fFolder) + " " + Quote(inOut.string()) + " " + inDraft.fPythonValidator + " " + Quote(inDraft.fSchemaURI) + (inObjectsOnly ? " objects" : " all") + " 2>&1");
}

} // namespace qztest
