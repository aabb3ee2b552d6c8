#pragma once
// Address labels: A4 sheets of 2 by 8 labels, filled column by column, with
// positions to skip at the start of a partly used sheet.

#include "data/query.h"
#include "reports/printlayer.h"

#include <vector>

struct LabelRow {
    QString cardno; // member number, "N" for a skipped position
    QString juso1;
    QString juso2;
    QString gname;
    QString zipcode;
};

// The label rows of a mailing list: `skip` empty positions, then one label
// per member with the home or work address as the member chose ("직장" is
// work, anything else home). Texts are cut to the label fields' sizes.
// `progress` gets the member row done and the row count.
std::vector<LabelRow> BuildLabelRows(
    const Query& list, int skip, const std::function<void(int, int)>& progress = {});

class LabelDocument : public PageDocument {
public:
    explicit LabelDocument(std::vector<LabelRow> rows);
    QMarginsF marginsMm() const override { return { 5, 16, 2, 8 }; }
    void layout(const QSizeF& area) override;
    int pageCount() const override;
    void paintPage(QPainter& painter, int page) override;

    static constexpr int PerColumn = 8;
    static constexpr int PerSheet = 16;
    static constexpr double ColumnWidthMm = 101.5;
    static constexpr double LabelHeightMm = 33.9;
    // Top-left of a label position on its sheet, in mm from the margins.
    static QPointF PositionMm(int index);

private:
    std::vector<LabelRow> m_rows;
};
