#pragma once
#include <QColor>
#include <QWidget>

enum class TLabelStyle { lsRaised, lsLowered, lsFloating };

// A caption drawn with a highlight and a shadow: in ColorHigh, in
// ColorShadow shifted right and down by DepthHigh + DepthShadow pixels, and
// in the font colour (grey by default; grey text when disabled) in between.
class TLabel3D : public QWidget {
    Q_OBJECT
public:
    explicit TLabel3D(QWidget* parent = nullptr);
    explicit TLabel3D(const QString& caption, QWidget* parent = nullptr);

    QString caption() const { return m_caption; }
    void setCaption(const QString& caption);

    Qt::Alignment Alignment() const { return m_alignment; } // horizontal
    void setAlignment(Qt::Alignment a);
    Qt::Alignment Layout() const { return m_layout; } // Qt::AlignTop / AlignVCenter / AlignBottom
    void setLayout(Qt::Alignment a);
    bool AutoSize() const { return m_autoSize; }
    void setAutoSize(bool on);
    bool WordWrap() const { return m_wordWrap; }
    void setWordWrap(bool on);
    bool ShowAccelChar() const { return m_showAccel; }
    void setShowAccelChar(bool on);
    bool Transparent() const { return m_transparent; }
    void setTransparent(bool on);

    TLabelStyle Style() const { return m_style; }
    // lsRaised <-> lsLowered swaps the colours; lsFloating sets the depths to
    // 0 (high) and 5 (shadow), the other styles to 1 and 1.
    void setStyle(TLabelStyle style);

    QColor ColorHigh() const { return m_colorHigh; }
    void setColorHigh(const QColor& c);
    QColor ColorShadow() const { return m_colorShadow; }
    void setColorShadow(const QColor& c);
    int DepthHigh() const { return m_depthHigh; }
    void setDepthHigh(int px);
    int DepthShadow() const { return m_depthShadow; }
    void setDepthShadow(int px);

    QColor fontColor() const { return m_fontColor; }
    void setFontColor(const QColor& c);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString shownText() const;
    int textFlags() const;
    void adjust();

    QString m_caption;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    Qt::Alignment m_layout = Qt::AlignTop;
    bool m_autoSize = true;
    bool m_wordWrap = false;
    bool m_showAccel = true;
    bool m_transparent = false;
    TLabelStyle m_style = TLabelStyle::lsRaised;
    QColor m_colorHigh = Qt::white;
    QColor m_colorShadow = Qt::black;
    int m_depthHigh = 1;
    int m_depthShadow = 1;
    QColor m_fontColor = Qt::gray;
};
