#pragma once
// The real `qorScrollbox`: a list widget showing one line per item in the
// order added, each indented by its level (kIndentPerLevel pixels a level; a
// level that is not a number, or is below 0, shows as 0; above kMaxLevel as
// kMaxLevel).
//
// The user chooses an item by clicking it, or by pressing Enter, Return or
// Space on the current item; arrow keys, Page Up/Down, Home and End only move
// the highlight, so that walking the list does not fire a choice on every line.
// Every choice raises itemChosen with the key given to addItem. An error that
// a handler throws on the user's choice goes no further than the list: it is
// shown as "Unexpected Error <number>, itemChosen" with its description, in the
// system message box. Raised by selectItem, it passes to selectItem's caller.
//
// The widget may be put inside a host widget (setParent); the Scrollbox object
// stays its owner and deletes it, and if the host deletes the widget first the
// Scrollbox calls do nothing.
#include <QListWidget>
#include <QPointer>

#include "companion/Scrollbox.h"

namespace qor::companion {

class ScrollboxWidget : public QListWidget {
    Q_OBJECT
public:
    static constexpr int kIndentPerLevel = 16;
    static constexpr int kMaxLevel = 10;
    // Item data roles holding the key text and the indentation level.
    static constexpr int kKeyRole = Qt::UserRole;
    static constexpr int kLevelRole = Qt::UserRole + 1;

    explicit ScrollboxWidget(QWidget* parent = nullptr);

signals:
    // The user chose the item (click, Enter, Return or Space).
    void chosen(QListWidgetItem* item);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class QorScrollbox : public Scrollbox {
public:
    QorScrollbox();
    ~QorScrollbox() override;
    QorScrollbox(const QorScrollbox&) = delete;
    QorScrollbox& operator=(const QorScrollbox&) = delete;

    void clearItems() override;
    void addItem(const std::string& key, const std::string& text, const automation::Variant& level) override;
    void selectItem(const automation::Variant& key, bool flag) override;
    void noDefaultSelection() override;
    void place(int left, int top, int width, int height) override;

    // Null once a host has deleted it.
    ScrollboxWidget* widget() const { return widget_.data(); }

private:
    void choose(QListWidgetItem* item);
    void chooseFromUser(QListWidgetItem* item) noexcept;
    QPointer<ScrollboxWidget> widget_;
};

// The widget of a real scroll list; nullptr for any other Scrollbox (a fake).
QWidget* scrollboxWidget(Scrollbox& box);

}  // namespace qor::companion
