#include "language/tools/VCompilerErrorList.h"

#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VTime.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>

using namespace ulmo;

namespace {

std::string KeyOf(const VCompilerError& inError)
{
	return inError.fMessage.ToUTF8() + std::to_string(inError.fMethodRef) + ";" + std::to_string(inError.fLine) + ";" + (inError.fIsError ? "1" : "0");
}

std::string EscapedForXML(const VString& inText)
{
	VString text = inText;
	text.TranscodeToXML();
	return text.ToUTF8();
}

} // namespace

bool VCompilerError::IsSameAs(const VCompilerError& inOther) const
{
	return fMethodRef == inOther.fMethodRef && fLine == inOther.fLine && fIsError == inOther.fIsError && fMessage.EqualToStringRaw(inOther.fMessage);
}

void VCompilerErrorList::AddPending(VCompilerError inError)
{
	fPending.push_back(std::move(inError));
}

int32_t VCompilerErrorList::FlushPending()
{
	bool moved = false;
	std::vector<VCompilerError> kept;
	for (VCompilerError& error : fPending) {
		if (fSeenKeys.insert(KeyOf(error)).second)
			++(error.fIsError ? fErrorCount : fWarningCount);
		if (error.fIsError ? !fShowErrors : !fShowWarnings) {
			kept.push_back(std::move(error));
			continue;
		}
		auto method = std::find_if(fMethods.begin(), fMethods.end(), [&](const MethodItem& inItem) { return inItem.fMethodRef == error.fMethodRef; });
		if (method == fMethods.end()) {
			fMethods.push_back(MethodItem{ error.fMethodRef, error.fMethodName, {} });
			method = fMethods.end() - 1;
		}
		const bool known = std::any_of(method->fItems.begin(), method->fItems.end(), [&](const VCompilerError& inItem) { return inItem.IsSameAs(error); });
		if (!known)
			method->fItems.push_back(std::move(error));
		moved = true;
	}
	fPending = std::move(kept);
	if (moved)
		++fFlushes;
	return fFlushes;
}

void VCompilerErrorList::Unplace(bool inWarnings)
{
	for (MethodItem& method : fMethods) {
		auto hidden = std::stable_partition(method.fItems.begin(), method.fItems.end(), [&](const VCompilerError& inItem) { return inItem.fIsError == inWarnings; });
		std::move(hidden, method.fItems.end(), std::back_inserter(fPending));
		method.fItems.erase(hidden, method.fItems.end());
	}
	fMethods.erase(std::remove_if(fMethods.begin(), fMethods.end(), [](const MethodItem& inItem) { return inItem.fItems.empty(); }), fMethods.end());
}

void VCompilerErrorList::SetShowErrors(bool inShow)
{
	fShowErrors = inShow;
	if (inShow)
		FlushPending();
	else
		Unplace(false);
}

void VCompilerErrorList::SetShowWarnings(bool inShow)
{
	fShowWarnings = inShow;
	if (inShow)
		FlushPending();
	else
		Unplace(true);
}

int32_t VCompilerErrorList::WriteErrorFile(const VString& inFolder, const VString& inDatabaseName)
{
	FlushPending();
	if (inFolder.IsEmpty())
		return 0;
	const std::filesystem::path path = std::filesystem::path(inFolder.ToUTF8()) / (inDatabaseName.ToUTF8() + "_errors.xml");
	if (fErrorCount > 0 || (fWarningCount > 0 && fShowWarnings))
		return WriteCompilerErrorList(VString(path.string().c_str()));
	std::error_code ignored;
	std::filesystem::remove(path, ignored);
	return 0;
}

int32_t VCompilerErrorList::WriteCompilerErrorList(const VString& inPath) const
{
	VString when;
	VTime::Now().GetRfc822String(when);
	std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
	xml += "<!-- Created by Qz Developer on:" + when.ToUTF8() + "-->\r\n";
	xml += "<ErrorList>\r\n";
	for (const MethodItem& method : fMethods) {
		xml += "\t<Method name=\"" + EscapedForXML(method.fName) + "\">\r\n";
		for (const VCompilerError& item : method.fItems) {
			const char* element = item.fIsError ? "Error" : "Warning";
			xml += std::string("\t\t<") + element + " line=\"" + std::to_string(item.fLine) + "\">" + EscapedForXML(item.fMessage) + "</" + element + ">\r\n";
		}
		xml += "\t</Method>\r\n";
	}
	xml += "</ErrorList>\r\n";
	FILE* file = std::fopen(inPath.ToUTF8().c_str(), "wb");
	if (!file)
		return errno != 0 ? errno : -1;
	const bool written = std::fwrite(xml.data(), 1, xml.size(), file) == xml.size();
	const bool closed = std::fclose(file) == 0;
	return written && closed ? 0 : -1;
}

void VCompilerErrorList::AppendJSON(VJSONArray& ioArray)
{
	FlushPending();
	for (const MethodItem& method : fMethods)
		for (const VCompilerError& item : method.fItems) {
			VRefPtr<VJSONObject> record(new VJSONObject(), false);
			record->SetProperty(VString("name"), VJSONValue(item.fMethodName));
			record->SetProperty(VString("message"), VJSONValue(item.fMessage));
			record->SetProperty(VString("id"), VJSONValue(sLONG(item.fMethodRef)));
			record->SetProperty(VString("line"), VJSONValue(sLONG(item.fLine)));
			record->SetProperty(VString("isError"), VJSONValue(item.fIsError));
			ioArray.Push(VJSONValue(record.Get()));
		}
}
