/*
 * Builds the small controls that the settings read and write through one user property each, plus
 * named push buttons and arrow icons drawn by a vector icon engine. The radio group and the
 * drop-down convert between a stored number and the widget's own selection: a button id for the
 * group, item data for the drop-down. A number that matches no button or item leaves the current
 * selection as it is.
 */
#include "app/gui/Controls.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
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
        // A button's id is its position in items, so checkedId and ItemIndex count from the same
        // place.
        FButtons.addButton(button, i);
        layout->addWidget(button);
    }
    // This runs before the connect below, so the starting choice emits no ItemIndexChanged.
    SetItemIndex(itemIndex);
    connect(&FButtons, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        // idToggled fires for the button turned off and for the one turned on; only the one turned
        // on emits, so each change signals once.
        if (checked) emit ItemIndexChanged(id);
    });
}

int TRadioGroup::ItemIndex() const {
    // checkedId gives -1 while no button is checked.
    return FButtons.checkedId();
}

void TRadioGroup::SetItemIndex(int index) {
    // An index with no button gets null from button(), so nothing changes; the group is exclusive,
    // so checking one unchecks the one before.
    if (QAbstractButton* b = FButtons.button(index)) b->setChecked(true);
}

TChoiceBox::TChoiceBox(const QString& objectName,
                       const std::vector<std::pair<QString, int>>& choices, int value,
                       QWidget* parent)
    : QComboBox(parent) {
    setObjectName(objectName);
    for (const auto& [caption, number] : choices)
        addItem(caption, number);
    SetValue(value);
}

void TChoiceBox::SetValue(int value) {
    // findData gives -1 when no item carries this number.
    if (const int index = findData(value); index >= 0) setCurrentIndex(index);
}

namespace {

class TArrowIconEngine : public QIconEngine {
public:
    TArrowIconEngine(bool up, bool toEnd) : FUp(up), FToEnd(toEnd) {}
    QIconEngine* clone() const override { return new TArrowIconEngine(*this); }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        // A default-built QPalette is the application's palette, so the arrow follows the current
        // theme's button text colour.
        const QColor colour = QPalette().color(
            mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active, QPalette::ButtonText);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->translate(rect.topLeft());
        // Drawn in a 20 x 20 box pointing up, turned over for down.
        painter->scale(rect.width() / 20.0, rect.height() / 20.0);
        // This mirrors the box about its middle, so y becomes 20 - y and the up arrow points down.
        if (!FUp) {
            painter->translate(0, 20);
            painter->scale(1, -1);
        }
        QPainterPath arrow;
        // With the bar, the tip drops from 2 to 5 so the bar fits above it at 1.5 to 4; the head's
        // shoulders are then at 13 and the shaft still ends at 18.
        const double top = FToEnd ? 5 : 2;
        arrow.moveTo(10, top);
        arrow.lineTo(17, top + 8);
        arrow.lineTo(12.5, top + 8);
        arrow.lineTo(12.5, 18);
        arrow.lineTo(7.5, 18);
        arrow.lineTo(7.5, top + 8);
        arrow.lineTo(3, top + 8);
        arrow.closeSubpath();
        if (FToEnd) arrow.addRect(3, 1.5, 14, 2.5);
        painter->fillPath(arrow, colour);
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        // The transparent fill leaves everything outside the arrow showing the button behind it.
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

private:
    bool FUp, FToEnd;
};

} // namespace

QIcon ArrowIcon(bool up, bool toEnd) {
    return QIcon(new TArrowIconEngine(up, toEnd));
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
