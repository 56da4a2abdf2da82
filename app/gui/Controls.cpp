#include "app/gui/Controls.h"

#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace folianth {

TRadioGroup::TRadioGroup(const QString& objectName, const QString& title, const QStringList& items,
                         int itemIndex, QWidget* parent)
    : QGroupBox(title, parent), FButtons(this) {
    setObjectName(objectName);
    auto* layout = new QVBoxLayout(this);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        FButtons.addButton(button, i);
        layout->addWidget(button);
    }
    SetItemIndex(itemIndex);
}

int TRadioGroup::ItemIndex() const {
    return FButtons.checkedId();
}

void TRadioGroup::SetItemIndex(int index) {
    if (QAbstractButton* b = FButtons.button(index)) b->setChecked(true);
}

QPushButton* NamedButton(const QString& objectName, const QString& caption, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(objectName);
    return b;
}

TMenuItem::TMenuItem(const QString& objectName, const QString& caption, QObject* parent)
    : QAction(caption, parent) {
    setObjectName(objectName);
}

} // namespace folianth
