// Writing stored forms: FORM "LAYO" in the program's byte order.

#include "forms/layout/VLayoutDocumentInternal.h"

#include "forms/layout/NewObjectSettings.h"

#include "database/application/FormServices.h"
#include "platform/base/VTime.h"
#include "resources/CPseudoResContainer.h"
#include "runtime/text/MacText.h"

#include <cstdint>
#include <cstring>

using namespace ulmo;

namespace {

// Little-endian values into a chunk's data.
struct LayoutChunkBytes {
	// Calls append in turn, so their order is the chunk's layout; moving a call changes the stored
	// format.
	std::vector<uint8_t> fData;
	void Byte(uint8_t inValue) { fData.push_back(inValue); }
	void Word(int16_t inValue)
	{
		// The value goes through uint16_t so that a negative one is split by its bits: -2 is
		// written as FE FF.
		Byte(uint8_t(uint16_t(inValue) & 0xFF));
		Byte(uint8_t(uint16_t(inValue) >> 8));
	}
	void Long(uint32_t inValue)
	{
		for (int shift = 0; shift < 32; shift += 8)
			Byte(uint8_t(inValue >> shift));
	}
	void Bytes(const void* inData, size_t inCount)
	{
		// Copied unchanged: a multi-byte value passed here keeps its order in memory.
		const uint8_t* p = static_cast<const uint8_t*>(inData);
		fData.insert(fData.end(), p, p + inCount);
	}
	// A short UTF-8 string (cut at 255 bytes, on a character boundary) or a Pascal string.
	void String(const VString& inText, bool inUTF8, int32_t inMaxLength = 255)
	{
		if (inUTF8) {
			std::string text = inText.ToUTF8();
			// The limit must not exceed 255, as the length is stored in one byte. The cut steps
			// back while it would fall on a continuation byte: after 254 ASCII characters, a
			// two-byte character occupies bytes 254 and 255, so the length goes from 255 to 254
			// and the character is dropped whole.
			size_t length = std::min<size_t>(text.size(), size_t(inMaxLength));
			while (length > 0 && length < text.size() && (uint8_t(text[length]) & 0xC0) == 0x80)
				--length;
			Byte(uint8_t(length));
			Bytes(text.data(), length);
		} else {
			uBYTE pascal[256] = {};
			CopyStringToPascal(inText, pascal, inMaxLength + 1);
			Bytes(pascal, size_t(pascal[0]) + 1);
		}
	}
	[[nodiscard]] int32_t Write(IFFContext& ioContext, int32_t inID) const { return IFFPutChunk(ioContext, inID, int32_t(fData.size()), fData.data()); }
};

// The fields have no tags, only positions, so none may be left out. The first event word is
// written twice, near the start and again before the second word.
LayoutChunkBytes FlagChunk(const FormProperties& inProps, uint16_t inStringFlags)
{
	LayoutChunkBytes flag;
	flag.Byte(inProps.fCustomEntryOrder);
	flag.Long(inProps.fEvents.fWords[0]);
	for (int16_t size : { inProps.fMinWidth, inProps.fMaxWidth, inProps.fMinHeight, inProps.fMaxHeight, inProps.fWidth, inProps.fHeight })
		flag.Word(size);
	// fSecondSizing counts only when fSizing is set: 0 without sizing, otherwise 2 or 1.
	flag.Byte(!inProps.fSizing ? 0 : inProps.fSecondSizing ? 2 : 1);
	// A form that does not size is fixed both ways when read: written so, a copy of a copy
	// stays the same bytes.
	flag.Byte(inProps.fSizing ? inProps.fFixedWidth : 1);
	flag.Byte(inProps.fSizing ? inProps.fFixedHeight : 1);
	// The string flags choose each text's encoding and must be those written in the version chunk:
	// 15 makes both the anchor and the title UTF-8, 8 makes both Pascal strings. The inherited
	// name further down is a Pascal string whatever the flags.
	flag.String(inProps.fSizeAnchor, (inStringFlags & 4) != 0);
	flag.String(inProps.fWindowTitle, (inStringFlags & 2) != 0);
	flag.Long(uint32_t(int32_t(inProps.fLook)));
	flag.Word(inProps.fInheritedTable);
	flag.String(inProps.fInheritedName, false, 31);
	flag.Long(8);
	flag.Long(inProps.fEvents.fWords[0]);
	flag.Long(inProps.fEvents.fWords[1]);
	flag.Byte(inProps.fOptionB);
	flag.Byte(inProps.fOptionE ? 1 : 0);
	flag.Byte(0);
	flag.Byte(inProps.fOptionG ? 1 : 0);
	flag.Byte(inProps.fMemorizeGeometry ? 1 : 0);
	flag.Long(inProps.fStamp);
	return flag;
}

bool PagesHoldForeignBytes(const VLayoutPageList& inPages)
{
	for (int32_t page = 0; page < inPages.CountPages(); ++page) {
		for (const auto& object : inPages.GetPage(page)) {
			if (object->HoldsForeignBytes())
				return true;
		}
	}
	return false;
}

} // namespace

