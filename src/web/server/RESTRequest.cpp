#include "web/server/RESTRequest.h"

#include "platform/base/VErrorContext.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONObject.h"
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

bool IsNamePart(std::string_view inText) { return !inText.empty() && inText.find('@') == std::string_view::npos; }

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
	std::string_view name = segments[withTable ? 3 : 2];
	if (!IsNamePart(name) || (withTable && !IsNamePart(segments[1])))
		return false;
	outCall.fMethod.FromUTF8(name);
	if (withTable)
		outCall.fTable.FromUTF8(segments[1]);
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
