#include "companion/qt/QorScrollbox.h"

#include <QKeyEvent>
#include <QStyledItemDelegate>
#include <algorithm>

#include "automation/Error.h"
#include "companion/KeyText_p.h"
#include "system/ErrorReport.h"

namespace qor::companion {
namespace {

int levelOf(const automation::Variant& level) {
    try {
        return std::clamp<std::int32_t>(level.toLong(), 0, ScrollboxWidget::kMaxLevel);
    } catch (const automation::Error&) {
        return 0;  // Null, Empty text or a text that is no number
    }
}

// Shifts each line right by its level; the text itself stays as given, so what
// the list shows and what a host reads back are the same.
class IndentDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem shifted(option);
        shifted.rect.setLeft(option.rect.left() + indent(index));
        QStyledItemDelegate::paint(painter, shifted, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.rwidth() += indent(index);
        return size;
    }

private:
    static int indent(const QModelIndex& index) {
        return index.data(ScrollboxWidget::kLevelRole).toInt() * ScrollboxWidget::kIndentPerLevel;
    }
};

}  // namespace

ScrollboxWidget::ScrollboxWidget(QWidget* parent) : QListWidget(parent) {
    setItemDelegate(new IndentDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    connect(this, &QListWidget::itemClicked, this, &ScrollboxWidget::chosen);
}

void ScrollboxWidget::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (QListWidgetItem* item = currentItem()) {
            setCurrentItem(item);  // a current item may be unselected after noDefaultSelection
            emit chosen(item);
        }
        event->accept();
        return;
    default:
        QListWidget::keyPressEvent(event);
    }
}

QorScrollbox::QorScrollbox() : widget_(new ScrollboxWidget) {
    QObject::connect(widget_.data(), &ScrollboxWidget::chosen, widget_.data(),
                     [this](QListWidgetItem* item) { chooseFromUser(item); });
}

QorScrollbox::~QorScrollbox() { delete widget_.data(); }

void QorScrollbox::clearItems() {
    if (widget_) widget_->clear();
}

void QorScrollbox::addItem(const std::string& key, const std::string& text, const automation::Variant& level) {
    if (!widget_) return;
    auto* item = new QListWidgetItem(QString::fromStdString(text));
    item->setData(ScrollboxWidget::kKeyRole, QString::fromStdString(key));
    item->setData(ScrollboxWidget::kLevelRole, levelOf(level));
    widget_->addItem(item);
}

void QorScrollbox::selectItem(const automation::Variant& key, bool flag) {
    if (!widget_) return;
    const auto keyText = detail::keyText(key);
    if (!keyText) {
        noDefaultSelection();  // Null names no item
        return;
    }
    const QString text = QString::fromStdString(*keyText);
    for (int row = 0; row < widget_->count(); ++row) {
        QListWidgetItem* item = widget_->item(row);
        if (item->data(ScrollboxWidget::kKeyRole).toString() != text) continue;
        widget_->setCurrentItem(item);
        widget_->scrollToItem(item);
        if (flag) choose(item);
        return;
    }
    noDefaultSelection();
}

void QorScrollbox::noDefaultSelection() {
    if (!widget_) return;
    widget_->clearSelection();
    widget_->setCurrentItem(nullptr);
    widget_->scrollToTop();
}

void QorScrollbox::place(int left, int top, int width, int height) {
    if (widget_) widget_->setGeometry(left, top, std::max(0, width), std::max(0, height));
}

// A click or key reaches the handlers from Qt's event loop, where no caller
// waits for an error and none may pass: whatever a handler throws stops there
// and is reported. A choice made by selectItem stays the error of that call.
void QorScrollbox::chooseFromUser(QListWidgetItem* item) noexcept {
    system::reportingErrors("itemChosen", [&] { choose(item); });
}

void QorScrollbox::choose(QListWidgetItem* item) {
    // A copy: the host's handler may clear the list, deleting the item.
    std::string key = item->data(ScrollboxWidget::kKeyRole).toString().toStdString();
    itemChosen.raise(key);
}

QWidget* scrollboxWidget(Scrollbox& box) {
    auto* real = dynamic_cast<QorScrollbox*>(&box);
    return real ? real->widget() : nullptr;
}

}  // namespace qor::companion