int32_t FormProperties::WriteLayers(IFFContext& ioGroup) const
{
	LayoutChunkBytes layers;
	// The count written is a constant while the loop follows fLayers, so the two must agree. Layer
	// names are Pascal strings whatever the string flags say.
	layers.Word(kLayoutLayerCount);
	layers.Byte(fCurrentLayer);
	for (const LayoutLayer& layer : fLayers) {
		layers.Byte(layer.fSelectableFlag);
		layers.Byte(layer.fSelectAllFlag);
		layers.String(layer.fName, false);
	}
	return layers.Write(ioGroup, kIFF_Layr);
}

int32_t FormProperties::WriteExtended(IFFContext& ioGroup) const
{
	// Without extended data no chunk is written, which counts as success.
	if (fExtended.empty())
		return 0;
	LayoutChunkBytes extended;
	extended.Long(2);
	extended.Long(uint32_t(fExtended.size()));
	extended.Bytes(fExtended.data(), fExtended.size());
	return extended.Write(ioGroup, kIFF_Rfor);
}

int32_t WriteLayoutForm(MemHandle ioHandle, const VLayoutPageList& inPages, const FormProperties& inProperties, const int32_t* inNameCounters, const VLayoutObjectDrawingSpec& inDrawing, const VLayoutObjectFontSpec& inFont)
{
	// The handle is emptied first, so its former content is gone even if a later step fails.
	if (!ioHandle || SetMemHandleSize(ioHandle, 0) != 0)
		return kIFFBadIFF;
	// Objects keep their chunks as read: the string flags they were read with stay.
	uint16_t stringFlags = inProperties.fStringFlags;
	IFFContext root;
	int32_t err = IFFOpenHandleRoot(ioHandle, 0, true, root);
	IFFContext form;
	if (err == 0)
		err = IFFStartGroup(root, kIFF_FORM, IFFSizeUnknown, kIFF_LAYO, form);
	if (err == 0) {
		LayoutChunkBytes vers;
		vers.Word(kLayoutFormatVersion);
		vers.Long(uint32_t(inProperties.fMarker));
		vers.Bytes(&stringFlags, 2);
		err = vers.Write(form, kIFF_Vers);
	}
	if (err == 0) {
		LayoutChunkBytes khpr;
		// The first two words are stored in reverse order: index 1, index 0, then 2 to 5.
		khpr.Word(inProperties.fKhPr[1]);
		khpr.Word(inProperties.fKhPr[0]);
		for (int i = 2; i < 6; ++i)
			khpr.Word(inProperties.fKhPr[i]);
		err = khpr.Write(form, kIFF_KhPr);
	}
	if (err == 0)
		err = inProperties.WriteLayers(form);
	if (err == 0)
		err = inProperties.WriteExtended(form);
	if (err == 0) {
		LayoutChunkBytes names;
		for (int32_t i = 0; i < kDefaultNameCounters; ++i)
			names.Long(uint32_t(inNameCounters[i]));
		err = names.Write(form, kIFF_NamN);
	}
	// One writer serves both spec chunks and every object, so it has to outlive the page loop.
	LayoutSpecWriter specs;
	if (err == 0)
		err = WriteDrawingSpecChunk(specs, true, inDrawing, form);
	if (err == 0)
		err = WriteFontSpecChunk(specs, true, inFont, form, nullptr);
	if (err == 0)
		err = FlagChunk(inProperties, stringFlags).Write(form, kIFF_FLAG);
	// The last page's number is a 16-bit word below 32767, as reading takes it.
	const int32_t lastPage = inPages.CountPages() - 1;
	// 32766 is the highest last page accepted. An empty page list gives -1, written as FF FF, and
	// the loop below does not run.
	if (err == 0 && lastPage >= INT16_MAX)
		err = kIFFBadIFF;
	if (err == 0) {
		LayoutChunkBytes count;
		count.Word(int16_t(lastPage));
		err = count.Write(form, kIFF_PAGN);
	}
	// A page's objects come first and its PAGE chunk closes them; a page without objects still
	// gets its chunk. The break leaves only the inner loop, and the outer one stops on err.
	for (int32_t page = 0; err == 0 && page <= lastPage; ++page) {
		for (const auto& object : inPages.GetPage(page)) {
			if ((err = object->WriteIFF(form, specs)) != 0)
				break;
		}
		if (err == 0) {
			LayoutChunkBytes number;
			number.Word(int16_t(page));
			err = number.Write(form, kIFF_PAGE);
		}
	}
	if (err == 0)
		err = IFFEndGroup(form);
	// The root is closed after a failure too, but the first error is the one returned.
	int32_t closed = IFFCloseRoot(root);
	return err != 0 ? err : closed;
}

