#include "web/server/RESTRequest.h"

#include "platform/base/VErrorContext.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VURLEscapes.h"
#include "platform/wire/http/VHTTPHeader.h"

using namespace ulmo;

namespace {

constexpr std::string_view kMethodStep = "$method";

// The next segment of a path after inAt (which is at a '/'), moving inAt past it.
bool NextSegment(std::string_view inPath, size_t& ioAt, std::string_view& outSegment)
{
	if (ioAt >= inPath.size() || inPath[ioAt] != '/')
		return false;
	size_t start = ioAt + 1;
	size_t end = inPath.find('/', start);
	if (end == std::string_view::npos)
		end = inPath.size();
	outSegment = inPath.substr(start, end - start);
	ioAt = end;
	return !outSegment.empty();
}

// A segment naming a table or a method, its %HH escapes undone (a name may hold spaces or
// any other character but "/" and "@"); false for a bad escape or %00.
bool ReadNamePart(std::string_view inSegment, VString& outName)
{
	std::string name;
	if (!PercentDecode(inSegment, name, true) || name.empty() || name.find_first_of("/@") != std::string::npos)
		return false;
	outName.FromUTF8(name);
	return true;
}

} // namespace

bool ParseRESTPath(std::string_view inPath, std::string_view inPrefix, VRESTCall& outCall)
{
	outCall = VRESTCall();
	std::string_view segments[4];
	size_t count = 0;
	size_t at = 0;
	while (at < inPath.size()) {
		if (count == 4 || !NextSegment(inPath, at, segments[count]))
			return false;
		++count;
	}
	if (count < 3 || !EqualsNoCase(segments[0], inPrefix))
		return false;
	const bool withTable = count == 4;
	if (segments[withTable ? 2 : 1] != kMethodStep)
		return false;
	VRESTCall call;
	if (!ReadNamePart(segments[withTable ? 3 : 2], call.fMethod) || (withTable && !ReadNamePart(segments[1], call.fTable)))
		return false;
	outCall = call;
	return true;
}

bool ReadRESTParameters(std::string_view inBody, std::vector<VJSONValue>& outParameters)
{
	outParameters.clear();
	if (inBody.size() > kRESTBodyLimit)
		return false;
	if (inBody.find_first_not_of(" \t\r\n") == std::string_view::npos)
		return true;
	// A client's bad body is answered, not left on the process's errors.
	StErrorContextInstaller errors(false);
	VJSONValue value;
	if (VJSONImporter::ParseUTF8(inBody, value) != VE_OK)
		return false;
	const VJSONArray* array = value.GetArray();
	if (!array)
		return false;
	outParameters.reserve(array->GetCount());
	for (VSize i = 0; i < array->GetCount(); ++i)
		outParameters.push_back(array->GetNth(i));
	return true;
}

std::string MakeRESTResultBody(const VJSONValue& inResult)
{
	VRefPtr<VJSONObject> answer(new VJSONObject, false);
	// A method that sets no result answers null: the property is never left out.
	answer->SetProperty(VString("result"), inResult.IsUndefined() ? VJSONValue::sNull : inResult);
	VString text;
	if (VJSONValue(answer.Get()).Stringify(text) != VE_OK)
		return "{\"result\":null}";
	return text.ToUTF8();
}

std::string MakeRESTErrorBody(sLONG inCode, const VString& inMessage)
{
	VRefPtr<VJSONObject> answer(new VJSONObject, false);
	answer->SetPropertyAsLong("errorCode", inCode);
	answer->SetPropertyAsString("message", inMessage);
	VString text;
	(void)VJSONValue(answer.Get()).Stringify(text);
	return text.ToUTF8();
}
