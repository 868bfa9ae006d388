#include "ui/RadioGroup.h"

#include "ui/Form.h"

namespace {

// The line height of the designed font at 96 DPI, which the caption takes at the top: 13 pixels
// for MS Sans Serif's 11-pixel characters. A fixed rule rather than a measurement, so the items
// sit where designed whatever font the system substitutes, and scale with the form.
int CaptionHeight(const TFontSpec& font) { return MulDiv(font.Height, 13, 11); }

}  // namespace

void TRadioGroup::Create(TControl& parent, int id, TBounds design, const std::wstring& caption,
                         const std::vector<std::wstring>& items, int columns, int firstItemId) {
    TGroupBox::Create(parent, id, design, caption);
    // The items share the space below the caption: equal columns inside a margin of 5 pixels on
    // each side, rows of equal height, the text starting 8 pixels from the left edge.
    int count = static_cast<int>(items.size());
    int rows = (count + columns - 1) / columns;
    int captionHeight = CaptionHeight(Font());
    int itemWidth = (design.Width - 10) / columns;
    int space = design.Height - captionHeight - 5;
    int itemHeight = space / rows;
    int top = captionHeight + 1 + (space % rows) / 2;
    for (int i = 0; i < count; ++i) {
        auto item = std::make_unique<TRadioButton>();
        TBounds bounds{(i / rows) * itemWidth + 8, (i % rows) * itemHeight + top, itemWidth, itemHeight};
        // Not automatic: Wine checks an automatic radio button even when a click reaches it
        // disabled; the group checks its items itself.
        item->Create(*this, firstItemId + i, bounds, items[static_cast<size_t>(i)], i == 0, false);
        item->OnClick = [this, i] { ItemClicked(i); };
        items_.push_back(std::move(item));
    }
    ShowIndex();
}

void TRadioGroup::ItemClicked(int index) {
    if (!Enabled()) return;
    if (index == index_) return;
    index_ = index;
    ShowIndex();
    if (OnClick) OnClick();
}

void TRadioGroup::SetItemIndex(int index) {
    if (index < -1) index = -1;
    if (index >= Count()) index = Count() - 1;
    if (index == index_) return;
    index_ = index;
    ShowIndex();
    if (OnClick) OnClick();
}

// Checks the item of the index and makes it the group's one tab stop, as in a dialog.
void TRadioGroup::ShowIndex() {
    for (int i = 0; i < Count(); ++i) {
        Item(i).SetChecked(i == index_);
        Item(i).SetTabStop(i == index_ || (index_ < 0 && i == 0));
    }
}

void TRadioGroup::SetItem(int index, const std::wstring& caption) { Item(index).SetText(caption); }

void TRadioGroup::SetEnabled(bool enabled) {
    TGroupBox::SetEnabled(enabled);
    for (auto& item : items_) item->SetEnabled(enabled);
}
