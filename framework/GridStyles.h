#pragma once
#include <QColor>
#include <QFont>

class QTableView;

namespace fw {

// The two shared grid styles the windows apply to their grids when they are
// created: `Default` for plain table views and `Default2` for banded ones
// (the same colours plus the band header). Fonts are Verdana 8 pt (band
// header Tahoma 10 pt), falling back to DejaVu Sans where those are missing.
struct GridStyle {
    QFont font;
    QColor contentOdd{0xFF, 0xFF, 0xFF};     // rows 1, 3, 5... (first row is odd)
    QColor contentEven{0xF1, 0xF0, 0xED};
    QColor contentText{Qt::black};
    QColor selection{0x0A, 0x24, 0x6A};      // also when the grid has no focus
    QColor selectionText{Qt::white};
    QColor header{0xDE, 0xDE, 0xBC};
    QColor headerText{Qt::black};
    QColor footer{0xD4, 0xD0, 0xC8};
    QColor footerText{Qt::black};
    QColor groupRow{0x80, 0x80, 0x80};
    QColor groupRowText{0xD4, 0xD0, 0xC8};
    QColor groupByBox{0x3A, 0x6E, 0xA5};
    QColor groupByBoxText{Qt::white};
    QColor indicator{0xD4, 0xD0, 0xC8};
    QColor indicatorText{Qt::black};
    QColor preview{0xFF, 0xFF, 0xFF};
    QColor previewText{0x0A, 0x24, 0x6A};
    bool hasBandHeader = false;
    QFont bandFont;
    QColor bandHeader{0xD4, 0xD0, 0xC8};
    QColor bandHeaderText{Qt::black};

    static const GridStyle& Default();
    static const GridStyle& Default2();
};

// Fonts with the fallback chain ("Verdana", then "DejaVu Sans").
QFont gridFont();      // Verdana 8 pt
QFont bandFont();      // Tahoma 10 pt

// Applies a style to a table view: palette (alternating rows, selection in
// both active and inactive state), fonts and the header's colours. Banded
// grids (BandedGrid) also take the footer and band colours from it.
void applyGridStyle(QTableView* view, const GridStyle& style);

} // namespace fw
