// Delimited text (format 0): one record a line, its values in column order between field
// delimiters, UTF-8 with an optional byte order mark. A value never holds a delimiter: each
// occurrence is written as as many blanks; nothing is quoted. A value's text is the toolkit
// value's own text form, which reading takes back.

#include "importexport/ImportExportRun.h"

#include "platform/base/VErrorContext.h"
#include "platform/base/VValue.h"
#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/CDBQzSelection.h"
#include "platform/engine/CDBQzTable.h"
#include "runtime/errors/LanguageErrors.h"

#include <fstream>
#include <iterator>
#include <sstream>

using namespace ulmo;

namespace {

constexpr const char kUTF8Mark[] = "\xEF\xBB\xBF";

// The record delimiter in force: a CR or LF asked with the automatic platform is the
// platform's line end (CR LF when writing; what the file uses when reading).
std::string RecordDelimiterInForce(const IERun& inRun, const std::string* inFileBytes)
{
	const std::string& asked = inRun.fRecordDelimiter;
	if (inRun.fPlatform != 0 || asked.empty() || (asked[0] != '\r' && asked[0] != '\n'))
		return asked;
	if (!inFileBytes)
		return "\r\n";
	size_t limit = std::min<size_t>(inFileBytes->size(), 65536);
	for (size_t i = 0; i < limit; ++i) {
		char c = (*inFileBytes)[i];
		if (c == '\n')
			return "\n";
		if (c == '\r')
			return i + 1 >= inFileBytes->size() || (*inFileBytes)[i + 1] == '\n' ? "\r\n" : "\r";
	}
	return "\r\n";
}

// Every whole occurrence of either delimiter becomes blanks.
void BlankDelimiters(std::string& ioBytes, const std::string& inField, const std::string& inRecord)
{
	for (const std::string* delimiter : { &inField, &inRecord }) {
		if (delimiter->empty())
			continue;
		for (size_t at = ioBytes.find(*delimiter); at != std::string::npos; at = ioBytes.find(*delimiter, at + delimiter->size()))
			ioBytes.replace(at, delimiter->size(), delimiter->size(), ' ');
	}
}

} // namespace

bool ExportDelimitedText(IERun& ioRun, const CDBQzSelection& inSelection, sLONG* outCount)
{
	*outCount = 0;
	std::ofstream out(ioRun.fPath, std::ios::binary | std::ios::trunc);
	if (!out)
		return ReportIEFailure(ioRun.fContext, kErrorImportExportAccess, VString(ioRun.fPath.c_str()));
	std::string recordDelimiter = RecordDelimiterInForce(ioRun, nullptr);
	std::string buffer;
	if (ioRun.fWithBOM)
		buffer += kUTF8Mark;
	CDBQzBaseContext* context = ioRun.fEngineContext;
	context->BeginReadPass();
	VError err = VE_OK;
	VString text;
	std::string bytes;
	for (sLONG number : inSelection.GetRecordNumbers()) {
		ErrorOr<VRefPtr<CDBQzRecord>> loaded = context->LoadWalkedRecord(&ioRun, ioRun.fEngineTable, number, false);
		err = loaded.GetError();
		VRefPtr<CDBQzRecord> record = loaded.ValueOr(nullptr);
		if (!record)
			break;
		for (size_t c = 0; c < ioRun.fColumns.size(); ++c) {
			if (c > 0)
				buffer += ioRun.fFieldDelimiter;
			ErrorOr<VValueSingle*> read = record->GetFieldValue(ioRun.fColumns[c].fField);
			err = read.GetError();
			if (err != VE_OK)
				break;
			VValueSingle* value = read.GetValue();
			if (value->IsNull())
				continue;
			value->GetString(text);
			bytes = text.ToUTF8();
			BlankDelimiters(bytes, ioRun.fFieldDelimiter, recordDelimiter);
			buffer += bytes;
		}
		if (err != VE_OK)
			break;
		buffer += recordDelimiter;
		++*outCount;
		if (buffer.size() >= (1 << 20)) {
			out.write(buffer.data(), std::streamsize(buffer.size()));
			buffer.clear();
		}
	}
	context->EndWalkCursor(&ioRun);
	context->EndReadPass();
	if (err != VE_OK) {
		vThrowError(err);
		return false;
	}
	out.write(buffer.data(), std::streamsize(buffer.size()));
	out.close();
	if (!out)
		return ReportIEFailure(ioRun.fContext, kErrorImportExportAccess, VString(ioRun.fPath.c_str()));
	return true;
}

bool ImportDelimitedText(IERun& ioRun, sLONG* outCount)
{
	*outCount = 0;
	std::ifstream in(ioRun.fPath, std::ios::binary);
	if (!in)
		return ReportIEFailure(ioRun.fContext, kErrorFileFormat, VString(("the file cannot be read: " + ioRun.fPath).c_str()));
	std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	size_t position = bytes.compare(0, 3, kUTF8Mark) == 0 ? 3 : 0;
	std::string recordDelimiter = RecordDelimiterInForce(ioRun, &bytes);
	const std::string& fieldDelimiter = ioRun.fFieldDelimiter;
	CDBQzBaseContext* context = ioRun.fEngineContext;
	std::vector<sLONG> imported;
	std::vector<std::string> values;
	VError err = VE_OK;
	while (position < bytes.size()) {
		size_t end = recordDelimiter.empty() ? std::string::npos : bytes.find(recordDelimiter, position);
		std::string line = bytes.substr(position, end == std::string::npos ? std::string::npos : end - position);
		position = end == std::string::npos ? bytes.size() : end + recordDelimiter.size();
		values.clear();
		size_t start = 0;
		while (true) {
			size_t next = fieldDelimiter.empty() ? std::string::npos : line.find(fieldDelimiter, start);
			values.push_back(line.substr(start, next == std::string::npos ? std::string::npos : next - start));
			if (next == std::string::npos)
				break;
			start = next + fieldDelimiter.size();
		}
		// A first value of control characters only (a stray end-of-file mark) counts as empty.
		if (!values.empty() && std::all_of(values[0].begin(), values[0].end(), [](char c) { return (unsigned char)c < 32; }))
			values[0].clear();
		if (values.size() == 1 && values[0].empty() && position >= bytes.size() && end == std::string::npos)
			break; // nothing after the last line end
		ErrorOr<VRefPtr<CDBQzRecord>> made = ioRun.fEngineTable->NewRecord(context);
		err = made.GetError();
		VRefPtr<CDBQzRecord> record = made.ValueOr(nullptr);
		if (!record)
			break;
		for (size_t c = 0; c < ioRun.fColumns.size() && c < values.size(); ++c) {
			sLONG field = ioRun.fColumns[c].fField;
			ErrorOr<VValueSingle*> read = record->GetFieldValue(field);
			err = read.GetError();
			if (!read)
				break;
			VValueSingle* value = read.GetValue();
			// Line feeds that are not part of a delimiter are no part of a value.
			std::string& text = values[c];
			std::erase(text, '\n');
			value->FromString(VString(text.c_str()));
			record->TouchField(field);
		}
		if (err == VE_OK)
			err = record->Save();
		if (err != VE_OK)
			break;
		imported.push_back(record->GetRecordNumber());
	}
	if (err != VE_OK) {
		vThrowError(err);
		return false;
	}
	*outCount = sLONG(imported.size());
	SelectImportedRecords(ioRun, imported);
	return true;
}
