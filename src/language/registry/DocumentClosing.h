#pragma once

// Told before the language closes one of its open documents, so that what an area above
// keeps on the document (the XML area's SAX writers and readers) ends first. Until an area
// installs itself, nothing is kept on a document and nobody is told.

#include "runtime/ServiceSlot.h"

#include <cstdint>

class VDBLanguageContext;

class IDocumentClosing {
public:
	virtual void DocumentClosing(VDBLanguageContext* inContext, int32_t inReference) = 0;

protected:
	~IDocumentClosing() = default;
};

class VNothingKeptOnDocuments : public IDocumentClosing {
public:
	void DocumentClosing(VDBLanguageContext*, int32_t) override {}
};

ulmo::VServiceSlot<IDocumentClosing>& DocumentClosingSlot();
