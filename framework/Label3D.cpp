/*
 * Draws a caption three times, as a highlight, a shadow and the face, offset by two depths, to
 * give it a raised, lowered or floating look. Setters that change the size of the text or of the
 * depths call adjust, which resizes the widget to sizeHint when autoSize is on; setters that
 * change only colours or alignment just repaint. shownText and textFlags are shared by sizeHint
 * and paintEvent, so measuring and drawing use the same string and flags.
 */
#include "framework/Label3D.h"

#include <QEvent>
#include <QPainter>

TLabel3D::TLabel3D(QWidget* parent) : QWidget(parent)
{
    // Sizes the widget at once, so an auto-sized label fits its caption before it is first shown.
    adjust();
}

TLabel3D::TLabel3D(const QString& caption, QWidget* parent) : QWidget(parent), m_caption(caption)
{
    adjust();
}

void TLabel3D::setCaption(const QString& caption)
{
    m_caption = caption;
    adjust();
}

void TLabel3D::setAlignment(Qt::Alignment a)
{
    // Only the horizontal bits are kept; the vertical ones belong to setLayout, and textFlags
    // combines the two.
    m_alignment = a & Qt::AlignHorizontal_Mask;
    update();
}

void TLabel3D::setLayout(Qt::Alignment a)
{
    m_layout = a & Qt::AlignVertical_Mask;
    update();
}

void TLabel3D::setAutoSize(bool on)
{
    m_autoSize = on;
    adjust();
}

void TLabel3D::setWordWrap(bool on)
{
    m_wordWrap = on;
    adjust();
}

void TLabel3D::setShowAccelChar(bool on)
{
    m_showAccel = on;
    adjust();
}

void TLabel3D::setTransparent(bool on)
{
    m_transparent = on;
    update();
}

void TLabel3D::setStyle(TLabelStyle style)
{
    if (style == m_style)
        return;
    // Only a change between raised and lowered swaps the colours; going to or from floating keeps
    // them as they are.
    const bool swap = (style == TLabelStyle::lsRaised && m_style == TLabelStyle::lsLowered)
                      || (style == TLabelStyle::lsLowered && m_style == TLabelStyle::lsRaised);
    if (swap)
        std::swap(m_colorHigh, m_colorShadow);
    m_style = style;
    // Any style change overwrites the depths, so depths set earlier by hand are lost.
    if (style == TLabelStyle::lsFloating) {
        m_depthShadow = 5;
        m_depthHigh = 0;
    } else {
        m_depthShadow = 1;
        m_depthHigh = 1;
    }
    adjust();
}

void TLabel3D::setColorHigh(const QColor& c)
{
    m_colorHigh = c;
    update();
}

void TLabel3D::setColorShadow(const QColor& c)
{
    m_colorShadow = c;
    update();
}

void TLabel3D::setDepthHigh(int px)
{
    // Negative depths are clamped to 0, so the drawing area never grows past the widget.
    m_depthHigh = std::max(0, px);
    adjust();
}

void TLabel3D::setDepthShadow(int px)
{
    m_depthShadow = std::max(0, px);
    adjust();
}

void TLabel3D::setFontColor(const QColor& c)
{
    m_fontColor = c;
    update();
}

QString TLabel3D::shownText() const
{
    if (!m_showAccel)
        return m_caption;
    // "&&" is a literal ampersand; a single '&' marks the accelerator.
    QString out;
    // Example: "&Save" shows "Save", "A&&B" shows "A&B", and a trailing '&' is dropped.
    for (int i = 0; i < m_caption.size(); ++i) {
        if (m_caption.at(i) == QLatin1Char('&')) {
            if (i + 1 < m_caption.size() && m_caption.at(i + 1) == QLatin1Char('&'))
                out += QLatin1Char('&');
            ++i;
            if (i < m_caption.size() && m_caption.at(i) != QLatin1Char('&'))
                out += m_caption.at(i);
            continue;
        }
        out += m_caption.at(i);
    }
    return out;
}

int TLabel3D::textFlags() const
{
    return int(m_alignment | m_layout) | (m_wordWrap ? Qt::TextWordWrap : 0);
}

QSize TLabel3D::sizeHint() const
{
    const int depth = m_depthHigh + m_depthShadow;
    // With word wrap, the text is measured at the current width minus the depths, in a rect 10000
    // tall so the height is not cut off; otherwise it is measured on its own.
    QRect bound = m_wordWrap && width() > depth
                      ? fontMetrics().boundingRect(QRect(0, 0, width() - depth, 10000), textFlags(), shownText())
                      : fontMetrics().boundingRect(QRect(), textFlags(), shownText());
    // Example: text measuring 50 x 13 with both depths at 1 gives a hint of 52 x 15.
    return QSize(bound.width() + depth, bound.height() + depth);
}

void TLabel3D::adjust()
{
    if (m_autoSize)
        resize(sizeHint());
    // updateGeometry tells layouts that the hint changed, even when autoSize is off.
    updateGeometry();
    update();
}

void TLabel3D::changeEvent(QEvent* event)
{
    // A font change alters the text metrics, so the size is worked out again; enabling or
    // disabling only changes the face colour, so a repaint is enough.
    if (event->type() == QEvent::FontChange)
        adjust();
    else if (event->type() == QEvent::EnabledChange)
        update();
    QWidget::changeEvent(event);
}

void TLabel3D::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!m_transparent)
        p.fillRect(rect(), palette().color(backgroundRole()));
    const int depth = m_depthHigh + m_depthShadow;
    // The text area shrinks by the total depth so that the shadow copy, shifted by that depth,
    // stays inside the widget.
    const QRect area = rect().adjusted(0, 0, -depth, -depth);
    const QString t = shownText();
    const int flags = textFlags();
    p.setPen(m_colorHigh);
    // The highlight is drawn at the origin, the shadow at the full depth, and the face last at
    // DepthHigh, so the face covers the parts of both where they overlap.
    p.drawText(area, flags, t);
    p.setPen(m_colorShadow);
    p.drawText(area.translated(depth, depth), flags, t);
    p.setPen(isEnabled() ? m_fontColor : QColor(Qt::gray));
    p.drawText(area.translated(m_depthHigh, m_depthHigh), flags, t);
}