bool VLayoutDocument::WriteLayoutIFF(MemHandle ioHandle, bool)
{
	// Every path sets fLastError, and a successful write sets it to 0. The second parameter is not
	// used.
	if (!fPages) {
		fLastError = kIFFClientError;
		return false;
	}
	// Kept chunks of the other byte order cannot be swapped without their layout.
	if (PagesHoldForeignBytes(*fPages)) {
		fLastError = kIFFClientError;
		return false;
	}
	// The drawing and font specs new objects receive are the ones stored with the form.
	const NewObjectSettings& settings = GetNewObjectSettings();
	fLastError = WriteLayoutForm(ioHandle, *fPages, fProperties, fStoredNameCounters.data(), settings.fDrawing, settings.fFont);
	return fLastError == 0;
}

bool VLayoutDocument::SaveInCurrentFormat()
{
	// The container is tested for null before it is asked anything. A form with resource number 0
	// has no place to be stored and is refused like a read-only one.
	if (!fContainer || fResourceNumber == 0 || fContainer->IsReadOnly() || !IsChangeable()) {
		fLastError = kPseudoResReadOnly;
		return false;
	}
	MemHandle handle = NewMemHandle(0);
	if (!handle) {
		fLastError = -108;
		return false;
	}
	bool done = WriteLayoutIFF(handle, true);
	// The resource is stored only from a complete stream, so a failed write leaves the stored form
	// untouched; fLastError then already holds the reason.
	if (done) {
		VString name;
		name.SetNull(true);
		VResourceInfo info(name, VTime::Now());
		sLONG stamp = 0;
		int16_t err = fContainer->AddResourceData(*handle, GetMemHandleSize(handle), kFormLayoutResType, fResourceNumber, &info, &stamp, true);
		if (err != 0) {
			fLastError = err;
			done = false;
		}
	}
	// Reached on success and failure alike, so the handle is freed once in either case.
	DisposeMemHandle(handle);
	return done;
}
