// A preference document and an element path from untrusted bytes (the path is the first line):
// reads, array and record writes and serialization never crash, and a value written at a path
// reads back from it.
#include "platform/base/VTime.h"
#include "platform/markup/VXmlPrefs.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace ulmo;

namespace {

// A record with a single field at index 1. The getters fill their output for other indexes too, so
// only the returned bool tells whether the field exists.
class Field final : public VXmlComplexNode {
public:
	Field()
		: VXmlComplexNode("Field", 1)
	{}
	// The new record starts with an empty fValue; nothing is carried over from this one.
	VXmlComplexNode* Clone() const override { return new Field; }
	bool GetFieldName(sLONG inIndex, VString& outName) const override
	{
		outName = "Value";
		return inIndex == 1;
	}
	bool GetFieldValue(sLONG inIndex, VString& outValue) const override
	{
		outValue = fValue;
		return inIndex == 1;
	}
	bool SetFieldValue(sLONG inIndex, const VString& inValue) override
	{
		fValue = inValue;
		return inIndex == 1;
	}
	VString fValue;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize)
{
	const std::string input(reinterpret_cast<const char*>(inData), inSize);
	const size_t end = input.find('\n');
	// Input with no newline, or with a path over 200 bytes, is skipped. For "a/b\n<x/>" end is 3:
	// the path is "a/b" and the document is the 4 bytes from offset 4. A newline in last place
	// leaves an empty document.
	if (end == std::string::npos || end > 200)
		return 0;
	VString path;
	path.FromUTF8(input.data(), end);
	VXmlPrefs prefs;
	(void)prefs.ParseBuffer(input.data() + end + 1, input.size() - end - 1, true);
	// The parse result is ignored, so the calls below also run after a failed parse. The typed
	// reads come before the writes, to meet the document as parsed.
	VString text;
	sLONG number = 0;
	uBYTE flag = 0;
	VDuration duration;
	std::vector<VString> strings;
	std::vector<std::unique_ptr<VXmlComplexNode>> records;
	(void)prefs.GetString(path, &text);
	(void)prefs.GetLong(path, number);
	(void)prefs.GetBoolean(path, flag);
	(void)prefs.GetDuration(path, &duration);
	(void)prefs.GetStringArray(path, &strings);
	(void)prefs.ReadComplexNodeArray(path, "Field", Field(), records);
	(void)prefs.SetStringArray(path, { VString("a"), VString("b") });
	(void)prefs.SetComment(path, "c");
	// One record passed twice, giving two entries with equal content.
	Field field;
	field.fValue = "f";
	(void)prefs.WriteComplexNodeArray(path, { &field, &field });
	// A refused path is no failure; only an accepted write must read back. It follows the array
	// and record writes at the same path, so it must hold over whatever they left there.
	if (prefs.SetString(path, "written")) {
		if (!prefs.GetString(path, &text) || text != VString("written"))
			std::abort();
	}
	(void)prefs.Serialize(true, nullptr, &text, nullptr);
	(void)prefs.Serialize(false, nullptr, nullptr, nullptr);
	return 0;
}
