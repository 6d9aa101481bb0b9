#pragma once
#include <QDialog>

// The work-list window. Every call of the host's "open" creates one; the
// module-wide reference F_Telemarketing points to the most recent live one
// (destroying it restores the previous live window, if any).
class TF_Telemarketing : public QDialog {
    Q_OBJECT
public:
    explicit TF_Telemarketing(QWidget* parent = nullptr);
    ~TF_Telemarketing() override;

    static TF_Telemarketing* current(); // F_Telemarketing

private:
    TF_Telemarketing* m_previous = nullptr;
};

// Module-wide reference to the open work-list window (may be null).
inline TF_Telemarketing* F_Telemarketing() { return TF_Telemarketing::current(); }
