/*
 * Shows the goods list as a table with a narrow vertical header whose only mark is a triangle at
 * the current row, a centred check box in the selection column and a lighter text painter for the
 * other cells. The view does not write the model itself: a click on a check box, a double click on
 * it, or Space raises toggleCheck, and a row change by the operator raises rowSelected. Changes
 * coming back from the model through tableCurrentChanged go through FollowTableCurrent, where
 * fFollowing keeps currentChanged from echoing them as rowSelected. SetGoodsModel connects the
 * model and applies the design column widths.
 */
#include "qt/GoodsGridView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

namespace rm {

namespace {

// Width of the vertical header, in pixels, given by IndicatorHeader::sizeHint.
constexpr int kIndicatorWidth = 12;

}  // namespace

// ---------------------------------------------------------------------------------------------
// CheckBoxDelegate

void CheckBoxDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // A cell without a check indicator is painted the style's usual way.
    if (!(opt.features & QStyleOptionViewItem::HasCheckIndicator)) {
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        return;
    }
    // Background and selection first, then the box alone, centred.
    QStyleOptionViewItem back = opt;
    // The background and selection are painted without the indicator or text, so the style's
    // left-placed box does not show.
    back.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    back.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &back, painter, widget);

    QStyleOptionViewItem box = opt;
    const QRect indicator =
        style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, widget);
    // The box gets the indicator's size but is centred in the whole cell rather than placed where
    // the style puts it.
    box.rect = QStyle::alignedRect(opt.direction, Qt::AlignCenter, indicator.size(), opt.rect);
    box.state &= ~QStyle::State_HasFocus;
    // drawPrimitive reads the state flags, not checkState, so the check state is turned into
    // State_On, NoChange or Off.
    switch (opt.checkState) {
        case Qt::Checked:
            box.state |= QStyle::State_On;
            break;
        case Qt::PartiallyChecked:
            box.state |= QStyle::State_NoChange;
            break;
        case Qt::Unchecked:
            box.state |= QStyle::State_Off;
            break;
    }
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, widget);
}

bool CheckBoxDelegate::editorEvent(QEvent*, QAbstractItemModel*, const QStyleOptionViewItem&,
                                   const QModelIndex&) {
    return false;  // the view reports clicks to the window; the model is never written here
}

// ---------------------------------------------------------------------------------------------
// TextCellDelegate

void TextCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    constexpr auto kArranged = QStyleOptionViewItem::HasCheckIndicator |
                               QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::WrapText;
    // A check box, an icon, wrapping, focus or editing goes to the full base painter. Only a plain
    // one-line text takes the lighter path below.
    if ((opt.features & kArranged) ||
        (opt.state & (QStyle::State_HasFocus | QStyle::State_Editing))) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    if (opt.text.isEmpty()) {
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
        return;
    }
    // A horizontal padding of the focus frame margin plus one on each side of the text.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect textRect = opt.rect.adjusted(margin, 0, -margin, 0);
    QTextOption textOption;
    textOption.setWrapMode(QTextOption::ManualWrap);
    textOption.setTextDirection(opt.direction);
    textOption.setAlignment(QStyle::visualAlignment(opt.direction, opt.displayAlignment));
    QTextLayout layout(opt.text, opt.font);
    layout.setTextOption(textOption);
    layout.beginLayout();
    layout.createLine().setLineWidth(textRect.width());
    // With ManualWrap a second line exists only when the text holds a line break. A first line
    // wider than the rect would need eliding. In both cases the base painter draws the cell.
    const bool more = layout.createLine().isValid();
    layout.endLayout();
    if (more || layout.lineAt(0).naturalTextWidth() > textRect.width()) {
        QStyledItemDelegate::paint(painter, option, index);  // to be elided or on lines
        return;
    }
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
    // The pen the style gives the text.
    QPalette::ColorGroup group =
        (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(opt.state & QStyle::State_Active)) {
        group = QPalette::Inactive;
    }
    // The line starts at the text's left edge; its alignment within the line is the layout's.
    const QRect placed = QStyle::alignedRect(Qt::LayoutDirectionAuto, opt.displayAlignment,
                                             layout.boundingRect().size().toSize(), textRect);
    // The pen is saved and restored so the next cell is painted with the painter as it was.
    const QPen pen = painter->pen();
    painter->setPen(opt.palette.color(
        group, (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
    layout.draw(painter, QPointF(textRect.x(), placed.top()));
    painter->setPen(pen);
}

// ---------------------------------------------------------------------------------------------
// IndicatorHeader

IndicatorHeader::IndicatorHeader(QWidget* parent) : QHeaderView(Qt::Vertical, parent) {
    // Rows keep a fixed height, and the header neither reacts to clicks nor highlights. It serves
    // only as the marker column.
    setSectionResizeMode(QHeaderView::Fixed);
    setSectionsClickable(false);
    setHighlightSections(false);
}

QSize IndicatorHeader::sizeHint() const {
    // The height the base class computes is kept, but the width is always kIndicatorWidth.
    QSize s = QHeaderView::sizeHint();
    s.setWidth(kIndicatorWidth);
    return s;
}

void IndicatorHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    painter->save();  // the section's painting leaves a clip behind
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    // Only the section of the parent table's current row gets a marker.
    const auto* view = qobject_cast<const QTableView*>(parentWidget());
    if (!view || view->currentIndex().row() != logicalIndex) {
        return;
    }
    // A small solid triangle pointing at the row.
    const int h = 7;
    const int w = 4;
    // In a section 12 wide and 22 high, x = left + 4 and y = top + 7. The points are then (x, y),
    // (x + 4, y + 3) and (x, y + 6).
    const int x = rect.left() + (rect.width() - w) / 2;
    const int y = rect.top() + (rect.height() - h) / 2;
    QPolygon marker;
    marker << QPoint(x, y) << QPoint(x + w, y + h / 2) << QPoint(x, y + h - 1);
    painter->save();
    // Antialiasing is off, so the small triangle keeps sharp pixel edges.
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(palette().color(QPalette::WindowText));
    painter->setBrush(palette().color(QPalette::WindowText));
    painter->drawPolygon(marker);
    painter->restore();
}

// ---------------------------------------------------------------------------------------------
// GoodsGridView

GoodsGridView::GoodsGridView(QWidget* parent) : QTableView(parent) {
    // The vertical header is replaced first, so the verticalHeader() calls below set up the
    // IndicatorHeader.
    setVerticalHeader(new IndicatorHeader(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setTabKeyNavigation(true);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    // The column delegate for ColSel takes precedence over the general delegate set next.
    setItemDelegateForColumn(GoodsModel::ColSel, new CheckBoxDelegate(this));
    setItemDelegate(new TextCellDelegate(this));
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
    const int rowHeight = fontMetrics().height() + 4;
    // The same value serves as minimum and default section size, so rows are never shorter than a
    // text line plus 4 pixels.
    verticalHeader()->setMinimumSectionSize(rowHeight);
    verticalHeader()->setDefaultSectionSize(rowHeight);
}

void GoodsGridView::SetGoodsModel(GoodsModel* model) {
    if (fModel) {
        // Every connection from the old model to this view is dropped, so its tableCurrentChanged
        // no longer moves this view.
        disconnect(fModel, nullptr, this, nullptr);
    }
    fModel = model;
    setModel(model);
    if (fModel) {
        connect(fModel, &GoodsModel::tableCurrentChanged, this, &GoodsGridView::FollowTableCurrent);
    }
    // The widths are applied after setModel, when the model's columns exist.
    ApplyColumnWidths();
}

void GoodsGridView::ApplyColumnWidths() {
    for (int c = 0; c < GoodsModel::ColumnCount; ++c) {
        setColumnWidth(c, GoodsModel::DesignWidth(c));
    }
}

int GoodsGridView::CurrentRow() const {
    const QModelIndex i = currentIndex();
    // -1 when there is no current cell.
    return i.isValid() ? i.row() : -1;
}

void GoodsGridView::FollowTableCurrent(int row) {
    if (!fModel || !selectionModel()) {
        return;
    }
    // While fFollowing is set, currentChanged does not send rowSelected back for a move the model
    // itself asked for.
    fFollowing = true;
    if (row >= 0 && row < fModel->rowCount()) {
        // The current column is kept, so following a row change does not jump the cursor to the
        // first column.
        const int column = currentIndex().isValid() ? currentIndex().column() : 0;
        const QModelIndex target = fModel->index(row, column);
        if (target != currentIndex()) {
            selectionModel()->setCurrentIndex(
                target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
        scrollTo(target);
    } else if (currentIndex().isValid()) {
        selectionModel()->clear();
    }
    fFollowing = false;
    // The header is repainted so the triangle follows the new row.
    verticalHeader()->viewport()->update();
}

void GoodsGridView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // The header repaints on every change, since the triangle must follow the row.
    verticalHeader()->viewport()->update();
    // A move within the same row, an invalid index, or a move made while following sends nothing.
    if (fFollowing || !current.isValid() || current.row() == previous.row()) {
        return;
    }
    MemTable* table = fModel ? fModel->Table() : nullptr;
    if (table && table->Active() && table->CurrentIndex() == current.row()) {
        return;  // already the goods list's current row
    }
    emit rowSelected(current.row());
}

void GoodsGridView::mousePressEvent(QMouseEvent* event) {
    const QModelIndex at = indexAt(event->position().toPoint());
    // Only a left press on a check box cell is remembered for the release. Any other press resets
    // it to -1.
    fPressedRow =
        (event->button() == Qt::LeftButton && at.isValid() && at.column() == GoodsModel::ColSel)
            ? at.row()
            : -1;
    QTableView::mousePressEvent(event);
}

// The second press of a double click arrives as the double click: on a check box it is a
// press of its own, so two quick clicks tick and untick.
void GoodsGridView::mouseDoubleClickEvent(QMouseEvent* event) {
    const QModelIndex at = indexAt(event->position().toPoint());
    // Sending the double click through mousePressEvent records the row again, and the base
    // double-click handling does not run for that cell.
    if (event->button() == Qt::LeftButton && at.isValid() && at.column() == GoodsModel::ColSel) {
        mousePressEvent(event);
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

void GoodsGridView::mouseReleaseEvent(QMouseEvent* event) {
    const int pressed = fPressedRow;
    // The press is cleared before anything else, so a later release without a new press never
    // toggles.
    fPressedRow = -1;
    const QModelIndex at = indexAt(event->position().toPoint());
    QTableView::mouseReleaseEvent(event);
    // The base handler runs first so the selection is updated before toggleCheck. A toggle needs
    // the release on the same row's check cell as the press: pressing row 3 and releasing on row 4
    // does nothing.
    if (pressed >= 0 && event->button() == Qt::LeftButton && at.isValid() &&
        at.column() == GoodsModel::ColSel && at.row() == pressed) {
        emit toggleCheck(pressed);
    }
}

void GoodsGridView::keyPressEvent(QKeyEvent* event) {
    // Ctrl+Tab and Ctrl+Shift+Tab leave the grid for the next or previous control in tab order;
    // Tab alone keeps moving within the grid.
    const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    if (tab && (event->modifiers() & Qt::ControlModifier)) {
        const bool back =
            event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier);
        QWidget::focusNextPrevChild(!back);  // the view's own override stays in the grid
        event->accept();
        return;
    }
    // Space with no modifiers toggles the current row's check box whatever column the cursor is
    // in. It is accepted so the base view does not act on it as well.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        const int row = CurrentRow();
        if (row >= 0) {
            emit toggleCheck(row);
        }
        event->accept();
        return;
    }
    // All other keys keep the table's own navigation.
    QTableView::keyPressEvent(event);
}

}  // namespace rm
