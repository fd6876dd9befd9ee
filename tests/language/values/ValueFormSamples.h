#pragma once

// Named sample values of every kind that has a binary form, with real JSON objects and
// collections, for the binary, stream and parameter-list tests; and a comparison that
// reads objects and collections by their JSON text.

#include "ValueFixtures.h"

#include "platform/base/VJSONValue.h"

#include <functional>
#include <string>
#include <vector>

struct ValueFormSample {
	std::string fName;
	std::function<void(LanguageValue&)> fMake;
};

const std::vector<ValueFormSample>& ValueFormSamples();
bool SameValue(const LanguageValue& inA, const LanguageValue& inB);
std::string FixturePath(const std::string& inName);
std::string ReadFileBytes(const std::string& inPath);
ulmo::VJSONObject* NewSampleObject();
// A sample of any kind: the named samples above for objects, collections and object arrays
// (real JSON), MakeSampleValue's second variant for the others.
void MakeKindSample(uBYTE inKind, LanguageValue& outCell);
// An empty cell of the kind, typed as the samples are (widths included); kLvOK or the
// array's error.
int32_t MakeTypedCell(uBYTE inKind, LanguageValue& outCell);
ulmo::VJSONArray* NewSampleCollection();
