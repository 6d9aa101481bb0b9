#include "TF_Telemarketing.h"

#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

namespace {
std::vector<TF_Telemarketing*>& liveWindows()
{
    static std::vector<TF_Telemarketing*> w;
    return w;
}
} // namespace

TF_Telemarketing::TF_Telemarketing(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("F_Telemarketing"));
    setWindowTitle(QStringLiteral("Telemarketing"));
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(new QLabel(QStringLiteral("Clientes para ligar"), this));
    resize(1024, 640);
    liveWindows().push_back(this);
}

TF_Telemarketing::~TF_Telemarketing()
{
    auto& w = liveWindows();
    w.erase(std::remove(w.begin(), w.end(), this), w.end());
}

TF_Telemarketing* TF_Telemarketing::current()
{
    const auto& w = liveWindows();
    return w.empty() ? nullptr : w.back();
}
