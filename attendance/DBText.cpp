/*
 * Shows one dataset field's current value as selectable label text, formatted through a display
 * mask. The FieldLink reports every change, which clears any fixed text and redraws through
 * refresh. setDataField rebinds and redraws the same way. refresh takes displayText and falls back
 * to the empty text when nothing shows, and refreshTexts redraws every such label under a widget.
 */
#include "attendance/DBText.h"

#include "framework/DisplayMask.h"

namespace attendance {

DBText::DBText(QWidget* parent)
    : QLabel(parent), m_link([this](fw::FieldLink::Change) {
          // A change of the bound field ends a fixed text, so the field's value shows again.
          m_fixed = false;
          refresh();
      })
{
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long value never widens the window: it is cut at the box's edge and
    // shown whole in the tool tip.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setMinimumWidth(60);
}

void DBText::setDataField(db::ClientDataSet* dataSet, const QString& fieldName)
{
    m_fixed = false;
    m_link.bind(dataSet, fieldName);
    refresh();
}

void DBText::refresh()
{
    if (m_fixed)
        return;
    QString t = displayText(m_link.field());
    // The empty text replaces only an empty result. When no empty text is set, the label simply
    // goes blank.
    if (t.isEmpty() && !m_vazio.isEmpty()) {
        setText(m_vazio);
        setToolTip(QString());
        return;
    }
    setText(t);
    // Only values longer than 30 characters get a tool tip: a 31-character name shows one, and a
    // 30-character name clears it.
    setToolTip(t.size() > 30 ? t : QString());
}

void DBText::setFixedText(const QString& text)
{
    m_fixed = true;
    setText(text);
}

void DBText::setDisplayFormat(const QString& format)
{
    m_formato = format;
    refresh();
}

void DBText::setEmptyText(const QString& text)
{
    m_vazio = text;
    refresh();
}

QString DBText::displayText(const db::Field* field) const
{
    // With no field bound, or no current row, nothing shows and no value is read.
    if (!field || field->dataSet().currentRow() < 0)
        return {};
    const QVariant v = field->value();
    try {
        // The label's own format wins over the field's. If the mask throws on the value, the
        // field's plain string is shown instead.
        return fw::DisplayMask(m_formato.isEmpty() ? field->displayFormat() : m_formato).format(v);
    } catch (const std::exception&) {
        return field->asString();
    }
}

void refreshTexts(QWidget* root)
{
    for (DBText* t : root->findChildren<DBText*>())
        t->refresh();
}

} // namespace attendance
