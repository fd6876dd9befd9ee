// The REST entry's paths and bodies, read without a server.
#include "web/server/RESTRequest.h"

#include "platform/base/VJSONObject.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

TEST(RESTRequest, PathsNameAMethodAndPerhapsItsTable)
{
	struct Row {
		const char* fPath;
		bool fRead;
		const char* fTable;
		const char* fMethod;
	};
	// The first segment ignores case, so /REST passes, but $METHOD does not. The marker must be
	// written plainly: %24method is refused although it decodes to $method. Names are decoded, so
	// T%20x gives "T x", but an escaped slash, at sign or zero byte is refused, as is the
	// malformed %zz.
	const Row rows[] = {
		{ "/rest/$method/Sum", true, "", "Sum" },
		{ "/REST/$method/Sum", true, "", "Sum" },
		{ "/rest/Customers/$method/Sum", true, "Customers", "Sum" },
		{ "/rest/T%20x/$method/Sum", true, "T x", "Sum" },
		{ "/rest/$method/Add%20customer", true, "", "Add customer" },
		{ "/rest/$method/Caf%C3%A9", true, "", "Caf\xC3\xA9" },
		{ "/rest/$method/a%2Fb", false, "", "" },
		{ "/rest/$method/a%40b", false, "", "" },
		{ "/rest/$method/a%00b", false, "", "" },
		{ "/rest/$method/a%zzb", false, "", "" },
		{ "/rest/%24method/Sum", false, "", "" },
		{ "/rest/$method/", false, "", "" },
		{ "/rest/$method", false, "", "" },
		{ "/rest//$method/Sum", false, "", "" },
		{ "/rest/$method/Sum/", false, "", "" },
		{ "/rest/$method/Sum/more", false, "", "" },
		{ "/rest/T/U/$method/Sum", false, "", "" },
		{ "/rest/$METHOD/Sum", false, "", "" },
		{ "/rest/$method/a@b", false, "", "" },
		{ "/rest/a@b/$method/Sum", false, "", "" },
		{ "/other/$method/Sum", false, "", "" },
		{ "/restful/$method/Sum", false, "", "" },
		{ "rest/$method/Sum", false, "", "" },
		{ "", false, "", "" },
	};
	for (const Row& row : rows) {
		VRESTCall call;
		// The old value shows that a refused path also clears the call, since refused rows expect
		// an empty method.
		call.fMethod = VString("stale");
		EXPECT_EQ(ParseRESTPath(row.fPath, "rest", call), row.fRead) << row.fPath;
		EXPECT_EQ(call.fTable.ToUTF8(), row.fTable) << row.fPath;
		EXPECT_EQ(call.fMethod.ToUTF8(), row.fMethod) << row.fPath;
	}
}

TEST(RESTRequest, BodiesAreJSONArraysOfParameters)
{
	struct Row {
		std::string fBody;
		bool fRead;
		size_t fCount;
	};
	// Blank bodies mean no parameters. The explicit length of 7 keeps the zero byte inside the
	// string. The last two bodies are well formed: one is nested 5000 deep, the other is two bytes
	// over kRESTBodyLimit.
	const Row rows[] = {
		{ "", true, 0 },
		{ " \r\n\t", true, 0 },
		{ "[]", true, 0 },
		{ "[1,\"two\",{\"three\":3},[4],null,true]", true, 6 },
		{ "{\"a\":1}", false, 0 },
		{ "\"text\"", false, 0 },
		{ "12", false, 0 },
		{ "[1,", false, 0 },
		{ "[1] [2]", false, 0 },
		{ std::string("[1,\0 2]", 7), false, 0 },
		{ std::string(5000, '[') + std::string(5000, ']'), false, 0 },
		{ "[" + std::string(kRESTBodyLimit, ' ') + "]", false, 0 },
	};
	for (const Row& row : rows) {
		// The list starts with one value, so a count of 0 proves it is emptied on refusal, and 6
		// rather than 7 that it is replaced, not added to.
		std::vector<VJSONValue> parameters{ VJSONValue(true) };
		// Messages show 40 bytes at most, as some bodies are very long.
		EXPECT_EQ(ReadRESTParameters(row.fBody, parameters), row.fRead) << row.fBody.substr(0, 40);
		EXPECT_EQ(parameters.size(), row.fCount) << row.fBody.substr(0, 40);
	}
	std::vector<VJSONValue> parameters;
	ASSERT_TRUE(ReadRESTParameters("[\"été\",{\"n\":2}]", parameters));
	EXPECT_EQ(parameters[0].GetString().ToUTF8(), "été");
	ASSERT_NE(parameters[1].GetObject(), nullptr);
	EXPECT_EQ(parameters[1].GetObject()->GetProperty(VString("n")).GetNumber(), 2.0);
}

TEST(RESTRequest, AnswersAreJSONObjects)
{
	EXPECT_EQ(MakeRESTResultBody(VJSONValue(Real(3))), "{\"result\":3}");
	// JSON has no undefined value, so null is written.
	EXPECT_EQ(MakeRESTResultBody(VJSONValue::sUndefined), "{\"result\":null}");
	EXPECT_EQ(MakeRESTResultBody(VJSONValue(VString("a\"b"))), "{\"result\":\"a\\\"b\"}");
	EXPECT_EQ(MakeRESTErrorBody(-10508, VString("(Missing)")), "{\"errorCode\":-10508,\"message\":\"(Missing)\"}");
}

} // namespace
