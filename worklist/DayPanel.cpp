/*
 * Builds one day of the planner as a fixed 110x70 framed panel that stacks three centred labels:
 * the weekday name, the date and the count. applyColours recomputes all colours whenever the
 * count, the selection or the enabled state changes. The panel filters its labels' presses and
 * releases and re-sends them in its own coordinates, so the panel itself sinks, flattens and emits
 * clicked on a left release inside it. The date is held only as the label's dd/MM/yyyy text, and
 * date() parses it back.
 */
#include "worklist/DayPanel.h"

#include <QEnterEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace worklist {

namespace {
// Returns a style fragment for a label; both colours are passed as '#RRGGBB' Latin-1 literals.
QString css(const char* bg, const char* fg) { return QStringLiteral("background:%1;color:%2;").arg(QLatin1String(bg), QLatin1String(fg)); }
} // namespace

DayPanel::DayPanel(int tag, const QString& name, QWidget* parent) : QFrame(parent), m_tag(tag)
{
    // The tag goes into the object name so the QFrame#name selector in applyColours matches only
    // this frame. QLabel is itself a QFrame, so without the id the rule would also reach the
    // labels.
    setObjectName(QStringLiteral("pnlDia%1").arg(tag));
    setFixedSize(110, 70);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Plain);
    setLineWidth(2);
    setAutoFillBackground(true);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(3, 3, 3, 3);
    lay->setSpacing(2);
    m_name = new QLabel(name, this);
    m_name->setObjectName(QStringLiteral("lblNomeDia%1").arg(tag));
    m_date = new QLabel(this);
    m_date->setObjectName(QStringLiteral("lblDataDia%1").arg(tag));
    m_countLabel = new QLabel(QStringLiteral("0"), this);
    m_countLabel->setObjectName(QStringLiteral("lblQtdeDia%1").arg(tag));
    QFont bold = font();
    bold.setBold(true);
    for (QLabel* l : {m_name, m_date, m_countLabel}) {
        l->setAlignment(Qt::AlignCenter);
        l->setAutoFillBackground(true);
        // The panel filters its own labels, so a press on any label still reaches this panel's
        // mouse handlers.
        l->installEventFilter(this);
        lay->addWidget(l);
    }
    m_name->setFont(bold);
    QFont big = bold;
    big.setPointSize(big.pointSize() + 2);
    m_countLabel->setFont(big);
    // This runs only after all three labels exist, because applyColours styles each of them.
    applyColours();
}

QDate DayPanel::date() const
{
    // Gives an invalid QDate while the label is empty, as on a new panel, or holds text in any
    // other format.
    return QDate::fromString(m_date->text(), QStringLiteral("dd/MM/yyyy"));
}

void DayPanel::setDate(const QDate& d)
{
    m_date->setText(d.toString(QStringLiteral("dd/MM/yyyy")));
}

QString DayPanel::dateText() const
{
    return m_date->text();
}

void DayPanel::paintCount(int n)
{
    m_count = n;
    m_countLabel->setText(QString::number(n));
    applyColours();
}

void DayPanel::setSelected(bool on)
{
    m_selected = on;
    resetLook();
    applyColours();
}

void DayPanel::resetLook()
{
    setFrameShadow(QFrame::Plain);
}

void DayPanel::applyColours()
{
    if (m_selected) {
        setStyleSheet(QStringLiteral("QFrame#%1{background:#0000FF;border:2px solid #0000FF;}").arg(objectName()));
        m_name->setStyleSheet(css("#FFFF80", "#000000"));
        m_date->setStyleSheet(css("#FFFF80", "#000000"));
        m_countLabel->setStyleSheet(css("#0000FF", "#FFFFFF"));
        return;
    }
    setStyleSheet(QStringLiteral("QFrame#%1{background:#000000;border:2px solid #000000;}").arg(objectName()));
    const char* fg = isEnabled() ? "#000000" : "#808080";
    m_name->setStyleSheet(css("#FFFFFF", fg));
    m_date->setStyleSheet(css("#FFFFFF", fg));
    // A count of 0 or less gets the lighter grey; for example n=0 gives #C0C0C0 and n=3 gives
    // #808080.
    m_countLabel->setStyleSheet(css(m_count <= 0 ? "#C0C0C0" : "#808080", "#FFFFFF"));
}

void DayPanel::enterEvent(QEnterEvent* e)
{
    // Only an enabled, unselected panel rises on hover; a selected panel keeps the flat look that
    // setSelected gave it.
    if (isEnabled() && !m_selected)
        setFrameShadow(QFrame::Raised);
    QFrame::enterEvent(e);
}

void DayPanel::leaveEvent(QEvent* e)
{
    // Flattens on every leave, which also clears a sunken shadow when a press is dragged out of
    // the panel.
    setFrameShadow(QFrame::Plain);
    QFrame::leaveEvent(e);
}

void DayPanel::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        setFrameShadow(QFrame::Sunken);
    QFrame::mousePressEvent(e);
}

void DayPanel::mouseReleaseEvent(QMouseEvent* e)
{
    // Emits only when the release lands inside the panel, so pressing and then dragging out
    // cancels the click. A forwarded event already carries panel coordinates.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && isEnabled())
        emit clicked(this);
    QFrame::mouseReleaseEvent(e);
}

void DayPanel::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::EnabledChange)
        applyColours();
    QFrame::changeEvent(e);
}

bool DayPanel::eventFilter(QObject* o, QEvent* e)
{
    // A click on any part of the panel is a click on the panel.
    if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(e);
        // Rebuilds the event from the global position in panel coordinates; the label's own local
        // position would be offset by the label's place in the layout.
        QMouseEvent mapped(e->type(), mapFromGlobal(me->globalPosition()), me->globalPosition(), me->button(),
                           me->buttons(), me->modifiers());
        if (e->type() == QEvent::MouseButtonPress)
            mousePressEvent(&mapped);
        else
            mouseReleaseEvent(&mapped);
        // Returns true to consume the event, so the label does not also handle it.
        return true;
    }
    return QFrame::eventFilter(o, e);
}

} // namespace worklist
