/*
 * Turns a level's bag into XML and back. Save walks the bag with WriteBag while holding the
 * level's lock, then writes the finished text to disk; Load parses into a separate bag and swaps
 * it in under the same lock. Load always clears the changed flag, Save only once the new file is
 * in place.
 */
#include "platform/markup/VPreferences.h"

#include "platform/markup/VSaxWriter.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace ulmo {

namespace {

// Attributes come first, then character data, then child elements, because the writer refuses an
// attribute once the start tag is closed. A name held by several bags gives one sibling element
// per bag.
void WriteBag(VSaxWriter& ioWriter, const VValueBag& inBag, const VString& inName)
{
	ioWriter.StartElement(inName);
	for (VIndex i = 1; i <= inBag.GetAttributesCount(); ++i) {
		VString name;
		const VValueSingle* value = inBag.GetNthAttribute(i, &name);
		// A name XML cannot hold would make the whole file unreadable: it is not written.
		if (!value || name == VString(VValueBag::CDataAttributeName.GetKey()) || !VSaxWriter::IsValidName(name))
			continue;
		VString text;
		value->GetString(text);
		ioWriter.AddAttribute(name, text);
	}
	VString cdata;
	if (inBag.GetCData(cdata))
		ioWriter.AddCharacters(cdata);
	for (VIndex i = 1; i <= inBag.GetElementNamesCount(); ++i) {
		VString name;
		const VBagArray* bags = inBag.GetNthElementName(i, &name);
		if (!VSaxWriter::IsValidName(name))
			continue;
		for (VIndex b = 1; bags && b <= bags->GetCount(); ++b)
			WriteBag(ioWriter, *bags->GetNth(b), name);
	}
	ioWriter.EndElement();
}

} // namespace

VPreferences::VPreferences(VPreferences* inParent)
	: fBag(VRefPtr<VValueBag>::Make())
	, fParent(inParent)
{}

// If A's parent is B, B.SetParent(A) visits A, then B itself, and returns with B's old parent
// kept. A null parent skips the walk and detaches the level.
void VPreferences::SetParent(VPreferences* inParent)
{
	StLocker<VCriticalSection> lock(fLock);
	// A level cannot inherit from itself, even through its ancestors: the getters would never end.
	for (VPreferences* p = inParent; p; p = p->GetParent())
		if (p == this)
			return;
	fParent.Set(inParent);
}

bool VPreferences::IsChanged() const
{
	StLocker<VCriticalSection> lock(fLock);
	return fChanged;
}

void VPreferences::SetChanged(bool inChanged)
{
	StLocker<VCriticalSection> lock(fLock);
	fChanged = inChanged;
}

void VPreferences::SetBag(VValueBag* inBag)
{
	StLocker<VCriticalSection> lock(fLock);
	fBag.Set(inBag);
}

VError VPreferences::Load(const std::filesystem::path& inFile)
{
	VRefPtr<VValueBag> bag = VRefPtr<VValueBag>::Make();
	VError err = VE_OK;
	std::error_code ec;
	if (std::filesystem::exists(inFile, ec)) {
		std::ifstream in(inFile, std::ios::binary);
		std::ostringstream content;
		// An empty file fails here too: streaming no characters sets the failbit.
		if (!in || !(content << in.rdbuf()))
			err = VE_PREFERENCES_CANNOT_READ;
		else {
			VString xml;
			xml.FromUTF8(content.str());
			if (bag->LoadFromXML(xml, kRootElementName) != VE_OK)
				err = VE_PREFERENCES_CANNOT_READ;
		}
		if (err != VE_OK)
			bag->Destroy();
	}
	StLocker<VCriticalSection> lock(fLock);
	fBag = bag;
	fChanged = false;
	return err;
}

VError VPreferences::Save(const std::filesystem::path& inFile)
{
	VSaxWriter writer;
	{
		StLocker<VCriticalSection> lock(fLock);
		writer.StartDocument();
		if (fBag)
			WriteBag(writer, *fBag, kRootElementName);
		else {
			writer.StartElement(kRootElementName);
			writer.EndElement();
		}
		writer.EndDocument();
	}
	std::string text = writer.GetText().ToUTF8();
	std::filesystem::path temp = inFile;
	// Same folder as the target, so the rename stays within one directory; the process id keeps
	// apart two processes saving the same file.
	temp += ".tmp" + std::to_string(getpid());
	{
		std::ofstream out(temp, std::ios::binary | std::ios::trunc);
		// The flush is part of the test because a full disk may show only when buffered bytes are
		// written out.
		if (!out || !out.write(text.data(), std::streamsize(text.size())) || !out.flush()) {
			out.close();
			std::remove(temp.c_str());
			return VE_PREFERENCES_CANNOT_WRITE;
		}
	}
	std::error_code ec;
	std::filesystem::rename(temp, inFile, ec);
	if (ec) {
		std::remove(temp.c_str());
		return VE_PREFERENCES_CANNOT_WRITE;
	}
	SetChanged(false);
	return VE_OK;
}

} // namespace ulmo
