// The goods grid's view: the table view over GoodsModel that reports the operator's clicks and
// keys to the window, the check box drawn centred in the selection column, and the indicator
// column that marks the goods list's current row.
#pragma once

#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>

#include "qt/GoodsModel.h"

namespace rm {

// Draws the check box of the selection column centred in its cell.
class CheckBoxDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
};

// Draws a text cell as the style's item drawing does, laying its text out once where the style
// lays it out several times (for the cell's parts, for eliding and for drawing). Cells the style
// must arrange itself (a focus frame, a text too long or of several lines) are left to it.
class TextCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

// The indicator column: a narrow vertical header with a marker on the current row.
class IndicatorHeader : public QHeaderView {
    Q_OBJECT
  public:
    explicit IndicatorHeader(QWidget* parent = nullptr);
    QSize sizeHint() const override;

  protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};

// The grid. Reports the operator's actions as signals; the window passes them to its logic:
//  - rowSelected: the operator made another row current (mouse, arrow and page keys, Tab);
//  - toggleCheck: a press and release of the left button on the same selection cell, or Space
//    on the current row.
// Rows made current by the goods list itself (tableCurrentChanged) are followed silently.
class GoodsGridView : public QTableView {
    Q_OBJECT
  public:
    explicit GoodsGridView(QWidget* parent = nullptr);
    void SetGoodsModel(GoodsModel* model);
    int CurrentRow() const;

  signals:
    void rowSelected(int row);
    void toggleCheck(int row);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

  private:
    void FollowTableCurrent(int row);
    void ApplyColumnWidths();

    GoodsModel* fModel = nullptr;
    int fPressedRow = -1;  // row whose selection cell got the left button's press, -1: none
    bool fFollowing = false;
};

}  // namespace rm
