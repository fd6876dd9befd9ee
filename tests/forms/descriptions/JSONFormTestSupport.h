#pragma once

#include "forms/descriptions/VJSONForm.h"
#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONObject.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

// A JSON object from text (the test fails on other text).
inline ulmo::VRefPtr<ulmo::VJSONObject> ParseObject(const std::string& inText)
{
	ulmo::VJSONValue value;
	EXPECT_EQ(ulmo::VJSONImporter::ParseUTF8(inText, value), ulmo::VE_OK) << inText;
	EXPECT_TRUE(value.IsObject()) << inText;
	return ulmo::VRefPtr<ulmo::VJSONObject>(value.GetObject());
}

inline void WriteText(const std::string& inPath, const std::string& inText)
{
	std::ofstream(inPath, std::ios::binary) << inText;
}

// A reader for "text" objects, for the page chains: a bare record named after its key.
inline MemHandle ReadTestTextObject(const VJSONForm&, const ulmo::VString& inName, const ulmo::VJSONObject&)
{
	MemHandle record = NewDescriptionRecord(kRecordKindStaticText, int32_t(sizeof(RecordHeader)));
	if (record)
		*GetRecordHeader(record)->fName = inName;
	return record;
}

// Installs the "text" reader for a test's duration.
struct TextReaderScope {
	TextReaderScope() { RegisterJSONObjectReader("text", ReadTestTextObject); }
	~TextReaderScope() { UnregisterJSONObjectReader("text"); }
};
