#pragma once
// Actions (a link's URI) and link annotations. Actions live in the document's registry and
// are written after the pages; annotations belong to a page and are written with it.

#include "platform/Bitmap.h"

#include <memory>
#include <string>
#include <vector>

namespace folianth {

class TPDFDocument;
class TPDFPage;

class TPDFAction {
public:
    virtual ~TPDFAction() = default;
    virtual void Save() = 0;
    int ObjectNumber = 0;
    TPDFDocument* Owner = nullptr;
};

class TPDFURLAction : public TPDFAction {
public:
    const std::string& URL() const { return FURL; }
    // Raises "URL cannot be empty" for an empty text and keeps the old value.
    void SetURL(const std::string& url);
    void Save() override;

private:
    std::string FURL;
};

class TPDFActions {
public:
    explicit TPDFActions(TPDFDocument& owner) : FOwner(owner) {}
    int Add(std::unique_ptr<TPDFAction> action);
    int IndexOf(const TPDFAction* action) const;
    int Count() const { return int(FActions.size()); }
    TPDFAction& Items(int index) const { return *FActions.at(std::size_t(index)); }
    void Clear() { FActions.clear(); }

private:
    TPDFDocument& FOwner;
    std::vector<std::unique_ptr<TPDFAction>> FActions;
};

class TPDFCustomAnnotation {
public:
    virtual ~TPDFCustomAnnotation() = default;
    virtual void Save() = 0;

    TPDFPage* Page = nullptr;
    int ObjectNumber = -1;
    int Left = 0, Top = 0, Right = 0, Bottom = 0; // points, y upwards
    std::uint8_t Flags = 0;
    std::string Border = "[0 0 1]";
    TColor Color = 0x00FFFF;

    // The box in page units, corners in any order.
    void SetBox(int left, int top, int right, int bottom);

protected:
    explicit TPDFCustomAnnotation(TPDFPage* page);
};

class TPDFActionAnnotation : public TPDFCustomAnnotation {
public:
    explicit TPDFActionAnnotation(TPDFPage* page) : TPDFCustomAnnotation(page) {}
    // Takes its number from the page's document and appends itself to the page, which
    // owns it.
    static TPDFActionAnnotation& Create(TPDFPage* page);
    TPDFAction* Action() const { return FAction; }
    // Registers the action with the document and links to it.
    void SetAction(TPDFAction* action);
    void Save() override;

private:
    TPDFAction* FAction = nullptr;
};

} // namespace folianth
