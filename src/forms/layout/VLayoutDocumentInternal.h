#pragma once

// What the reader, the writer and the compiler of stored forms share.

#include "forms/layout/LayoutSpecChunks.h"
#include "forms/layout/LayoutTextCache.h"
#include "forms/layout/VLayoutDocument.h"

constexpr int32_t kIFF_Vers = MakeIFFID("Vers");
constexpr int32_t kIFF_KhPr = MakeIFFID("KhPr");
constexpr int32_t kIFF_Layr = MakeIFFID("Layr");
constexpr int32_t kIFF_Rfor = MakeIFFID("Rfor");
constexpr int32_t kIFF_NamN = MakeIFFID("Nam#");
constexpr int32_t kIFF_FLAG = MakeIFFID("FLAG");
constexpr int32_t kIFF_PAGN = MakeIFFID("PAG#");
constexpr int32_t kIFF_PAGE = MakeIFFID("PAGE");
constexpr int32_t kIFF_GCOL = MakeIFFID("GCOL");

// One reading of stored data, for the document's pages or for a compilation.
struct LayoutReadingContext {
	LayoutReadingContext(VLayoutDocument& inDocument, bool inCompiling);
	~LayoutReadingContext();

	VLayoutDocument& fDocument;
	const bool fCompiling;
	FormProperties fProperties;
	LayoutSpecReader fSpecs;
	int32_t fPageIndex = 0;
	// Reading the form editor's stored defaults (FORM "Tmpl"): their "Vers" holds the version
	// and the string flag only.
	bool fObjectDefaults = false;
	// A form of a type the reading takes was found.
	bool fFormRead = false;

	// Reading: the page list being built, the chain in progress and the object just read.
	std::unique_ptr<VLayoutPageList> fPages;
	LayoutObjectChain fChain;
	LayoutObject* fLastObject = nullptr;
	int32_t fLastChunkID = 0; // the chunk of the object read last (0 after a page)
	// A "SATT" chunk held until the next editable object takes it.
	KeptChunk fPendingEntryControl;
	// The texts the objects of this reading share (the document's cache while it lasts).
	LayoutTextCache fTexts;
	LayoutTextCache* fPreviousTexts = nullptr;

	// Compiling: the room each object other than groups and web areas is built in.
	LayoutObjectScratch fScratch;
	// Compiling: a web area whose record waits for its settings chunk.
	std::unique_ptr<LayoutObject> fPendingWebArea;
	// Compiling: the runtime form record (after "PAG#") and the page's chain of records.
	MemHandle fRecord = nullptr;
	MemHandle fFirstRecord = nullptr;
	MemHandle fLastRecord = nullptr;
	// Compiling: the record of the group object held for its "OBJG", and the one before it.
	MemHandle fGroupRecord = nullptr;
	MemHandle fBeforeGroupRecord = nullptr;
};

// Reads the stored data (FORM "LAYO", in either byte order) into the context: 0 or the
// stream's error.
[[nodiscard]] int32_t ReadLayoutStream(LayoutReadingContext& ioContext, MemHandle inData);
