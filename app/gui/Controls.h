#pragma once
// Small controls whose user property carries the value the settings file keeps.

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QIcon>
#include <QPushButton>
#include <QStringList>

#include <utility>
#include <vector>

namespace folianth {

// A titled group of radio buttons; itemIndex is the chosen one (-1 for none).
class TRadioGroup : public QGroupBox {
    Q_OBJECT
    Q_PROPERTY(int itemIndex READ ItemIndex WRITE SetItemIndex USER true)
public:
    TRadioGroup(const QString& objectName, const QString& title, const QStringList& items,
                int itemIndex, QWidget* parent);
    int ItemIndex() const;
    void SetItemIndex(int index);

signals:
    void ItemIndexChanged(int index);

private:
    QButtonGroup FButtons;
};

// A drop-down list of choices, each standing for a number; value is the chosen one's
// number, so that the settings keep what was chosen whatever the captions' language.
// A value that no choice stands for leaves the choice as it is.
class TChoiceBox : public QComboBox {
    Q_OBJECT
    Q_PROPERTY(int value READ Value WRITE SetValue USER true)
public:
    TChoiceBox(const QString& objectName, const std::vector<std::pair<QString, int>>& choices,
               int value, QWidget* parent);
    int Value() const { return currentData().toInt(); }
    void SetValue(int value);
};

// A menu item with a checked state of its own, as menu items keep one whether or not they
// show a check mark.
class TMenuItem : public QAction {
    Q_OBJECT
    Q_PROPERTY(bool checked READ IsChecked WRITE SetChecked USER true)
public:
    TMenuItem(const QString& objectName, const QString& caption, QObject* parent);
    bool IsChecked() const { return FChecked; }
    void SetChecked(bool value) { FChecked = value; }

private:
    bool FChecked = false;
};

// An arrow up or down, with a bar at its tip when it moves to the end of the list; drawn
// at whatever size and pixel ratio it is shown, so that it stays sharp.
QIcon ArrowIcon(bool up, bool toEnd);

// A push button with its object name.
QPushButton* NamedButton(const QString& objectName, const QString& caption, QWidget* parent);

} // namespace folianth
