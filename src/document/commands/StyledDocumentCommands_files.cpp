// The styled-document commands that make documents and write them out: a new document
// (empty, from a text or a kvq BLOB, a copy of a range), one read from a file, and a document
// written into a variable or a file as kvq, HTML, MHTML or text.

#include "document/VQuillonComponent.h"
#include "document/commands/StyledDocumentParams.h"
#include "language/commands/BlobParameters.h"
#include "language/registry/CommandRows.h"
#include "language/registry/FileParameters.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "values/LanguageValue.h"
#include "runtime/errors/LanguageErrors.h"

#include "platform/base/VErrorCodes.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VFilePath.h"
#include "platform/base/VMemoryBuffer.h"
#include "platform/base/VPtrStream.h"
#include "platform/base/VValueBag.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using namespace ulmo;

namespace {

// Formats of the exports, and what an extension names.
enum : int32_t { kFormatMHTML = 1, kFormatHTML = 2, kFormatText = 3, kFormatKvq = 4, kFormatPDF = 5, kFormatXPS = 6, kFormatUnknown = 100 };

int32_t FormatOfExtension(const std::string& inExtension)
{
	if (inExtension == "kvq")
		return kFormatKvq;
	if (inExtension == "html" || inExtension == "htm")
		return kFormatHTML;
	if (inExtension == "mhtml" || inExtension == "mht")
		return kFormatMHTML;
	if (inExtension == "pdf")
		return kFormatPDF;
	if (inExtension == "xps")
		return kFormatXPS;
	return kFormatUnknown;
}

// The extension of a path (after the last dot of its name), as it stands; empty for none.
std::string ExtensionOf(const std::filesystem::path& inPath)
{
	const std::string extension = inPath.extension().string();
	return extension.empty() ? std::string() : extension.substr(1);
}

void PushFileError(VError inError, const char* inNameKey, const std::string& inName, const VString& inPath)
{
	VValueBag bag;
	bag.SetString(inNameKey, VString(inName));
	bag.SetString("path", inPath);
	vThrowError(inError, bag);
}

// The language path of parameter N as a file path; ('ulmo', 614) when it names no file.
bool ReadFilePathParam(CommandCallBlock& ioBlock, int32_t inNumber, std::filesystem::path& outPath)
{
	VString text;
	(void)GetParamString(ioBlock, inNumber, text);
	VFilePath path;
	if (!ResolvePathText(ioBlock, text, path, false) || !path.IsFile()) {
		VString name;
		path.GetName(name);
		PushFileError(VE_FILE_BAD_NAME, "newname", name.ToUTF8(), text);
		return false;
	}
	outPath = std::filesystem::path(path.GetPath().ToUTF8());
	return true;
}

// --- Making documents

// The bytes of a kvq BLOB into the document; ('qln1', 106) and an empty document when they
// do not read.
void ImportBytes(VQuillonDocumentObject& ioDocument, std::string_view inBytes)
{
	if (!ioDocument.ImportDocument(inBytes) && !ioDocument.ImportLegacyDocument(inBytes))
		VQuillonComponent::PushError(kQuillonErrorImportRefused);
}

// 1317: a new document: empty, the text or kvq BLOB given read into it, or a copy of a range's
// or an element's stretch.
void NewStyledDocument(CommandCallBlock& ioBlock)
{
	if (ioBlock.count >= 1 && GetParamKind(ioBlock, 1) == lkObject) {
		VRefPtr<VQuillonDocumentObject> source = GetDocumentObjectParam(ioBlock, 1);
		if (!source) {
			SetResultDocumentObject(ioBlock, nullptr);
			return;
		}
		if (source->IsDocument()) {
			VQuillonComponent::PushError(kQuillonErrorImportRefused);
			SetResultDocumentObject(ioBlock, nullptr);
			return;
		}
		VQuillonDocumentLayout* layout = nullptr;
		stQuillonGetDocumentInterface reading(source.Get(), layout, true);
		if (!layout) {
			VQuillonComponent::PushError(kQuillonErrorNotADocument);
			SetResultDocumentObject(ioBlock, nullptr);
			return;
		}
		sLONG start = 0, end = 0;
		source->GetRange(start, end);
		const VDocParagraph fragment = layout->CreateFragment(start, end);
		SetResultDocumentObject(ioBlock, VQuillonComponent::NewDocumentObject(&fragment, &layout->GetDocText()));
		return;
	}
	auto* document = VQuillonComponent::NewDocumentObject();
	if (ioBlock.count == 1) {
		VString text;
		if (GetParamKind(ioBlock, 1) == lkBlob) {
			VMemoryBuffer<> bytes;
			if (GetParamBlobToBuffer(ioBlock, 1, bytes))
				ImportBytes(*document, std::string_view(static_cast<const char*>(bytes.GetDataPtr()), bytes.GetDataSize()));
		} else if (GetParamStringIfText(ioBlock, 1, text)) {
			document->ImportText(text);
		} else {
			RaiseCommandError(kErrorInvalidArgument, ioBlock);
		}
	}
	SetResultDocumentObject(ioBlock, document);
}

// 1318: a new document read from a kvq file; another extension is ('qln1', 106), a file that
// cannot be read an empty document.
void ImportStyledDocument(CommandCallBlock& ioBlock)
{
	std::filesystem::path path;
	if (!ReadFilePathParam(ioBlock, 1, path)) {
		SetResultDocumentObject(ioBlock, nullptr);
		return;
	}
	auto* document = VQuillonComponent::NewDocumentObject();
	const std::string extension = ExtensionOf(path);
	if (FormatOfExtension(extension) != kFormatKvq && extension != "kv7" && extension != "kvt") {
		VQuillonComponent::PushError(kQuillonErrorImportRefused);
	} else if (std::ifstream file(path, std::ios::binary); file) {
		const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
		if (file.good() || file.eof()) {
			const bool read = extension == "kvq" ? document->ImportDocument(bytes) : document->ImportLegacyDocument(bytes);
			if (!read)
				VQuillonComponent::PushError(kQuillonErrorImportRefused);
		}
	}
	SetResultDocumentObject(ioBlock, document);
}

// --- Writing documents

// The document in the component's own format; false when it cannot be written.
bool ExportKvq(const VQuillonDocumentObject& inDocument, std::string& outBytes)
{
	VPtrStream stream;
	if (stream.OpenWriting() != VE_OK)
		return false;
	const VError written = inDocument.ExportToStream(stream, 1, 0);
	if (stream.CloseWriting() != VE_OK || written != VE_OK)
		return false;
	outBytes.assign(static_cast<const char*>(stream.GetDataPtr()), size_t(stream.GetDataSize()));
	return true;
}

// What an export writes: the document, the format (kvq when none is given).
struct ExportRequest {
	VRefPtr<VQuillonDocumentObject> fDocument;
	int32_t fFormat = kFormatKvq;
	bool fFormatGiven = false;
};

// The document, format and option parameters of the exports; false when refused (raised).
bool ReadExportRequest(CommandCallBlock& ioBlock, bool inToFile, ExportRequest& outRequest)
{
	outRequest.fDocument = GetDocumentObjectParam(ioBlock, 1);
	if (!outRequest.fDocument)
		return false;
	int32_t& format = outRequest.fFormat;
	outRequest.fFormatGiven = GetOptionalParamLong(ioBlock, 3, format);
	if (format < kFormatMHTML || format > kFormatXPS) {
		RaiseCommandError(kErrorInvalidArgument, ioBlock);
		return false;
	}
	if (format == kFormatPDF || format == kFormatXPS || (inToFile && format == kFormatText) || (!inToFile && format == kFormatHTML)) {
		VQuillonComponent::PushError(kQuillonErrorExportRefused);
		return false;
	}
	// The option: for MHTML a text may stand there; otherwise 0 or 1.
	if (ioBlock.count >= 4) {
		VString text;
		if (format == kFormatMHTML && GetParamStringIfText(ioBlock, 4, text))
			return true;
		const int32_t option = GetParamLong(ioBlock, 4);
		if (option != 0 && option != 1) {
			VQuillonComponent::PushError(kQuillonErrorExportRefused);
			return false;
		}
	}
	return true;
}

// 1319: the document into a BLOB (kvq) or a text (MHTML, text).
void ExportDocumentToVariable(CommandCallBlock& ioBlock)
{
	ExportRequest request;
	if (!ReadExportRequest(ioBlock, false, request))
		return;
	const int32_t format = request.fFormat;
	if (format == kFormatKvq) {
		std::string bytes;
		if (!ExportKvq(*request.fDocument, bytes)) {
			vThrowError(VE_MEMORY_FULL);
			return;
		}
		(void)SetParamBlobBytes(ioBlock, 2, bytes.data(), int32_t(bytes.size()));
		return;
	}
	const VDocText& document = request.fDocument->GetDocument();
	const std::string bytes = format == kFormatMHTML ? VQuillonComponent::ExportToMHTML(document) : request.fDocument->ExportToText().ToUTF8();
	SetParamString(ioBlock, 2, VString(std::string_view(bytes)));
}

// 1337: the document into a file: the format given (its extension added unless the path has
// it) or the one the extension names (kvq, and its extension, for a path without one).
void ExportDocumentToFile(CommandCallBlock& ioBlock)
{
	ExportRequest request;
	if (!ReadExportRequest(ioBlock, true, request))
		return;
	int32_t format = request.fFormat;
	std::filesystem::path path;
	if (!ReadFilePathParam(ioBlock, 2, path))
		return;
	const std::filesystem::path folder = path.parent_path();
	if (!std::filesystem::is_directory(folder)) {
		PushFileError(VE_FOLDER_NOT_FOUND, "name", folder.filename().string(), VString(folder.string()));
		return;
	}
	const std::string extension = ExtensionOf(path);
	if (request.fFormatGiven) {
		const char* added = format == kFormatMHTML ? "mht" : format == kFormatHTML ? "htm" : "kvq";
		if (FormatOfExtension(extension) != format)
			path += std::string(".") + added;
	} else if (extension.empty()) {
		path += ".kvq";
	} else {
		format = FormatOfExtension(extension);
		if (format != kFormatKvq && format != kFormatHTML && format != kFormatMHTML) {
			VQuillonComponent::PushError(kQuillonErrorExportRefused);
			return;
		}
	}
	bool written = false;
	if (format == kFormatKvq) {
		std::string bytes;
		written = ExportKvq(*request.fDocument, bytes) && !bytes.empty() && ReplaceFileContent(path, bytes);
	} else {
		written = request.fDocument->ExportToFile(path, format == kFormatHTML ? kQuillonExportHTML : kQuillonExportMHTML);
	}
	if (!written)
		VQuillonComponent::PushError(kQuillonErrorExportRefused);
}

const CommandRow kStyledDocumentFileRows[] = {
	{ 1317, &NewStyledDocument, kCommandPreemptive },
	{ 1318, &ImportStyledDocument, kCommandPreemptive },
	{ 1319, &ExportDocumentToVariable, kCommandPreemptive },
	{ 1337, &ExportDocumentToFile, kCommandPreemptive },
};

} // namespace

QZ_REGISTER_COMMAND_ROWS(StyledDocumentFileCommands, kStyledDocumentFileRows);
