/*
 * Builds the two shared grid styles once, on first use, and applies a style to a QTableView
 * through its palette, fonts and header style sheets. Default2 copies Default and only turns on
 * the band header. applyGridStyle reads the font, the content, selection, header and indicator
 * colours and hasBandHeader; the other GridStyle fields are not used here.
 */
#include "framework/GridStyles.h"

#include <QHeaderView>
#include <QPalette>
#include <QTableView>

namespace fw {

QFont gridFont()
{
    QFont f;
    // Qt tries the families in order, so DejaVu Sans is used only where Verdana is missing.
    f.setFamilies({QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans")});
    f.setPointSize(8);
    return f;
}

QFont bandFont()
{
    QFont f;
    f.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")});
    f.setPointSize(10);
    return f;
}

const GridStyle& GridStyle::Default()
{
    // A function-local static is built once, on the first call, and every later call returns that
    // same object.
    static const GridStyle style = [] {
        GridStyle s;
        s.font = fw::gridFont();
        s.bandFont = fw::bandFont();
        s.hasBandHeader = false;
        return s;
    }();
    return style;
}

const GridStyle& GridStyle::Default2()
{
    static const GridStyle style = [] {
        // Default2 starts from Default, so the two share fonts and colours and differ only in
        // hasBandHeader.
        GridStyle s = Default();
        s.hasBandHeader = true;
        return s;
    }();
    return style;
}

static QString css(const QColor& c)
{
    // HexRgb gives "#rrggbb"; any alpha in the colour is dropped in the style sheet.
    return c.name(QColor::HexRgb);
}

void applyGridStyle(QTableView* view, const GridStyle& style)
{
    if (!view)
        return;
    view->setFont(style.font);
    view->setAlternatingRowColors(true);
    QPalette pal = view->palette();
    // The same colours are set for all three groups, so a selection looks the same when the grid
    // loses focus.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Base, style.contentOdd);
        pal.setColor(group, QPalette::AlternateBase, style.contentEven);
        pal.setColor(group, QPalette::Text, style.contentText);
        pal.setColor(group, QPalette::Highlight, style.selection);
        pal.setColor(group, QPalette::HighlightedText, style.selectionText);
    }
    view->setPalette(pal);
    const QString headerCss = QStringLiteral(
        "QHeaderView::section { background-color: %1; color: %2; border: none;"
        " border-right: 1px solid #A0A0A0; border-bottom: 1px solid #A0A0A0; padding: 2px 4px; }")
                                  .arg(css(style.header), css(style.headerText));
    // The header colours come from style sheets on the two headers; the palette above covers only
    // the cells.
    view->horizontalHeader()->setStyleSheet(headerCss);
    view->horizontalHeader()->setFont(style.font);
    view->verticalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background-color: %1; color: %2; border: none;"
                       " border-right: 1px solid #A0A0A0; border-bottom: 1px solid #A0A0A0; }")
            .arg(css(style.indicator), css(style.indicatorText)));
    view->verticalHeader()->setFont(style.font);
    // The name of the applied style is recorded on the view as a dynamic property, derived only
    // from hasBandHeader.
    view->setProperty("fwGridStyle", style.hasBandHeader ? QStringLiteral("Default2") : QStringLiteral("Default"));
}

} // namespace fw
