#pragma once
// A captioned group of radio buttons arranged in columns: the index of the checked item, and
// OnClick whenever that index changes, by the user or by the program.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/Button.h"
#include "ui/GroupBox.h"

class TRadioGroup : public TGroupBox {
public:
    std::function<void()> OnClick;

    // One item per caption, with the IDs firstItemId, firstItemId + 1, ...
    void Create(TControl& parent, int id, TBounds design, const std::wstring& caption,
                const std::vector<std::wstring>& items, int columns, int firstItemId);

    int ItemIndex() const { return index_; }
    // Checks that item (-1: none); fires OnClick when the index changes.
    void SetItemIndex(int index);
    // Replaces an item's text; the index stays and no click is fired.
    void SetItem(int index, const std::wstring& caption);
    TRadioButton& Item(int index) { return *items_[static_cast<size_t>(index)]; }
    int Count() const { return static_cast<int>(items_.size()); }

    void SetEnabled(bool enabled) override;

private:
    void ItemClicked(int index);
    void ShowIndex();
    std::vector<std::unique_ptr<TRadioButton>> items_;
    int index_ = -1;
};
