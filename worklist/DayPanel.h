#pragma once
#include <QDate>
#include <QFrame>

class QLabel;

namespace worklist {

// One day of the planner: weekday name, date and the count of schedules.
// Black with white areas; the selected day is blue with light-yellow areas.
// Hovering an enabled, unselected panel raises it; pressing sinks it.
class DayPanel : public QFrame {
    Q_OBJECT
public:
    DayPanel(int tag, const QString& name, QWidget* parent = nullptr);

    int tag() const { return m_tag; }
    QDate date() const; // invalid when the label holds no date
    void setDate(const QDate& d);
    QString dateText() const;
    int count() const { return m_count; }
    void paintCount(int n);   // the "painting" of the planner
    void setSelected(bool on);
    bool isSelected() const { return m_selected; }
    void resetLook();

    QLabel* nameLabel() const { return m_name; }
    QLabel* dateLabel() const { return m_date; }
    QLabel* countLabel() const { return m_countLabel; }

signals:
    void clicked(worklist::DayPanel* panel);

protected:
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void applyColours();
    int m_tag;
    int m_count = 0;
    bool m_selected = false;
    QLabel* m_name;
    QLabel* m_date;
    QLabel* m_countLabel;
};

} // namespace worklist
